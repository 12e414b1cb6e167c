#include "layout/drop_caps.h"
#include "layout/reading_frame.h"

#include <QPainter>
#include <QTest>

using namespace kelopane::ocr_rapid;

namespace {

// A paragraph drawn in blocks of ink: a cap 51 pixels high at the left of its
// first two lines, letters 15 pixels high, lines 28 pixels apart.
constexpr QRect kCap(14, 26, 41, 51);
constexpr int kTextLeft = 62;
constexpr int kLineTops[] = {28, 56, 84};

QImage paragraph(bool withCap)
{
    QImage page(400, 130, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    if (withCap)
        painter.fillRect(kCap, Qt::black);
    for (qsizetype line = 0; line < qsizetype(std::size(kLineTops)); ++line) {
        const int left = line < 2 && withCap ? kTextLeft : kCap.left();
        for (int x = left; x < 370; x += 12)
            painter.fillRect(x, kLineTops[line], 8, 15, Qt::black);
    }
    return page;
}

// The same paragraph with other ink where the cap stands: a T of strokes
// in the cap's rectangle, a solid block or a rule down the page.
enum class CapInk { Letter, Block, Rule };

QImage paragraphBeside(CapInk ink)
{
    QImage page = paragraph(false);
    QPainter painter(&page);
    painter.fillRect(QRect(kCap.left(), kLineTops[0], kTextLeft - kCap.left(), 2 * 28), Qt::white);
    for (int line = 0; line < 2; ++line) {
        for (int x = kTextLeft; x < 370; x += 12)
            painter.fillRect(x, kLineTops[line], 8, 15, Qt::black);
    }
    if (ink == CapInk::Letter) {
        painter.fillRect(QRect(kCap.left(), kCap.top(), kCap.width(), 8), Qt::black);
        painter.fillRect(QRect(kCap.center().x() - 5, kCap.top(), 11, kCap.height()), Qt::black);
    } else if (ink == CapInk::Block) {
        painter.fillRect(kCap, Qt::black);
    } else {
        painter.fillRect(QRect(kCap.center().x(), 0, 2, page.height()), Qt::black);
    }
    return page;
}

RapidTextLine level(const QRect &box)
{
    return RapidTextLine{QRectF(box).center(), QSizeF(box.size()), 0.0, box};
}

RapidPageLayout layoutOf(const QImage &page, const QList<QRect> &boxes)
{
    RapidPageLayout layout;
    layout.image = page;
    layout.imageSize = page.size();
    layout.pageSize = page.size();
    layout.background = qRgb(255, 255, 255);
    for (const QRect &box : boxes)
        layout.lines.append(level(box));
    setRapidReadingBoxes(&layout);
    return layout;
}

// The merged box over the cap and the first line, as detection gives it.
constexpr QRect kMerged(10, 22, 370, 58);
constexpr QRect kSecond(58, 50, 322, 26);
constexpr QRect kThird(10, 78, 370, 26);

} // namespace

Q_DECLARE_METATYPE(CapInk)

class TestRapidDropCaps : public QObject
{
    Q_OBJECT

private slots:
    void join_data();
    void join();
    void capBesideItsLine_data();
    void capBesideItsLine();
    void cappedLine();
};

void TestRapidDropCaps::join_data()
{
    QTest::addColumn<bool>("withCap");
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QRect>>("readingBoxes");
    QTest::addColumn<bool>("joined");

    // The first line's 15 rows of ink with half of the rest of a line's 26 rows around them.
    const QRect first(10, 23, 370, 25);
    QTest::newRow("cap merged with its first line") << true << QList<QRect>{kMerged, kSecond, kThird}
                                                    << QList<QRect>{first, kSecond, kThird} << true;
    // Without a box for the second line, the merged box is the only one that reads it.
    QTest::newRow("second line read by no other box") << true << QList<QRect>{kMerged, kThird}
                                                       << QList<QRect>{kMerged, kThird} << false;
    QTest::newRow("two lines merged, no cap") << false << QList<QRect>{kMerged, kSecond, kThird}
                                              << QList<QRect>{kMerged, kSecond, kThird} << false;
    QTest::newRow("too few lines to know a line's height") << true << QList<QRect>{kMerged, kSecond}
                                                           << QList<QRect>{kMerged, kSecond} << false;
}

void TestRapidDropCaps::join()
{
    QFETCH(bool, withCap);
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QRect>, readingBoxes);
    QFETCH(bool, joined);

    RapidPageLayout layout = layoutOf(paragraph(withCap), boxes);
    joinRapidDropCaps(&layout);
    QCOMPARE(layout.readingBoxes, readingBoxes);
    QCOMPARE(layout.dropCaps.size(), joined ? 1 : 0);
    if (joined)
        QCOMPARE(layout.dropCaps.value(readingBoxes.first()), kCap);
}

// Detection found the first line beside the cap but not the cap: the line
// reaches left over the cap, as a merged line's first line does.
void TestRapidDropCaps::capBesideItsLine_data()
{
    QTest::addColumn<CapInk>("ink");
    QTest::addColumn<bool>("joined");

    QTest::newRow("a letter") << CapInk::Letter << true;
    QTest::newRow("a solid block") << CapInk::Block << false;
    QTest::newRow("a rule down the page") << CapInk::Rule << false;
}

void TestRapidDropCaps::capBesideItsLine()
{
    QFETCH(CapInk, ink);
    QFETCH(bool, joined);

    const QRect firstLine(kTextLeft - 4, 22, 322, 26);
    RapidPageLayout layout = layoutOf(paragraphBeside(ink), {firstLine, kSecond, kThird});
    joinRapidDropCaps(&layout);
    if (!joined) {
        QCOMPARE(layout.readingBoxes, (QList<QRect>{firstLine, kSecond, kThird}));
        QVERIFY(layout.dropCaps.isEmpty());
        return;
    }
    // The cap's columns run on to the line's box, where the third line's ink stands under it.
    const QRect cap(QPoint(kCap.left(), kCap.top()), QPoint(firstLine.left() - 1, kCap.bottom()));
    const QRect capped(QPoint(kCap.left(), firstLine.top()), firstLine.bottomRight());
    QCOMPARE(layout.readingBoxes, (QList<QRect>{capped, kSecond, kThird}));
    QCOMPARE(layout.dropCaps.value(capped), cap);
}

void TestRapidDropCaps::cappedLine()
{
    // The cap shrinks to the first letter's 15 rows and stands just before
    // it; its lower part, which the line's box cut through, is gone.
    const QImage page = paragraph(true);
    RapidPageLayout layout = layoutOf(page, {kMerged, kSecond, kThird});
    joinRapidDropCaps(&layout);
    const QRect line = layout.lines.first().box;
    const QImage crop = rapidCappedLine(layout, line, kCap);
    QCOMPARE(crop.size(), line.size());
    QRect ink;
    for (int y = 0; y < crop.height(); ++y) {
        for (int x = 0; x < kTextLeft - line.left(); ++x) {
            if (qGray(crop.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(ink.top(), kLineTops[0] - line.top());
    QCOMPARE(ink.height(), 15);
    QVERIFY(ink.width() < kCap.width() / 2);
    QVERIFY(ink.right() < kTextLeft - line.left() - 1);
    QVERIFY(ink.right() >= kTextLeft - line.left() - 4);
}

QTEST_MAIN(TestRapidDropCaps)
#include "tst_rapid_drop_caps.moc"
