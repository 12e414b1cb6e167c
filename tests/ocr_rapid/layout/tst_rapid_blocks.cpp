#include "layout/blocks.h"
#include "layout/column_skew.h"
#include "rendered_page.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::drawTexts;
using kelopane::testing::onBaseline;
using kelopane::testing::pixelFont;

// The macro specialises a Qt template, so it has to stand outside any namespace and name the type
// in full.
Q_DECLARE_METATYPE(kelopane::ocr_rapid::RapidTableGrid)

namespace {

// Boxes one under another, named by a letter and their index: written as
// lines(u'a', 10).at(30, 20).wide(330), ten lines 330 pixels wide whose first
// has its top left at (30, 20), one every 20 pixels down. Ragged lines are
// each shorter by up to that many pixels, no two by the same, and stay flush
// with the left edge, the right edge or the centre of the column.
struct BoxColumn
{
    enum Flush { Left, Right, Centre };

    QChar name;
    int count = 1;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 22;
    int pitch = 20; // from one box's top to the next one's
    int raggedBy = 0;
    Flush flush = Left;

    BoxColumn at(int x, int y) const { return with(&BoxColumn::left, x).with(&BoxColumn::top, y); }
    BoxColumn wide(int pixels) const { return with(&BoxColumn::width, pixels); }
    BoxColumn high(int pixels) const { return with(&BoxColumn::height, pixels); }
    BoxColumn every(int pixels) const { return with(&BoxColumn::pitch, pixels); }
    BoxColumn ragged(int pixels, Flush side) const
    {
        BoxColumn c = with(&BoxColumn::raggedBy, pixels);
        c.flush = side;
        return c;
    }

    QRect box(int i) const
    {
        const int shorter = raggedBy > 0 ? (i * 37) % raggedBy : 0;
        const int x = flush == Left ? left : flush == Right ? left + shorter : left + shorter / 2;
        return QRect(x, top + i * pitch, width - shorter, height);
    }

private:
    // Changes one field in a copy, chosen by a pointer to member, so the setters chain in any
    // order and a shared BoxColumn stays as it was.
    BoxColumn with(int BoxColumn::*field, int value) const
    {
        BoxColumn c = *this;
        c.*field = value;
        return c;
    }
};

BoxColumn lines(QChar name, int count)
{
    BoxColumn c;
    c.name = name;
    c.count = count;
    return c;
}

BoxColumn box(QChar name)
{
    return lines(name, 1);
}

using Layout = QList<BoxColumn>;

QList<QRect> boxesOf(const Layout &layout, QHash<QRect, QString> *names)
{
    QList<QRect> boxes;
    for (const BoxColumn &c : layout) {
        for (int i = 0; i < c.count; ++i) {
            const QRect box = c.box(i);
            boxes << box;
            names->insert(box, QString(c.name) + QString::number(i));
        }
    }
    return boxes;
}

// Box names in reading order, blocks separated by "|".
QString readBlocks(const Layout &layout, const QList<QRect> &dividers)
{
    QHash<QRect, QString> names;
    const QList<QRect> boxes = boxesOf(layout, &names);
    // Only the sizes of the blocks are used from this call; the boxes named come from
    // orderRapidBlocks. The two results must therefore agree on where each block starts and ends,
    // or names land on the wrong side of a "|".
    const QList<QList<QRect>> blocks = groupRapidBlocks(boxes, dividers);
    const QList<QRect> order = orderRapidBlocks(boxes, dividers);
    QStringList out;
    qsizetype next = 0;
    for (const QList<QRect> &block : blocks) {
        QStringList part;
        // The counter next runs on across blocks. QList::value gives a null rectangle past the
        // end, which has no name, so an order that is too short shows up as missing names and not
        // as a crash.
        for (qsizetype i = 0; i < block.size(); ++i)
            part << names.value(order.value(next++));
        out << part.join(u' ');
    }
    // Boxes lost or doubled by the grouping turn into a message with both counts, which matches no
    // expected string and so fails the comparison with a readable reason.
    if (next != boxes.size())
        return u"order has %1 of %2 boxes"_s.arg(next).arg(boxes.size());
    return out.join(u" | "_s);
}

QString names(QChar name, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString(name) + QString::number(i);
    return out.join(u' ');
}

// Names row by row across the columns, as a table is read.
QString byRows(const QString &columns, int rows)
{
    // byRows("ab", 2) gives "a0 b0 a1 b1". No "|" is put in, so it describes a single block, and
    // the columns must have the same number of rows.
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        for (QChar c : columns)
            out << QString(c) + QString::number(r);
    }
    return out.join(u' ');
}

