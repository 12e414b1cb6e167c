/*
 * Checks the session that loads an ONNX model and runs it on a list of floats, and the guard that
 * turns exceptions into a false result with a message. Small models from the test data give known
 * sums, shapes and failures. A session has to load a model before it can run; failed calls must
 * explain themselves and leave the caller's output alone. Several failing calls are repeated with
 * a null error pointer, which must be accepted as well.
 */
#include "rapid_call_guard.h"
#include "engine/onnx_session.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <onnxruntime_cxx_api.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

const TensorShape kShape4x5{{1, 1, 4, 5}};

QList<float> ones(qsizetype n)
{
    return QList<float>(n, 1.0f);
}

} // namespace

class TestRapidOnnxSession : public QObject
{
    Q_OBJECT

private slots:
    void runtimeIsTheConfiguredOne();
    void intraOpThreads_data();
    void intraOpThreads();
    void runBeforeLoad();
    void runReturnsTheOutputTensor();
    void runLeavesASharedInputShared();
    void outputShapes_data();
    void outputShapes();
    void failedLoad_data();
    void failedLoad();
    void failedRun_data();
    void failedRun();
    void callGuard_data();
    void callGuard();

private:
    // Holds the FIFO and the directory for the failed loads; it lives as long as the test object,
    // so the paths stay valid while the rows run.
    QTemporaryDir scratch;
};

void TestRapidOnnxSession::runtimeIsTheConfiguredOne()
{
    // Asks the library loaded at run time, so a copy other than the one the build was configured
    // for is noticed.
    QCOMPARE(QString::fromUtf8(Ort::GetVersionString().c_str()), QStringLiteral(KELO_PANE_ORT_VERSION));
}

// The expected counts are half the hardware threads, rounded down but at least one: 15 gives 7,
// while 1 would give 0 and is raised to 1. A count of 0 means unknown.
void TestRapidOnnxSession::intraOpThreads_data()
{
    QTest::addColumn<unsigned>("hardware");
    QTest::addColumn<int>("threads");
    QTest::newRow("unknown") << 0u << 1;
    QTest::newRow("one") << 1u << 1;
    QTest::newRow("eight") << 8u << 4;
    QTest::newRow("odd") << 15u << 7;
}

void TestRapidOnnxSession::intraOpThreads()
{
    QFETCH(unsigned, hardware);
    QFETCH(int, threads);
    QCOMPARE(rapidIntraOpThreads(hardware), threads);
}

void TestRapidOnnxSession::runBeforeLoad()
{
    RapidOnnxSession session;
    // A marker value; a run that fails must not clear or replace it.
    QList<float> output{42.0f};
    TensorShape outputShape;
    QString error;
    QVERIFY(!session.run(ones(20), kShape4x5, &output, &outputShape, &error));
    QCOMPARE(error, u"onnx session is not loaded"_s);
    QCOMPARE(output, QList<float>{42.0f});
    QVERIFY(!session.run(ones(20), kShape4x5, &output, &outputShape, nullptr));
}

void TestRapidOnnxSession::runReturnsTheOutputTensor()
{
    RapidOnnxSession session;
    QString error = u"stale"_s;
    QVERIFY2(session.load(QFINDTESTDATA("../data/ocr_rapid/add_1x1x4x5.onnx"), &error), qPrintable(error));
    // Success resets the error to a null string, which is stricter than an empty one.
    QVERIFY(error.isNull());

    QList<float> input(20);
    for (int i = 0; i < 20; ++i)
        input[i] = float(i);
    QList<float> output;
    TensorShape outputShape;
    error = u"stale"_s;
    QVERIFY2(session.run(input, kShape4x5, &output, &outputShape, &error), qPrintable(error));
    QVERIFY(error.isNull());
    QCOMPARE(outputShape.dims, kShape4x5.dims);
    QList<float> expected;
    // The model adds a quarter of the index to each element, so the last is 19 + 4.75 = 23.75.
    // Multiples of 0.25 in this range are exact in float, so no tolerance is needed.
    for (int i = 0; i < 20; ++i)
        expected << float(i) + 0.25f * float(i);
    QCOMPARE(output, expected);

    // Read in place, the same values; a reader that refuses them fails the run.
    QList<float> seen;
    // Gets a pointer to the output instead of a list, and copies the values to keep them after the
    // call. Returning false refuses the output.
    const auto read = [&seen](const float *values, qint64 count, const TensorShape &shape) {
        if (shape.dims != kShape4x5.dims)
            return false;
        seen.assign(values, values + count);
        return true;
    };
    QVERIFY2(session.run(input, kShape4x5, read, &error), qPrintable(error));
    QCOMPARE(seen, expected);
    QVERIFY(!session.run(input, kShape4x5, [](const float *, qint64, const TensorShape &) { return false; }, nullptr));
}

