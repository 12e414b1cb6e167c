#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace kelopane::ocr_rapid {

// The parts of an ONNX model's protobuf encoding that graph folding reads
// and rewrites. Every other field is kept as the bytes it was read as, so a
// model written back differs only where a fold changed it.

struct OnnxNode
{
    QList<QByteArray> inputs;
    QList<QByteArray> outputs;
    QByteArray opType;
    QByteArray domain;
    // Each an AttributeProto's bytes.
    QList<QByteArray> attributes;
    // The node's other fields (name, documentation), as read.
    QByteArray otherFields;
};

struct OnnxGraph
{
    QList<OnnxNode> nodes;
    // Each a TensorProto's bytes.
    QList<QByteArray> initializers;
    QList<QByteArray> outputNames;
    QByteArray otherFields;
};

struct OnnxModel
{
    OnnxGraph graph;
    QByteArray otherFields;
};

bool readOnnxModel(QByteArrayView bytes, OnnxModel *model);
QByteArray writeOnnxModel(const OnnxModel &model);

// A dense float tensor, the only kind the folds change.
struct OnnxFloatTensor
{
    QByteArray name;
    QList<qint64> dims;
    QList<float> values;
};

// False for a tensor of another element type or with its data outside the model.
bool readOnnxFloatTensor(QByteArrayView tensorProto, OnnxFloatTensor *tensor);
QByteArray writeOnnxFloatTensor(const OnnxFloatTensor &tensor);

struct OnnxAttribute
{
    QByteArray name;
    float floatValue = 0.0f;
    qint64 intValue = 0;
    QList<qint64> ints;
    QByteArray text;
    // A TensorProto's bytes, for a tensor attribute.
    QByteArray tensor;
};

bool readOnnxAttribute(QByteArrayView attributeProto, OnnxAttribute *attribute);
QByteArray writeOnnxFloatAttribute(const QByteArray &name, float value);

} // namespace kelopane::ocr_rapid
