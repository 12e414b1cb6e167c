#include "engine/work_pool.h"
#include "recognize/line_pieces.h"

#include <QPainter>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

// "#" for a column with ink, "." for one without.
QList<bool> inkFrom(const QString &pattern)
{
    QList<bool> ink;
    for (QChar c : pattern)
        ink << (c == u'#');
    return ink;
}

// Pieces as "left+width", with "~" in front of a piece cut at a word gap.
QString describe(const QList<RapidLinePiece> &pieces)
{
    QStringList parts;
    for (const RapidLinePiece &p : pieces)
        parts << u"%1%2+%3"_s.arg(p.wordGapBefore ? u"~"_s : u""_s).arg(p.left).arg(p.width);
    return parts.join(u' ');
}

QList<RapidLinePiece> piecesFrom(const QString &description)
{
    QList<RapidLinePiece> pieces;
    for (QString part : description.split(u' ')) {
        const bool gap = part.startsWith(u'~');
        if (gap)
            part.remove(0, 1);
        pieces.append({part.section(u'+', 0, 0).toInt(), part.section(u'+', 1, 1).toInt(), gap});
    }
    return pieces;
}

// A piece result from "text@start-end" entries over `steps` time steps.
RapidRecResult resultFrom(int steps, const QString &chars)
{
    RapidRecResult r;
    r.timeSteps = steps;
    for (const QString &entry : chars.split(u' ', Qt::SkipEmptyParts)) {
        const QString text = entry.section(u'@', 0, 0).replace(u'_', u' ');
        const QString span = entry.section(u'@', 1);
        r.chars.append({text, span.section(u'-', 0, 0).toInt(), span.section(u'-', 1, 1).toInt(), 0.9});
    }
    return r;
}

QString spans(const RapidRecResult &result)
{
    QStringList parts;
    for (const RapidRecChar &c : result.chars)
        parts << u"%1@%2-%3"_s.arg(QString(c.text).replace(u' ', u'_')).arg(c.startStep).arg(c.endStep);
    return parts.join(u' ');
}

} // namespace

class TestRapidLinePieces : public QObject
{
    Q_OBJECT

private slots:
    void planPieces_data();
    void planPieces();
    void joinPieces_data();
    void joinPieces();
    void inkColumns_data();
    void inkColumns();
    void bodyInkColumns_data();
    void bodyInkColumns();
    void fittingCropIsReadOnce();
    void capFollowsCropHeight_data();
    void capFollowsCropHeight();
    void piecesOnPoolJoinInOrder();
};

void TestRapidLinePieces::planPieces_data()
{
    QTest::addColumn<QString>("ink");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("minWordGap");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fits whole") << "##.##" << 5 << 2 << "0+5";
    QTest::newRow("widest gap of the back half") << "##.###.#..####.##" << 12 << 2 << "0+9 ~9+8";
    QTest::newRow("gap between letters is no word gap") << "######.#####" << 8 << 2 << "0+6 6+6";
    QTest::newRow("three cuts at word gaps") << "###..###..###..###" << 7 << 2 << "0+4 ~4+5 ~9+5 ~14+4";
    QTest::newRow("gap measured beyond the span") << "#####....#####" << 6 << 4 << "0+5 ~5+3 ~8+6";
    QTest::newRow("no gap overlaps a quarter") << "####################" << 8 << 2 << "0+8 6+8 12+8";
    QTest::newRow("gap in the front half unused") << "##.#########" << 8 << 2 << "0+8 6+6";
}

void TestRapidLinePieces::planPieces()
{
    QFETCH(QString, ink);
    QFETCH(int, maxWidth);
    QFETCH(int, minWordGap);
    QFETCH(QString, expected);

    const QList<RapidLinePiece> pieces = planRapidLinePieces(inkFrom(ink), maxWidth, minWordGap);
    QCOMPARE(describe(pieces), expected);
    for (const RapidLinePiece &p : pieces)
        QVERIFY(p.width > 0 && p.width <= maxWidth);
}

