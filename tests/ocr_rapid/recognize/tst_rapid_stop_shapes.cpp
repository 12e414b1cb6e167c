#include "recognize/line_pieces.h"
#include "recognize/stop_shapes.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidRecResult;

namespace {

// Letters are blocks 12 columns wide standing on row 40 of a 60-row crop,
// 2 columns apart; the stop follows the last letter, 6 columns wide, its ink
// from row 34 down to stopBottom.
struct DrawnStop
{
    QImage crop;
    RapidRecResult rec;
};

DrawnStop drawWordAndStop(int letters, int stopBottom, int letterTop)
{
    DrawnStop drawn;
    drawn.crop = QImage(20 + 14 * letters + 20, 60, QImage::Format_ARGB32);
    drawn.crop.fill(Qt::white);
    QPainter painter(&drawn.crop);
    int x = 10;
    for (int i = 0; i < letters; ++i, x += 14) {
        painter.fillRect(QRect(x, letterTop, 12, 41 - letterTop), Qt::black);
        drawn.rec.chars.append({u"a"_s, x, x + 11, 0.9});
    }
    painter.fillRect(QRect(x, 34, 6, stopBottom - 33), Qt::black);
    drawn.rec.chars.append({u"."_s, x, x + 5, 0.9});
    drawn.rec.timeSteps = drawn.crop.width();
    for (const auto &c : std::as_const(drawn.rec.chars))
        drawn.rec.text += c.text;
    return drawn;
}

// Four letters as above, a space of 10 columns where spaced, then each of
// marks read, 6 columns wide and 4 apart, its ink from row markTop down to
// markBottom (a colon's upper dot on rows 22 to 26 over it).
DrawnStop drawWordAndMarks(const QString &marks, int markTop, int markBottom, bool spaced)
{
    DrawnStop drawn = drawWordAndStop(4, 40, 10);
    drawn.rec.chars.removeLast();
    drawn.crop = QImage(200, 60, QImage::Format_ARGB32);
    drawn.crop.fill(Qt::white);
    QPainter painter(&drawn.crop);
    for (const auto &c : std::as_const(drawn.rec.chars))
        painter.fillRect(QRect(c.startStep, 10, 12, 31), Qt::black);
    int x = drawn.rec.chars.last().endStep + 3;
    if (spaced) {
        drawn.rec.chars.append({u" "_s, x, x + 9, 0.9});
        x += 10;
    }
    for (const QChar mark : marks) {
        painter.fillRect(QRect(x, markTop, 6, markBottom - markTop + 1), Qt::black);
        if (mark == u':' || mark == u'：')
            painter.fillRect(QRect(x, 22, 6, 5), Qt::black);
        drawn.rec.chars.append({QString(mark), x, x + 5, 0.9});
        x += 10;
    }
    drawn.rec.timeSteps = drawn.crop.width();
    drawn.rec.text = kelopane::ocr_rapid::rapidRecText(drawn.rec.chars);
    return drawn;
}

} // namespace

class TestRapidStopShapes : public QObject
{
    Q_OBJECT

private slots:
    void stops_data()
    {
        QTest::addColumn<int>("stopBottom");
        QTest::addColumn<int>("letterTop");
        QTest::addColumn<QString>("expected");
        // Ink 31 rows high from row 10: a tail is 3 or more rows below row 40.
        QTest::newRow("full stop on the baseline") << 40 << 10 << u"aaaa."_s;
        QTest::newRow("full stop a row low") << 41 << 10 << u"aaaa."_s;
        QTest::newRow("comma tail below the baseline") << 48 << 10 << u"aaaa,"_s;
        // Ink 13 rows high from row 28: the tail needs its 3 rows however small the type.
        QTest::newRow("small type, two rows low") << 42 << 28 << u"aaaa."_s;
        QTest::newRow("small type, comma") << 44 << 28 << u"aaaa,"_s;
    }

    void stops()
    {
        QFETCH(int, stopBottom);
        QFETCH(int, letterTop);
        QFETCH(QString, expected);
        DrawnStop drawn = drawWordAndStop(4, stopBottom, letterTop);
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, expected);
        QCOMPARE(drawn.rec.chars.last().text, expected.right(1));
    }

    // Marks read where the line's letters stand on row 40: a tail 3 or more
    // rows below it makes a colon a semicolon and an upright stroke apart
    // from letters a bar.
    void tailedMarks_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("markTop");
        QTest::addColumn<int>("markBottom");
        QTest::addColumn<bool>("spaced");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a colon with a tail") << u":"_s << 34 << 48 << true << u"aaaa ;"_s;
        QTest::newRow("a colon on the baseline") << u":"_s << 34 << 40 << true << u"aaaa :"_s;
        QTest::newRow("a colon with a tail after a word") << u":"_s << 34 << 48 << false << u"aaaa:"_s;
        QTest::newRow("a full-width colon with a tail") << u"：："_s << 34 << 48 << true << u"aaaa ；；"_s;
        QTest::newRow("bars read as I") << u"II"_s << 5 << 48 << true << u"aaaa ||"_s;
        QTest::newRow("a bar read as l") << u"l"_s << 5 << 48 << true << u"aaaa |"_s;
        QTest::newRow("an I on the baseline") << u"I"_s << 10 << 40 << true << u"aaaa I"_s;
        QTest::newRow("a low stroke beside a letter") << u"l"_s << 5 << 48 << false << u"aaaal"_s;
        QTest::newRow("low strokes after a letter") << u"ll"_s << 5 << 48 << false << u"aaaall"_s;
    }

    void tailedMarks()
    {
        QFETCH(QString, read);
        QFETCH(int, markTop);
        QFETCH(int, markBottom);
        QFETCH(bool, spaced);
        QFETCH(QString, expected);
        DrawnStop drawn = drawWordAndMarks(read, markTop, markBottom, spaced);
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, expected);
    }

    // A point between digits is a decimal point, however low its ink.
    void decimalPointStays()
    {
        DrawnStop drawn = drawWordAndStop(4, 48, 10);
        for (qsizetype i = 0; i + 1 < drawn.rec.chars.size(); ++i)
            drawn.rec.chars[i].text = u"1"_s;
        const int after = drawn.rec.chars.last().endStep + 2;
        drawn.rec.chars.append({u"5"_s, after, after + 11, 0.9});
        drawn.rec.text = u"1111.5"_s;
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, u"1111.5"_s);
    }

    // The ink under a stop beside a g may be the g's descender ("e.g.").
    void stopBesideGStays()
    {
        DrawnStop drawn = drawWordAndStop(4, 48, 10);
        drawn.rec.chars[3].text = u"g"_s;
        drawn.rec.text = u"aaag."_s;
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, u"aaag."_s);
    }

    // Time steps the characters were not yet moved onto crop columns from say nothing of their ink.
    void stepsOffTheColumnsLeaveItAlone()
    {
        DrawnStop drawn = drawWordAndStop(4, 48, 10);
        drawn.rec.timeSteps = drawn.crop.width() / 4;
        kelopane::ocr_rapid::readRapidCommasFromInk(kelopane::ocr_rapid::rapidLineInk(drawn.crop), &drawn.rec);
        QCOMPARE(drawn.rec.text, u"aaaa."_s);
    }
};

QTEST_MAIN(TestRapidStopShapes)
#include "tst_rapid_stop_shapes.moc"