// Reaching the storage through a non-const accessor would detach the caller's list.
void TestRapidOnnxSession::runLeavesASharedInputShared()
{
    RapidOnnxSession session;
    QVERIFY(session.load(QFINDTESTDATA("../data/ocr_rapid/add_1x1x4x5.onnx"), nullptr));
    const QList<float> original = ones(20);
    QList<float> input = original;
    QList<float> output;
    TensorShape outputShape;
    QVERIFY(session.run(input, kShape4x5, &output, &outputShape, nullptr));
    // The two lists share one buffer after the copy, so an equal address shows that the run did
    // not detach the input.
    QCOMPARE(input.constData(), original.constData());
    // The constant added at index 0 is 0, so the first element stays 1.
    QCOMPARE(output.first(), 1.0f);
}

void TestRapidOnnxSession::outputShapes_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<qint64>>("dims");
    QTest::newRow("one dimension") << "flat_1d.onnx" << QList<qint64>{20};
    QTest::newRow("two dimensions") << "det_map_8x10.onnx" << QList<qint64>{8, 10};
    QTest::newRow("no elements") << "empty_0x4x5.onnx" << QList<qint64>{0, 4, 5};
}

void TestRapidOnnxSession::outputShapes()
{
    QFETCH(QString, model);
    QFETCH(QList<qint64>, dims);
    RapidOnnxSession session;
    QVERIFY(session.load(QFINDTESTDATA(u"../data/ocr_rapid/"_s + model), nullptr));
    // Two values are put in beforehand to show that a run replaces the list rather than appending
    // to it; with the shape 0x4x5 it must end up empty.
    QList<float> output{1.0f, 2.0f};
    TensorShape outputShape;
    QString error;
    QVERIFY2(session.run(ones(20), kShape4x5, &output, &outputShape, &error), qPrintable(error));
    // Copied element by element, because int64_t and qint64 can be different types of the same
    // width.
    QCOMPARE(QList<qint64>(outputShape.dims.begin(), outputShape.dims.end()), dims);
    qint64 count = 1;
    for (const qint64 d : dims)
        count *= d;
    QCOMPARE(output.size(), count);
}

void TestRapidOnnxSession::failedLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // The start of the expected message; the test does not compare the rest, which for a corrupt
    // file comes from ONNX Runtime.
    QTest::addColumn<bool>("earlierModelRuns");
    QVERIFY(scratch.isValid());
    const QString missing = scratch.filePath(u"no_such_model.onnx"_s);
    QTest::newRow("missing file keeps the earlier model")
        << missing << u"model file does not exist: %1"_s.arg(missing) << true;
    QTest::newRow("corrupt file drops the earlier model")
        << QFINDTESTDATA("../data/ocr_rapid/not_a_model.onnx") << u"failed to load onnx model: "_s
        << false;

    // Handed to ONNX Runtime, a FIFO would block the load until a writer came.
    const QString fifo = scratch.filePath(u"fifo.onnx"_s);
    const QString dir = scratch.filePath(u"dir.onnx"_s);
    // mkfifo fails on an existing path, so a FIFO left by an earlier call of this function is
    // accepted.
    QVERIFY(QFile::exists(fifo) || mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(QDir().mkpath(dir));
    QTest::newRow("fifo refused at once")
        << fifo << u"model file is not a regular file: %1"_s.arg(fifo) << true;
    QTest::newRow("directory refused at once")
        << dir << u"model file is not a regular file: %1"_s.arg(dir) << true;
}

