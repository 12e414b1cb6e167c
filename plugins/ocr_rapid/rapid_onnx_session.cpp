/*
 * Runs one ONNX model on the CPU through ONNX Runtime. A load opens the session and keeps the
 * names of the model's first input and first output; each run then wraps the caller's floats as a
 * tensor under those names and copies the result out. A run before a successful load fails with a
 * message, and exceptions of ONNX Runtime end here as a false result and an error text.
 */
#include "rapid_onnx_session.h"

#include "rapid_error.h"
#include "rapid_model_paths.h"

#include <QElapsedTimer>
#include <QFile>

#include <onnxruntime_cxx_api.h>

#include <thread>

namespace kelopane::ocr_rapid {

namespace {

QString exceptionText(const Ort::Exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Members are destroyed in reverse order, so env has to stay declared before session, which needs
// its environment for as long as it lives.
struct RapidOnnxSession::Impl
{
    Ort::Env env{ORT_LOGGING_LEVEL_ERROR, "kelo-pane-ocr-rapid"};
    std::unique_ptr<Ort::Session> session;
    std::string inputName;
    std::string outputName;
    qint64 inferenceNanoseconds = 0;
};

// Half the hardware threads, but at least one: 16 gives 8, while 1 and the 0 that stands for an
// unknown count give 1. A 0 passed on would let ONNX Runtime choose the number itself.
int rapidIntraOpThreads(unsigned hardwareThreads)
{
    const int half = static_cast<int>(hardwareThreads / 2);
    return half > 0 ? half : 1;
}

RapidOnnxSession::RapidOnnxSession()
    : d(std::make_unique<Impl>())
{
}

// Defaulted here rather than in the header, because the unique_ptr can only delete Impl where its
// type is complete.
RapidOnnxSession::~RapidOnnxSession() = default;

bool RapidOnnxSession::load(const QString &modelPath, QString *error)
{
    if (error)
        *error = QString();
    if (!QFile::exists(modelPath)) {
        setRapidError(error, QStringLiteral("model file does not exist: %1").arg(modelPath));
        return false;
    }
    // A FIFO passes the existence check too, and opening one could block until something writes to
    // it.
    if (!isRapidRegularFile(modelPath)) {
        setRapidError(error, QStringLiteral("model file is not a regular file: %1").arg(modelPath));
        return false;
    }
    try {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(rapidIntraOpThreads(std::thread::hardware_concurrency()));
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        const QByteArray path = modelPath.toLocal8Bit();
        d->session = std::make_unique<Ort::Session>(d->env, path.constData(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        // The returned name is freed at the end of the statement, so it is copied into a string.
        d->inputName = d->session->GetInputNameAllocated(0, allocator).get();
        d->outputName = d->session->GetOutputNameAllocated(0, allocator).get();
        return true;
    } catch (const Ort::Exception &e) {
        // The session may already be set when a name query throws; dropping it makes a later run
        // report that nothing is loaded.
        d->session.reset();
        setRapidError(error, QStringLiteral("failed to load onnx model: %1").arg(exceptionText(e)));
        return false;
    }
}

// output and outputShape must not be null.
bool RapidOnnxSession::run(const QList<float> &input, const TensorShape &inputShape,
                           QList<float> *output, TensorShape *outputShape, QString *error)
{
    if (error)
        *error = QString();
    if (!d->session) {
        setRapidError(error, QStringLiteral("onnx session is not loaded"));
        return false;
    }
    try {
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        // constData() keeps a shared list shared; ONNX Runtime only reads its inputs.
        float *data = const_cast<float *>(input.constData());
        const Ort::Value tensor = Ort::Value::CreateTensor<float>(
            memory, data, static_cast<size_t>(input.size()), inputShape.dims.data(), inputShape.dims.size());
        const char *inputName = d->inputName.c_str();
        const char *outputName = d->outputName.c_str();
        QElapsedTimer timer;
        timer.start();
        std::vector<Ort::Value> outputs =
            d->session->Run(Ort::RunOptions{nullptr}, &inputName, &tensor, 1, &outputName, 1);
        // Not reached when Run throws, so the time of the previous run then stays.
        d->inferenceNanoseconds = timer.nsecsElapsed();
        if (outputs.empty() || !outputs.front().IsTensor()) {
            setRapidError(error, QStringLiteral("onnx inference returned no tensor"));
            return false;
        }
        const Ort::TensorTypeAndShapeInfo info = outputs.front().GetTensorTypeAndShapeInfo();
        // Narrower element types would be read past the end of their buffer.
        if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
            setRapidError(error, QStringLiteral("onnx inference failed: %1")
                                .arg(QStringLiteral("output is not a float tensor")));
            return false;
        }
        outputShape->dims = info.GetShape();
        // Starting from 1, a shape of 1, 40, 10 gives 400 values, a scalar without dimensions
        // gives one, and a zero dimension gives an empty output.
        int64_t count = 1;
        for (const int64_t dim : outputShape->dims)
            count *= dim;
        const float *values = outputs.front().GetTensorData<float>();
        // The values belong to outputs, which is freed on return, hence the copy.
        output->assign(values, values + count);
        return true;
    } catch (const Ort::Exception &e) {
        setRapidError(error, QStringLiteral("onnx inference failed: %1").arg(exceptionText(e)));
        return false;
    }
}

qint64 RapidOnnxSession::lastInferenceNanoseconds() const
{
    return d->inferenceNanoseconds;
}

} // namespace kelopane::ocr_rapid
