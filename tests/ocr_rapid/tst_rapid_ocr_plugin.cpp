#include "built_plugin.h"
#include "plugin/provider_interfaces.h"
#include "rendered_page.h"
#include "token_texts.h"

#include <QAtomicInt>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

using kelopane::plugin::OcrProviderPlugin;
using kelopane::plugin::OcrToken;
using kelopane::testing::FreshPlugin;
using kelopane::testing::isolateModelSearch;
using kelopane::testing::ocrPluginLoader;
using kelopane::testing::PageText;
using kelopane::testing::pixelFont;
using kelopane::testing::stackedLines;
using kelopane::testing::textPage;
using kelopane::testing::tokenTexts;
using kelopane::testing::lineWords;

namespace {

const QString kModelDir = QStringLiteral(KELO_PANE_TEST_MODEL_DIR);
const QStringList kModelFiles = {u"ch_PP-OCRv4_det_infer.onnx"_s, u"ch_PP-OCRv4_rec_infer.onnx"_s, u"ppocr_keys_v1.txt"_s};

// Model folder states the load tests move between.
enum class ModelSet { Complete, Missing, CorruptDetection, EmptyDictionary };

void removeAll(const QString &dir)
{
    for (const QString &name : kModelFiles)
        QFile::remove(QDir(dir).filePath(name));
}

void installModels(const QString &dir, ModelSet set)
{
    removeAll(dir);
    if (set == ModelSet::Missing)
        return;
    for (const QString &name : kModelFiles)
        QVERIFY(QFile::link(QDir(kModelDir).filePath(name), QDir(dir).filePath(name)));
    const QString replaced = set == ModelSet::CorruptDetection ? kModelFiles.at(0)
                           : set == ModelSet::EmptyDictionary  ? kModelFiles.at(2)
                                                               : QString();
    if (replaced.isEmpty())
        return;
    QFile::remove(QDir(dir).filePath(replaced));
    QFile file(QDir(dir).filePath(replaced));
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (set == ModelSet::CorruptDetection)
        file.write("this is not an onnx model\n");
}

bool sameTokens(const QList<OcrToken> &a, const QList<OcrToken> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const OcrToken &x = a.at(i);
        const OcrToken &y = b.at(i);
        if (x.text != y.text || x.boundingBox != y.boundingBox || x.lineIndex != y.lineIndex
            || x.wordIndex != y.wordIndex || x.confidence != y.confidence)
            return false;
    }
    return true;
}

QList<OcrToken> staleTokens()
{
    return {OcrToken{u"stale"_s, QRectF(1, 2, 3, 4), 7, 7, 0.5}};
}

const QStringList kEnglishLines = {u"The quick brown fox jumps"_s, u"over the lazy dog near"_s, u"the old river bank"_s,
                                   u"Seven large boxes arrived"_s, u"before noon on Monday"_s};

QFont sans()
{
    return pixelFont(u"DejaVu Sans"_s, 32);
}

QImage englishPage()
{
    return textPage(QSize(900, 380), stackedLines(kEnglishLines, QPoint(40, 30), 64), sans());
}

} // namespace

class TestRapidOcrPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadOutcomeIsKept_data();
    void loadOutcomeIsKept();
    void nullTokenList();
    void unusableRecognitionModel_data();
    void unusableRecognitionModel();
    void nullImage();

    void multiLinePage();
    void twoColumns();
    void chineseAndLatin();
    void lineOfOneGlyph_data();
    void lineOfOneGlyph();
    void blankPage();

    void cachedModelsReadTheSame();
    void concurrentCallsGetSameResult();
    void identityAnswersDuringRecognition();

private:
    void useModelDir(const QString &dir);

    std::unique_ptr<QTemporaryDir> cacheHome;
    std::unique_ptr<QTemporaryDir> dataHome;
    std::unique_ptr<QTemporaryDir> modelDir;
    // The loader's instance, loaded once for the tests of recognition
    // results; later changes of the environment no longer reach it.
    OcrProviderPlugin *loaded = nullptr;
};

