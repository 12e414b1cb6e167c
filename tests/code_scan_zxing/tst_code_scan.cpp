/*
 * Tests the barcode scan from single read passes up to the public scanCodes call. Images come from
 * fixture files, from codes rendered and degraded on the fly, or from pixels written by hand. Many
 * tests scan a plain symbol first and use its points as the reference for a moved, turned or
 * recoloured copy. Other tests call the parts directly: the exception guard, the rule for
 * accepting later reads, the local threshold and the loop that spreads passes over idle threads.
 */
#include "code_scan.h"
#include "degraded_codes.h"
#include "scan_passes.h"
#include "scan_preparation.h"
#include "scan_workers.h"

#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

using kelopane::code_scan_zxing::acceptedLaterReads;
using kelopane::code_scan_zxing::readScanPass;
using kelopane::code_scan_zxing::ScanPass;
using kelopane::scan_bench::Degradation;
using kelopane::code_scan_zxing::scanCodes;
using kelopane::plugin::CodeScanResult;

namespace {

// The text in qr_code.png, which most of the image tests compare with.
const QString qrText = u"kelo-pane qr code"_s;

// An image from tests/data/code_scan. A missing or unreadable one ends the run:
// a null image would only show up as a puzzling scan result.
QImage fixture(const char *file)
{
    // QFINDTESTDATA gives an empty path when it finds nothing, which loads as a null image and is
    // caught below.
    const QImage image(QFINDTESTDATA(u"../data/code_scan/"_s + QLatin1StringView(file)));
    if (image.isNull())
        qFatal("cannot read the fixture %s", file);
    return image;
}

// Takes the image by value: invertPixels detaches this copy, and the caller's pixels stay as they
// were.
QImage inverted(QImage image)
{
    image.invertPixels();
    return image;
}

// The fill is needed because a QImage made from a size starts with uninitialised pixels.
QImage whiteCanvas(QSize size, QImage::Format format)
{
    QImage canvas(size, format);
    canvas.fill(Qt::white);
    return canvas;
}

// Copies the symbols onto one white canvas, each at its own offset.
QImage compose(QSize size, const QList<std::pair<QImage, QPoint>> &symbols)
{
    QImage canvas = whiteCanvas(size, QImage::Format_RGB32);
    QPainter painter(&canvas);
    for (const auto &[symbol, offset] : symbols)
        painter.drawImage(offset, symbol);
    return canvas;
}

// A failed scan ends the run here, since an empty list would look the same as an image without
// codes.
QStringList scannedTexts(const QImage &image)
{
    QList<CodeScanResult> results;
    if (!scanCodes(image, &results, nullptr))
        qFatal("the scan failed");
    QStringList texts;
    for (const CodeScanResult &result : results)
        texts.append(result.text);
    return texts;
}

QList<QPointF> shifted(const QList<QPointF> &points, QPointF offset)
{
    QList<QPointF> moved;
    for (const QPointF &point : points)
        moved.append(point + offset);
    return moved;
}

bool isNear(const QList<QPointF> &actual, const QList<QPointF> &expected, qreal tolerance)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        const QPointF delta = actual[i] - expected[i];
        if (qAbs(delta.x()) > tolerance || qAbs(delta.y()) > tolerance)
            return false;
    }
    return true;
}

// Text for failure messages, such as "(12.5, 40) (99, 40)".
QByteArray describe(const QList<QPointF> &points)
{
    QStringList parts;
    for (const QPointF &point : points)
        parts.append(u"(%1, %2)"_s.arg(point.x()).arg(point.y()));
    return parts.join(u' ').toUtf8();
}

// The side is the symbol's diagonal, rounded up, plus 20, so no corner is cut at any angle and a
// white margin remains. A symbol of 116 by 116 pixels has a diagonal of about 164.05 and gets a
// side of 165 + 20 = 185.
QImage rotatedAboutCentre(const QImage &symbol, qreal degrees)
{
    const int side = int(std::ceil(std::hypot(symbol.width(), symbol.height()))) + 20;
    QImage canvas = whiteCanvas(QSize(side, side), QImage::Format_RGB32);
    QPainter painter(&canvas);
    // Painter transforms act on the drawing in reverse order: the symbol is centred on the origin,
    // turned there and then moved to the middle. With the two calls swapped, the middle itself
    // would swing about the canvas corner.
    painter.translate(side / 2.0, side / 2.0);
    painter.rotate(degrees);
    painter.drawImage(QPointF(-symbol.width() / 2.0, -symbol.height() / 2.0), symbol);
    return canvas;
}

// Pixels with a gray value under 128 become dark blue and the others pale yellow, so the pattern
// of dark and light stays while no pixel is gray. The work is done in RGB32, whose rows can be
// addressed as QRgb; the wanted format comes last.
QImage colourised(const QImage &symbol, QImage::Format format)
{
    QImage colour = symbol.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < colour.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(colour.scanLine(y));
        for (int x = 0; x < colour.width(); ++x)
            line[x] = qGray(line[x]) < 128 ? qRgb(20, 30, 140) : qRgb(250, 235, 160);
    }
    return colour.convertToFormat(format);
}

// A code drawn at the canvas centre, half the canvas wide, then degraded.
struct DegradedCode
{
    QImage image;
    // The outline of the code within image, filled in by degrade; laterPasses checks the reported
    // points against it.
    QPolygonF corners;
};

DegradedCode degradedCode(ZXing::BarcodeFormat format, const QString &text, int modulePx, const Degradation &how)
{
    const QImage code = kelopane::scan_bench::renderCode(format, text, modulePx);
    // The same seed on each call, so a row gets its random numbers independently of the rows that
    // ran before it.
    std::mt19937 rng(7);
    DegradedCode degraded;
    degraded.image = kelopane::scan_bench::degrade(code, how, &rng, &degraded.corners);
    return degraded;
}