void TestRapidOnnxSession::failedLoad()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(bool, earlierModelRuns);
    RapidOnnxSession session;
    QVERIFY(session.load(QFINDTESTDATA("../data/ocr_rapid/add_1x1x4x5.onnx"), nullptr));

    QString error;
    QVERIFY(!session.load(path, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // For the corrupt file the check above passes on the bare prefix, so this one asks for some
    // detail after it.
    QVERIFY(error.size() > u"failed to load onnx model: "_s.size());

    QList<float> output;
    TensorShape outputShape;
    // A path refused before loading leaves the earlier model in place, and the run succeeds. A
    // file that fails while loading leaves the session empty, as if nothing had been loaded.
    QCOMPARE(session.run(ones(20), kShape4x5, &output, &outputShape, &error), earlierModelRuns);
    if (!earlierModelRuns)
        QCOMPARE(error, u"onnx session is not loaded"_s);

    QVERIFY(!session.load(path, nullptr));
}

void TestRapidOnnxSession::failedRun_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("inputSize");
    QTest::addColumn<QList<qint64>>("shape");
    QTest::addColumn<QString>("message");
    const QString inference = u"onnx inference failed: "_s;
    // The shape needs 1 x 1 x 4 x 5 = 20 values, one more than the buffer holds.
    QTest::newRow("buffer shorter than the shape")
        << "add_1x1x4x5.onnx" << 19 << QList<qint64>{1, 1, 4, 5} << inference;
    // Six values do fit 1x1x2x3, so the buffer is right and the refusal has to come from the
    // model.
    QTest::newRow("shape the model refuses")
        << "add_1x1x4x5.onnx" << 6 << QList<qint64>{1, 1, 2, 3} << inference;
    QTest::newRow("negative dimension")
        << "add_1x1x4x5.onnx" << 20 << QList<qint64>{1, 1, -4, 5} << inference;
    QTest::newRow("output is a sequence")
        << "sequence_output.onnx" << 20 << QList<qint64>{1, 1, 4, 5}
        << u"onnx inference returned no tensor"_s;
    QTest::newRow("output is not float")
        << "uint8_output.onnx" << 20 << QList<qint64>{1, 1, 4, 5}
        << u"onnx inference failed: output is not a float tensor"_s;
}

void TestRapidOnnxSession::failedRun()
{
    QFETCH(QString, model);
    QFETCH(int, inputSize);
    QFETCH(QList<qint64>, shape);
    QFETCH(QString, message);
    RapidOnnxSession session;
    QVERIFY(session.load(QFINDTESTDATA(u"../data/ocr_rapid/"_s + model), nullptr));

    const TensorShape inputShape{{shape.begin(), shape.end()}};
    QList<float> output{7.0f};
    // A shape that no model here returns, so any write to it by the failed run would show.
    TensorShape outputShape{{3}};
    QString error;
    QVERIFY(!session.run(ones(inputSize), inputShape, &output, &outputShape, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QCOMPARE(output, QList<float>{7.0f});
    QCOMPARE(outputShape.dims, std::vector<int64_t>{3});
    QVERIFY(!session.run(ones(inputSize), inputShape, &output, &outputShape, nullptr));
}

void TestRapidOnnxSession::callGuard_data()
{
    // Selects what the guarded call does: 0 returns true, 1 returns false, and 2 to 5 each throw
    // something different.
    QTest::addColumn<int>("thrown");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::newRow("no exception, success") << 0 << true << "untouched";
    QTest::newRow("no exception, failure") << 1 << false << "untouched";
    QTest::newRow("onnx runtime") << 2 << false << "onnx runtime error: bad node";
    QTest::newRow("out of memory") << 3 << false << "out of memory during ocr";
    QTest::newRow("standard library") << 4 << false << "ocr failed: vector::_M_range_check";
    QTest::newRow("anything else") << 5 << false << "ocr failed: unknown exception";
}

void TestRapidOnnxSession::callGuard()
{
    QFETCH(int, thrown);
    QFETCH(bool, result);
    QFETCH(QString, message);
    // The first three exceptions all derive from std::exception, so the guard has to catch the
    // specific types before the general one to tell them apart. The thrown int derives from
    // nothing and needs a catch-all.
    const auto call = [thrown]() -> bool {
        switch (thrown) {
        case 2: throw Ort::Exception(std::string("bad node"), ORT_FAIL);
        case 3: throw std::bad_alloc();
        case 4: throw std::out_of_range("vector::_M_range_check");
        case 5: throw 42;
        default: return thrown == 0;
        }
    };
    // Stays as it is when nothing is thrown, even if the call itself returns false.
    QString error = u"untouched"_s;
    QCOMPARE(guardRapidCall(call, &error), result);
    QCOMPARE(error, message);
    QCOMPARE(guardRapidCall(call, nullptr), result);
}

QTEST_GUILESS_MAIN(TestRapidOnnxSession)
#include "tst_rapid_onnx_session.moc"
