#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelopane::ocr_rapid {

struct TensorShape
{
    std::vector<int64_t> dims;
};

// The process's ONNX Runtime environment, with its intra-op pool, which
// every session shares and which lives while a session or this handle holds it.
std::shared_ptr<void> rapidOnnxEnvironment();
// Has the application, as it quits, wait for an environment still being made;
// called before the environment is made on another thread.
void rapidWaitForOnnxEnvironmentAtExit();

// Intra-op pool size for a machine with the given number of hardware threads.
int rapidIntraOpThreads(unsigned hardwareThreads);

struct RapidSessionSettings
{
    // Threads of the session's own intra-op pool; 0 runs the session on ONNX
    // Runtime's pool for the whole process, of rapidIntraOpThreads() threads.
    int intraOpThreads = 0;
    // Folder for the optimised form of the model, to load it faster next
    // time; empty for none.
    QString cacheDir;
};

// Reads a run's output where ONNX Runtime left it: count floats in the
// tensor's row-major order, valid only during the call.
using RapidOutputReader = std::function<bool(const float *values, qint64 count, const TensorShape &shape)>;

// One ONNX Runtime session over a model with one float input and one float
// output. run may be called from several threads at once; load may not.
class RapidOnnxSession
{
public:
    RapidOnnxSession();
    ~RapidOnnxSession();
    RapidOnnxSession(const RapidOnnxSession &) = delete;
    RapidOnnxSession &operator=(const RapidOnnxSession &) = delete;

    bool load(const QString &modelPath, QString *error);
    bool load(const QString &modelPath, const RapidSessionSettings &settings, QString *error);
    bool isLoaded() const;
    // A second session of the model that loaded read from the cache, with its
    // own thread settings: it reads the same bytes in place and shares the
    // weights its kernels lay out, so it costs no second read, digest or copy.
    // Fails when loaded did not come from the cache.
    bool loadBeside(const RapidOnnxSession &loaded, const RapidSessionSettings &settings, QString *error);
    // The tensor is created over input's storage: input must stay unchanged until run returns.
    bool run(const QList<float> &input, const TensorShape &inputShape, QList<float> *output,
             TensorShape *outputShape, QString *error);
    // The same without a copy of the output; false when read returns false.
    bool run(const QList<float> &input, const TensorShape &inputShape, const RapidOutputReader &read,
             QString *error);

private:
    bool takeNames(QString *error);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kelopane::ocr_rapid