void TestRapidLinePieces::joinPieces_data()
{
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<int>("cropWidth");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spans");

    QTest::newRow("steps become crop columns, word gap a space")
        << "0+100 ~100+100" << QStringList{u"a@2-3 b@6-7"_s, u"c@1-2"_s} << 200 << "ab c"
        << "a@20-39 b@60-79 _@100-100 c@110-129";
    QTest::newRow("blanks at piece edges dropped")
        << "0+100 100+100" << QStringList{u"_@0-0 a@2-3 _@9-9"_s, u"_@0-0 b@4-5"_s} << 200 << "ab"
        << "a@20-39 b@140-159";
    QTest::newRow("overlap shared at its middle")
        << "0+100 60+100" << QStringList{u"x@1-1 y@7-7 z@8-8"_s, u"y@1-1 z@2-2 w@5-5"_s} << 160 << "xyzw"
        << "x@10-19 y@70-79 z@80-89 w@110-119";
    QTest::newRow("empty piece keeps the word gap")
        << "0+50 ~50+20 70+50" << QStringList{u"a@1-1"_s, u""_s, u"b@1-1"_s} << 120 << "a b"
        << "a@5-9 _@70-70 b@75-79";
    QTest::newRow("no space put between Chinese characters")
        << "0+100 ~100+100 ~200+100" << QStringList{u"a@2-3 天@6-7"_s, u"气@1-2"_s, u"b@1-2"_s} << 300 << "a天气 b"
        << "a@20-39 天@60-79 气@110-129 _@200-200 b@210-229";
    QTest::newRow("space put between Korean words")
        << "0+100 ~100+100" << QStringList{u"한@2-3 국@6-7"_s, u"어@1-2"_s} << 200 << "한국 어"
        << "한@20-39 국@60-79 _@100-100 어@110-129";
    QTest::newRow("space inside a piece kept") << "0+40 40+40" << QStringList{u"a@0-0 _@1-1 b@2-2"_s, u"c@3-3"_s}
                                               << 80 << "a bc" << "a@0-3 _@4-7 b@8-11 c@52-55";
}

void TestRapidLinePieces::joinPieces()
{
    QFETCH(QString, pieces);
    QFETCH(QStringList, results);
    QFETCH(int, cropWidth);
    QFETCH(QString, text);
    QFETCH(QString, spans);

    QList<RapidRecResult> recs;
    for (const QString &r : results)
        recs << resultFrom(10, r);
    const RapidRecResult line = joinRapidLinePieces(piecesFrom(pieces), recs, cropWidth);
    QCOMPARE(line.text, text);
    QCOMPARE(::spans(line), spans);
    QCOMPARE(line.timeSteps, cropWidth);
    QCOMPARE(line.confidence, line.chars.isEmpty() ? 0.0 : 0.9);
}

void TestRapidLinePieces::inkColumns_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dark on light") << QColor(0xf0, 0xf0, 0xf0) << QColor(0x20, 0x20, 0x20) << ".#...#..";
    QTest::newRow("light on dark") << QColor(0x1e, 0x1e, 0x2e) << QColor(0xe0, 0xe0, 0xe0) << ".#...#..";
}

// Columns 1 and 5 carry ink; column 3 only a faint anti-aliased grey.
void TestRapidLinePieces::inkColumns()
{
    QFETCH(QColor, background);
    QFETCH(QColor, ink);
    QFETCH(QString, expected);

    QImage crop(8, 6, QImage::Format_ARGB32);
    crop.fill(background);
    crop.setPixelColor(1, 2, ink);
    crop.setPixelColor(5, 4, ink);
    crop.setPixelColor(3, 3, QColor::fromRgbF((background.redF() * 3 + ink.redF()) / 4, background.greenF(),
                                              background.blueF()));
    QString columns;
    for (bool b : rapidInkColumns(crop))
        columns += b ? u'#' : u'.';
    QCOMPARE(columns, expected);
    QCOMPARE(rapidInkHeight(crop), 3);
}

void TestRapidLinePieces::bodyInkColumns_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("expected");

    // Letters stand on row 2; the J at columns 7 and 8 hooks under the space before it.
    QTest::newRow("a hook under the space before its letter")
        << QStringList{u"####...##.####"_s, u"####...##.####"_s, u"####...##.####"_s, u".......##....."_s,
                       u".....####....."_s}
        << u"####...##.####"_s;
    QTest::newRow("a descender under its own letter")
        << QStringList{u"####..####"_s, u"####..####"_s, u"####..#..."_s, u"......#..."_s}
        << u"####..####"_s;
    QTest::newRow("no ink") << QStringList{u"......"_s, u"......"_s} << u"......"_s;
}

// Crops drawn as rows, "#" for an ink pixel, with paper above and below as
// a line's crop has.
void TestRapidLinePieces::bodyInkColumns()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);

    const int paper = 4;
    QImage crop(int(rows.first().size()), int(rows.size()) + 2 * paper, QImage::Format_ARGB32);
    crop.fill(QColor(0xf0, 0xf0, 0xf0));
    for (int y = 0; y < rows.size(); ++y) {
        for (int x = 0; x < crop.width(); ++x) {
            if (rows.at(y).at(x) == u'#')
                crop.setPixelColor(x, paper + y, QColor(0x20, 0x20, 0x20));
        }
    }
    QString columns;
    for (bool b : rapidBodyInkColumns(rapidLineInk(crop)))
        columns += b ? u'#' : u'.';
    QCOMPARE(columns, expected);
}

