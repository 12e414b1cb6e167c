#include "recognize/cls_model.h"
#include "layout/orientation.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::plugin::OcrToken;

Q_DECLARE_METATYPE(QList<QRect>)
Q_DECLARE_METATYPE(QList<RapidClsResult>)

namespace {

OcrToken token(const QString &text, const QRectF &box, int line = 0)
{
    return {text, box, line, 0, 0.9};
}

RapidRecResult reading(const QString &text, double confidence)
{
    RapidRecResult rec;
    rec.text = text;
    rec.confidence = confidence;
    return rec;
}

QString lineLayout(const QList<OcrToken> &tokens)
{
    QStringList out;
    for (const OcrToken &t : tokens)
        out << u"%1:%2.%3"_s.arg(t.text).arg(t.lineIndex).arg(t.wordIndex);
    return out.join(u' ');
}

} // namespace

// How a page's way up is decided and how turned readings are mapped back,
// without models.
class TestRapidOrientation : public QObject
{
    Q_OBJECT

private slots:
    void sideways_data();
    void sideways();
    void turnedLabels_data();
    void turnedLabels();
    void upsideDown_data();
    void upsideDown();
    void turnMapsPixels_data();
    void turnMapsPixels();
    void turnedReadsBetter_data();
    void turnedReadsBetter();
    void mirrorsTokensInTheirBox();
    void upsideDownRunsReadBackwards_data();
    void upsideDownRunsReadBackwards();
    void loneLinesStandBetweenLines_data();
    void loneLinesStandBetweenLines();
    void classifierInput_data();
    void classifierInput();
};

void TestRapidOrientation::sideways_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<bool>("expected");
    const QRect wide(0, 0, 400, 40);
    const QRect tall(0, 0, 40, 400);
    const QRect square(0, 0, 60, 50);
    QTest::newRow("no boxes") << QList<QRect>{} << false;
    QTest::newRow("lines across") << QList<QRect>{wide, wide, wide} << false;
    QTest::newRow("lines down") << QList<QRect>{tall, tall, tall} << true;
    QTest::newRow("one label among lines across") << QList<QRect>{wide, wide, tall} << false;
    QTest::newRow("half down is not most") << QList<QRect>{wide, tall} << false;
    QTest::newRow("short words count against") << QList<QRect>{tall, tall, square, square, square} << false;
    // A turned five-letter word is 44 x 84 after detection widens it.
    QTest::newRow("turned short words") << QList<QRect>{QRect(0, 0, 44, 84), QRect(0, 0, 44, 70)} << true;
}

void TestRapidOrientation::sideways()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(bool, expected);
    QCOMPARE(rapidPageIsSideways(boxes), expected);
}

void TestRapidOrientation::turnedLabels_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<QRect>>("labels");
    // Two rows of a table in 24-pixel sans as detection boxes them: the
    // quantity 2 is taller than wide, and as high as its row.
    const QList<QRect> table{QRect(55, 40, 64, 39),  QRect(475, 38, 53, 48), QRect(695, 39, 70, 44),
                             QRect(934, 39, 69, 43), QRect(57, 99, 163, 38), QRect(476, 101, 25, 42),
                             QRect(696, 98, 77, 44), QRect(935, 100, 79, 45)};
    QTest::newRow("a one-digit cell stays in its row") << table << QList<QRect>{};
    const QList<QRect> lines{QRect(110, 40, 700, 45), QRect(110, 110, 650, 44), QRect(110, 180, 720, 46)};
    const QRect upTheMargin(40, 40, 44, 200);
    QTest::newRow("a label up the margin") << lines + QList{upTheMargin} << QList{upTheMargin};
    // A turned word of five letters after detection widens it.
    const QRect shortWord(900, 60, 44, 84);
    QTest::newRow("a turned short word") << lines + QList{shortWord} << QList{shortWord};
    const QList<QRect> down{QRect(0, 0, 40, 400), QRect(60, 0, 40, 300)};
    QTest::newRow("only tall boxes") << down << down;
}

// The body keeps every box that is no label, in the order given.
void TestRapidOrientation::turnedLabels()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<QRect>, labels);
    QList<QRect> body;
    QList<QRect> found;
    splitRapidTurnedLabels(boxes, &body, &found);
    QCOMPARE(found, labels);
    QList<QRect> rest = boxes;
    rest.removeIf([&](const QRect &box) { return labels.contains(box); });
    QCOMPARE(body, rest);
}

