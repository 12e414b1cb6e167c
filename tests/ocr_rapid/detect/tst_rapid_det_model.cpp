/*
 * Checks text detection step by step: choosing the network's input size, scaling and normalising
 * the image into a tensor, grouping map pixels into regions, turning a region into an image box,
 * and finally the detector running end to end. The early steps are called directly with hand-made
 * values, while the detector tests load small fixture models, so the expected boxes and messages
 * do not depend on a trained network. Table-driven tests take their rows from the slot with the
 * same name plus _data. Inputs that detection must refuse are checked for their message and for
 * leaving no stale boxes behind.
 */
#include "detect/det_model.h"
#include "engine/image_tensor.h"
#include "real_models.h"

#include <QFileInfo>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::kRealDetModel;

// regionBox_data hands regions to the test as a column value, which Qt Test stores through the
// meta-type system.
Q_DECLARE_METATYPE(RapidDetRegion)

namespace {

// Builds a completely filled rectangle whose mean score is the one given. The bounds are
// inclusive, hence the + 1: 20 to 29 by 10 to 13 is 10 x 4 = 40 pixels, and a mean of 0.8 gives a
// score sum of 32.
RapidDetRegion region(int minX, int minY, int maxX, int maxY, double meanScore)
{
    const int count = (maxX - minX + 1) * (maxY - minY + 1);
    return {minX, minY, maxX, maxY, meanScore * count, count};
}

// A map drawn as text rows: '#' is 0.9, '=' exactly 0.3, '-' just below 0.3, anything else 0.
QList<float> map(const QStringList &rows)
{
    // The values are laid out row by row without padding, and the caller takes the width from the
    // first row, so the rows of one map must have equal lengths.
    QList<float> values;
    for (const QString &row : rows) {
        for (const QChar c : row)
            values << (c == u'#' ? 0.9f : c == u'=' ? 0.3f : c == u'-' ? 0.29999998f : 0.0f);
    }
    return values;
}

using Bounds = QList<int>; // minX, minY, maxX, maxY, pixelCount

} // namespace

// Qt Test runs the private slots in the order declared here, once per row where a _data slot
// exists. The class has no fields, so no test depends on what an earlier one left behind.
class TestRapidDetModel : public QObject
{
    Q_OBJECT

private slots:
    void inputSize_data();
    void inputSize();
    void inputTensorPlanes();
    void scaledInputKeepsColours_data();
    void scaledInputKeepsColours();
    void regions_data();
    void regions();
    void largeRegionNeedsNoRecursion();
    void regionBox_data();
    void regionBox();
    void detectWithMapModels_data();
    void detectWithMapModels();
    void detectFailures_data();
    void detectFailures();
    void awkwardImages_data();
    void awkwardImages();
};

void TestRapidDetModel::inputSize_data()
{
    // Expected sides are multiples of 32, at least 32, with the longer one held to 960. For
    // 100x50, 100 / 32 = 3.1 rounds to 3 and gives 96, while 50 / 32 = 1.6 rounds to 2 and gives
    // 64. For 4000x100 the scale is 0.24, so the height becomes 24 and then 32. The aspect ratio
    // may therefore change, and the two axes need separate scales when boxes are mapped back.
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("input");
    QTest::newRow("960x540") << QSize(960, 540) << QSize(960, 544);
    QTest::newRow("1920x1080 halved") << QSize(1920, 1080) << QSize(960, 544);
    QTest::newRow("100x50") << QSize(100, 50) << QSize(96, 64);
    QTest::newRow("20x20 raised to 32") << QSize(20, 20) << QSize(32, 32);
    QTest::newRow("4000x100") << QSize(4000, 100) << QSize(960, 32);
    QTest::newRow("48x16 rounds halves up") << QSize(48, 16) << QSize(64, 32);
    QTest::newRow("1x1") << QSize(1, 1) << QSize(32, 32);
    QTest::newRow("20000x8 strip") << QSize(20000, 8) << QSize(960, 32);
}

