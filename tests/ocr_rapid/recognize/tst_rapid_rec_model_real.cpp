/*
 * Runs the installed recognition model on images of odd formats and sizes and on lines rendered
 * from known text. It then checks that a model holding a pool session, with or without a line
 * session, gives the same result as a model loaded in the plain way. The tests are skipped when
 * the model file is absent, so a pass on such a machine says nothing about recognition. The data
 * functions supply the rows, and compareResults does the field-by-field comparison for the session
 * test.
 */
#include "recognize/rec_model.h"
#include "real_models.h"
#include "rendered_page.h"

#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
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
    void sessionsReadAlike_data();
    void sessionsReadAlike();
};

namespace {

// Every field, the scores compared exactly: the tokens must not depend on
// which session read a line.
void compareResults(const RapidRecResult &actual, const RapidRecResult &expected)
{
    QCOMPARE(actual.text, expected.text);
    QCOMPARE(actual.timeSteps, expected.timeSteps);
    // Must come before the loop, which uses the actual count to index the expected characters. A
    // failed comparison returns from this helper only, so the calling test goes on to its next
    // line of text.
    QCOMPARE(actual.chars.size(), expected.chars.size());
    for (qsizetype i = 0; i < actual.chars.size(); ++i) {
        const RapidRecChar &a = actual.chars.at(i);
        const RapidRecChar &e = expected.chars.at(i);
        QCOMPARE(a.text, e.text);
        QCOMPARE(a.startStep, e.startStep);
        QCOMPARE(a.endStep, e.endStep);
        // QCOMPARE allows floating-point values a small difference, so the scores are compared
        // with == instead.
        QVERIFY(a.confidence == e.confidence);
        QCOMPARE(a.rival, e.rival);
        QVERIFY(a.rivalScore == e.rivalScore);
    }
}

} // namespace

void TestRapidRecModelReal::awkwardImages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    const QImage::Format formats[] = {QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGB16,
                                      QImage::Format_RGBA64, QImage::Format_Grayscale8,
                                      QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888};
    // These share one ordinary size, so a failure here points to the pixel format; the three rows
    // after them keep the format and vary the size.
    for (const QImage::Format format : formats)
        QTest::addRow("format %d", int(format)) << QSize(160, 32) << format;
    QTest::newRow("1x1") << QSize(1, 1) << QImage::Format_ARGB32;
    // Scaling to a fixed height stretches or shrinks such shapes to extreme widths, here from a
    // ratio of 2500 to 1 and, in the next row, its reverse.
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
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the image is converted. At 160 by 32 the black block is 80 by 16.
    QPainter(&source).fillRect(QRect(QPoint(0, 0), size / 2), Qt::black);
    const QImage image = source.convertToFormat(format);

    RapidRecModel recognizer;
    // Also covers a caller that passes no error string.
    QVERIFY(recognizer.load(kRealRecModel, kRealRecDict, nullptr));
    RapidRecResult result;
    QString error;
    QVERIFY2(recognizer.recognize(image, &result, &error), qPrintable(error));
    // The block spells nothing, so the text is not checked, only that the model ran and gave time
    // steps.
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
    // The whole line must match exactly, spaces, case and punctuation included.
    QCOMPARE(result.text, text);
    QVERIFY(result.confidence > 0.8);
    // Characters must follow each other without sharing a step: one that ends on step 7 allows the
    // next to start on 8 at the earliest.
    for (qsizetype i = 1; i < result.chars.size(); ++i)
        QVERIFY(result.chars[i].startStep > result.chars[i - 1].endStep);
}

// The pages' way loads a session on the process's pool and, later, a
// one-thread session beside it (from the cached bytes, or from the model
// file without a cache); lines read on the pool, lines read before the
// second session and lines read on it must score exactly as the one-thread
// model alone.
void TestRapidRecModelReal::sessionsReadAlike_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("lineSession");
    QTest::addColumn<bool>("onPool");
    // The line session is loaded here as well, so this row also shows that its presence does not
    // change what the pool reads.
    QTest::newRow("on the pool") << true << true << true;
    QTest::newRow("line session beside the cached one") << true << true << false;
    QTest::newRow("line session from the model file") << false << true << false;
    // Asks for a read off the pool while no line session exists, which must still succeed and
    // score alike.
    QTest::newRow("before the line session") << true << false << false;
}

void TestRapidRecModelReal::sessionsReadAlike()
{
    QFETCH(bool, cached);
    QFETCH(bool, lineSession);
    QFETCH(bool, onPool);
    if (!QFileInfo::exists(kRealRecModel))
        QSKIP("PP-OCRv4 recognition model not installed");
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    // An empty directory name means that nothing is cached, so the line session has to come from
    // the model file.
    const QString cacheDir = cached ? cache.path() : QString();
    // The reference: it never shares a session with the model under test.
    RapidRecModel alone;
    QString error;
    QVERIFY2(alone.load(kRealRecModel, kRealRecDict, &error), qPrintable(error));
    RapidRecModel pages;
    QVERIFY2(pages.loadPoolSession(kRealRecModel, kRealRecDict, cacheDir, &error), qPrintable(error));
    if (cached) {
        // The first load wrote the cache; the sessions that matter are built from it.
        QVERIFY2(pages.loadPoolSession(kRealRecModel, kRealRecDict, cacheDir, &error), qPrintable(error));
    }
    // Loaded after the pool session, in the order the pages use, and without the dictionary, which
    // only the first load is given.
    if (lineSession)
        QVERIFY2(pages.loadLineSession(kRealRecModel, cacheDir, &error), qPrintable(error));

    // A long Latin line with digits and a short Chinese one, so the sessions are compared on
    // different widths and scripts.
    for (const QString &text : {u"Quarterly report: revenue grew 12% to 4.2 million"_s, u"今天天气很好"_s}) {
        // One family for both texts, as it has to draw Chinese as well as Latin letters.
        const QImage line = screenLine(text, pixelFont(u"WenQuanYi Micro Hei"_s, 22));
        RapidRecResult expected;
        QVERIFY2(alone.recognize(line, &expected, &error), qPrintable(error));
        RapidRecResult actual;
        QVERIFY2(pages.recognize(line, &actual, &error, onPool), qPrintable(error));
        compareResults(actual, expected);
    }
}

QTEST_MAIN(TestRapidRecModelReal)
#include "tst_rapid_rec_model_real.moc"