void TestRapidOrientation::upsideDown_data()
{
    QTest::addColumn<QList<QRect>>("boxes");
    QTest::addColumn<QList<RapidClsResult>>("results");
    QTest::addColumn<bool>("expected");
    const QRect line(0, 0, 600, 40);
    const QRect word(0, 0, 100, 40);
    const QRect tall(0, 0, 40, 600);
    const RapidClsResult turned{0.99};
    const RapidClsResult upright{0.01};
    const RapidClsResult unsure{0.6};
    QTest::newRow("nothing") << QList<QRect>{} << QList<RapidClsResult>{} << false;
    QTest::newRow("all upright") << QList<QRect>{line, line} << QList<RapidClsResult>{upright, upright} << false;
    QTest::newRow("all turned") << QList<QRect>{line, line} << QList<RapidClsResult>{turned, turned} << true;
    QTest::newRow("one turned word among upright lines")
        << QList<QRect>{line, word, line} << QList<RapidClsResult>{upright, turned, upright} << false;
    QTest::newRow("long turned lines outweigh an upright word")
        << QList<QRect>{line, word, line} << QList<RapidClsResult>{turned, upright, turned} << true;
    QTest::newRow("unsure lines do not vote")
        << QList<QRect>{line, line, word} << QList<RapidClsResult>{unsure, unsure, turned} << true;
    QTest::newRow("tall boxes do not vote")
        << QList<QRect>{tall, tall, word} << QList<RapidClsResult>{turned, turned, upright} << false;
    QTest::newRow("a tie stays upright") << QList<QRect>{line, line} << QList<RapidClsResult>{turned, upright} << false;
}

void TestRapidOrientation::upsideDown()
{
    QFETCH(QList<QRect>, boxes);
    QFETCH(QList<RapidClsResult>, results);
    QFETCH(bool, expected);
    QCOMPARE(rapidPageIsUpsideDown(boxes, results), expected);
}

void TestRapidOrientation::turnMapsPixels_data()
{
    QTest::addColumn<int>("quarterTurns");
    for (const int turns : {0, 1, 2, 3, 5, -1})
        QTest::addRow("%d quarter turns", turns) << turns;
}

// Each pixel's rectangle maps onto the rectangle of the same pixel in the
// turned image, and back.
void TestRapidOrientation::turnMapsPixels()
{
    QFETCH(int, quarterTurns);
    QImage image(7, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 30, y * 60, 0));
    const QImage turned = rapidTurnedImage(image, quarterTurns);
    QCOMPARE(turned.size(), quarterTurns % 2 ? image.size().transposed() : image.size());
    const QTransform turn = rapidTurnTransform(image.size(), quarterTurns);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRectF pixel(x, y, 1, 1);
            const QRect there = turn.mapRect(pixel).toAlignedRect();
            QCOMPARE(there.size(), QSize(1, 1));
            QCOMPARE(turned.pixel(there.topLeft()), image.pixel(x, y));
            QList<OcrToken> tokens{token(u"p"_s, turn.mapRect(pixel))};
            mapRapidTokensFromTurned(image.size(), quarterTurns, &tokens);
            QCOMPARE(tokens.first().boundingBox, pixel);
        }
    }
}

void TestRapidOrientation::turnedReadsBetter_data()
{
    QTest::addColumn<QString>("asIsText");
    QTest::addColumn<double>("asIsConfidence");
    QTest::addColumn<QString>("turnedText");
    QTest::addColumn<double>("turnedConfidence");
    QTest::addColumn<bool>("expected");
    QTest::newRow("junk against text") << "a au uam'sepsnu" << 0.4 << "unsure, am a" << 0.97 << true;
    QTest::newRow("text against junk") << "Total" << 0.98 << "lelo_L" << 0.5 << false;
    QTest::newRow("nothing as it stands") << "" << 0.0 << "Name" << 0.3 << true;
    QTest::newRow("nothing turned") << "1" << 0.5 << "" << 0.0 << false;
    QTest::newRow("equal confidence keeps the crop as it stands") << "ab" << 0.8 << "qe" << 0.8 << false;
}

void TestRapidOrientation::turnedReadsBetter()
{
    QFETCH(QString, asIsText);
    QFETCH(double, asIsConfidence);
    QFETCH(QString, turnedText);
    QFETCH(double, turnedConfidence);
    QFETCH(bool, expected);
    QCOMPARE(rapidTurnedReadsBetter(reading(asIsText, asIsConfidence), reading(turnedText, turnedConfidence)),
             expected);
}

void TestRapidOrientation::mirrorsTokensInTheirBox()
{
    const QList<QRect> flipped{QRect(10, 0, 100, 20)};
    QList<OcrToken> tokens{token(u"first"_s, QRectF(10, 0, 20, 20)), token(u"second"_s, QRectF(40, 0, 70, 20)),
                           token(u"other line"_s, QRectF(10, 30, 20, 20))};
    mirrorRapidTokensInBoxes(flipped, &tokens);
    QCOMPARE(tokens.at(0).boundingBox, QRectF(90, 0, 20, 20));
    QCOMPARE(tokens.at(1).boundingBox, QRectF(10, 0, 70, 20));
    QCOMPARE(tokens.at(2).boundingBox, QRectF(10, 30, 20, 20));
}

