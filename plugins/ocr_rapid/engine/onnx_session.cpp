#include "engine/onnx_session.h"

#include "engine/graph_folding.h"
#include "engine/large_blocks.h"
#include "engine/model_cache.h"
#include "engine/model_paths.h"
#include "engine/work_pool.h"
#include "error_message.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

QString exceptionText(const Ort::Exception &e)
{
    return QString::fromUtf8(e.what());
}

// Held while the environment is made. Never destroyed: a post routine takes
// it while the process quits.
std::mutex &envMutex()
{
    static std::mutex *const mutex = new std::mutex;
    return *mutex;
}

// ONNX Runtime registers statics of its own for destruction while it makes
// its environment, which a worker does while the host reads its first image.
// A process that quit meanwhile, as one that only lists its plugins does,
// destroyed them under the worker. Qt's post routines run as the application
// object goes, before any static is destroyed: one waits there.
void waitForEnvironmentBeingMade()
{
    const std::lock_guard<std::mutex> lock(envMutex());
}

// One environment, and with it one intra-op pool, for every session of the
// process; it lives while a session holds it, so its threads end with the
// last session.
std::shared_ptr<Ort::Env> sharedEnv()
{
    static std::weak_ptr<Ort::Env> current;
    const std::lock_guard<std::mutex> lock(envMutex());
    std::shared_ptr<Ort::Env> env = current.lock();
    if (!env) {
        Ort::ThreadingOptions threading;
        threading.SetGlobalIntraOpNumThreads(rapidIntraOpThreads(rapidHardwareThreads()));
        threading.SetGlobalInterOpNumThreads(1);
        env = std::make_shared<Ort::Env>(threading, ORT_LOGGING_LEVEL_ERROR, "kelo-pane-ocr-rapid");
        // Without it the sessions use ONNX Runtime's own allocator, as before.
        if (OrtStatus *status = Ort::GetApi().RegisterAllocator(*env, rapidLargeBlockAllocator()))
            Ort::GetApi().ReleaseStatus(status);
        current = env;
    }
    return env;
}

Ort::SessionOptions sessionOptions(const RapidSessionSettings &settings)
{
    Ort::SessionOptions options;
    if (settings.intraOpThreads > 0)
        options.SetIntraOpNumThreads(settings.intraOpThreads);
    else
        options.DisablePerSessionThreads();
    // Without the arena, each run's buffers go back to the heap when it ends,
    // rather than every concurrent run growing a pool that is kept for good;
    // memory patterns would keep one more block for each input shape seen.
    options.DisableCpuMemArena();
    options.DisableMemPattern();
    // Tensors come from the environment's allocator, whose large blocks all threads share.
    options.AddConfigEntry(kOrtSessionOptionsConfigUseEnvAllocators, "1");
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    return options;
}

// The processor's instruction set extensions, as the kernel lists them.
QByteArray cpuFlags()
{
    QFile cpuinfo(u"/proc/cpuinfo"_s);
    if (!cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text))
        return QByteArray();
    for (QByteArray line = cpuinfo.readLine(); !line.isEmpty(); line = cpuinfo.readLine()) {
        if (line.startsWith("flags"))
            return line.trimmed();
    }
    return QByteArray();
}

// The fully optimised graph holds layouts chosen for this processor's vector
// width, so a cache shared between machines keeps one entry per processor kind.
// The entry holds the folded graph: a change to the folds counts up their version.
QByteArray cacheVariant()
{
    static const QByteArray variant =
        QByteArray("onnxruntime ") + Ort::GetVersionString().c_str() + " all, folded 2, " + cpuFlags();
    return variant;
}

using PrepackedWeights = std::shared_ptr<OrtPrepackedWeightsContainer>;

// Sessions built with the same container keep one copy of the weights
// their kernels lay out anew.
PrepackedWeights newPrepackedWeights()
{
    OrtPrepackedWeightsContainer *container = nullptr;
    if (OrtStatus *status = Ort::GetApi().CreatePrepackedWeightsContainer(&container)) {
        Ort::GetApi().ReleaseStatus(status);
        return nullptr;
    }
    return PrepackedWeights(container, [](OrtPrepackedWeightsContainer *c) {
        Ort::GetApi().ReleasePrepackedWeightsContainer(c);
    });
}

std::unique_ptr<Ort::Session> sessionFromBytes(Ort::Env &env, const QByteArray &model,
                                               const RapidSessionSettings &settings,
                                               OrtPrepackedWeightsContainer *prepacked)
{
    try {
        Ort::SessionOptions options = sessionOptions(settings);
        // The graph was optimised fully before it was stored: running the
        // optimisers again would only look for what they have done.
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_DISABLE_ALL);
        options.AddConfigEntry(kOrtSessionOptionsConfigLoadModelFormat, "ORT");
        options.AddConfigEntry(kOrtSessionOptionsConfigUseORTModelBytesDirectly, "1");
        options.AddConfigEntry(kOrtSessionOptionsConfigUseORTModelBytesForInitializers, "1");
        if (prepacked)
            return std::make_unique<Ort::Session>(env, model.constData(), size_t(model.size()), options, prepacked);
        return std::make_unique<Ort::Session>(env, model.constData(), size_t(model.size()), options);
    } catch (const Ort::Exception &) {
        return nullptr;
    }
}