void TestRapidDetModel::inputSize()
{
    QFETCH(QSize, image);
    QFETCH(QSize, input);
    QCOMPARE(rapidDetInputSize(image), input);
}

void TestRapidDetModel::inputTensorPlanes()
{
    // Four different pixels make a swapped channel, row or column visible. Alpha varies from 0 to
    // 255 but appears nowhere in the expected values: the fully transparent first pixel must still
    // contribute 10, 20 and 30.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    image.setPixel(0, 1, qRgba(255, 255, 255, 255));
    image.setPixel(1, 1, qRgba(200, 100, 50, 128));

    // The constants follow the plane order, not the colour name: the first plane holds blue and
    // takes 0.485 and 0.229, the last holds red and takes 0.406 and 0.225. Exchanging the planes
    // without the constants, or the reverse, changes the network's input.
    const auto blue = [](int v) { return (float(v) / 255.0f - 0.485f) / 0.229f; };
    const auto green = [](int v) { return (float(v) / 255.0f - 0.456f) / 0.224f; };
    const auto red = [](int v) { return (float(v) / 255.0f - 0.406f) / 0.225f; };
    const QList<float> expected{blue(30), blue(0), blue(255), blue(50),
                                green(20), green(0), green(255), green(100),
                                red(10), red(0), red(255), red(200)};
    QCOMPARE(rapidDetInputTensor(image), expected);
}

void TestRapidDetModel::scaledInputKeepsColours_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");
    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_Grayscale8};
    for (const QImage::Format format : formats) {
        // The three sizes cover shrinking, enlarging and the case where no scaling is needed,
        // since the source in the test is 100x50.
        QTest::addRow("format %d, smaller", int(format)) << format << QSize(30, 20);
        QTest::addRow("format %d, larger", int(format)) << format << QSize(200, 96);
        QTest::addRow("format %d, same size", int(format)) << format << QSize(100, 50);
    }
}

// The tensors read ARGB32 pixels as they are: a translucent colour must reach
// them unpremultiplied whatever the scaling does, and the ARGB32 page, scaled
// or not, must not be converted once more.
void TestRapidDetModel::scaledInputKeepsColours()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);
    QImage source(100, 50, QImage::Format_ARGB32);
    source.fill(QColor(200, 100, 50, 128));
    const QImage image = source.convertToFormat(format);
    // The reference is read back from the converted image rather than from the fill colour,
    // because some formats lose information before scaling starts: Grayscale8 drops the hue and
    // RGB32 the alpha.
    const QRgb expected = image.convertToFormat(QImage::Format_ARGB32).pixel(0, 0);

    const QImage scaled = rapidScaledArgb32(image, size);
    QCOMPARE(scaled.format(), QImage::Format_ARGB32);
    QCOMPARE(scaled.size(), size);
    // Scaling through the premultiplied form may round a channel by one.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1
            && std::abs(qBlue(a) - qBlue(b)) <= 1 && qAlpha(a) == qAlpha(b);
    };
    for (const QPoint at : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2)}) {
        const QRgb pixel = scaled.pixel(at);
        QVERIFY2(near(pixel, expected), qPrintable(QString::number(pixel, 16) + u" for "_s + QString::number(expected, 16)));
    }
    // Equal data pointers prove that the pixels are shared and not copied. constBits() is needed
    // here, as bits() would detach the image and make the pointers differ.
    if (format == QImage::Format_ARGB32 && size == image.size())
        QCOMPARE(scaled.constBits(), image.constBits());
}