// True for a point inside the polygon or at most margin away from one of its edges. The modulo
// closes the outline from the last corner to the first. Neighbouring corners must differ, because
// an edge's squared length is a divisor below.
bool onPolygon(const QPolygonF &polygon, QPointF point, qreal margin)
{
    if (polygon.containsPoint(point, Qt::OddEvenFill))
        return true;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QLineF edge(polygon[i], polygon[(i + 1) % polygon.size()]);
        const QPointF along = edge.p2() - edge.p1();
        // The point's projection on the edge as a share of its length, held to 0..1 so that the
        // nearest spot stays on the edge. For an edge from (0,0) to (10,0) and the point (12,0),
        // 1.2 becomes 1 and the distance is 2, which a margin of 3 accepts.
        const qreal t = std::clamp(QPointF::dotProduct(point - edge.p1(), along) / QPointF::dotProduct(along, along),
                                   0.0, 1.0);
        if (QLineF(edge.p1() + t * along, point).length() <= margin)
            return true;
    }
    return false;
}

} // namespace

// QTest::addColumn takes only types known to the meta type system, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Degradation)
Q_DECLARE_METATYPE(ZXing::BarcodeFormat)

class TestCodeScan : public QObject
{
    Q_OBJECT

private slots:
    // A slot whose name ends in _data is not a test: it fills the table of rows for the slot it is
    // named after, which then runs once per row.
    void readerOptions_data();
    void readerOptions();
    void symbologies_data();
    void symbologies();
    void cornerOrder_data();
    void cornerOrder();
    void rotatedAndInverted_data();
    void rotatedAndInverted();
    void colourImage_data();
    void colourImage();
    void paddedRows_data();
    void paddedRows();
    void identicalCodesGiveTwoResults();
    void surroundingWhiteSpace_data();
    void surroundingWhiteSpace();
    void failures_data();
    void failures();
    void oversizedImageScaledDown_data();
    void oversizedImageScaledDown();
    void exceptionsBecomeErrors_data();
    void exceptionsBecomeErrors();
    void laterPasses_data();
    void laterPasses();
    void laterReadAgreement_data();
    void laterReadAgreement();
    void gammaLocalThresholdLevels();
    void transparentAreas_data();
    void transparentAreas();
    void idleThreadsRunEachIndexOnce_data();
    void idleThreadsRunEachIndexOnce();
    void idleThreadsPassOnAnException();
    void idleThreadsFromABusyPool();
};

// The symbols are rendered here because several of them are wrong on purpose, in check character
// or height. An empty list of texts means that the plain read must find nothing.
void TestCodeScan::readerOptions_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QStringList>("texts");

    using ZXing::BarcodeFormat;
    const auto code = [](BarcodeFormat format, const char *text, int modulePx = 2, int barHeight = 30) {
        return kelopane::scan_bench::renderCode(format, QString::fromLatin1(text), modulePx, barHeight);
    };
    // The mod 43 check character of KP39 is E.
    QTest::newRow("code 39 with a wrong check character, read whole")
        << code(BarcodeFormat::Code39, "KP39F") << QStringList{u"KP39F"_s};
    // 1234567 takes the check digit 0.
    QTest::newRow("itf with a wrong check digit, read whole")
        << code(BarcodeFormat::ITF, "12345671") << QStringList{u"12345671"_s};
    // Full ASCII mode writes a lower case letter as "+" and its capital, so a reader without that
    // mode would return "+K+E+L+O-39".
    QTest::newRow("code 39 full ascii, lower case letters")
        << code(BarcodeFormat::Code39, "kelo-39") << QStringList{u"kelo-39"_s};
    QTest::newRow("codabar, start and stop characters kept")
        << code(BarcodeFormat::Codabar, "C1234D") << QStringList{u"C1234D"_s};
    QTest::newRow("light qr code on dark") << inverted(code(BarcodeFormat::QRCode, "KP-1")) << QStringList{u"KP-1"_s};
    // The library reads inverted symbols with its matrix code readers only.
    QTest::newRow("light code 128 on dark, not found")
        << inverted(code(BarcodeFormat::Code128, "KP-1")) << QStringList{};
    // A linear code has to read the same on two scan lines.
    QTest::newRow("code 128 one pixel row high, not found")
        << code(BarcodeFormat::Code128, "KP-1", 1, 1) << QStringList{};
    // Together with the row before, this pins the limit: one pixel row is too few, two are enough.
    QTest::newRow("code 128 two pixel rows high")
        << code(BarcodeFormat::Code128, "KP-1", 1, 2) << QStringList{u"KP-1"_s};
}

// What the options every scan uses make of symbols that other options would
// read differently, seen in the plain read, which uses the options unchanged.
void TestCodeScan::readerOptions()
{
    QFETCH(QImage, image);
    QFETCH(QStringList, texts);
    // A null image would give no results and so pass the rows that expect none.
    QVERIFY(!image.isNull());

    QStringList found;
    // Calls one pass directly, because scanCodes would go on to later passes. The gray copy is
    // made by the caller and handed over beside the original image.
    for (const CodeScanResult &result : readScanPass(image, image.convertToFormat(QImage::Format_Grayscale8),
                                                     ScanPass::Plain))
        found.append(result.text);
    QCOMPARE(found, texts);
}