// A crop within the cap goes to the recogniser as it is; a wider one in
// overlapping pieces within the cap, and a failing piece fails the line.
void TestRapidLinePieces::fittingCropIsReadOnce()
{
    // A rule through the middle puts ink into every column.
    QImage crop(300, 20, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter(&crop).fillRect(0, 8, 300, 4, Qt::black);
    QList<int> widths;
    int failAt = -1;
    const RapidPieceRecognizer fake = [&](const QImage &image, RapidRecResult *rec) {
        widths << image.width();
        *rec = resultFrom(4, u"x@1-2"_s);
        rec->text = u"x"_s;
        return widths.size() != failAt;
    };

    RapidRecResult rec;
    QVERIFY(recognizeRapidLine(crop, fake, &rec, 300));
    QCOMPARE(widths, QList<int>{300});
    QCOMPARE(spans(rec), u"x@1-2"_s);

    widths.clear();
    QVERIFY(recognizeRapidLine(crop, fake, &rec, 100));
    QCOMPARE(widths.size(), 5);
    QVERIFY(std::all_of(widths.cbegin(), widths.cend(), [](int w) { return w <= 100; }));
    QCOMPARE(rec.timeSteps, 300);
    QCOMPARE(rec.text, u"xxxxx"_s);

    widths.clear();
    failAt = 2;
    QVERIFY(!recognizeRapidLine(crop, fake, &rec, 100));
    QCOMPARE(widths.size(), 2);
}

void TestRapidLinePieces::capFollowsCropHeight_data()
{
    QTest::addColumn<QSize>("crop");
    QTest::addColumn<int>("cap");
    QTest::newRow("48 high, 1280 wide: whole") << QSize(1280, 48) << 1280;
    QTest::newRow("48 high, 1281 wide: in pieces") << QSize(1281, 48) << 1280;
    QTest::newRow("24 high, 640 wide: whole") << QSize(640, 24) << 640;
    QTest::newRow("24 high, 641 wide: in pieces") << QSize(641, 24) << 640;
}

// Without a width given, the cap is the recogniser's widest input scaled to
// the crop's height: a crop within it is read once, a wider one in pieces
// within it.
void TestRapidLinePieces::capFollowsCropHeight()
{
    QFETCH(QSize, crop);
    QFETCH(int, cap);
    QImage image(crop, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(0, crop.height() / 3, crop.width(), crop.height() / 3, Qt::black);
    QList<int> widths;
    const RapidPieceRecognizer fake = [&](const QImage &piece, RapidRecResult *rec) {
        widths << piece.width();
        *rec = resultFrom(4, u"x@1-2"_s);
        return true;
    };

    RapidRecResult rec;
    QVERIFY(recognizeRapidLine(image, fake, &rec));
    if (crop.width() <= cap)
        QCOMPARE(widths, QList<int>{crop.width()});
    else
        QVERIFY(widths.size() > 1);
    QVERIFY(std::all_of(widths.cbegin(), widths.cend(), [cap](int w) { return w <= cap; }));
}

// Pieces read at once on a pool join as those read one after another.
void TestRapidLinePieces::piecesOnPoolJoinInOrder()
{
    QImage crop(1000, 20, QImage::Format_ARGB32);
    crop.fill(Qt::white);
    QPainter painter(&crop);
    for (int x = 0; x < 1000; x += 37)
        painter.fillRect(x, 4, 20 + x % 9, 12, Qt::black);
    painter.end();
    std::atomic<int> calls{0};
    const RapidPieceRecognizer byWidth = [&calls](const QImage &image, RapidRecResult *rec) {
        ++calls;
        *rec = resultFrom(4, u"x@1-2"_s);
        rec->chars[0].text = QString::number(image.width());
        return true;
    };

    RapidRecResult inOrder;
    QVERIFY(recognizeRapidLine(crop, byWidth, &inOrder, 120));
    const int pieces = calls.exchange(0);
    QVERIFY(pieces > 5);
    RapidWorkPool pool(3);
    RapidRecResult atOnce;
    QVERIFY(recognizeRapidLine(crop, byWidth, &atOnce, 120, &pool));
    QCOMPARE(calls.load(), pieces);
    QCOMPARE(atOnce.text, inOrder.text);
    QCOMPARE(spans(atOnce), spans(inOrder));
}

QTEST_MAIN(TestRapidLinePieces)
#include "tst_rapid_line_pieces.moc"
