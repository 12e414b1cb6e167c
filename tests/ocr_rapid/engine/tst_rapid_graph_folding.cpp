/*
 * Checks that folding a model's graph changes its operators but not what it computes. Each fold
 * case loads a model from the test data, folds it, compares the fold counts and the remaining
 * operators with the expected ones, then runs the original and the folded bytes through ONNX
 * Runtime on one random input. The other tests pass in bytes that must be refused, with the output
 * argument left as it was, and send a float tensor through the writer and the reader. Sessions are
 * made per run but share one environment.
 */
#include "engine/graph_folding.h"
#include "engine/onnx_graph.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

using namespace kelopane::ocr_rapid;

namespace {

// A 3-channel input of 9 x 11, odd so that every padded border shows.
const std::vector<int64_t> kInputShape{1, 3, 9, 11};

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller that
// needs the model has to check for that before folding it.
QByteArray fixture(const QString &name)
{
    QFile file(QFINDTESTDATA(u"../data/ocr_rapid/"_s + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Built on first use and kept until the program ends, so it outlives the sessions that run()
// creates from it.
Ort::Env &environment()
{
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "tst_rapid_graph_folding");
    return env;
}

// The model's first output for the input, fully optimised as the plugin runs it.
std::vector<float> run(const QByteArray &model, std::vector<float> input)
{
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    Ort::Session session(environment(), model.constData(), size_t(model.size()), options);
    const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // The tensor borrows the vector's storage instead of copying it, so input must stay alive and
    // unresized until Run returns. The shape asks for 1 * 3 * 9 * 11 = 297 floats.
    Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), kInputShape.data(),
                                                        kInputShape.size());
    Ort::AllocatorWithDefaultOptions allocator;
    const auto outputName = session.GetOutputNameAllocated(0, allocator);
    // The input name is fixed, so a fixture run here has to call its input X. The output name is
    // read from the model and belongs to outputName, which must outlive the raw pointer in the
    // array below.
    const char *inputName = "X";
    const char *outputNames[] = {outputName.get()};
    std::vector<Ort::Value> outputs = session.Run(Ort::RunOptions(), &inputName, &tensor, 1, outputNames, 1);
    const float *values = outputs.front().GetTensorData<float>();
    // Copied out because values points into a tensor owned by outputs, which is destroyed on
    // return.
    return std::vector<float>(values, values + outputs.front().GetTensorTypeAndShapeInfo().GetElementCount());
}

// Lists operators in the order the graph stores them, so a comparison also catches reordered
// nodes. Constant nodes are skipped, which keeps the expected lists to the operators that compute
// something. Bytes that do not parse give one entry that matches no expected list, so the failure
// message shows the cause.
QStringList opTypes(const QByteArray &model)
{
    OnnxModel read;
    if (!readOnnxModel(model, &read))
        return {u"unreadable"_s};
    QStringList ops;
    for (const OnnxNode &node : std::as_const(read.graph.nodes)) {
        if (node.opType != "Constant")
            ops.append(QString::fromLatin1(node.opType));
    }
    return ops;
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name without the
// suffix once for each row it added.
class TestRapidGraphFolding : public QObject
{
    Q_OBJECT

private slots:
    void foldsKeepTheArithmetic_data();
    void foldsKeepTheArithmetic();
    void unreadableBytesAreLeftAlone_data();
    void unreadableBytesAreLeftAlone();
    void floatTensorsRoundTrip();
};

// The three numbers of a row are the expected counts in column order, and the list holds the
// operators left after folding. A folded hard-swish shows up as HardSigmoid followed by Mul, so a
// count of 2 in the first row goes with two such pairs.
void TestRapidGraphFolding::foldsKeepTheArithmetic_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("hardSwishes");
    QTest::addColumn<int>("scalesBeforeConvs");
    QTest::addColumn<int>("scalesAfterConvs");
    QTest::addColumn<QStringList>("ops");

    // Three convolutions: the scales after the first two go into their
    // weights, the one before the 1x1 into its weights and bias, the one
    // before the padded depthwise into its weights, its shift staying as a
    // normalisation of each channel, which keeps the blocked layout.
    QTest::newRow("convolution blocks")
        << u"fold_blocks.onnx"_s << 2 << 2 << 2
        << QStringList{u"Conv"_s, u"HardSigmoid"_s, u"Mul"_s, u"Conv"_s, u"HardSigmoid"_s, u"Mul"_s,
                       u"BatchNormalization"_s, u"Conv"_s};
    QTest::newRow("hard-swish with Clip's bounds as attributes")
        << u"fold_hard_swish_opset9.onnx"_s << 1 << 0 << 0
        << QStringList{u"Conv"_s, u"HardSigmoid"_s, u"Mul"_s};
    // A clip at 5 is not hard-swish, and a scale that is also an output of the graph must stay.
    QTest::newRow("nothing to fold") << u"fold_nothing.onnx"_s << 0 << 0 << 0
                                     << QStringList{u"Conv"_s, u"Add"_s, u"Clip"_s, u"Mul"_s, u"Div"_s, u"Conv"_s,
                                                    u"Mul"_s, u"Add"_s, u"Add"_s};
}

void TestRapidGraphFolding::foldsKeepTheArithmetic()
{
    QFETCH(QString, model);
    QFETCH(int, hardSwishes);
    QFETCH(int, scalesBeforeConvs);
    QFETCH(int, scalesAfterConvs);
    QFETCH(QStringList, ops);

    const QByteArray original = fixture(model);
    QVERIFY(!original.isEmpty());
    QByteArray folded;
    RapidGraphFolds folds;
    QVERIFY(foldRapidModelGraph(original, &folded, &folds));
    QCOMPARE(folds.hardSwishes, hardSwishes);
    QCOMPARE(folds.scalesBeforeConvs, scalesBeforeConvs);
    QCOMPARE(folds.scalesAfterConvs, scalesAfterConvs);
    QCOMPARE(opTypes(folded), ops);

    // The fixed seed gives the same 297 values, from -4 up to but not including 4, on each run, so
    // a failure can be repeated.
    std::vector<float> input(3 * 9 * 11);
    QRandomGenerator random(11);
    std::generate(input.begin(), input.end(), [&] { return float(random.bounded(8.0) - 4.0); });
    const std::vector<float> expected = run(original, input);
    const std::vector<float> actual = run(folded, input);
    // Must come before the loop below, which indexes both vectors by the expected size.
    QCOMPARE(actual.size(), expected.size());
    // The allowed error grows with the largest expected magnitude but has a floor: a largest value
    // of 20 allows 2e-4, while 0.3 still allows 1e-5.
    float largest = 0.0f;
    for (const float value : expected)
        largest = std::max(largest, std::abs(value));
    // What float rounding in a different order of operations allows.
    const float tolerance = 1e-5f * std::max(largest, 1.0f);
    for (size_t i = 0; i < expected.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance)
            QFAIL(qPrintable(u"output %1: %2 folded, %3 as exported"_s.arg(i).arg(actual[i]).arg(expected[i])));
    }
}