// One fixture per symbology. The format column holds the name exactly as the result reports it,
// "EAN-13" with a hyphen but "QRCode" without a space.
void TestCodeScan::symbologies_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");

    QTest::newRow("qr code") << "qr_code.png" << "QRCode" << qrText;
    // The Japanese characters lie outside Latin-1, so a reader that took the bytes for Latin-1
    // would fail this row.
    QTest::newRow("qr code beyond ascii") << "qr_unicode.png" << "QRCode" << u"Grüße aus 東京"_s;
    QTest::newRow("data matrix") << "data_matrix.png" << "DataMatrix" << "kelo-pane data matrix";
    QTest::newRow("aztec") << "aztec.png" << "Aztec" << "kelo-pane aztec";
    QTest::newRow("pdf417") << "pdf417.png" << "PDF417" << "kelo-pane pdf417";
    // The last digit is the check digit: with weights 1 and 3 in turn, 400638133393 sums to 89,
    // and 1 more makes 90.
    QTest::newRow("ean-13") << "ean13.png" << "EAN-13" << "4006381333931";
    QTest::newRow("code 128") << "code128.png" << "Code128" << "Kelo-Pane 128";
    QTest::newRow("itf") << "itf.png" << "ITF" << "12345670";
    // Lower case letters only come back with the extended mode on.
    QTest::newRow("code 39 extended") << "code39_ext.png" << "Code39" << "kelo+39";
    // The start and end characters stay in the text.
    QTest::newRow("codabar") << "codabar.png" << "Codabar" << "A40156B";
}

void TestCodeScan::symbologies()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, text);
    const QImage image = fixture(qPrintable(file));

    QList<CodeScanResult> results;
    QVERIFY(scanCodes(image, &results, nullptr));
    // Has to come before results[0]: a failed QCOMPARE leaves the function, so an empty list is
    // not indexed. The other tests keep the same order.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].format, format);
    QCOMPARE(results[0].text, text);
    QCOMPARE(results[0].points.size(), 4);
    // As a QRectF the bounds include the full width and height, so a point on the outermost edge
    // still passes.
    const QRectF bounds(image.rect());
    for (const QPointF &point : results[0].points)
        QVERIFY2(bounds.contains(point), describe(results[0].points));
}

void TestCodeScan::cornerOrder_data()
{
    QTest::addColumn<qreal>("degrees");

    QTest::newRow("upright") << qreal(0);
    QTest::newRow("quarter turn") << qreal(90);
    QTest::newRow("half turn") << qreal(180);
    QTest::newRow("three quarter turn") << qreal(270);
}

// The corners belong to the symbol, not to the image: turning the image turns
// the corners with it, so the first point always marks the symbol's top left.
void TestCodeScan::cornerOrder()
{
    QFETCH(qreal, degrees);
    // The upright scan comes first, because its corners are the reference that is turned and
    // compared further down.
    const QImage upright = fixture("qr_code.png");
    QList<CodeScanResult> results;
    QVERIFY(scanCodes(upright, &results, nullptr));
    QCOMPARE(results.size(), 1);
    const QList<QPointF> corners = results[0].points;
    QCOMPARE(corners.size(), 4);

    // The order is clockwise from the top left, with y growing downwards. The three checks below
    // confirm it on the upright image, allowing edges to be just under 3 pixels off level or
    // plumb.
    const QPointF topLeft = corners[0], topRight = corners[1], bottomRight = corners[2], bottomLeft = corners[3];
    QVERIFY2(topLeft.x() < topRight.x() && qAbs(topLeft.y() - topRight.y()) < 3, describe(corners));
    QVERIFY2(bottomRight.y() > topRight.y() && qAbs(bottomRight.x() - topRight.x()) < 3, describe(corners));
    QVERIFY2(bottomLeft.x() < bottomRight.x() && qAbs(bottomLeft.y() - bottomRight.y()) < 3, describe(corners));

    // Adds to the rotation the shift that QImage::transformed applies to bring the turned image
    // back to the origin. At 90 degrees a point (x, y) goes to (height - y, x); the bare rotation
    // would give (-y, x), outside the image.
    const QTransform turn = QImage::trueMatrix(QTransform().rotate(degrees), upright.width(), upright.height());
    QList<QPointF> expected;
    for (const QPointF &corner : corners)
        expected.append(turn.map(corner));

    // The list still holds the upright result. scanCodes replaces it, so the size below is 1 and
    // not 2.
    QVERIFY(scanCodes(upright.transformed(turn), &results, nullptr));
    QCOMPARE(results.size(), 1);
    QVERIFY2(isNear(results[0].points, expected, 2.0),
             describe(results[0].points) + " expected " + describe(expected));
}

void TestCodeScan::rotatedAndInverted_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("text");

    const QImage qr = fixture("qr_code.png");
    const QImage code128 = fixture("code128.png");

    // After a quarter turn the bars lie level and no pixel row crosses them all, so the code has
    // to be read along the columns.
    QTest::newRow("linear code turned upright") << code128.transformed(QTransform().rotate(90)) << "Kelo-Pane 128";
    QTest::newRow("linear code turned down") << code128.transformed(QTransform().rotate(270)) << "Kelo-Pane 128";
    QTest::newRow("qr code at 30 degrees") << rotatedAboutCentre(qr, 30) << qrText;
    // Converted to gray first, because invertPixels flips the indexes of an image with a colour
    // table and not its colours.
    QTest::newRow("light qr code on dark") << inverted(qr.convertToFormat(QImage::Format_Grayscale8)) << qrText;
}

void TestCodeScan::rotatedAndInverted()
{
    QFETCH(QImage, image);
    QFETCH(QString, text);

    QList<CodeScanResult> results;
    QVERIFY(scanCodes(image, &results, nullptr));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].text, text);
    QCOMPARE(results[0].points.size(), 4);
}

