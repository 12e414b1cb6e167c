#include "band_map.h"
#include "detect/line_overlaps.h"
#include "detect/text_lines.h"

#include <QPainter>
#include <QtMath>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::bandMap;
using kelopane::testing::MapBand;

namespace {

RapidTextLine level(const QRect &box)
{
    return {QRectF(box).center(), QSizeF(box.size()), 0.0, box};
}

// A line turned by angle degrees about centre, its box the one around it.
RapidTextLine tilted(const QPointF &centre, const QSizeF &size, double angle)
{
    RapidTextLine line{centre, size, angle, QRect()};
    line.box = rapidTextLinePolygon(line).boundingRect().toAlignedRect();
    return line;
}

} // namespace

class TestRapidTextLines : public QObject
{
    Q_OBJECT

private slots:
    void lineOrientation_data();
    void lineOrientation();
    void merge_data();
    void merge();
    void partOverlaps_data();
    void partOverlaps();
    void partTiltedOverlap();
};

void TestRapidTextLines::lineOrientation_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("turned");

    QTest::newRow("level") << 0.0 << false;
    QTest::newRow("a quarter of a degree stays level") << 0.25 << false;
    QTest::newRow("1.5 degrees") << 1.5 << true;
    QTest::newRow("-3 degrees") << -3.0 << true;
    QTest::newRow("6 degrees") << 6.0 << true;
    QTest::newRow("-10 degrees") << -10.0 << true;
}

void TestRapidTextLines::lineOrientation()
{
    QFETCH(double, angle);
    QFETCH(bool, turned);

    // A 600 by 10 core at half scale: the line in the page is 1200 by 20 plus its expansion.
    const QPointF center(400, 200);
    const RapidDetMap map = bandMap(QSize(800, 400), {{center, QSizeF(600, 10), angle}});
    // Both scale factors are 2.0, so map centre (400, 200) becomes (800, 400) in the 1600 x 800
    // page.
    const QList<RapidTextLine> lines = rapidTextLines(map, 2.0, 2.0, QSize(1600, 800));
    QCOMPARE(lines.size(), 1);
    const RapidTextLine &line = lines.first();
    QCOMPARE(line.angle != 0.0, turned);
    if (!turned)
        return;
    QVERIFY2(std::abs(line.angle - angle) < 0.2, qPrintable(QString::number(line.angle)));
    QVERIFY(std::abs(line.center.x() - 800) < 2 && std::abs(line.center.y() - 400) < 2);
    // d = 600 * 10 * 1.6 / (2 * 610), about 7.9 map pixels on each side;
    // the drawn band's edge pixels add about one more.
    QVERIFY2(std::abs(line.size.width() - 2 * (600 + 2 * 7.87)) < 8, qPrintable(QString::number(line.size.width())));
    // The expected height is 2 * 25.74, about 51.5. One more map pixel on each side adds 4 page
    // pixels, which the tolerance of 6 takes in.
    QVERIFY2(std::abs(line.size.height() - 2 * (10 + 2 * 7.87)) < 6, qPrintable(QString::number(line.size.height())));
    QVERIFY(line.box.contains(rapidTextLinePolygon(line).boundingRect().toRect().adjusted(1, 1, -1, -1)));
}