// A page of columns side by side, each of lines one under another, turned
// by degrees (clockwise) about its centre, every line cut into pieces whose
// boxes are level, as detection gives a line tilted by a degree. Pieces are
// named by column letter, line and piece: "a3.1".
struct AskewColumns
{
    int columns = 4;
    int lines = 40;
    int width = 583;
    int gutter = 70;
    int pieces = 3;
    double degrees = 1.0;
    // Left edges of the first column that step right by this many pixels a
    // line, as the indents of a list; 0 for a column's straight edge.
    int stairs = 0;

    AskewColumns turned(double by) const { AskewColumns c = *this; c.degrees = by; return c; }
    AskewColumns ofColumns(int count, int pixels) const
    {
        AskewColumns c = *this;
        c.columns = count;
        c.width = pixels;
        return c;
    }
    AskewColumns ofLines(int count) const { AskewColumns c = *this; c.lines = count; return c; }
    AskewColumns inPieces(int count) const { AskewColumns c = *this; c.pieces = count; return c; }
    AskewColumns stepping(int pixels) const { AskewColumns c = *this; c.stairs = pixels; return c; }
};

constexpr int kAskewLeft = 170;
constexpr int kAskewTop = 190;
constexpr int kAskewPitch = 52;
constexpr int kAskewHeight = 40;
constexpr int kAskewPieceGap = 30;
constexpr int kAskewCutSpread = 120;

QList<QRect> askewBoxes(const AskewColumns &page, QHash<QRect, QString> *names)
{
    const int right = kAskewLeft + page.columns * (page.width + page.gutter);
    const QPointF centre(right / 2.0, (2 * kAskewTop + page.lines * kAskewPitch) / 2.0);
    const QTransform turn = QTransform().translate(centre.x(), centre.y()).rotate(page.degrees).translate(-centre.x(),
                                                                                                        -centre.y());
    const int pieceWidth = (page.width - (page.pieces - 1) * kAskewPieceGap) / page.pieces;
    QList<QRect> boxes;
    for (int c = 0; c < page.columns; ++c) {
        for (int l = 0; l < page.lines; ++l) {
            const int left = kAskewLeft + c * (page.width + page.gutter) + (c == 0 ? l * page.stairs : 0);
            // The wide spaces a line is cut at lie elsewhere on every line.
            const int shift = int(QRandomGenerator(quint32(c * page.lines + l)).bounded(kAskewCutSpread))
                - kAskewCutSpread / 2;
            for (int p = 0; p < page.pieces; ++p) {
                const int start = p == 0 ? 0 : p * (pieceWidth + kAskewPieceGap) + shift;
                const int end = p == page.pieces - 1 ? page.width : (p + 1) * pieceWidth + p * kAskewPieceGap + shift;
                const QRectF piece(left + start, kAskewTop + l * kAskewPitch, end - start, kAskewHeight);
                const QRect box = turn.mapRect(piece).toAlignedRect();
                boxes << box;
                names->insert(box, u"%1%2.%3"_s.arg(QChar(u'a' + c)).arg(l).arg(p));
            }
        }
    }
    return boxes;
}

} // namespace

Q_DECLARE_METATYPE(AskewColumns)

class TestRapidBlockOrder : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void emptyPage();
    void linesOfBlocks();
    void tables_data();
    void tables();
    void tallBoxes_data();
    void tallBoxes();
    void rules();
    void faintRules_data();
    void faintRules();
    void ruleBoxes();
    void specks();
    void dividers();
    void columnSkew_data();
    void columnSkew();
    void askewColumnsReadInOrder_data();
    void askewColumnsReadInOrder();
};