void TestRapidOcrPlugin::initTestCase()
{
    // Optimised models are cached in a folder of this run, not the user's.
    cacheHome = std::make_unique<QTemporaryDir>();
    QVERIFY(cacheHome->isValid());
    qputenv("XDG_CACHE_HOME", cacheHome->path().toLocal8Bit());
    for (const QString &name : kModelFiles)
        QVERIFY2(QFile::exists(QDir(kModelDir).filePath(name)), qPrintable(kModelDir + u" lacks "_s + name));
    loaded = qobject_cast<OcrProviderPlugin *>(ocrPluginLoader().instance());
    QVERIFY2(loaded, qPrintable(ocrPluginLoader().errorString()));
    qputenv("KELO_PANE_OCR_MODEL_DIR", kModelDir.toLocal8Bit());
    QList<OcrToken> tokens;
    QString error;
    // A page with text, as a blank one would leave the models unloaded.
    QVERIFY2(loaded->recognize(textPage(QSize(200, 60), {{u"Load"_s, QPoint(20, 15)}}, sans()), &tokens, &error),
             qPrintable(error));
}

void TestRapidOcrPlugin::init()
{
    dataHome = std::make_unique<QTemporaryDir>();
    modelDir = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome->isValid() && modelDir->isValid());
    isolateModelSearch(dataHome->path());
}

void TestRapidOcrPlugin::useModelDir(const QString &dir)
{
    qputenv("KELO_PANE_OCR_MODEL_DIR", dir.toLocal8Bit());
}

void TestRapidOcrPlugin::loadOutcomeIsKept_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("corrupt model stays failed after repair")
        << int(ModelSet::CorruptDetection) << int(ModelSet::Complete) << u"failed to load onnx model: "_s;
    QTest::newRow("missing models stay missing after install")
        << int(ModelSet::Missing) << int(ModelSet::Complete) << u"PP-OCR models not found"_s;
    QTest::newRow("empty dictionary is not retried")
        << int(ModelSet::EmptyDictionary) << int(ModelSet::Complete)
        << u"recognition dictionary is empty: %1/ppocr_keys_v1.txt"_s;
    QTest::newRow("loaded models survive removal") << int(ModelSet::Complete) << int(ModelSet::Missing) << QString();
}

void TestRapidOcrPlugin::loadOutcomeIsKept()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, expectedError);

    const QString dir = QDir(modelDir->path()).canonicalPath();
    expectedError.replace(u"%1"_s, dir);
    useModelDir(dir);
    installModels(dir, ModelSet(before));
    FreshPlugin plugin;
    const QImage page = textPage(QSize(400, 80), {{u"Hello"_s, QPoint(20, 20)}}, sans());
    QCOMPARE(plugin.ocr->isAvailable(nullptr), ModelSet(before) != ModelSet::Missing);

    // A blank page before the first load does not load the models, so it
    // fails only where they are missing.
    QImage blank(200, 60, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QList<OcrToken> tokens = staleTokens();
    QString blankError = u"stale"_s;
    QCOMPARE(plugin.ocr->recognize(blank, &tokens, &blankError), ModelSet(before) != ModelSet::Missing);
    QVERIFY(tokens.isEmpty());
    QVERIFY2(ModelSet(before) == ModelSet::Missing ? blankError.startsWith(expectedError) : blankError.isEmpty(),
             qPrintable(blankError));

    tokens = staleTokens();
    QString firstError;
    const bool firstOk = plugin.ocr->recognize(page, &tokens, &firstError);
    QCOMPARE(firstOk, expectedError.isEmpty());
    QVERIFY2(firstError.startsWith(expectedError), qPrintable(firstError));
    QCOMPARE(tokenTexts(tokens), firstOk ? u"Hello"_s : QString());

    installModels(dir, ModelSet(after));
    QCOMPARE(plugin.ocr->isAvailable(nullptr), ModelSet(after) == ModelSet::Complete);
    for (int call = 0; call < 2; ++call) {
        tokens = staleTokens();
        QString error;
        QCOMPARE(plugin.ocr->recognize(page, &tokens, &error), firstOk);
        QCOMPARE(error, firstError);
        QCOMPARE(tokenTexts(tokens), firstOk ? u"Hello"_s : QString());
    }
    if (!firstOk) {
        tokens = staleTokens();
        QVERIFY(!plugin.ocr->recognize(QImage(), &tokens, nullptr));
        QVERIFY(tokens.isEmpty());
    }
}