void TestRapidTextLines::merge_data()
{
    QTest::addColumn<QList<RapidTextLine>>("tileLines");
    QTest::addColumn<QList<RapidTextLine>>("wholeLines");
    QTest::addColumn<QList<RapidTextLine>>("expected");

    const RapidTextLine tileLine = level(QRect(100, 100, 800, 20));
    const RapidTextLine blurred = level(QRect(96, 96, 810, 28));
    QTest::newRow("small text is the tiles'") << QList{tileLine} << QList{blurred} << QList{tileLine};

    const RapidTextLine headline = level(QRect(100, 300, 1400, 200));
    const RapidTextLine fragment = level(QRect(500, 380, 120, 40));
    QTest::newRow("headline replaces its fragments") << QList{tileLine, fragment} << QList{headline}
                                                     << QList{headline, tileLine};

    // The tile pass sees the end of the headline that the reduced page left out.
    const RapidTextLine lastLetter = level(QRect(1480, 340, 60, 120));
    QTest::newRow("ink at a line's end widens it") << QList{lastLetter} << QList{headline}
                                                   << QList{level(QRect(100, 300, 1440, 200))};
    const RapidTextLine lineBelow = level(QRect(100, 490, 800, 30));
    QTest::newRow("the line below stays its own") << QList{lineBelow} << QList{headline} << QList{headline, lineBelow};

    const RapidTextLine firstPiece = level(QRect(158, 123, 611, 443));
    const RapidTextLine secondPiece = level(QRect(724, 213, 543, 329));
    QTest::newRow("pieces of a headline over a seam are one line")
        << QList{firstPiece, secondPiece} << QList<RapidTextLine>{} << QList{level(QRect(158, 123, 1109, 443))};
    // "Annual" at 420 pixels: the tiles' pieces fill the line but leave out
    // its last letter, a bare stroke to a tile.
    const RapidTextLine annual = level(QRect(73, 188, 1449, 330));
    QTest::newRow("a headline keeps its line over the pieces that fill it")
        << QList{level(QRect(5, 123, 800, 443)), level(QRect(700, 150, 730, 400))} << QList{annual}
        << QList{annual};

    // A hyphen at the end of a column's line, as the tiles box it: joined, the
    // line would reach into the gutter beside it.
    const RapidTextLine columnLine = level(QRect(41, 1021, 612, 26));
    const RapidTextLine hyphen = level(QRect(652, 1028, 19, 13));
    QTest::newRow("a mark beside a line's end stays its own")
        << QList{columnLine, hyphen} << QList<RapidTextLine>{} << QList{columnLine, hyphen};

    // The tiles' lines of 33- to 42-pixel type on bilevel 300-dpi spreads: the
    // full-resolution map leaves bits of letters beside the words' lines, far
    // lower than them, whose ink the lines' boxes hold ("this" read again as
    // "1this").
    const QList<RapidTextLine> tThis{level(QRect(2775, 344, 146, 35)), level(QRect(2937, 341, 146, 39)),
                                      level(QRect(2910, 354, 7, 13)), level(QRect(2914, 350, 39, 20)),
                                      level(QRect(2914, 355, 7, 10))};
    QTest::newRow("bits of letters go into the line holding their ink")
        << tThis << QList<RapidTextLine>{} << QList{level(QRect(2775, 341, 308, 39))};
    const QList<RapidTextLine> gap{level(QRect(2531, 745, 196, 40)), level(QRect(2734, 745, 438, 36)),
                                   level(QRect(2711, 754, 38, 18))};
    QTest::newRow("a bit over the gap between two words joins them")
        << gap << QList<RapidTextLine>{} << QList{level(QRect(2531, 745, 641, 40))};
    // The bit is about as high as the piece it reaches into until that piece
    // is joined to the one before it.
    const QList<RapidTextLine> beside{level(QRect(890, 1580, 101, 44)), level(QRect(980, 1585, 114, 40)),
                                      level(QRect(1081, 1590, 46, 26)), level(QRect(1111, 1584, 66, 37)),
                                      level(QRect(1161, 1574, 325, 48))};
    QTest::newRow("a bit beside joined pieces and over the next joins them")
        << beside << QList<RapidTextLine>{} << QList{level(QRect(890, 1574, 596, 51))};

    // A list on a page drawn at twice the scale: the line's box reaches into
    // the bullet before it, but no line lies beyond the bullet.
    const QList<RapidTextLine> bullet{level(QRect(59, 708, 767, 19)), level(QRect(53, 711, 13, 9))};
    QTest::newRow("a bullet before a line's start stays its own") << bullet << QList<RapidTextLine>{} << bullet;

    // A two-column paper's screen: detection reads the drop cap and its first
    // line as one box, which holds the line below.
    const QList<RapidTextLine> dropCap{level(QRect(32, 891, 638, 76)), level(QRect(73, 929, 582, 34))};
    QTest::newRow("the line below a drop cap's stays its own") << dropCap << QList<RapidTextLine>{} << dropCap;

    QList<RapidTextLine> paragraph;
    for (int i = 0; i < 6; ++i)
        paragraph << level(QRect(100, 300 + 34 * i, 1400, 30));
    QTest::newRow("a blurred paragraph gives way to its lines") << paragraph << QList{headline} << paragraph;
    // Lines of 16-pixel type at a 30-pixel pitch on a 4K screen: the reduced
    // page blurs the starts of three of them into one fragment as thick as
    // large text; the lines run on far past it, their centres outside it.
    const QList<RapidTextLine> smallLines{level(QRect(58, 392, 302, 23)), level(QRect(57, 421, 391, 24)),
                                          level(QRect(58, 453, 398, 21)), level(QRect(58, 482, 265, 21)),
                                          level(QRect(58, 513, 302, 21))};
    QTest::newRow("the blurred starts of small lines give way to the lines")
        << smallLines << QList{level(QRect(51, 407, 133, 97))} << smallLines;

    // A line of 38-pixel type turned by a degree, from x 2673 to 3131, and a
    // bit of its first letter's top that the map left at its start.
    const RapidTextLine askew = tilted(QPointF(2902, 2052), QSizeF(458, 38), 1.07);
    const RapidTextLine bitAtStart = level(QRect(2667, 2039, 21, 17));
    QTest::newRow("a bit within a tilted line goes into it")
        << QList{askew, bitAtStart} << QList<RapidTextLine>{}
        << QList{tilted(QPointF(2899, 2052), QSizeF(464, 38), 1.07)};
    QTest::newRow("a bullet before a tilted line stays its own")
        << QList{askew, level(QRect(2636, 2040, 16, 16))} << QList<RapidTextLine>{}
        << QList{askew, level(QRect(2636, 2040, 16, 16))};
    QTest::newRow("a word beside a tilted line stays its own")
        << QList{askew, level(QRect(2543, 2027, 124, 39))} << QList<RapidTextLine>{}
        << QList{askew, level(QRect(2543, 2027, 124, 39))};
    const RapidTextLine alone = level(QRect(1200, 40, 300, 24));
    QTest::newRow("a line no tile found is kept") << QList{tileLine} << QList{alone} << QList{alone, tileLine};
}