void TestRapidDetModel::regions_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<Bounds>>("expected");
    QTest::newRow("blank map") << QStringList{u"...."_s, u"...."_s} << QList<Bounds>{};
    QTest::newRow("0.3 belongs, just below does not")
        << QStringList{u"=-.."_s, u"==.."_s} << QList<Bounds>{{0, 0, 1, 1, 3}};
    // Regions join through shared edges, not corners. The lower pair at x 2 and 3 touches the
    // pixel at (1, 1) diagonally, so it stays a region of its own.
    QTest::newRow("diagonal neighbours are two regions")
        << QStringList{u"#..."_s, u".#.."_s, u"..##"_s} << QList<Bounds>{{0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}, {2, 2, 3, 2, 2}};
    // The region starting at (2, 0) comes before the one starting at (0, 1), although the latter
    // reaches further left and is larger. Reading the map row by row meets (2, 0) first.
    QTest::newRow("raster order of the first pixel")
        << QStringList{u"..#."_s, u"#.#."_s, u"#..."_s, u"###."_s}
        << QList<Bounds>{{2, 0, 2, 1, 2}, {0, 1, 2, 3, 5}};
    // The left and right arms meet only through the third row, so labels begun separately must end
    // as one region of 8 pixels. The last pixel touches it at a corner and remains separate.
    QTest::newRow("winding region is one, edges do not wrap")
        << QStringList{u"#.##"_s, u"#.#."_s, u"###."_s, u"...#"_s}
        << QList<Bounds>{{0, 0, 3, 2, 8}, {3, 3, 3, 3, 1}};
}

void TestRapidDetModel::regions()
{
    QFETCH(QStringList, rows);
    QFETCH(QList<Bounds>, expected);
    const QList<float> values = map(rows);
    const QList<RapidDetRegion> found = extractRapidDetRegions(values.constData(), rows.first().size(), rows.size());
    QList<Bounds> bounds;
    for (const RapidDetRegion &r : found) {
        bounds << Bounds{r.minX, r.minY, r.maxX, r.maxY, r.pixelCount};
        // A loose lower bound: a pixel must score at least 0.3 to belong, so a sum at or below
        // 0.29 per pixel means that scores were left out.
        QVERIFY(r.scoreSum > 0.29 * r.pixelCount);
    }
    QCOMPARE(bounds, expected);
}

void TestRapidDetModel::largeRegionNeedsNoRecursion()
{
    // One region of 2,250,000 pixels: a fill that recursed per pixel could exhaust the call stack.
    // The score 0.5 is exact in binary, so the expected sum of 1,125,000 carries no rounding
    // error.
    const int side = 1500;
    const QList<float> values(side * side, 0.5f);
    const QList<RapidDetRegion> found = extractRapidDetRegions(values.constData(), side, side);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().pixelCount, side * side);
    QCOMPARE(found.first().scoreSum, 0.5 * side * side);
}