void TestRapidBlockOrder::blocks_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QList<QRect>>("dividers");
    QTest::addColumn<QString>("expected");

    const QList<QRect> none;
    QTest::newRow("two prose columns with aligned rows")
        << Layout{lines(u'a', 10).at(30, 20).wide(330), lines(u'b', 10).at(392, 20).wide(330)} << none
        << names(u'a', 10) + u" | "_s + names(u'b', 10);
    QTest::newRow("columns of unequal length")
        << Layout{lines(u'a', 10).at(30, 20).wide(330), lines(u'b', 7).at(392, 20).wide(330)} << none
        << names(u'a', 10) + u" | "_s + names(u'b', 7);
    QTest::newRow("headline above three columns")
        << Layout{box(u'h').at(30, 10).wide(700).high(34), lines(u'a', 8).at(30, 60).wide(230),
                  lines(u'b', 8).at(290, 60).wide(230), lines(u'c', 6).at(550, 60).wide(230)}
        << none << u"h0 | "_s + names(u'a', 8) + u" | "_s + names(u'b', 8) + u" | "_s + names(u'c', 6);
    QTest::newRow("full-width paragraph below columns")
        << Layout{lines(u'a', 6).at(30, 20).wide(330), lines(u'b', 6).at(392, 20).wide(330),
                  lines(u'p', 3).at(30, 150).wide(692)}
        << none << names(u'a', 6) + u" | "_s + names(u'b', 6) + u" | "_s + names(u'p', 3);
    QTest::newRow("sidebar with fewer rows than the content")
        << Layout{lines(u'n', 7).at(24, 30).every(34).wide(110), lines(u'c', 14).at(220, 24).every(21).wide(520)}
        << none << names(u'n', 7) + u" | "_s + names(u'c', 14);
    QTest::newRow("table of short cells")
        << Layout{lines(u'a', 6).at(30, 20).every(28).wide(90), lines(u'b', 6).at(260, 20).every(28).wide(60),
                  lines(u'c', 6).at(420, 20).every(28).wide(40)}
        << none << byRows(u"abc"_s, 6);
    QTest::newRow("form with long values")
        << Layout{lines(u'l', 5).at(30, 20).every(30).wide(70), lines(u'v', 5).at(160, 20).every(30).wide(300)}
        << none << byRows(u"lv"_s, 5);
    QTest::newRow("menu bar of one row")
        << Layout{box(u'a').at(10, 4).wide(40), box(u'b').at(80, 4).wide(40), box(u'c').at(150, 4).wide(60)}
        << none << "a0 b0 c0";
    QTest::newRow("gutter over two rows only")
        << Layout{lines(u'a', 2).at(30, 20).wide(330), lines(u'b', 2).at(392, 20).wide(330)} << none
        << byRows(u"ab"_s, 2);
    QTest::newRow("chat messages taking turns")
        << Layout{lines(u'a', 2).at(20, 20).every(22).wide(300), lines(u'b', 3).at(500, 42).every(22).wide(300),
                  lines(u'c', 2).at(20, 130).every(22).wide(300), lines(u'd', 2).at(500, 190).every(22).wide(300)}
        << none << "a0 a1 b0 b1 b2 c0 c1 d0 d1";
    QTest::newRow("one row beside a pane, no divider")
        << Layout{box(u'l').at(20, 20).wide(60), lines(u'r', 6).at(300, 20).every(30).wide(400)} << none
        << u"l0 "_s + names(u'r', 6);
    QTest::newRow("one row beside a pane, divided")
        << Layout{box(u'l').at(20, 20).wide(60), lines(u'r', 6).at(300, 20).every(30).wide(400)}
        << QList<QRect>{QRect(250, 0, 1, 300)} << u"l0 | "_s + names(u'r', 6);
    QTest::newRow("ruled table still by rows")
        << Layout{lines(u'a', 6).at(30, 20).every(28).wide(90), lines(u'b', 6).at(260, 20).every(28).wide(60)}
        << QList<QRect>{QRect(200, 10, 1, 180)} << byRows(u"ab"_s, 6);
    // Specks of a scan lie in the gutter every other row; they are read
    // with the column whose side of the gutter they stand on.
    QTest::newRow("specks in the gutter")
        << Layout{lines(u'a', 6).at(30, 20).wide(330), lines(u's', 3).at(368, 26).every(40).wide(16).high(8),
                  lines(u'b', 6).at(392, 20).wide(330)}
        << none << u"a0 s0 a1 a2 s1 a3 a4 s2 a5 | "_s + names(u'b', 6);
    QTest::newRow("a wide line end reaching into the gutter")
        << Layout{lines(u'a', 2).at(30, 20).wide(330), box(u'd').at(30, 60).wide(352),
                  lines(u'e', 5).at(30, 80).wide(330), lines(u'b', 8).at(392, 20).wide(330)}
        << none << u"a0 a1 d0 "_s + names(u'e', 5) + u" | "_s + names(u'b', 8);
    QTest::newRow("a line across the gutter ends the columns")
        << Layout{lines(u'a', 4).at(30, 20).wide(330), lines(u'b', 4).at(392, 20).wide(330),
                  box(u'h').at(30, 100).wide(692), lines(u'c', 4).at(30, 140).wide(330),
                  lines(u'd', 4).at(392, 140).wide(330)}
        << none
        << names(u'a', 4) + u" | "_s + names(u'b', 4) + u" | h0 | "_s + names(u'c', 4) + u" | "_s + names(u'd', 4);
    QTest::newRow("two pages of a spread, a headline across the right one")
        << Layout{lines(u'a', 12).at(30, 20).wide(300), lines(u'b', 12).at(362, 20).wide(300),
                  box(u'h').at(800, 20).wide(600).high(40), lines(u'c', 9).at(800, 80).wide(300),
                  lines(u'd', 9).at(1132, 80).wide(300)}
        << none
        << names(u'a', 12) + u" | "_s + names(u'b', 12) + u" | h0 | "_s + names(u'c', 9) + u" | "_s + names(u'd', 9);
    // Both columns narrow around a picture over the gutter; its caption
    // stands between them, clear of both, and is read after the left one.
    QTest::newRow("caption between columns narrowed around a picture")
        << Layout{lines(u'a', 4).at(30, 20).wide(330), lines(u'b', 4).at(392, 20).wide(330),
                  lines(u'l', 6).at(30, 100).wide(150), lines(u'r', 6).at(580, 100).wide(142),
                  lines(u'c', 2).at(230, 180).wide(300), lines(u'e', 4).at(30, 220).wide(330),
                  lines(u'f', 4).at(392, 220).wide(330)}
        << none
        << names(u'a', 4) + u" "_s + names(u'l', 6) + u" "_s + names(u'e', 4) + u" | c0 c1 | "_s + names(u'b', 4)
               + u" "_s + names(u'r', 6) + u" "_s + names(u'f', 4);
    // More rows in the gutter than a caption has are text across the columns.
    QTest::newRow("a block across the gutter taller than a caption")
        << Layout{lines(u'a', 4).at(30, 20).wide(330), lines(u'b', 4).at(392, 20).wide(330),
                  lines(u'l', 6).at(30, 100).wide(200), lines(u'r', 6).at(490, 100).wide(232),
                  lines(u'c', 6).at(260, 100).wide(200), lines(u'e', 4).at(30, 220).wide(330),
                  lines(u'f', 4).at(392, 220).wide(330)}
        << none
        << names(u'a', 4) + u" | "_s + names(u'b', 4) + u" | "_s + names(u'l', 6) + u" | "_s + names(u'c', 6)
               + u" | "_s + names(u'r', 6) + u" | "_s + names(u'e', 4) + u" | "_s + names(u'f', 4);
    // The photo over the gutter makes no box; the lines beside it are ragged
    // towards it, and its caption, six centred lines at their own pitch,
    // stands in the gap between the narrowed columns. Each column is one
    // column past the photo.
    QTest::newRow("columns ragged around a photo, six lines of caption between them")
        << Layout{lines(u'a', 4).at(30, 20).every(24).high(20).wide(500),
                  lines(u'b', 4).at(562, 20).every(24).high(20).wide(500),
                  lines(u'l', 10).at(30, 116).every(24).high(20).wide(250).ragged(60, BoxColumn::Left),
                  lines(u'r', 10).at(812, 116).every(24).high(20).wide(250).ragged(60, BoxColumn::Right),
                  lines(u'c', 6).at(345, 236).every(19).high(16).wide(400).ragged(120, BoxColumn::Centre),
                  lines(u'e', 4).at(30, 356).every(24).high(20).wide(500),
                  lines(u'f', 4).at(562, 356).every(24).high(20).wide(500)}
        << none
        << names(u'a', 4) + u" "_s + names(u'l', 10) + u" "_s + names(u'e', 4) + u" | "_s + names(u'c', 6)
               + u" | "_s + names(u'b', 4) + u" "_s + names(u'r', 10) + u" "_s + names(u'f', 4);
    // Justified lines that detection cut at their widest word spaces, which
    // line up over four rows: the column's whole lines run on above and
    // below, so the gap is no gutter.
    QTest::newRow("word spaces lined up in a justified column")
        << Layout{lines(u'w', 3).at(30, 20).every(24).high(20).wide(600),
                  lines(u'p', 4).at(30, 92).every(24).high(20).wide(260).ragged(90, BoxColumn::Left),
                  lines(u'q', 4).at(330, 92).every(24).high(20).wide(300).ragged(90, BoxColumn::Right),
                  lines(u'v', 3).at(30, 188).every(24).high(20).wide(600)}
        << none << u"w0 w1 w2 p0 q0 p1 q1 p2 q2 p3 q3 v0 v1 v2"_s;
    // A mark at the start of a right-hand line hangs into the gutter and
    // narrows it; the last word of a left-hand line, cut off by detection,
    // reaches into what is left. It is still the end of a column's line.
    QTest::newRow("a word cut off a column's line at the column's edge")
        << Layout{lines(u'a', 4).at(30, 20).every(24).high(20).wide(500), box(u's').at(30, 116).high(20).wide(440),
                  box(u't').at(482, 116).high(20).wide(51), lines(u'g', 3).at(30, 140).every(24).high(20).wide(500),
                  lines(u'b', 8).at(562, 20).every(24).high(20).wide(500), box(u'm').at(540, 68).high(20).wide(20)}
        << none << names(u'a', 4) + u" s0 t0 "_s + names(u'g', 3) + u" | b0 b1 m0 b2 b3 b4 b5 b6 b7"_s;
    QTest::newRow("divider outside the gutter ignored")
        << Layout{box(u'l').at(20, 20).wide(60), lines(u'r', 6).at(300, 20).every(30).wide(400)}
        << QList<QRect>{QRect(500, 0, 1, 300)} << u"l0 "_s + names(u'r', 6);
}