void TestRapidTextLines::merge()
{
    QFETCH(QList<RapidTextLine>, tileLines);
    QFETCH(QList<RapidTextLine>, wholeLines);
    QFETCH(QList<RapidTextLine>, expected);
    const QList<RapidTextLine> merged = mergeRapidTextLines(tileLines, wholeLines, 96.0);
    // Only boxes are compared, in order; angle, centre and size are left out.
    QList<QRect> boxes, expectedBoxes;
    for (const RapidTextLine &line : merged)
        boxes << line.box;
    for (const RapidTextLine &line : expected)
        expectedBoxes << line.box;
    QCOMPARE(boxes, expectedBoxes);
}

void TestRapidTextLines::partOverlaps_data()
{
    QTest::addColumn<QList<QRect>>("ink");
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QRect>>("expected");
    // A prompt's ink ends at x 40 and the line's starts at 55; the line's box
    // reaches back over the prompt's last mark.
    const QRect prompt(10, 20, 31, 16);
    const QRect text(55, 18, 200, 20);
    QTest::newRow("a prompt's last mark stays out of the line after it")
        << QList{prompt, text} << QList{QRect(4, 14, 44, 28), QRect(34, 12, 227, 32)}
        << QList{QRect(4, 14, 44, 28), QRect(41, 12, 220, 32)};
    QTest::newRow("the order of the boxes does not matter")
        << QList{prompt, text} << QList{QRect(34, 12, 227, 32), QRect(4, 14, 44, 28)}
        << QList{QRect(41, 12, 220, 32), QRect(4, 14, 44, 28)};
    QTest::newRow("the widest gap of the overlap takes the cut")
        << QList{prompt, QRect(42, 20, 2, 16), text} << QList{QRect(4, 14, 44, 28), QRect(34, 12, 227, 32)}
        << QList{QRect(4, 14, 44, 28), QRect(44, 12, 217, 32)};
    QTest::newRow("ink through the overlap is cut in its middle")
        << QList{QRect(10, 20, 245, 16)} << QList{QRect(4, 14, 44, 28), QRect(34, 12, 227, 32)}
        << QList{QRect(4, 14, 37, 28), QRect(41, 12, 220, 32)};
    QTest::newRow("lines above each other stay")
        << QList{prompt, text} << QList{QRect(4, 14, 44, 28), QRect(34, 40, 227, 32)}
        << QList{QRect(4, 14, 44, 28), QRect(34, 40, 227, 32)};
    QTest::newRow("a box mostly within another stays")
        << QList{prompt, text} << QList{QRect(4, 14, 44, 28), QRect(10, 12, 251, 32)}
        << QList{QRect(4, 14, 44, 28), QRect(10, 12, 251, 32)};
    QTest::newRow("a bit of a letter far lower than its line leaves the line whole")
        << QList{QRect(12, 22, 8, 4), text} << QList{QRect(4, 20, 20, 12), QRect(18, 12, 243, 32)}
        << QList{QRect(4, 20, 20, 12), QRect(18, 12, 243, 32)};
    QTest::newRow("boxes that only touch stay")
        << QList{prompt, text} << QList{QRect(4, 14, 44, 28), QRect(48, 12, 213, 32)}
        << QList{QRect(4, 14, 44, 28), QRect(48, 12, 213, 32)};
}