// The three formats store a pixel in four, three and eight bytes, the first and the last with an
// alpha channel.
void TestCodeScan::colourImage_data()
{
    QTest::addColumn<int>("format");

    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    QTest::newRow("rgba64") << int(QImage::Format_RGBA64);
}

void TestCodeScan::colourImage()
{
    QFETCH(int, format);
    // The gray fixture is scanned first and sets the points that the coloured copy has to
    // reproduce.
    const QImage gray = fixture("qr_code.png");
    QList<CodeScanResult> reference;
    QVERIFY(scanCodes(gray, &reference, nullptr));
    QCOMPARE(reference.size(), 1);

    const QImage colour = colourised(gray, QImage::Format(format));
    // Checks the test's own input: had the colour been lost on the way, the comparison would hold
    // without proving anything.
    QVERIFY(!colour.isGrayscale());
    QList<CodeScanResult> results;
    QVERIFY(scanCodes(colour, &results, nullptr));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].text, qrText);
    // Compared without a tolerance, since recolouring moves no pixel.
    QCOMPARE(results[0].points, reference[0].points);
}

// QImage aligns its own rows to 4 bytes, so the widths 117, 118 and 119 are followed by 3, 2 and 1
// spare bytes.
void TestCodeScan::paddedRows_data()
{
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("extraStride");

    // The fixture is 116 pixels wide, so each extra width leaves a different
    // padding at the row ends.
    QTest::newRow("width 4n+1") << 1 << 0;
    QTest::newRow("width 4n+2") << 2 << 0;
    QTest::newRow("width 4n+3") << 3 << 0;
    // A width of 120 would need no padding in a QImage of its own, so this row asks for a separate
    // buffer with a stride of 120 + 36 = 156.
    QTest::newRow("caller buffer with wide rows") << 4 << 36;
}

// A stride taken from the width instead of bytesPerLine() shears the symbol by
// the padding on every row, and it no longer decodes.
void TestCodeScan::paddedRows()
{
    QFETCH(int, extraWidth);
    QFETCH(int, extraStride);
    const QImage symbol = fixture("qr_code.png").convertToFormat(QImage::Format_Grayscale8);
    QList<CodeScanResult> reference;
    QVERIFY(scanCodes(symbol, &reference, nullptr));
    QCOMPARE(reference.size(), 1);

    const QSize size(symbol.width() + extraWidth, symbol.height());
    // The extra columns go to the left of the symbol, so the reported points must move right by
    // the same amount.
    const QPoint offset(extraWidth, 0);
    QImage padded;
    // Declared outside the branch because the QImage built over these bytes does not copy them;
    // they have to live until the scan is done.
    QByteArray buffer;
    if (extraStride == 0) {
        padded = whiteCanvas(size, QImage::Format_Grayscale8);
        // Copied row by row, since the two images differ in bytes per row.
        for (int y = 0; y < symbol.height(); ++y)
            std::memcpy(padded.scanLine(y) + offset.x(), symbol.constScanLine(y), size_t(symbol.width()));
    } else {
        // Mid-gray bytes past the row end would show up in the symbol if read.
        const int stride = size.width() + extraStride;
        buffer.fill(char(0x80), qsizetype(stride) * size.height());
        for (int y = 0; y < size.height(); ++y) {
            char *row = buffer.data() + qsizetype(y) * stride;
            // White covers the visible width only, so the gray fill remains in the 36 bytes behind
            // it.
            std::memset(row, 0xff, size_t(size.width()));
            std::memcpy(row + offset.x(), symbol.constScanLine(y), size_t(symbol.width()));
        }
        padded = QImage(reinterpret_cast<const uchar *>(buffer.constData()), size.width(), size.height(), stride,
                        QImage::Format_Grayscale8);
    }
    // Without spare bytes a wrong stride would go unnoticed, so the row must really have some.
    QVERIFY(padded.bytesPerLine() != padded.width());

    QList<CodeScanResult> results;
    QVERIFY(scanCodes(padded, &results, nullptr));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].text, qrText);
    QCOMPARE(results[0].points, shifted(reference[0].points, offset));
}

// Two symbols with equal text and format are two results, told apart by their place in the image.
void TestCodeScan::identicalCodesGiveTwoResults()
{
    const QImage qr = fixture("qr_code.png");
    // The codes stand 10 pixels from the left and right edges with 20 between them. At a width of
    // 116 the canvas is 272 wide and they start at 10 and 146.
    const QImage image = compose(QSize(qr.width() * 2 + 40, qr.height() + 40),
                                 {{qr, QPoint(10, 20)}, {qr, QPoint(qr.width() + 30, 20)}});

    QList<CodeScanResult> results;
    QVERIFY(scanCodes(image, &results, nullptr));
    QCOMPARE(results.size(), 2);
    QCOMPARE(results[0].text, qrText);
    QCOMPARE(results[1].text, qrText);
    QCOMPARE(results[0].format, results[1].format);
    // The middle of the gap: 136 for a width of 116.
    const qreal split = qr.width() + 20;
    const bool firstIsLeft = results[0].points[0].x() < split;
    const bool secondIsLeft = results[1].points[0].x() < split;
    // One result on each side, in either order; two reads of the same symbol would fall on one
    // side.
    QVERIFY2(firstIsLeft != secondIsLeft, describe(results[0].points) + " and " + describe(results[1].points));
}

