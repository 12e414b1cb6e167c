/*
 * Runs RapidPageReader on fake models and checks when it calls them and with what: one call at a
 * time, a single load whose outcome holds for later pages, no load for a page without text, and
 * pixels in ARGB32. Each test keeps a reference to its FakeModels and moves the ownership into the
 * reader, so that reference is valid only while the reader lives. The fake counts calls in atomics
 * that the test thread can poll, and its gate holds a call inside a chosen step.
 */
#include "rapid_page_reader.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

using kelopane::ocr_rapid::RapidPageModels;
using kelopane::ocr_rapid::RapidPageReader;
using kelopane::plugin::OcrToken;

namespace {

// A step the test holds until it lets one call through, or every call.
class Gate
{
public:
    // Takes one permit, or none once the gate is open for good. The condition is checked before
    // sleeping, so a permit given before anybody waits is not lost.
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return permits > 0 || open; });
        if (!open)
            --permits;
    }
    void letOneThrough() { change([this] { ++permits; }); }
    void openForGood() { change([this] { open = true; }); }

private:
    template<typename Change>
    void change(Change apply)
    {
        // Changing the state under the lock keeps a waiter from missing the wake-up between its
        // check and its sleep. All waiters wake, but each permit lets just one of them go on.
        const std::lock_guard<std::mutex> lock(mutex);
        apply();
        opened.notify_all();
    }

    std::mutex mutex;
    std::condition_variable opened;
    int permits = 0;
    bool open = false;
};

// Pages of this width hold nothing the models would read.
constexpr int kEmptyPageWidth = 30;

// Models whose load and read count their callers; the step named by
// blockIn waits at the gate.
struct FakeModels : RapidPageModels
{
    enum Step { None, Load, Read };

    bool load(QString *error) override
    {
        // Counted before the gate, so a call held in the step already shows in the counter. The
        // same holds for reads.
        ++loads;
        step(Load);
        if (!loadError.isEmpty() && error)
            *error = loadError;
        return loadError.isEmpty();
    }

    bool readsEmptyUnloaded(const QImage &argb32) const override { return argb32.width() == kEmptyPageWidth; }

    bool read(const QImage &argb32, QList<OcrToken> *tokens, QString *) override
    {
        ++reads;
        step(Read);
        // Appends without clearing, so a token count of 1 in the tests also proves that the reader
        // dropped stale tokens first.
        tokens->append(OcrToken{u"page"_s, QRectF(0, 0, argb32.width(), argb32.height()), 0, 0, 1.0});
        lastFormat = argb32.format();
        lastCorner = argb32.pixel(argb32.width() - 1, argb32.height() - 1);
        return true;
    }

    // inside goes up before the wait and down after it, which lets a test see that a call is in a
    // step.
    void step(Step current)
    {
        ++inside;
        if (current == blockIn)
            gate.pass();
        --inside;
    }

    // Not atomic, like loadError: set both before any call to the reader starts.
    Step blockIn = None;
    QString loadError;
    Gate gate;
    std::atomic<int> loads = 0;
    std::atomic<int> reads = 0;
    std::atomic<int> inside = 0;
    std::atomic<QImage::Format> lastFormat = QImage::Format_Invalid;
    std::atomic<QRgb> lastCorner = 0;
};

// RGB888 on purpose, so the reader has to convert the page before the models get it.
QImage page()
{
    QImage image(40, 20, QImage::Format_RGB888);
    image.fill(Qt::white);
    return image;
}

QList<OcrToken> staleTokens()
{
    return {OcrToken{u"stale"_s, QRectF(1, 2, 3, 4), 7, 7, 0.5}};
}

// How long a call that the reader wrongly let through gets to show itself.
constexpr int kEntryWaitMs = 200;

} // namespace

class TestRapidPageReader : public QObject
{
    Q_OBJECT

private slots:
    void secondCallWaitsForTheFirst_data();
    void secondCallWaitsForTheFirst();
    void loadOutcomeIsKept_data();
    void loadOutcomeIsKept();
    void emptyPageNeedsNoLoad_data();
    void emptyPageNeedsNoLoad();
    void modelsReadAnArgb32Page_data();
    void modelsReadAnArgb32Page();
};