// The session reads its graph and weights from the entry's model in place,
// without a copy of its own; the bytes, moved to *model, must outlive it.
// ONNX Runtime checks the structure of the bytes before it reads them, so the
// digest, which takes as long as a third of the load, is checked meanwhile; a
// session built from damaged weights is dropped before any use.
std::unique_ptr<Ort::Session> sessionFromCache(Ort::Env &env, const QString &cachePath, RapidModelCacheEntry *entry,
                                               const RapidSessionSettings &settings, QByteArray *model,
                                               OrtPrepackedWeightsContainer *prepacked)
{
    bool intact = false;
    std::unique_ptr<Ort::Session> session;
    forEachRapidIndex(
        2,
        [&](qsizetype step) {
            if (step == 0)
                intact = rapidModelCacheIsIntact(*entry);
            else
                session = sessionFromBytes(env, entry->model, settings, prepacked);
        },
        rapidWorkPool());
    if (!intact || !session) {
        QFile::remove(cachePath);
        return nullptr;
    }
    *model = std::move(entry->model);
    return session;
}

QByteArray readModelFile(const QString &modelPath)
{
    QFile file(modelPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Ort::Exception(u"cannot read the model file %1: %2"_s.arg(modelPath, file.errorString()).toStdString(),
                             ORT_NO_SUCHFILE);
    return file.readAll();
}

// Creates the session from the model file and, when a cache path is given,
// has ONNX Runtime write the optimised graph for the next load.
std::unique_ptr<Ort::Session> sessionFromModel(Ort::Env &env, const QString &modelPath, const QString &cachePath,
                                               const RapidSessionSettings &settings)
{
    Ort::SessionOptions options = sessionOptions(settings);
    std::unique_ptr<QTemporaryFile> optimised;
    if (!cachePath.isEmpty() && QDir().mkpath(QFileInfo(cachePath).absolutePath())) {
        optimised = std::make_unique<QTemporaryFile>(cachePath + u".XXXXXX"_s);
        if (optimised->open()) {
            optimised->close();
            options.SetOptimizedModelFilePath(optimised->fileName().toLocal8Bit().constData());
            options.AddConfigEntry(kOrtSessionOptionsConfigSaveModelFormat, "ORT");
        } else {
            optimised.reset();
        }
    }
    // The graph folded where it can be; a model that cannot be read as such,
    // or whose folded graph ONNX Runtime refuses, goes to it as it is.
    const QByteArray model = readModelFile(modelPath);
    QByteArray folded;
    if (!foldRapidModelGraph(model, &folded))
        folded = model;
    const auto newSession = [&](const Ort::SessionOptions &with) {
        if (folded.constData() != model.constData()) {
            try {
                return std::make_unique<Ort::Session>(env, folded.constData(), size_t(folded.size()), with);
            } catch (const Ort::Exception &) {
            }
        }
        return std::make_unique<Ort::Session>(env, model.constData(), size_t(model.size()), with);
    };
    if (!optimised)
        return newSession(options);
    std::unique_ptr<Ort::Session> session;
    try {
        session = newSession(options);
    } catch (const Ort::Exception &) {
        // Perhaps only the optimised copy could not be written.
        return newSession(sessionOptions(settings));
    }
    if (optimised->open())
        writeRapidModelCache(cachePath, optimised->readAll());
    return session;
}

} // namespace

struct RapidOnnxSession::Impl
{
    // Taken on the first load: a session never loaded needs none.
    std::shared_ptr<Ort::Env> env;
    QByteArray modelBytes;
    PrepackedWeights prepacked;
    std::unique_ptr<Ort::Session> session;
    std::string inputName;
    std::string outputName;
};

std::shared_ptr<void> rapidOnnxEnvironment()
{
    return sharedEnv();
}

void rapidWaitForOnnxEnvironmentAtExit()
{
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(waitForEnvironmentBeingMade); });
}

int rapidIntraOpThreads(unsigned hardwareThreads)
{
    const int half = static_cast<int>(hardwareThreads / 2);
    return half > 0 ? half : 1;
}

RapidOnnxSession::RapidOnnxSession()
    : d(std::make_unique<Impl>())
{
}

RapidOnnxSession::~RapidOnnxSession() = default;

bool RapidOnnxSession::load(const QString &modelPath, QString *error)
{
    return load(modelPath, RapidSessionSettings(), error);
}