void TestRapidDetModel::regionBox_data()
{
    QTest::addColumn<RapidDetRegion>("region");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("box");
    const QSize page(1920, 1088);
    // The region is 10 x 4, so it grows on each side by 40 * 1.6 / 28 = 2.29 map pixels. Its left
    // edge is (20 - 2.29) * 2 = 35.4, giving 35, and its right edge (30 + 2.29) * 2 = 64.6, giving
    // 65, hence a width of 30. Vertically, 15.4 to 32.6 becomes 15 to 33.
    QTest::newRow("expanded by area over perimeter")
        << region(20, 10, 29, 13, 0.8) << page << 2.0 << QRect(35, 15, 30, 18);
    // Growth is 9 * 1.6 / 12 = 1.2, so the box would start at -2.4 and end at 8.4. The start is
    // cut to 0 and the end becomes 8, so far edges are not simply rounded up.
    QTest::newRow("clipped at the corner")
        << region(0, 0, 2, 2, 0.8) << page << 2.0 << QRect(0, 0, 8, 8);
    QTest::newRow("clipped at the far edge")
        << region(957, 541, 959, 543, 0.8) << page << 2.0 << QRect(1911, 1079, 9, 9);
    // Bounds 0 to 1 span two pixels, one short of the three that the corner case above shows to be
    // enough. The mean of 1.0 rules out the score as the reason for dropping it.
    QTest::newRow("two map pixels high dropped") << region(0, 0, 40, 1, 1.0) << page << 2.0 << QRect();
    QTest::newRow("two map pixels wide dropped") << region(0, 0, 1, 40, 1.0) << page << 2.0 << QRect();
    QTest::newRow("mean 0.49 dropped") << region(10, 10, 20, 20, 0.49) << page << 2.0 << QRect();
    QTest::newRow("mean 0.5 kept") << region(20, 10, 29, 13, 0.5) << page << 2.0 << QRect(35, 15, 30, 18);
    // With a pixel count of zero there is no mean score, so the region must be refused before any
    // division can matter.
    QTest::newRow("no pixels dropped") << RapidDetRegion{0, 0, 5, 5, 0.0, 0} << page << 2.0 << QRect();
    QTest::newRow("outside the image dropped") << region(20, 10, 29, 13, 0.8) << QSize(10, 10) << 2.0 << QRect();
    // Found by fuzzing: the scaled box left int's range before it was clipped.
    const QSize huge(2000000000, 2000000000);
    // The far edge is (3 + 1.2) * 1e9 = 4.2e9, above the int limit of 2147483647. Clipping has to
    // happen in floating point, before the conversion to int.
    QTest::newRow("scaled beyond int, clipped to the image")
        << region(0, 0, 2, 2, 0.8) << huge << 1e9 << QRect(0, 0, 2000000000, 2000000000);
    QTest::newRow("scaled beyond int, outside the image dropped") << region(10, 10, 12, 12, 0.8) << huge << 1e9
                                                                  << QRect();
}

void TestRapidDetModel::regionBox()
{
    QFETCH(RapidDetRegion, region);
    QFETCH(QSize, image);
    QFETCH(double, scale);
    QFETCH(QRect, box);
    // Starts with an unrelated rectangle, so a kept region passes only if the function really
    // writes its result.
    QRect found(1, 2, 3, 4);
    const bool kept = rapidDetRegionBox(region, scale, scale, image, &found);
    // A null expected box stands for a dropped region. In that case the output rectangle is not
    // examined.
    QCOMPARE(kept, !box.isNull());
    if (kept)
        QCOMPARE(found, box);
}

// Both models output the same 8x10 map whatever the image: one 3x3 area of 0.6
// and a 2-pixel-high area of 0.9 that is dropped.
void TestRapidDetModel::detectWithMapModels_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("four dimensions") << "det_map_1x1x8x10.onnx";
    QTest::newRow("two dimensions") << "det_map_8x10.onnx";
}

void TestRapidDetModel::detectWithMapModels()
{
    QFETCH(QString, model);
    RapidDetModel detector;
    QVERIFY(detector.load(QFINDTESTDATA(u"../data/ocr_rapid/"_s + model), nullptr));
    // The map is 10 wide and 8 high, so an image of 100x80 gives a scale of exactly 10 on both
    // axes.
    QImage image(100, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Both outputs start with leftovers: success must replace the old boxes, not append to them,
    // and must reset the error to a null string.
    QList<QRect> boxes{QRect(1, 1, 1, 1)};
    QString error = u"stale"_s;
    QVERIFY(detector.detect(image, &boxes, &error));
    QVERIFY(error.isNull());
    // 4 - d with d = 9 * 1.6f / 12 lies just below 2.8, so the left edge is 27, not 28.
    QCOMPARE(boxes, QList<QRect>{QRect(27, 17, 55, 55)});
}

void TestRapidDetModel::detectFailures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("nullImage");
    QTest::addColumn<QString>("message");
    // The messages are compared exactly, so rewording one in the detector breaks its row. The
    // models with unsuitable outputs still load successfully; they are refused when detection
    // runs.
    QTest::newRow("null image") << "det_map_1x1x8x10.onnx" << true << "detection input image is empty";
    QTest::newRow("not loaded") << QString() << false << "onnx session is not loaded";
    QTest::newRow("one-dimensional output") << "flat_1d.onnx" << false << "unexpected detection output shape";
    QTest::newRow("map without pixels") << "empty_0x4x5.onnx" << false << "detection output size mismatch";
    QTest::newRow("output not float") << "uint8_output.onnx" << false
                                      << "onnx inference failed: output is not a float tensor";
}