void TestRapidPageReader::secondCallWaitsForTheFirst_data()
{
    QTest::addColumn<int>("blockIn");
    QTest::newRow("first load") << int(FakeModels::Load);
    QTest::newRow("page read") << int(FakeModels::Read);
}

// Call A is held inside a model step; call B must not reach the models until
// A has finished. The waits are bounded conditions, not timings: a reader
// that lets B in shows it well within kEntryWaitMs.
void TestRapidPageReader::secondCallWaitsForTheFirst()
{
    QFETCH(int, blockIn);
    auto owned = std::make_unique<FakeModels>();
    FakeModels &models = *owned;
    models.blockIn = FakeModels::Step(blockIn);
    RapidPageReader reader(std::move(owned));

    struct Call
    {
        std::thread thread;
        std::atomic<bool> started = false;
        std::atomic<bool> finished = false;
        bool ok = false;
        QList<OcrToken> tokens;
    };
    // Declared before the release guard, so the guard runs first and joins the threads while the
    // calls and the reader still exist. Destroying a thread that is still joinable would end the
    // process.
    Call a;
    Call b;
    const auto start = [&reader](Call *call) {
        call->thread = std::thread([&reader, call] {
            call->started = true;
            call->ok = reader.read(page(), &call->tokens, nullptr);
            call->finished = true;
        });
    };
    // Whatever fails, no call is left waiting at the gate.
    const auto release = qScopeGuard([&] {
        models.gate.openForGood();
        for (Call *call : {&a, &b}) {
            if (call->thread.joinable())
                call->thread.join();
        }
    });

    start(&a);
    QTRY_COMPARE(models.inside.load(), 1);
    // With A held in the load this is 1; held in the read it is 2, one load and one read.
    const int stepsOfA = models.loads + models.reads;
    start(&b);
    // Shows only that B's thread runs, not that it has entered the reader; the wait below gives it
    // time to do so.
    QTRY_VERIFY(b.started.load());
    // Passing means the condition stayed false to the end, so each row spends the full
    // kEntryWaitMs here.
    QVERIFY2(!QTest::qWaitFor([&] { return models.loads + models.reads > stepsOfA; }, kEntryWaitMs),
             "the second call reached the models while the first was inside");

    // One permit frees A alone. In the "first load" row nothing else stops at the gate, because
    // reads pass freely and B must not load again.
    models.gate.letOneThrough();
    QTRY_VERIFY(a.finished.load());
    if (blockIn == FakeModels::Read) {
        // B's read now waits at the gate in turn.
        QTRY_COMPARE(models.reads.load(), 2);
        QVERIFY(!b.finished);
        models.gate.letOneThrough();
    }
    QTRY_VERIFY(b.finished.load());
    // ok and tokens are plain members; they are read only after finished was seen true, which the
    // call sets last.
    QVERIFY(a.ok && b.ok);
    QCOMPARE(models.loads.load(), 1);
    QCOMPARE(models.reads.load(), 2);
    QCOMPARE(a.tokens.size(), 1);
    QCOMPARE(b.tokens.size(), 1);
}

void TestRapidPageReader::loadOutcomeIsKept_data()
{
    QTest::addColumn<QString>("loadError");
    QTest::newRow("loaded") << QString();
    QTest::newRow("failed") << u"model broken"_s;
}

void TestRapidPageReader::loadOutcomeIsKept()
{
    QFETCH(QString, loadError);
    auto owned = std::make_unique<FakeModels>();
    FakeModels &models = *owned;
    models.loadError = loadError;
    RapidPageReader reader(std::move(owned));

    // Repeated calls show that a failure is remembered: the load runs once, yet each call returns
    // its message and empties the stale tokens. On success the message is left untouched.
    for (int call = 0; call < 3; ++call) {
        QList<OcrToken> tokens = staleTokens();
        QString error = u"untouched"_s;
        QCOMPARE(reader.read(page(), &tokens, &error), loadError.isEmpty());
        QCOMPARE(error, loadError.isEmpty() ? u"untouched"_s : loadError);
        QCOMPARE(tokens.size(), loadError.isEmpty() ? 1 : 0);
    }
    QCOMPARE(models.loads.load(), 1);
    QCOMPARE(models.reads.load(), loadError.isEmpty() ? 3 : 0);
}