void TestRapidBlockOrder::blocks()
{
    QFETCH(Layout, layout);
    QFETCH(QList<QRect>, dividers);
    QFETCH(QString, expected);

    QCOMPARE(readBlocks(layout, dividers), expected);
}

void TestRapidBlockOrder::emptyPage()
{
    // An empty page is valid input and gives no blocks. The dividers can be left out in both
    // calls.
    QVERIFY(groupRapidBlocks({}).isEmpty());
    QVERIFY(orderRapidBlocks({}).isEmpty());
    QCOMPARE(orderRapidBlocks({QRect(5, 5, 10, 10)}), QList<QRect>{QRect(5, 5, 10, 10)});
}

// Rows of two columns at the same heights make a line each, never one line
// across both.
void TestRapidBlockOrder::linesOfBlocks()
{
    QHash<QRect, QString> names;
    const QList<QRect> boxes
        = boxesOf({lines(u'a', 5).at(30, 20).wide(330), lines(u'b', 5).at(392, 20).wide(330)}, &names);
    const QList<QList<QRect>> lines = orderRapidLines(boxes);
    QCOMPARE(lines.size(), 10);
    for (const QList<QRect> &line : lines)
        QCOMPARE(line.size(), 1);
    QCOMPARE(names.value(lines.at(4).first()), u"a4"_s);
    QCOMPARE(names.value(lines.at(5).first()), u"b0"_s);
}