// White space around other text is kept untrimmed, while a code that holds nothing else yields no
// result at all.
void TestCodeScan::surroundingWhiteSpace_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QStringList>("texts");

    const QImage spaces = fixture("qr_spaces.png");
    const QImage qr = fixture("qr_code.png");
    QTest::newRow("spaces around text kept") << fixture("qr_spaced.png")
                                             << QStringList{u"  spaced text  "_s};
    QTest::newRow("only spaces") << spaces << QStringList();
    QTest::newRow("only line breaks") << fixture("qr_newlines.png") << QStringList();
    QTest::newRow("blank code beside a code")
        << compose(QSize(spaces.width() + qr.width() + 40, qr.height() + 20),
                   {{spaces, QPoint(10, 10)}, {qr, QPoint(spaces.width() + 30, 10)}})
        << QStringList{qrText};
    // The previous pair with its places swapped, so that dropping the blank code cannot depend on
    // which one is met first.
    QTest::newRow("code beside a blank code")
        << compose(QSize(spaces.width() + qr.width() + 40, qr.height() + 20),
                   {{qr, QPoint(10, 10)}, {spaces, QPoint(qr.width() + 30, 10)}})
        << QStringList{qrText};
}

void TestCodeScan::surroundingWhiteSpace()
{
    QFETCH(QImage, image);
    QFETCH(QStringList, texts);
    QVERIFY(!image.isNull());
    QCOMPARE(scannedTexts(image), texts);
}

// Each problem comes with and without an error target, because a null error pointer has to be
// accepted. In the rows that succeed, an expected message of "untouched" means that a good scan
// writes no error.
void TestCodeScan::failures_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("withList");
    QTest::addColumn<bool>("withError");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("message");

    const QImage blank = whiteCanvas(QSize(64, 48), QImage::Format_RGB32);
    // Must equal the text that failures() puts into error before the scan.
    const QString untouched = u"untouched"_s;
    const QString missingList = u"code scan output target is missing"_s;
    const QString badImage = u"cannot load image for code scan"_s;

    QTest::newRow("no list") << blank << false << true << false << missingList;
    QTest::newRow("no list, no error") << blank << false << false << false << QString();
    QTest::newRow("null image") << QImage() << true << true << false << badImage;
    QTest::newRow("null image, no error") << QImage() << true << false << false << QString();
    QTest::newRow("no code") << blank << true << true << true << untouched;
    QTest::newRow("no code, no error") << blank << true << false << true << QString();
    // The library throws on a side over 65535; that must neither escape nor refuse the image.
    QImage wide(65536, 1, QImage::Format_Grayscale8);
    // 65536 is one more than the longest side the library takes.
    wide.fill(255);
    QTest::newRow("side over the library limit") << wide << true << true << true << untouched;
    // More than twice 65535 and refused with its size in the message, while the bitmap below,
    // 98932 wide, is still scanned.
    QImage tooWide(140000, 2, QImage::Format_Grayscale8);
    tooWide.fill(255);
    QTest::newRow("too large to scale down") << tooWide << true << true << false
                                             << "image too large for code scan: 140000x2";
    // A 64-byte run-length encoded BMP that decodes to 98932x33, found by fuzzing.
    QTest::newRow("fuzzed wide bitmap") << fixture("wide_rle8.bmp") << true << true << true << untouched;
}

void TestCodeScan::failures()
{
    QFETCH(QImage, image);
    QFETCH(bool, withList);
    QFETCH(bool, withError);
    QFETCH(bool, succeeds);
    QFETCH(QString, message);

    // Starts with an old entry, to show that the list is emptied on failure and also when no code
    // is found.
    QList<CodeScanResult> results{{u"QRCode"_s, u"stale"_s, {}}};
    QString error = u"untouched"_s;
    QCOMPARE(scanCodes(image, withList ? &results : nullptr, withError ? &error : nullptr), succeeds);
    if (withError)
        QCOMPARE(error, message);
    else
        QCOMPARE(error, u"untouched"_s);
    if (withList)
        QVERIFY(results.isEmpty());
}

// Both long sides exceed 65535, one in each direction.
void TestCodeScan::oversizedImageScaledDown_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");

    // The code sits far along the long side so that a scaling mistake shows. Fitting 70000 into
    // 65535 moves x 52000 to about 48683 or less, so a point not scaled back would miss by over
    // 3300 pixels.
    QTest::newRow("wide") << QSize(70000, 200) << QPoint(52000, 40);
    QTest::newRow("tall") << QSize(200, 90000) << QPoint(30, 81000);
}

// Read scaled down, the points still lie on the code in the given image.
void TestCodeScan::oversizedImageScaledDown()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    const QImage qr = fixture("qr_code.png").convertToFormat(QImage::Format_Grayscale8);
    QList<CodeScanResult> reference;
    QVERIFY(scanCodes(qr, &reference, nullptr));
    QCOMPARE(reference.size(), 1);

    // The symbol has to fit, as memcpy checks no bounds: in the tall image its 116 columns start
    // at 30 and end before 146 of 200.
    QImage canvas = whiteCanvas(size, QImage::Format_Grayscale8);
    for (int y = 0; y < qr.height(); ++y)
        std::memcpy(canvas.scanLine(offset.y() + y) + offset.x(), qr.constScanLine(y), size_t(qr.width()));

    QList<CodeScanResult> results;
    QString error;
    QVERIFY2(scanCodes(canvas, &results, &error), qPrintable(error));
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].text, qrText);
    const QList<QPointF> expected = shifted(reference[0].points, offset);
    // Wider than the 2.0 used for turned images, because a pixel of the scaled image covers at
    // least 90000 / 65535, about 1.4, pixels of the tall one.
    QVERIFY2(isNear(results[0].points, expected, 3.0),
             describe(results[0].points) + " expected " + describe(expected));
}