void TestRapidOcrPlugin::nullTokenList()
{
    useModelDir(modelDir->path());
    installModels(modelDir->path(), ModelSet::Complete);
    FreshPlugin plugin;
    const QImage page = textPage(QSize(400, 80), {{u"Hello"_s, QPoint(20, 20)}}, sans());

    QString error;
    QVERIFY(!plugin.ocr->recognize(page, nullptr, &error));
    QCOMPARE(error, u"ocr output target is missing"_s);
    QVERIFY(!plugin.ocr->recognize(page, nullptr, nullptr));
}

void TestRapidOcrPlugin::unusableRecognitionModel_data()
{
    QTest::addColumn<QString>("recModel");
    QTest::addColumn<QString>("message");
    QTest::newRow("detection model as recognition model")
        << QDir(kModelDir).filePath(kModelFiles.at(0)) << "onnx inference failed: ";
    QTest::newRow("integer output") << QStringLiteral(KELO_PANE_TEST_DATA_DIR "/ocr_rapid/uint8_output.onnx")
                                    << "onnx inference failed: ";
}

// Every box failing is a broken set-up and must not read as an empty page.
void TestRapidOcrPlugin::unusableRecognitionModel()
{
    QFETCH(QString, recModel);
    QFETCH(QString, message);
    useModelDir(modelDir->path());
    installModels(modelDir->path(), ModelSet::Complete);
    qputenv("KELO_PANE_RAPID_REC_MODEL", recModel.toLocal8Bit());
    FreshPlugin plugin;
    const QImage page = textPage(QSize(400, 80), {{u"Hello"_s, QPoint(20, 20)}}, sans());

    QList<OcrToken> tokens = staleTokens();
    QString error;
    QVERIFY(!plugin.ocr->recognize(page, &tokens, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY(tokens.isEmpty());
}

void TestRapidOcrPlugin::nullImage()
{

    QList<OcrToken> tokens = staleTokens();
    QString error;
    QVERIFY(!loaded->recognize(QImage(), &tokens, &error));
    QCOMPARE(error, u"detection input image is empty"_s);
    QVERIFY(tokens.isEmpty());
}

void TestRapidOcrPlugin::multiLinePage()
{
    const QImage page = englishPage();

    QList<OcrToken> tokens;
    QString error = u"stale"_s;
    QVERIFY2(loaded->recognize(page, &tokens, &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    const QStringList &lines = kEnglishLines;
    QCOMPARE(tokenTexts(tokens), lineWords(lines));
    int index = 0;
    for (int line = 0; line < lines.size(); ++line) {
        const QStringList lineWords = lines.at(line).split(u' ');
        for (int word = 0; word < lineWords.size(); ++word, ++index) {
            const OcrToken &t = tokens.at(index);
            QCOMPARE(t.lineIndex, line);
            QCOMPARE(t.wordIndex, word);
            const double bandTop = 30 + line * 64;
            QVERIFY2(t.boundingBox.top() >= bandTop - 12 && t.boundingBox.bottom() <= bandTop + 52,
                     qPrintable(t.text));
            QVERIFY(t.confidence > 0.5 && t.confidence <= 1.0);
            if (word > 0)
                QVERIFY(t.boundingBox.left() > tokens.at(index - 1).boundingBox.left());
        }
    }
}

void TestRapidOcrPlugin::twoColumns()
{
    QList<PageText> cells = stackedLines({u"Apples"_s, u"Carrots"_s, u"Lemons"_s}, QPoint(40, 40), 70);
    cells += stackedLines({u"Bananas"_s, u"Onions"_s, u"Cherries"_s}, QPoint(560, 40), 70);
    const QImage page = textPage(QSize(900, 280), cells, sans());

    QList<OcrToken> tokens;
    QString error;
    QVERIFY2(loaded->recognize(page, &tokens, &error), qPrintable(error));

    // Rows are read across both columns; each row is one line.
    QCOMPARE(tokenTexts(tokens), u"Apples|Bananas|Carrots|Onions|Lemons|Cherries"_s);
    for (int i = 0; i < tokens.size(); ++i) {
        QCOMPARE(tokens.at(i).lineIndex, i / 2);
        QCOMPARE(tokens.at(i).wordIndex, i % 2);
    }
}

void TestRapidOcrPlugin::lineOfOneGlyph_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("glyphLine");
    QTest::addColumn<int>("pixelSize");
    const QStringList block = {u"if (ready) start(now);"_s, u"{"_s, u"run(task, 0);"_s, u"}"_s};
    QTest::newRow("an opening brace in monospace") << block << u"DejaVu Sans Mono"_s << 1 << 16;
    QTest::newRow("a closing brace in monospace") << block << u"DejaVu Sans Mono"_s << 3 << 16;
    QTest::newRow("an opening brace in a proportional face") << block << u"DejaVu Sans"_s << 1 << 16;
    // Its `"` is 3 px high, as small as a speck.
    const QStringList usage = {u"  -u, --unused   print unused direct dependencies"_s,
                               u"  -v, --verbose  print all information"_s, u"\""_s, u"    exit 0"_s};
    QTest::newRow("a closing quote of small type") << usage << u"WenQuanYi Micro Hei Mono"_s << 2 << 12;
}

// A glyph alone on its line reads as nothing by itself (a brace on a line of
// its own in code); read after another line of the page, it is found.
void TestRapidOcrPlugin::lineOfOneGlyph()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, font);
    QFETCH(int, glyphLine);
    QFETCH(int, pixelSize);
    // Lines 30 px apart at 16 px.
    const int spacing = pixelSize * 15 / 8;
    const QImage page = textPage(QSize(640, 40 + spacing * lines.size()),
                                 stackedLines(lines, QPoint(30, 20), spacing), pixelFont(font, pixelSize));
    QList<OcrToken> tokens;
    QString error;
    QVERIFY2(loaded->recognize(page, &tokens, &error), qPrintable(error));
    QStringList onGlyphLine;
    for (const OcrToken &t : std::as_const(tokens)) {
        if (t.lineIndex == glyphLine)
            onGlyphLine << t.text;
    }
    QCOMPARE(onGlyphLine.join(u' '), lines.at(glyphLine));
}

void TestRapidOcrPlugin::chineseAndLatin()
{
    const QImage page = textPage(QSize(900, 120), {{u"天气 sunny day 很好"_s, QPoint(30, 30)}},
                                 pixelFont(u"WenQuanYi Micro Hei"_s, 40));

    QList<OcrToken> tokens;
    QString error;
    QVERIFY2(loaded->recognize(page, &tokens, &error), qPrintable(error));

    QCOMPARE(tokenTexts(tokens), u"天|气|sunny|day|很|好"_s);
    for (int i = 0; i < tokens.size(); ++i) {
        QCOMPARE(tokens.at(i).lineIndex, 0);
        QCOMPARE(tokens.at(i).wordIndex, i);
        if (i > 0)
            QVERIFY(tokens.at(i).boundingBox.left() >= tokens.at(i - 1).boundingBox.right() - 1.0);
    }
}

void TestRapidOcrPlugin::blankPage()
{
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(Qt::white);

    QList<OcrToken> tokens = staleTokens();
    QString error = u"stale"_s;
    QVERIFY(loaded->recognize(page, &tokens, &error));
    QVERIFY(tokens.isEmpty());
    QVERIFY(error.isEmpty());
}

void TestRapidOcrPlugin::cachedModelsReadTheSame()
{
    // The first load, in initTestCase, left the optimised models in the cache;
    // other tests may have added entries of models of their own.
    QStringList entries;
    QDirIterator it(cacheHome->path(), {u"*.ort"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.nextFileInfo().fileName();
        for (const QString &model : {kModelFiles.at(0), kModelFiles.at(1)}) {
            if (name.startsWith(QFileInfo(model).completeBaseName() + QLatin1Char('-')))
                entries << name;
        }
    }
    QCOMPARE(entries.size(), 2);

    useModelDir(kModelDir);
    QList<OcrToken> reference;
    QVERIFY(loaded->recognize(englishPage(), &reference, nullptr));
    FreshPlugin plugin;
    QList<OcrToken> tokens;
    QVERIFY(plugin.ocr->recognize(englishPage(), &tokens, nullptr));
    QVERIFY2(sameTokens(tokens, reference), qPrintable(tokenTexts(tokens)));
}

void TestRapidOcrPlugin::concurrentCallsGetSameResult()
{
    useModelDir(modelDir->path());
    installModels(modelDir->path(), ModelSet::Complete);
    FreshPlugin plugin;
    const QImage page = englishPage();

    // Nobody has loaded the models yet: the threads also race for the first load.
    constexpr int kThreads = 3;
    QList<OcrToken> results[kThreads];
    bool ok[kThreads] = {};
    // Standard threads, whose start and join the race checker sees.
    std::thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i)
        threads[i] = std::thread([&, i] { ok[i] = plugin.ocr->recognize(page, &results[i], nullptr); });
    for (auto &thread : threads)
        thread.join();

    QList<OcrToken> reference;
    QVERIFY(plugin.ocr->recognize(page, &reference, nullptr));
    QCOMPARE(tokenTexts(reference), lineWords(kEnglishLines));
    for (int i = 0; i < kThreads; ++i) {
        QVERIFY(ok[i]);
        QVERIFY2(sameTokens(results[i], reference), qPrintable(tokenTexts(results[i])));
    }
}

void TestRapidOcrPlugin::identityAnswersDuringRecognition()
{
    useModelDir(kModelDir);
    const QImage page = englishPage();

    // The worker marks each call with an odd number while it runs. A query
    // that waited for the recognition lock could finish inside a call only in
    // the instant before the worker takes the lock; queries that do not wait
    // finish many times within one call. The pause between queries leaves the
    // worker free to take the lock.
    QAtomicInt mark = 0;
    constexpr int kCalls = 2;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        for (int i = 0; i < kCalls; ++i) {
            QList<OcrToken> tokens;
            mark.fetchAndAddOrdered(1);
            loaded->recognize(page, &tokens, nullptr);
            mark.fetchAndAddOrdered(1);
        }
        finished = true;
    });

    QHash<int, int> answeredInside;
    while (!finished) {
        const int before = mark.loadAcquire();
        QString error = u"untouched"_s;
        const bool available = loaded->isAvailable(&error);
        const QString id = loaded->providerId();
        const QString name = loaded->displayName();
        const int after = mark.loadAcquire();
        QVERIFY(available);
        QCOMPARE(error, u"untouched"_s);
        QCOMPARE(id, u"rapid-onnx"_s);
        QCOMPARE(name, u"PP-OCR (ONNX Runtime)"_s);
        if (before == after && before % 2 == 1)
            ++answeredInside[before];
        QThread::msleep(1);
    }
    worker.join();
    int most = 0;
    for (int count : std::as_const(answeredInside))
        most = std::max(most, count);
    QVERIFY2(most >= 5, qPrintable(u"at most %1 answers within one call"_s.arg(most)));
}

QTEST_MAIN(TestRapidOcrPlugin)
#include "tst_rapid_ocr_plugin.moc"