void TestRapidPageReader::emptyPageNeedsNoLoad_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("loadError");
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<int>("loads");
    QTest::addColumn<int>("reads");
    // Pages e without text, t with text; outcomes o read, f failed.
    QTest::newRow("empty pages load nothing") << u"ee"_s << QString() << u"oo"_s << 0 << 0;
    // The first e needs no models, t loads and reads, and the last e is read by the loaded models
    // too: one load, two reads.
    QTest::newRow("once loaded, the models read every page") << u"ete"_s << QString() << u"ooo"_s << 1 << 2;
    // The third page is empty like the first but now fails, because the failed load is kept: one
    // load, no reads.
    QTest::newRow("a failed load fails every page after it") << u"etet"_s << u"model broken"_s << u"offf"_s << 1 << 0;
}

void TestRapidPageReader::emptyPageNeedsNoLoad()
{
    QFETCH(QString, pages);
    QFETCH(QString, loadError);
    QFETCH(QString, outcomes);
    QFETCH(int, loads);
    QFETCH(int, reads);
    auto owned = std::make_unique<FakeModels>();
    FakeModels &models = *owned;
    models.loadError = loadError;
    RapidPageReader reader(std::move(owned));

    for (qsizetype i = 0; i < pages.size(); ++i) {
        QImage image(pages.at(i) == u'e' ? kEmptyPageWidth : 40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        // An unchanged count after the call means that the reader answered without the models.
        const int readsBefore = models.reads.load();
        QList<OcrToken> tokens = staleTokens();
        QString error = u"stale"_s;
        QCOMPARE(reader.read(image, &tokens, &error), outcomes.at(i) == u'o');
        // Read without the models, as the plugin reads a page: no tokens, no message.
        if (outcomes.at(i) == u'o' && models.reads.load() == readsBefore) {
            QVERIFY(tokens.isEmpty());
            QVERIFY(error.isEmpty());
        }
        if (outcomes.at(i) == u'f')
            QCOMPARE(error, loadError);
    }
    QCOMPARE(models.loads.load(), loads);
    QCOMPARE(models.reads.load(), reads);
}

void TestRapidPageReader::modelsReadAnArgb32Page_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    QTest::newRow("grayscale") << int(QImage::Format_Grayscale8);
    QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
    QTest::newRow("rgb32, read in place") << int(QImage::Format_RGB32);
}

// Everything after the reader takes the page's pixels as ARGB32, opaque
// where the page is, without converting it again.
void TestRapidPageReader::modelsReadAnArgb32Page()
{
    QFETCH(int, format);
    auto owned = std::make_unique<FakeModels>();
    FakeModels &models = *owned;
    RapidPageReader reader(std::move(owned));

    QImage image = page();
    // qRgb() gives full alpha, so the conversion to the premultiplied format and back keeps the
    // colour exact. The ink goes into the bottom right pixel, the one the fake reports as
    // lastCorner.
    const QRgb ink = qRgb(40, 90, 200);
    image.setPixel(image.width() - 1, image.height() - 1, ink);
    QList<OcrToken> tokens;
    QVERIFY(reader.read(image.convertToFormat(QImage::Format(format)), &tokens, nullptr));
    QCOMPARE(models.lastFormat.load(), QImage::Format_ARGB32);
    // Grayscale has already lost the colour before the reader sees the page, so only the format is
    // checked there.
    if (format != QImage::Format_Grayscale8)
        QCOMPARE(models.lastCorner.load(), ink);
}

QTEST_MAIN(TestRapidPageReader)
#include "tst_rapid_page_reader.moc"