// The number in the first column selects what the test's lambda throws: 0 a standard exception
// with text, 1 std::bad_alloc, 2 a plain int.
void TestCodeScan::exceptionsBecomeErrors_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("message");

    QTest::newRow("library argument check") << 0 << "code scan failed: Maximum image width/height is 65535";
    QTest::newRow("out of memory") << 1 << "out of memory during code scan";
    QTest::newRow("anything else") << 2 << "code scan failed: unknown exception";
}

void TestCodeScan::exceptionsBecomeErrors()
{
    QFETCH(int, thrown);
    QFETCH(QString, message);
    QList<CodeScanResult> results;
    const auto call = [&]() -> bool {
        // Leaves a half-finished result before throwing, so the check after the guard proves that
        // the list was cleared.
        results.append({u"QRCode"_s, u"half done"_s, {}});
        if (thrown == 0)
            throw std::invalid_argument("Maximum image width/height is 65535");
        if (thrown == 1)
            throw std::bad_alloc();
        // An int does not derive from std::exception, so only a catch-all handler can stop it.
        throw 42;
    };
    QString error;
    QVERIFY(!kelopane::code_scan_zxing::guardCodeScan(call, &results, &error));
    QCOMPARE(error, message);
    QVERIFY(results.isEmpty());
    // The same call without an error target must still return false and let nothing escape.
    QVERIFY(!kelopane::code_scan_zxing::guardCodeScan(call, &results, nullptr));
}

// Matrix codes are accepted from a single later pass, linear codes only when two passes agree. The
// rows are tuned to the exact degradation values, so a change to the passes or to the degrading
// code may call for new numbers.
void TestCodeScan::laterPasses_data()
{
    QTest::addColumn<ZXing::BarcodeFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modulePx");
    QTest::addColumn<Degradation>("how");
    // An empty text marks a row whose only later read has to be dropped.
    QTest::addColumn<QString>("expected");

    // Gives each row a fresh Degradation on a canvas of 480 by 360, in which the row changes just
    // the fields it is about.
    const auto make = [](auto change) {
        Degradation how;
        how.canvas = QSize(480, 360);
        change(&how);
        return how;
    };
    const QString qr = u"kelo-pane later pass"_s;
    QTest::newRow("qr, small modules, read upscaled")
        << ZXing::BarcodeFormat::QRCode << qr << 4 << make([](Degradation *d) { d->codeShare = 0.075; }) << qr;
    QTest::newRow("qr, faint blue on yellow")
        << ZXing::BarcodeFormat::QRCode << qr << 4 << make([](Degradation *d) {
               d->colour = true;
               d->srgbTagged = true;
               d->contrast = 0.1;
           }) << qr;
    QTest::newRow("qr, faint under a shadow edge")
        << ZXing::BarcodeFormat::QRCode << qr << 4 << make([](Degradation *d) {
               d->shadow = 0.9;
               d->contrast = 0.35;
           }) << qr;
    QTest::newRow("aztec, blurred") << ZXing::BarcodeFormat::Aztec << "kelo-pane aztec" << 4
                                    << make([](Degradation *d) { d->blurRadius = 4.8; }) << "kelo-pane aztec";
    QTest::newRow("data matrix, faint and unevenly lit")
        << ZXing::BarcodeFormat::DataMatrix << "kelo-pane matrix" << 4 << make([](Degradation *d) {
               d->lightFalloff = 0.9;
               d->contrast = 0.2;
           }) << "kelo-pane matrix";
    // Read by the colour luminance and by the threshold: two passes agree.
    QTest::newRow("ean-13, faint colour, two passes agree")
        << ZXing::BarcodeFormat::EAN13 << "400638133393" << 3 << make([](Degradation *d) {
               d->colour = true;
               d->srgbTagged = true;
               d->contrast = 0.1;
           }) << "4006381333931";
    // EAN-13 is drawn from twelve digits and read back with its check digit, so the expected text
    // is one digit longer.
    QTest::newRow("ean-13, uneven light, both thresholds agree")
        << ZXing::BarcodeFormat::EAN13 << "400638133393" << 3 << make([](Degradation *d) {
               d->lightFalloff = 0.5;
               d->contrast = 0.5;
           }) << "4006381333931";
    QTest::newRow("code 128, low contrast, two upscales agree")
        << ZXing::BarcodeFormat::Code128 << "KP-20261222" << 3 << make([](Degradation *d) { d->contrast = 0.5; })
        << "KP-20261222";
    const QString code128 = u"KP-20261222"_s;
    // For rows that vary gamma and contrast alone. Small steps matter: at gamma 3.1, a contrast of
    // 0.3 is read by two passes and 0.4 by one.
    const auto gammaAndContrast = [&make](qreal gamma, qreal contrast) {
        return make([=](Degradation *d) {
            d->gamma = gamma;
            d->contrast = contrast;
        });
    };
    QTest::newRow("code 128, gamma, two upscales agree")
        << ZXing::BarcodeFormat::Code128 << code128 << 3 << gammaAndContrast(3.1, 0.3) << code128;
    // Read by one later pass only: a linear code's check digit is too weak to trust that alone.
    QTest::newRow("code 128, gamma, fixed-threshold upscale only: dropped")
        << ZXing::BarcodeFormat::Code128 << code128 << 3 << gammaAndContrast(3.1, 0.4) << QString();
    QTest::newRow("code 128, dark gamma, slight upscale only: dropped")
        << ZXing::BarcodeFormat::Code128 << code128 << 3 << gammaAndContrast(3.5, 0.2) << QString();
    QTest::newRow("ean-13, noisy, smooth upscale only: dropped")
        << ZXing::BarcodeFormat::EAN13 << "400638133393" << 3 << make([](Degradation *d) {
               d->noiseSigma = 20;
               d->contrast = 0.3;
           }) << QString();
}