bool RapidOnnxSession::load(const QString &modelPath, const RapidSessionSettings &settings, QString *error)
{
    setError(error, QString());
    if (!QFile::exists(modelPath))
        return fail(error, u"model file does not exist: %1"_s.arg(modelPath));
    if (!isRapidRegularFile(modelPath))
        return fail(error, u"model file is not a regular file: %1"_s.arg(modelPath));
    try {
        const QString cachePath = settings.cacheDir.isEmpty()
                                      ? QString()
                                      : rapidModelCachePath(settings.cacheDir, modelPath, cacheVariant());
        d->session.reset();
        d->modelBytes.clear();
        // Read while the first load still waits for ONNX Runtime's environment,
        // which a worker sets up meanwhile.
        RapidModelCacheEntry entry;
        const bool cached = !cachePath.isEmpty() && readRapidModelCacheEntry(cachePath, &entry);
        if (!d->env)
            d->env = sharedEnv();
        d->prepacked = newPrepackedWeights();
        if (cached)
            d->session = sessionFromCache(*d->env, cachePath, &entry, settings, &d->modelBytes, d->prepacked.get());
        if (!d->session) {
            d->prepacked.reset();
            d->session = sessionFromModel(*d->env, modelPath, cachePath, settings);
        }
        return takeNames(error);
    } catch (const Ort::Exception &e) {
        d->session.reset();
        return fail(error, u"failed to load onnx model: %1"_s.arg(exceptionText(e)));
    }
}

bool RapidOnnxSession::isLoaded() const
{
    return d->session != nullptr;
}

bool RapidOnnxSession::loadBeside(const RapidOnnxSession &loaded, const RapidSessionSettings &settings,
                                  QString *error)
{
    setError(error, QString());
    if (loaded.d->modelBytes.isEmpty())
        return fail(error, u"the model was not read from the cache"_s);
    d->env = loaded.d->env;
    d->session = sessionFromBytes(*d->env, loaded.d->modelBytes, settings, loaded.d->prepacked.get());
    if (!d->session)
        return fail(error, u"failed to load onnx model beside another session"_s);
    d->modelBytes = loaded.d->modelBytes;
    d->prepacked = loaded.d->prepacked;
    return takeNames(error);
}

bool RapidOnnxSession::takeNames(QString *error)
{
    try {
        Ort::AllocatorWithDefaultOptions allocator;
        d->inputName = d->session->GetInputNameAllocated(0, allocator).get();
        d->outputName = d->session->GetOutputNameAllocated(0, allocator).get();
        return true;
    } catch (const Ort::Exception &e) {
        d->session.reset();
        return fail(error, u"failed to load onnx model: %1"_s.arg(exceptionText(e)));
    }
}

bool RapidOnnxSession::run(const QList<float> &input, const TensorShape &inputShape,
                           QList<float> *output, TensorShape *outputShape, QString *error)
{
    return run(
        input, inputShape,
        [output, outputShape](const float *values, qint64 count, const TensorShape &shape) {
            *outputShape = shape;
            output->assign(values, values + count);
            return true;
        },
        error);
}

bool RapidOnnxSession::run(const QList<float> &input, const TensorShape &inputShape, const RapidOutputReader &read,
                           QString *error)
{
    setError(error, QString());
    if (!d->session)
        return fail(error, u"onnx session is not loaded"_s);
    try {
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        // constData() keeps a shared list shared; ONNX Runtime only reads its inputs.
        float *data = const_cast<float *>(input.constData());
        const Ort::Value tensor = Ort::Value::CreateTensor<float>(
            memory, data, static_cast<size_t>(input.size()), inputShape.dims.data(), inputShape.dims.size());
        const char *inputName = d->inputName.c_str();
        const char *outputName = d->outputName.c_str();
        std::vector<Ort::Value> outputs =
            d->session->Run(Ort::RunOptions{nullptr}, &inputName, &tensor, 1, &outputName, 1);
        if (outputs.empty() || !outputs.front().IsTensor())
            return fail(error, u"onnx inference returned no tensor"_s);
        const Ort::TensorTypeAndShapeInfo info = outputs.front().GetTensorTypeAndShapeInfo();
        // Narrower element types would be read past the end of their buffer.
        if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
            return fail(error, u"onnx inference failed: %1"_s
                              .arg(u"output is not a float tensor"_s));
        }
        const TensorShape shape{info.GetShape()};
        int64_t count = 1;
        for (const int64_t dim : shape.dims)
            count *= dim;
        return read(outputs.front().GetTensorData<float>(), count, shape);
    } catch (const Ort::Exception &e) {
        return fail(error, u"onnx inference failed: %1"_s.arg(exceptionText(e)));
    }
}

} // namespace kelopane::ocr_rapid