void TestRapidTextLines::partOverlaps()
{
    QFETCH(QList<QRect>, ink);
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QRect>, expected);
    QImage page(300, 80, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    for (const QRect &r : std::as_const(ink))
        painter.fillRect(r, Qt::black);
    painter.end();
    QList<RapidTextLine> lines;
    for (const QRect &box : std::as_const(boxes))
        lines << level(box);
    partRapidOverlappingLines(page, 0, qRgb(255, 255, 255), &lines);
    QList<QRect> parted;
    for (const RapidTextLine &line : std::as_const(lines)) {
        QCOMPARE(line.center, QRectF(line.box).center());
        parted << line.box;
    }
    QCOMPARE(parted, expected);
}

// The start of a line tilted by a degree reaches over a prompt's last mark,
// as on a page scanned askew: the line is shortened along its axis to the
// ink-free run after the mark, and keeps its tilt.
void TestRapidTextLines::partTiltedOverlap()
{
    QImage page(300, 80, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(10, 20, 31, 16), Qt::black);
    painter.fillRect(QRect(55, 18, 200, 20), Qt::black);
    painter.end();
    const RapidTextLine prompt = level(QRect(4, 14, 44, 28));
    QList<RapidTextLine> lines{prompt, tilted(QPointF(147.5, 28), QSizeF(227, 26), 1.0)};
    QCOMPARE(lines.at(1).box, QRect(33, 13, 229, 30));
    partRapidOverlappingLines(page, 0, qRgb(255, 255, 255), &lines);
    QCOMPARE(lines.at(0).box, prompt.box);
    QCOMPARE(lines.at(1).box, QRect(40, 13, 222, 30));
    QCOMPARE(lines.at(1).angle, 1.0);
    QVERIFY(std::abs(lines.at(1).size.height() - 26.0) < 1e-9);
}

QTEST_MAIN(TestRapidTextLines)
#include "tst_rapid_text_lines.moc"