void TestRapidOrientation::upsideDownRunsReadBackwards_data()
{
    QTest::addColumn<QList<int>>("turnedBoxes");
    QTest::addColumn<QString>("expected");
    // Boxes: line 0 holds boxes 0 and 1, lines 1, 2 and 3 one box each.
    QTest::newRow("none turned") << QList<int>{} << "a:0.0 b:0.1 c:0.2 d:1.0 e:2.0 f:3.0";
    QTest::newRow("one turned line stays") << QList<int>{2} << "a:0.0 b:0.1 c:0.2 d:1.0 e:2.0 f:3.0";
    QTest::newRow("a turned block reads bottom up") << QList<int>{2, 3, 4} << "a:0.0 b:0.1 c:0.2 f:1.0 e:2.0 d:3.0";
    QTest::newRow("a turned row reads right to left") << QList<int>{0, 1} << "c:0.0 a:0.1 b:0.2 d:1.0 e:2.0 f:3.0";
    QTest::newRow("a line partly turned stays") << QList<int>{1, 2} << "a:0.0 b:0.1 c:0.2 d:1.0 e:2.0 f:3.0";
    QTest::newRow("two runs") << QList<int>{0, 1, 2, 4} << "d:0.0 c:1.0 a:1.1 b:1.2 e:2.0 f:3.0";
}

void TestRapidOrientation::upsideDownRunsReadBackwards()
{
    QFETCH(QList<int>, turnedBoxes);
    QFETCH(QString, expected);
    const QList<QRect> boxes{QRect(0, 0, 100, 20), QRect(200, 0, 50, 20), QRect(0, 30, 100, 20),
                             QRect(0, 60, 100, 20), QRect(0, 90, 100, 20)};
    QList<OcrToken> tokens{token(u"a"_s, QRectF(0, 0, 40, 20), 0), token(u"b"_s, QRectF(50, 0, 50, 20), 0),
                           token(u"c"_s, QRectF(200, 0, 50, 20), 0), token(u"d"_s, QRectF(0, 30, 90, 20), 1),
                           token(u"e"_s, QRectF(0, 60, 90, 20), 2), token(u"f"_s, QRectF(0, 90, 90, 20), 3)};
    tokens[1].wordIndex = 1;
    tokens[2].wordIndex = 2;
    QList<QRect> turned;
    for (const int i : turnedBoxes)
        turned << boxes.at(i);
    reverseRapidTurnedRuns(turned, &tokens);
    QCOMPARE(lineLayout(tokens), expected);
}

void TestRapidOrientation::loneLinesStandBetweenLines_data()
{
    QTest::addColumn<QList<int>>("loneTops");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QList<int>{} << "a:0.0 b:0.1 c:1.0 d:2.0";
    QTest::newRow("above every line") << QList<int>{2} << "L2:0.0 a:1.0 b:1.1 c:2.0 d:3.0";
    QTest::newRow("between lines") << QList<int>{45} << "a:0.0 b:0.1 L45:1.0 c:2.0 d:3.0";
    QTest::newRow("below every line") << QList<int>{300} << "a:0.0 b:0.1 c:1.0 d:2.0 L300:3.0";
    QTest::newRow("two, given out of order") << QList<int>{95, 45} << "a:0.0 b:0.1 L45:1.0 c:2.0 L95:3.0 d:4.0";
}

void TestRapidOrientation::loneLinesStandBetweenLines()
{
    QFETCH(QList<int>, loneTops);
    QFETCH(QString, expected);
    QList<OcrToken> tokens{token(u"a"_s, QRectF(0, 10, 20, 20), 0), token(u"b"_s, QRectF(30, 12, 20, 20), 0),
                           token(u"c"_s, QRectF(0, 50, 20, 20), 1), token(u"d"_s, QRectF(0, 100, 20, 20), 2)};
    tokens[1].wordIndex = 1;
    QList<RapidLoneLine> lone;
    for (const int top : loneTops)
        lone.append({top, {token(u"L%1"_s.arg(top), QRectF(400, top, 20, 80), 7)}});
    insertRapidLoneLines(lone, &tokens);
    QCOMPARE(lineLayout(tokens), expected);
}

void TestRapidOrientation::classifierInput_data()
{
    QTest::addColumn<QSize>("crop");
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QRect>("window");
    QTest::newRow("short line") << QSize(96, 24) << QSize(192, 48) << QRect(0, 0, 96, 24);
    QTest::newRow("narrow word") << QSize(30, 48) << QSize(30, 48) << QRect(0, 0, 30, 48);
    QTest::newRow("long line: its middle") << QSize(1000, 30) << QSize(192, 48) << QRect(440, 0, 120, 30);
}

void TestRapidOrientation::classifierInput()
{
    QFETCH(QSize, crop);
    QFETCH(QSize, input);
    QFETCH(QRect, window);
    QCOMPARE(rapidClsWindow(crop), window);
    QCOMPARE(rapidClsInputSize(rapidClsWindow(crop).size()), input);
}

QTEST_MAIN(TestRapidOrientation)
#include "tst_rapid_orientation.moc"