// Lines named by their boxes, " / " between lines.
QString readLines(const QList<QList<QRect>> &lines, const QHash<QRect, QString> &names)
{
    QStringList out;
    for (const QList<QRect> &line : lines) {
        QStringList part;
        // Boxes must come back unchanged to be found by their rectangle; one that was moved,
        // resized or merged shows as "?".
        for (const QRect &box : line)
            part << names.value(box, u"?"_s);
        out << part.join(u' ');
    }
    return out.join(u" / "_s);
}

void TestRapidBlockOrder::tables_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QList<RapidTableGrid>>("grids");
    QTest::addColumn<QString>("expected");

    // Two columns of cells 40 pixels apart, ruled every 40 pixels from y 10,
    // with a vertical rule between them at x 200. A grid is its rectangle,
    // the y of each row's rule and the x of each column's rule.
    const RapidTableGrid grid{QRect(20, 10, 400, 241), {10, 50, 90, 130, 170, 210, 250}, {20, 200, 420}};
    // The cells b0, b1 and b2 stand at y 20, 100 and 180, in the rows that start at 10, 90 and
    // 170. They belong beside a0, a2 and a4, and the other three rows have an empty cell.
    const Layout sparse{lines(u'a', 6).at(30, 20).every(40).wide(120),
                        lines(u'b', 3).at(230, 20).every(80).wide(150)};
    QTest::newRow("rows across, empty cells and all")
        << sparse << QList<RapidTableGrid>{grid} << "a0 b0 / a1 / a2 b1 / a3 / a4 b2 / a5";
    QTest::newRow("without the grid the sparse column is a block")
        << sparse << QList<RapidTableGrid>{} << u"a0 / a1 / a2 / a3 / a4 / a5 / b0 / b1 / b2"_s;
    // A header cell of two lines in a row twice as high as the others.
    const RapidTableGrid header{QRect(20, 10, 400, 201), {10, 70, 110, 150, 210}, {20, 200, 420}};
    // All three header boxes lie in the row from y 10 to 70. c0 starts at y 14, above h0 at 28,
    // but the cells are read from left to right, and both lines of a cell stay together.
    QTest::newRow("two-line cell in its row")
        << Layout{box(u'h').at(30, 28).wide(120), lines(u'c', 2).at(230, 14).every(26).wide(90),
                  lines(u'a', 3).at(30, 80).every(40).wide(120), lines(u'b', 3).at(230, 80).every(40).wide(100)}
        << QList<RapidTableGrid>{header} << "h0 c0 c1 / a0 b0 / a1 b1 / a2 b2";
    // The paragraphs lie outside the grid, above y 10 and below 130. Although p0 and p1 are as
    // wide as both columns, they must not be drawn into its rows.
    QTest::newRow("table between paragraphs")
        << Layout{lines(u'p', 2).at(30, -60).every(24).wide(390), lines(u'a', 3).at(30, 20).every(40).wide(120),
                  lines(u'b', 3).at(230, 20).every(40).wide(100), box(u'q').at(30, 300).wide(390)}
        << QList<RapidTableGrid>{{QRect(20, 10, 400, 121), {10, 50, 90, 130}, {20, 200, 420}}}
        << "p0 / p1 / a0 b0 / a1 b1 / a2 b2 / q0";
}

