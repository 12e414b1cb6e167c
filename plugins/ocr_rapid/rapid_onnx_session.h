#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelopane::ocr_rapid {

struct TensorShape
{
    std::vector<int64_t> dims;
};

// Intra-op pool size for a machine with the given number of hardware threads.
int rapidIntraOpThreads(unsigned hardwareThreads);

// One ONNX Runtime session over a model with one float input and one float output.
class RapidOnnxSession
{
public:
    RapidOnnxSession();
    ~RapidOnnxSession();
    RapidOnnxSession(const RapidOnnxSession &) = delete;
    RapidOnnxSession &operator=(const RapidOnnxSession &) = delete;

    bool load(const QString &modelPath, QString *error);
    // The tensor is created over input's storage: input must stay unchanged until run returns.
    bool run(const QList<float> &input, const TensorShape &inputShape, QList<float> *output,
             TensorShape *outputShape, QString *error);
    // Time the last run spent inside ONNX Runtime's Run, for benchmarks.
    qint64 lastInferenceNanoseconds() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kelopane::ocr_rapid
