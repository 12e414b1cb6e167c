/*
 * Runs the installed recognition model through RapidRecModel, first on images of awkward size or
 * pixel format, then on rendered lines of known text. Each test loads a recognizer of its own
 * before calling recognize, and skips when the model file is absent. The first asks only that
 * recognition succeeds with some time steps; the second also checks the text, the confidence and
 * the order of the characters.
 */
#include "recognize/rec_model.h"
#include "real_models.h"
#include "rendered_page.h"

#include <QFileInfo>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::testing::kRealRecDict;
using kelopane::testing::kRealRecModel;
using kelopane::testing::pixelFont;
using kelopane::testing::screenLine;

// The real recognition model on awkward images and rendered lines.
class TestRapidRecModelReal : public QObject
{
    Q_OBJECT

private slots:
    void awkwardImages_data();
    void awkwardImages();
    void realModelReadsLines_data();
    void realModelReadsLines();
};

void TestRapidRecModelReal::awkwardImages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    const QImage::Format formats[] = {QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGB16,
                                      QImage::Format_RGBA64, QImage::Format_Grayscale8,
                                      QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888};
    for (const QImage::Format format : formats)
        QTest::addRow("format %d", int(format)) << QSize(160, 32) << format;
    QTest::newRow("1x1") << QSize(1, 1) << QImage::Format_ARGB32;
    QTest::newRow("20000x8") << QSize(20000, 8) << QImage::Format_ARGB32;
    QTest::newRow("8x20000") << QSize(8, 20000) << QImage::Format_ARGB32;
}

void TestRapidRecModelReal::awkwardImages()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    if (!QFileInfo::exists(kRealRecModel))
        QSKIP("PP-OCRv4 recognition model not installed");
    QImage source(size, QImage::Format_ARGB32);
    source.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting is over before
    // the image is converted. Painting comes before the conversion because QPainter cannot draw
    // into an Indexed8 image. QSize division rounds, so 1x1 halves to 1x1 and that image is black
    // all over.
    QPainter(&source).fillRect(QRect(QPoint(0, 0), size / 2), Qt::black);
    const QImage image = source.convertToFormat(format);

    RapidRecModel recognizer;
    QVERIFY(recognizer.load(kRealRecModel, kRealRecDict, nullptr));
    RapidRecResult result;
    QString error;
    QVERIFY2(recognizer.recognize(image, &result, &error), qPrintable(error));
    QVERIFY(result.timeSteps > 0);
}

void TestRapidRecModelReal::realModelReadsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::newRow("latin") << "Hello World 2026" << "DejaVu Sans";
    QTest::newRow("version") << "kelo-pane 1.0.0" << "DejaVu Sans";
    QTest::newRow("chinese") << "今天天气很好" << "WenQuanYi Micro Hei";
}

void TestRapidRecModelReal::realModelReadsLines()
{
    QFETCH(QString, text);
    QFETCH(QString, family);
    if (!QFileInfo::exists(kRealRecModel))
        QSKIP("PP-OCRv4 recognition model not installed");
    RapidRecModel recognizer;
    QString error;
    QVERIFY2(recognizer.load(kRealRecModel, kRealRecDict, &error), qPrintable(error));

    const QImage line = screenLine(text, pixelFont(family, 32));
    RapidRecResult result;
    QVERIFY2(recognizer.recognize(line, &result, &error), qPrintable(error));
    QCOMPARE(result.text, text);
    QVERIFY(result.confidence > 0.8);
    // Spans include both their steps and may not share one: after a character that ends on step 4,
    // the next starts on step 5 at the earliest.
    for (qsizetype i = 1; i < result.chars.size(); ++i)
        QVERIFY(result.chars[i].startStep > result.chars[i - 1].endStep);
}

QTEST_MAIN(TestRapidRecModelReal)
#include "tst_rapid_rec_model_real.moc"
