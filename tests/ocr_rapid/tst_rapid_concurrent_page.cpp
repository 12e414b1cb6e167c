/*
 * Renders a page of eight lines once, finds its boxes with the detection model and orders them
 * into rows. It then turns the same rows into tokens several times, first without a pool and then
 * with one. The sequential run is checked against the rendered text and serves as the reference
 * for the pooled runs. Page, rows and both models are set up in initTestCase() and shared by all
 * rows of the test, so nothing after it may change them.
 */
#include "detect/det_model.h"
#include "layout/rows.h"
#include "tokens/assembly.h"
#include "recognize/rec_model.h"
#include "engine/work_pool.h"
#include "rendered_page.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;
using kelopane::plugin::OcrToken;
using kelopane::testing::pixelFont;
using kelopane::testing::screenPage;

namespace {

const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);

// Lines from two characters to the width of the page, so that the work per
// box differs by far and boxes finish out of reading order.
const QStringList kLines = {
    u"OK"_s,
    u"The quick brown fox jumps over the lazy dog while the cat sleeps on the warm stone wall"_s,
    u"Total: 42"_s,
    u"Settings > Appearance > Fonts"_s,
    u"x"_s,
    u"ERROR 2026-12-22 15:04:11 connection refused (port 8080), retrying in 5 seconds"_s,
    u"Name        Size        Modified"_s,
    u"7"_s,
};

// One line per token with all compared fields, so that a failed comparison shows which token
// differs and how. Seventeen significant digits tell any two doubles apart, so even the last bit
// of a confidence counts.
QString describe(const QList<OcrToken> &tokens)
{
    QStringList out;
    for (const OcrToken &t : tokens)
        out << u"%1@%2.%3 (%4,%5 %6x%7) %8"_s
                   .arg(t.text)
                   .arg(t.lineIndex)
                   .arg(t.wordIndex)
                   .arg(t.boundingBox.x())
                   .arg(t.boundingBox.y())
                   .arg(t.boundingBox.width())
                   .arg(t.boundingBox.height())
                   .arg(t.confidence, 0, 'g', 17);
    return out.join(u'\n');
}

} // namespace

// The page pipeline with the real models, the boxes read one after another
// and at once: the tokens must be exactly the same, confidences included.
class TestRapidConcurrentPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void concurrentMatchesSequential_data();
    void concurrentMatchesSequential();

private:
    // A null pool gives the sequential run that serves as reference.
    QList<OcrToken> read(RapidWorkPool *pool);

    RapidDetModel detector;
    RapidRecModel recognizer;
    QImage page;
    QList<QList<QRect>> lines;
};

void TestRapidConcurrentPage::initTestCase()
{
    QString error;
    QVERIFY2(detector.load(kModelDir + u"/ch_PP-OCRv4_det_infer.onnx"_s, &error), qPrintable(error));
    QVERIFY2(recognizer.load(kModelDir + u"/ch_PP-OCRv4_rec_infer.onnx"_s, kModelDir + u"/ppocr_keys_v1.txt"_s, QString(),
                             &error),
             qPrintable(error));
    page = screenPage(QSize(1280, 420), kLines, pixelFont(u"DejaVu Sans"_s, 20), QPoint(30, 20), 48)
               .image;
    QList<QRect> boxes;
    QVERIFY2(detector.detect(page, &boxes, &error), qPrintable(error));
    lines = orderRapidRows(boxes);
    // A lost row is reported here rather than as a puzzling text difference later. More rows than
    // lines are let through, as the text comparison decides.
    QVERIFY(lines.size() >= kLines.size());
}

QList<OcrToken> TestRapidConcurrentPage::read(RapidWorkPool *pool)
{
    QList<OcrToken> tokens;
    // With a pool the callback may run on several threads at once, so it only reads the page and
    // cuts out a copy of its own for each box.
    assembleRapidLineTokens(
        lines,
        [this](const QRect &box, RapidRecResult *rec, QString *error) {
            return recognizer.recognize(page.copy(box), rec, error);
        },
        &tokens, nullptr, pool);
    return tokens;
}

void TestRapidConcurrentPage::concurrentMatchesSequential_data()
{
    QTest::addColumn<int>("workers");
    // -1 is no worker count but selects the shared pool from rapidWorkPool().
    QTest::newRow("the plugin's pool") << -1;
    QTest::newRow("two workers") << 2;
    QTest::newRow("a worker per box") << 16;
}

void TestRapidConcurrentPage::concurrentMatchesSequential()
{
    QFETCH(int, workers);
    RapidWorkPool own(workers);
    RapidWorkPool *pool = workers > 0 ? &own : rapidWorkPool();

    const QList<OcrToken> sequential = read(nullptr);
    // Punctuation makes tokens of its own, so the text is compared without spaces.
    QString text;
    for (const OcrToken &t : sequential)
        text += t.text;
    // "Total: 42" is expected as "Total:42", whether it came as two tokens or three.
    QCOMPARE(text, kLines.join(QString()).remove(u' '));
    // A wrong order depends on timing and may not show in one run, hence three rounds.
    for (int round = 0; round < 3; ++round)
        QCOMPARE(describe(read(pool)), describe(sequential));
}

QTEST_MAIN(TestRapidConcurrentPage)
#include "tst_rapid_concurrent_page.moc"