void TestRapidDetModel::detectFailures()
{
    QFETCH(QString, model);
    QFETCH(bool, nullImage);
    QFETCH(QString, message);
    RapidDetModel detector;
    if (!model.isEmpty())
        QVERIFY(detector.load(QFINDTESTDATA(u"../data/ocr_rapid/"_s + model), nullptr));
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (nullImage)
        image = QImage();

    QList<QRect> boxes{QRect(1, 1, 1, 1)};
    QString error;
    QVERIFY(!detector.detect(image, &boxes, &error));
    QCOMPARE(error, message);
    QVERIFY(boxes.isEmpty());
    // The list is filled again because the first call emptied it. The second call shows that
    // failure without an error pointer is allowed and still clears the boxes.
    boxes = {QRect(1, 1, 1, 1)};
    QVERIFY(!detector.detect(image, &boxes, nullptr));
    QVERIFY(boxes.isEmpty());
}

void TestRapidDetModel::awkwardImages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    const QImage::Format formats[] = {QImage::Format_ARGB32, QImage::Format_Indexed8, QImage::Format_Mono,
                                      QImage::Format_RGB16, QImage::Format_RGBA64, QImage::Format_Grayscale8,
                                      QImage::Format_Grayscale16, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888};
    for (const QImage::Format format : formats)
        QTest::addRow("format %d", int(format)) << QSize(120, 40) << format;
    // Extreme shapes: in the strips one side shrinks to well under a pixel when the long side is
    // brought down to 960, so the minimum input side has to take over.
    QTest::newRow("1x1") << QSize(1, 1) << QImage::Format_ARGB32;
    QTest::newRow("20000x8") << QSize(20000, 8) << QImage::Format_ARGB32;
    QTest::newRow("8x20000") << QSize(8, 20000) << QImage::Format_Grayscale8;
}

// Whatever the host passes reaches the network as a valid tensor, with the
// fixture map and, when installed, with the real model.
void TestRapidDetModel::awkwardImages()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    QImage source(size, QImage::Format_ARGB32);
    source.fill(QColor(250, 250, 250));
    // The temporary painter ends with this statement, so drawing is finished before the image is
    // converted. The dark quarter gives the image some contrast.
    QPainter(&source).fillRect(QRect(QPoint(0, 0), size / 2), Qt::black);
    const QImage image = source.convertToFormat(format);
    // Confirms that the conversion produced the requested format, so the row really tests it.
    QCOMPARE(image.format(), format);

    // The fixture is always tried, and the real model joins it only where its file exists, so the
    // test also runs on machines without installed models.
    QStringList models{QFINDTESTDATA("../data/ocr_rapid/det_map_1x1x8x10.onnx")};
    if (QFileInfo::exists(kRealDetModel))
        models << kRealDetModel;
    for (const QString &model : models) {
        RapidDetModel detector;
        QVERIFY(detector.load(model, nullptr));
        QList<QRect> boxes;
        QString error;
        QVERIFY2(detector.detect(image, &boxes, &error), qPrintable(error));
        // Finding no boxes is acceptable here. What counts is that detection succeeds and that a
        // reported box lies wholly inside the original image, in its own pixels.
        for (const QRect &box : boxes)
            QVERIFY(image.rect().contains(box));
    }
}

// The test class uses Q_OBJECT inside a .cpp file, so the moc output is included after it, where
// the class is already defined.
QTEST_MAIN(TestRapidDetModel)
#include "tst_rapid_det_model.moc"