// Each image defeats the first read, which stays as it was; a later pass reads it.
void TestCodeScan::laterPasses()
{
    QFETCH(ZXing::BarcodeFormat, format);
    QFETCH(QString, text);
    QFETCH(int, modulePx);
    QFETCH(Degradation, how);
    QFETCH(QString, expected);
    const DegradedCode code = degradedCode(format, text, modulePx, how);
    QVERIFY(!code.image.isNull());
    const QImage gray = code.image.convertToFormat(QImage::Format_Grayscale8);
    // If the plain read found the code already, the row would say nothing about the later passes.
    QVERIFY(readScanPass(code.image, gray, ScanPass::Plain).isEmpty());

    QList<CodeScanResult> results;
    QVERIFY(scanCodes(code.image, &results, nullptr));
    if (expected.isEmpty()) {
        // value(0) gives an empty result for an empty list, where an index of 0 would be out of
        // range.
        QVERIFY2(results.isEmpty(), qPrintable(results.value(0).text));
        // Counts the later passes that see a code on their own. Exactly one shows that the text
        // was dropped for lack of a second read, and not because no pass could read it.
        int reading = 0;
        for (const ScanPass pass : kelopane::code_scan_zxing::laterScanPasses())
            reading += readScanPass(code.image, gray, pass).isEmpty() ? 0 : 1;
        QCOMPARE(reading, 1);
        return;
    }
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].text, expected);
    // The points need only lie inside the drawn outline or within 3 pixels of it; their exact
    // places are not compared.
    QCOMPARE(results[0].points.size(), 4);
    for (const QPointF &point : results[0].points)
        QVERIFY2(onPolygon(code.corners, point, 3.0), describe(results[0].points));
}

// The first column has one inner list for each pass already run, the second the reads of the pass
// being judged. The reads carry no points, so the rows differ in format and text alone.
void TestCodeScan::laterReadAgreement_data()
{
    QTest::addColumn<QList<QList<CodeScanResult>>>("earlier");
    QTest::addColumn<QList<CodeScanResult>>("current");
    QTest::addColumn<QStringList>("accepted");

    const CodeScanResult qr{u"QRCode"_s, u"q"_s, {}};
    const CodeScanResult ean{u"EAN-13"_s, u"4006381333931"_s, {}};
    // Carries a correct check digit as well, 92 + 8 = 100, so the check digit cannot tell it from
    // a true read.
    const CodeScanResult otherEan{u"EAN-13"_s, u"4006381333948"_s, {}};
    // The same digits as ean under another format name, for the row that refuses such a match.
    const CodeScanResult upc{u"UPC-A"_s, u"4006381333931"_s, {}};
    const CodeScanResult dataBar{u"DataBar"_s, u"(01)06883587229705"_s, {}};
    const CodeScanResult unknown{u"NoSuchFormat"_s, u"x"_s, {}};
    using Passes = QList<QList<CodeScanResult>>;
    using Reads = QList<CodeScanResult>;

    QTest::newRow("error-corrected code at once") << Passes{} << Reads{qr} << QStringList{u"q"_s};
    QTest::newRow("linear code alone dropped") << Passes{} << Reads{ean} << QStringList{};
    // The first earlier pass found nothing and the second found the code: the confirmation may
    // come from a pass other than the first.
    QTest::newRow("linear code confirmed by an earlier pass") << Passes{{}, {ean}} << Reads{ean}
                                                              << QStringList{ean.text};
    QTest::newRow("other text is no confirmation") << Passes{{otherEan}} << Reads{ean} << QStringList{};
    QTest::newRow("other format is no confirmation") << Passes{{upc}} << Reads{ean} << QStringList{};
    // Reads of one pass are judged one by one: the linear one goes, the matrix code beside it
    // stays.
    QTest::newRow("a phantom from noise dropped") << Passes{} << Reads{dataBar, qr} << QStringList{u"q"_s};
    QTest::newRow("unknown format needs confirmation") << Passes{} << Reads{unknown} << QStringList{};
}

void TestCodeScan::laterReadAgreement()
{
    QFETCH(QList<QList<CodeScanResult>>, earlier);
    QFETCH(QList<CodeScanResult>, current);
    QFETCH(QStringList, accepted);
    QStringList texts;
    for (const CodeScanResult &read : acceptedLaterReads(earlier, current))
        texts.append(read.text);
    QCOMPARE(texts, accepted);
}

// Gamma 0.5 lifts the dark half, and the threshold follows the local mean, so
// a step in lighting does not turn a whole region black.
void TestCodeScan::gammaLocalThresholdLevels()
{
    QImage image(200, 100, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // The ink is 40 below its paper: 20 on 60 in the left half, 180 on 220 in the right.
            // The right ink is brighter than the left paper, so no single threshold could separate
            // both halves.
            const int paper = x < 100 ? 60 : 220;
            // Stripes 4 pixels wide in the rows 31 to 69; above and below them the paper is bare.
            const bool ink = (x / 4) % 2 == 0 && y > 30 && y < 70;
            row[x] = uchar(ink ? paper - 40 : paper);
        }
    }
    kelopane::code_scan_zxing::gammaLocalThreshold(&image, 61);
    // The first two points lie on bare paper, one in each half. Then 40 / 4 = 10 and 160 / 4 = 40
    // are even and mean ink, while 44 and 164 fall into the odd stripes between. The low byte of
    // pixel() equals the gray value.
    QCOMPARE(int(image.pixel(10, 10) & 0xff), 255);
    QCOMPARE(int(image.pixel(150, 10) & 0xff), 255);
    QCOMPARE(int(image.pixel(40, 50) & 0xff), 0);
    QCOMPARE(int(image.pixel(44, 50) & 0xff), 255);
    QCOMPARE(int(image.pixel(160, 50) & 0xff), 0);
    QCOMPARE(int(image.pixel(164, 50) & 0xff), 255);
}