void TestRapidBlockOrder::tables()
{
    QFETCH(Layout, layout);
    QFETCH(QList<RapidTableGrid>, grids);
    QFETCH(QString, expected);

    QHash<QRect, QString> names;
    const QList<QRect> boxes = boxesOf(layout, &names);
    QCOMPARE(readLines(orderRapidLines(boxes, {}, grids), names), expected);
}

// Boxes several lines high: a cap is read at the start of the first line
// beside it; the words of a large headline, a box each, are one line in
// whichever order detection gives them.
void TestRapidBlockOrder::tallBoxes_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("expected");

    const Layout body{lines(u'b', 4).at(30, 186).every(22).wide(1200)};
    // The cap covers y 18 to 81 and so stands beside all three lines of a, but it must appear once
    // only, in the first of them. The lines of b start at y 86, below it.
    QTest::newRow("a cap three lines high")
        << Layout{box(u'T').at(30, 18).wide(50).high(64), lines(u'a', 3).at(90, 20).every(22).wide(270),
                  lines(u'b', 4).at(30, 86).every(22).wide(330)}
        << u"T0 a0 / a1 / a2 / b0 / b1 / b2 / b3"_s;
    // The right word starts 2 pixels higher, at y 28 against 30, so sorting by the top edge alone
    // would read R0 before A0.
    const BoxColumn annual = box(u'A').at(30, 30).wide(520).high(120);
    const BoxColumn report = box(u'R').at(590, 28).wide(500).high(140);
    QTest::newRow("headline words from the left")
        << (Layout{annual, report} + body) << u"A0 R0 / b0 / b1 / b2 / b3"_s;
    QTest::newRow("headline words from the right")
        << (Layout{report, annual} + body) << u"A0 R0 / b0 / b1 / b2 / b3"_s;
}

void TestRapidBlockOrder::tallBoxes()
{
    QFETCH(Layout, layout);
    QFETCH(QString, expected);

    QHash<QRect, QString> names;
    const QList<QRect> boxes = boxesOf(layout, &names);
    QCOMPARE(readLines(orderRapidLines(boxes), names), expected);
}