void TestRapidGraphFolding::unreadableBytesAreLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text") << fixture(u"not_a_model.onnx"_s);
    // Taking the first 300 bytes requires the fixture to be at least that long.
    QTest::newRow("cut off") << fixture(u"fold_blocks.onnx"_s).first(300);
    // A length that runs past the end of the message.
    QTest::newRow("length too long") << QByteArray("\x3a\xff\xff\xff\x0f", 5);
    // The low three bits of a protobuf tag are its wire type: 0x3b carries 3, the start of a
    // group, and 0x3c carries 4, its end.
    QTest::newRow("group wire type") << QByteArray("\x3b\x3c", 2);
}

void TestRapidGraphFolding::unreadableBytesAreLeftAlone()
{
    QFETCH(QByteArray, bytes);
    // Starting from a non-empty value tells an output that was left alone from one that was
    // cleared.
    QByteArray folded = "untouched";
    QVERIFY(!foldRapidModelGraph(bytes, &folded));
    QCOMPARE(folded, QByteArray("untouched"));
}

void TestRapidGraphFolding::floatTensorsRoundTrip()
{
    // The dimensions multiply to 2 * 1 * 1 * 3 = 6, matching the six values; keep the two in step
    // when changing either.
    const OnnxFloatTensor written{"w", {2, 1, 1, 3}, {0.5f, -1.25f, 3.0f, 1e-30f, -0.0f, 7.0f}};
    OnnxFloatTensor read;
    QVERIFY(readOnnxFloatTensor(writeOnnxFloatTensor(written), &read));
    QCOMPARE(read.name, written.name);
    QCOMPARE(read.dims, written.dims);
    QCOMPARE(read.values, written.values);
}

QTEST_GUILESS_MAIN(TestRapidGraphFolding)
#include "tst_rapid_graph_folding.moc"