void TestCodeScan::transparentAreas_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QStringList>("texts");

    // Black modules on nothing: the gray conversion makes the transparent
    // black pixels black as well, and only the pass over white sees a code.
    QImage onNothing = fixture("qr_code.png").convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < onNothing.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(onNothing.scanLine(y));
        for (int x = 0; x < onNothing.width(); ++x)
            row[x] = qGray(row[x]) < 128 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0);
    }
    // ARGB32 is not premultiplied, so a new alpha leaves the colour values as they are. An alpha
    // of 128 throughout does not count as a transparent area.
    QImage halfOpaque = fixture("qr_code.png").convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < halfOpaque.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(halfOpaque.scanLine(y));
        for (int x = 0; x < halfOpaque.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), 128);
    }
    QTest::newRow("code drawn on nothing") << onNothing << true << QStringList{qrText};
    QTest::newRow("half opaque everywhere") << halfOpaque << false << QStringList{qrText};
    // Has an alpha channel in which every pixel is opaque: the channel alone does not make an area
    // transparent.
    QTest::newRow("opaque colour") << colourised(fixture("qr_code.png"), QImage::Format_ARGB32) << false
                                   << QStringList{qrText};
    QTest::newRow("no alpha channel") << whiteCanvas(QSize(40, 30), QImage::Format_RGB32) << false << QStringList{};
}

void TestCodeScan::transparentAreas()
{
    QFETCH(QImage, image);
    QFETCH(bool, transparent);
    QFETCH(QStringList, texts);
    QCOMPARE(kelopane::code_scan_zxing::hasTransparentArea(image), transparent);
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The pass over white reads the code drawn on nothing and has to stay empty for the other
    // rows, even those whose code is readable.
    QCOMPARE(readScanPass(image, gray, ScanPass::OverWhite).isEmpty(), !transparent);
    // Shows that the plain read cannot be the source of the text compared below.
    if (transparent)
        QVERIFY(readScanPass(image, gray, ScanPass::Plain).isEmpty());
    QCOMPARE(scannedTexts(image), texts);
}

// Covers an empty loop, a single index and far more indexes than threads.
void TestCodeScan::idleThreadsRunEachIndexOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("as many as the passes") << int(kelopane::code_scan_zxing::laterScanPasses().size());
    QTest::newRow("many") << 500;
}

void TestCodeScan::idleThreadsRunEachIndexOnce()
{
    QFETCH(int, count);
    // Sized once and not grown, because std::atomic can be neither copied nor moved. One counter
    // for each index shows a skipped one as 0 and a repeated one as 2.
    std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
    kelopane::code_scan_zxing::forEachIndexOnIdleThreads(count, [&](qsizetype i) { ++calls[size_t(i)]; });
    for (const std::atomic<int> &n : calls)
        QCOMPARE(n.load(), 1);
}

// The scan's own guard turns the exception into a message; it must reach it
// only once the other tasks, which use the caller's data, are done.
void TestCodeScan::idleThreadsPassOnAnException()
{
    std::atomic<int> finished{0};
    bool thrown = false;
    try {
        kelopane::code_scan_zxing::forEachIndexOnIdleThreads(40, [&](qsizetype i) {
            if (i == 3)
                throw std::runtime_error("pass failed");
            // Keeps the other tasks busy when index 3 throws; an exception passed on too early
            // would then leave finished below 39.
            QThread::usleep(200);
            ++finished;
        });
    } catch (const std::runtime_error &e) {
        // Compares the text too, so that it must be the original exception and not another one of
        // the same type.
        thrown = QByteArray(e.what()) == "pass failed";
    }
    QVERIFY(thrown);
    // All of the 40 indexes but the throwing one: the exception does not cancel the rest.
    QCOMPARE(finished.load(), 39);
}

// Scans called from every thread of the global pool find no idle thread and
// do their passes themselves rather than wait for one.
void TestCodeScan::idleThreadsFromABusyPool()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    std::atomic<int> calls{0};
    // Orders the callers after the set-up for the race checker, which does not see into the pool.
    static std::mutex setUp;
    { const std::lock_guard<std::mutex> lock(setUp); }
    // Twice as many callers as threads keep the pool full. With 8 threads there are 16 callers of
    // 20 indexes each, 320 calls in all.
    for (int caller = 0; caller < pool->maxThreadCount() * 2; ++caller)
        pool->start([&calls] {
            { const std::lock_guard<std::mutex> lock(setUp); }
            kelopane::code_scan_zxing::forEachIndexOnIdleThreads(20, [&calls](qsizetype) {
                QThread::usleep(100);
                ++calls;
            });
        });
    // If callers waited for threads that never come free, this would give up after 60 seconds and
    // fail instead of hanging.
    QVERIFY(pool->waitForDone(60000));
    QCOMPARE(calls.load(), pool->maxThreadCount() * 2 * 20);
}

// Runs with a QCoreApplication and needs no display: painting into a QImage works without a GUI
// application, though drawing text would not. The moc output is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCodeScan)

#include "tst_code_scan.moc"