// A grid's vertical rules are no dividers; a lone vertical line is one.
void TestRapidBlockOrder::rules()
{
    QImage page(600, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    // Three vertical and four horizontal rules that cross make one grid of two columns and three
    // rows.
    for (int x : {20, 200, 380})
        painter.drawLine(x, 20, x, 300);
    for (int y : {20, 100, 180, 300})
        painter.drawLine(20, y, 380, y);
    painter.drawLine(500, 20, 500, 380);
    painter.end();

    const RapidPageRules rules = findRapidRules(page);
    QCOMPARE(rules.dividers, QList<QRect>{QRect(500, 20, 1, 362)});
    QCOMPARE(rules.grids.size(), 1);
    // Both ends of a drawn line are painted, so the grid measures 380 - 20 + 1 = 361 by 300 - 20 +
    // 1 = 281 pixels.
    QCOMPARE(rules.grids.first().rect, QRect(20, 20, 361, 281));
    QCOMPARE(rules.grids.first().rows, (QList<int>{20, 100, 180, 300}));
    QCOMPARE(rules.grids.first().columns, (QList<int>{20, 200, 380}));
    // The shorter call must agree with the full search on the same page, grid rules left out in
    // both.
    QCOMPARE(findRapidDividers(page), rules.dividers);
}

// The rules of a UI theme are faint: a grey a little lighter than a dark
// page, or a light grey border on an off-white one. A line fainter still is
// no rule.
void TestRapidBlockOrder::faintRules_data()
{
    QTest::addColumn<QColor>("paper");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<bool>("grid");
    QTest::newRow("grey on a dark page") << QColor(0x10, 0x10, 0x10) << QColor(0x35, 0x35, 0x35) << true;
    QTest::newRow("light grey on off-white") << QColor(0xf3, 0xf3, 0xf3) << QColor(0xd7, 0xd7, 0xd7) << true;
    QTest::newRow("fainter than a theme's rules") << QColor(0xff, 0xff, 0xff) << QColor(0xf0, 0xf0, 0xf0)
                                                  << false;
}

void TestRapidBlockOrder::faintRules()
{
    QFETCH(QColor, paper);
    QFETCH(QColor, pen);
    QFETCH(bool, grid);
    QImage page(600, 400, QImage::Format_RGB32);
    page.fill(paper);
    QPainter painter(&page);
    painter.setPen(pen);
    for (int x : {20, 200, 380})
        painter.drawLine(x, 20, x, 300);
    for (int y : {20, 100, 180, 300})
        painter.drawLine(20, y, 380, y);
    painter.end();

    const RapidPageRules rules = findRapidRules(page);
    QCOMPARE(rules.grids.size(), grid ? 1 : 0);
    QCOMPARE(rules.lines.isEmpty(), !grid);
}

// A box over a rule alone yields nothing; one with a word beside the rule stays.
void TestRapidBlockOrder::ruleBoxes()
{
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.drawLine(200, 10, 200, 190);
    // A paint device takes one active painter at a time, so this one ends before drawTexts gets
    // the page.
    painter.end();
    const QFont font = pixelFont(u"DejaVu Sans"_s, 20);
    drawTexts(&page, {onBaseline(u"Total"_s, QPoint(206, 120), font)}, font, Qt::black);

    const QRect ruleOnly(190, 30, 20, 30);
    const QRect word(190, 96, 80, 30);
    // This box covers blank paper away from the rule. It has to stay even without ink, since only
    // boxes over a rule may be dropped.
    const QRect away(20, 30, 60, 30);
    QList<QRect> boxes{ruleOnly, word, away};
    const QList<QRect> rules = findRapidRules(page).lines;
    QCOMPARE(rules.size(), 1);
    // The list is changed in place, and the boxes that remain keep their order.
    dropRapidRuleBoxes(page, rules, &boxes);
    QCOMPARE(boxes, (QList<QRect>{word, away}));
}

// A box round a dot is a speck; boxes round a letter or a word are not.
void TestRapidBlockOrder::specks()
{
    QImage page(400, 100, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // The dot is 4 pixels wide in a box of 28, and the box round the letter is just as wide. The
    // ink inside has to decide, not the width of the box.
    painter.fillRect(40, 40, 4, 4, Qt::black);
    painter.end();
    const QFont font = pixelFont(u"DejaVu Sans"_s, 24);
    drawTexts(&page, {onBaseline(u"I"_s, QPoint(120, 60), font), onBaseline(u"word"_s, QPoint(220, 60), font)}, font,
              Qt::black);

    const QRect dot(28, 28, 28, 28);
    const QRect letter(110, 28, 28, 40);
    const QRect text(210, 28, 80, 40);
    // The background colour is handed in and must match the fill of the page, as ink is what
    // differs from it.
    QCOMPARE(findRapidSpecks(page, qRgb(255, 255, 255), {dot, letter, text}), QList<QRect>{dot});
}

// A long thin line is found; text, a short line and the edge of a shaded
// area are not.
void TestRapidBlockOrder::dividers()
{
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // The shade starts at x 320 and runs the full height of the page, so its edge is longer than
    // the real line but has a different colour on one side only.
    painter.fillRect(320, 0, 80, 300, QColor(0xd8, 0xd8, 0xe0));
    painter.setPen(QColor(0xa0, 0xa0, 0xa8));
    painter.drawLine(200, 20, 200, 279);
    // This line covers y 200 to 240, 41 pixels, and is too short to divide a page; the one before
    // it covers 20 to 279, the 260 pixels expected below.
    painter.drawLine(100, 200, 100, 240);
    painter.end();
    const QFont font = pixelFont(u"DejaVu Sans"_s, 40);
    // At this size the upright strokes of the letters are long, straight and thin, which makes
    // them the likeliest text to pass for a line.
    drawTexts(&page, {onBaseline(u"Hill"_s, QPoint(20, 80), font)}, font, Qt::black);

    QCOMPARE(findRapidDividers(page), QList<QRect>{QRect(200, 20, 1, 260)});
    // A null image has no pixels to scan and must give an empty list.
    QVERIFY(findRapidDividers(QImage()).isEmpty());
}

void TestRapidBlockOrder::columnSkew_data()
{
    QTest::addColumn<AskewColumns>("page");
    QTest::addColumn<double>("expected");

    QTest::newRow("level columns") << AskewColumns().turned(0.0) << 0.0;
    QTest::newRow("a degree clockwise") << AskewColumns() << 1.0;
    QTest::newRow("two degrees anticlockwise") << AskewColumns().turned(-2.0) << -2.0;
    QTest::newRow("two columns of whole lines") << AskewColumns().ofColumns(2, 900).inPieces(1) << 1.0;
    QTest::newRow("a lone column is no evidence") << AskewColumns().ofColumns(1, 900) << 0.0;
    QTest::newRow("half a degree") << AskewColumns().turned(0.5) << 0.5;
    QTest::newRow("a tenth of a degree stays level") << AskewColumns().turned(0.1) << 0.0;
    QTest::newRow("a level list's indents stepping by 2 px beside a column")
        << AskewColumns().turned(0.0).ofColumns(2, 583).stepping(2) << 0.0;
    QTest::newRow("short columns") << AskewColumns().ofLines(6) << 0.0;
}

// The tilt comes from the columns' left edges to a few hundredths of a
// degree, and only when columns of enough lines drift alike.
void TestRapidBlockOrder::columnSkew()
{
    QFETCH(AskewColumns, page);
    QFETCH(double, expected);

    QHash<QRect, QString> names;
    const double skew = rapidColumnSkew(askewBoxes(page, &names));
    QVERIFY2(std::abs(skew - expected) <= 0.05, qPrintable(QString::number(skew)));
    QCOMPARE(skew == 0.0, expected == 0.0);
}

void TestRapidBlockOrder::askewColumnsReadInOrder_data()
{
    QTest::addColumn<AskewColumns>("page");

    QTest::newRow("four columns a degree askew") << AskewColumns();
    QTest::newRow("four columns a degree and a half the other way") << AskewColumns().turned(-1.5);
    QTest::newRow("four level columns") << AskewColumns().turned(0.0);
}

// A spread scanned askew reads column by column, each line's pieces in
// order, however far a column's edge drifts into its gutter.
void TestRapidBlockOrder::askewColumnsReadInOrder()
{
    QFETCH(AskewColumns, page);

    QHash<QRect, QString> names;
    const QList<QRect> boxes = askewBoxes(page, &names);
    QStringList expected;
    for (int c = 0; c < page.columns; ++c) {
        for (int l = 0; l < page.lines; ++l) {
            QStringList line;
            for (int p = 0; p < page.pieces; ++p)
                line << u"%1%2.%3"_s.arg(QChar(u'a' + c)).arg(l).arg(p);
            expected << line.join(u' ');
        }
    }
    QStringList read;
    for (const QList<QRect> &line : orderRapidLines(boxes)) {
        QStringList words;
        for (const QRect &box : line)
            words << names.value(box);
        read << words.join(u' ');
    }
    QCOMPARE(read, expected);
}

// Drawing text with a QFont needs an application object, which this macro creates before the tests
// run.
QTEST_MAIN(TestRapidBlockOrder)
#include "tst_rapid_blocks.moc"
