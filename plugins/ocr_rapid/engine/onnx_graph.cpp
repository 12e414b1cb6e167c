/*
 * Reads and writes the protobuf wire format of ONNX models by hand. Reading goes down level by
 * level: readFields splits a message into fields, and the model, graph and node readers sort those
 * into members they decode and otherFields, which holds the remaining bytes untouched. Writing
 * runs the other way and puts each nested message behind its tag and length. Tensors and
 * attributes stay encoded inside the graph until a caller hands their bytes to the matching
 * reader. The readers return false on malformed input and may then leave their result partly
 * filled.
 */
#include "engine/onnx_graph.h"

#include <QtEndian>

#include <climits>
#include <cstring>

namespace kelopane::ocr_rapid {

namespace {

// Protobuf's wire types; groups, long deprecated, are not read.
enum WireType : int { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

// Field numbers of onnx.proto.
constexpr int kModelGraph = 7;
constexpr int kGraphNode = 1;
constexpr int kGraphInitializer = 5;
constexpr int kGraphOutput = 12;
constexpr int kValueInfoName = 1;
constexpr int kNodeInput = 1;
constexpr int kNodeOutput = 2;
constexpr int kNodeOpType = 4;
constexpr int kNodeAttribute = 5;
constexpr int kNodeDomain = 7;
constexpr int kTensorDims = 1;
constexpr int kTensorDataType = 2;
constexpr int kTensorSegment = 3;
constexpr int kTensorFloatData = 4;
constexpr int kTensorName = 8;
constexpr int kTensorRawData = 9;
constexpr int kTensorExternalData = 13;
constexpr int kTensorDataLocation = 14;
constexpr int kAttributeName = 1;
constexpr int kAttributeFloat = 2;
constexpr int kAttributeInt = 3;
constexpr int kAttributeString = 4;
constexpr int kAttributeTensor = 5;
constexpr int kAttributeInts = 8;
constexpr int kAttributeType = 20;
// These three values are equal but belong to separate enums: the tensor's element type, the
// attribute's type and the tensor's data location.
constexpr quint64 kFloatElementType = 1;
constexpr quint64 kFloatAttributeType = 1;
constexpr quint64 kExternalLocation = 1;
// A varint holds 7 bits a byte, 64 bits in at most 10 bytes.
constexpr int kMaxVarintBytes = 10;

// One field split off a message. For a length-delimited field value is the length; for a
// fixed-width one it stays 0 and payload holds the 4 or 8 bytes; for a varint payload is empty.
// Both views point into the message given to readFields, so that buffer must outlive the field.
struct Field
{
    int number = 0;
    int wireType = 0;
    quint64 value = 0;
    QByteArrayView payload;
    // The whole field, tag included, as it stands in the message.
    QByteArrayView bytes;
};

// Reads a varint at *pos and leaves *pos behind it. The low group comes first: 0xAC 0x02 gives
// 0x2C + (2 << 7) = 300.
bool readVarint(QByteArrayView data, qsizetype *pos, quint64 *value)
{
    *value = 0;
    for (int i = 0; i < kMaxVarintBytes && *pos < data.size(); ++i) {
        const auto byte = quint8(data.at((*pos)++));
        *value |= quint64(byte & 0x7f) << (7 * i);
        if (!(byte & 0x80))
            return true;
    }
    // The data ended inside the number, or the tenth byte still announced another.
    return false;
}

// Splits one message level without looking into nested messages. An empty message is valid and
// gives an empty list.
bool readFields(QByteArrayView message, QList<Field> *fields)
{
    fields->clear();
    qsizetype pos = 0;
    while (pos < message.size()) {
        const qsizetype start = pos;
        quint64 tag = 0;
        // A tag is the field number shifted left by 3 with the wire type in the low bits: 0x3A is
        // field 7, length-delimited. Number 0 is not valid in protobuf, and the upper bound keeps
        // the cast to int exact.
        if (!readVarint(message, &pos, &tag) || tag >> 3 == 0 || tag >> 3 > quint64(INT_MAX))
            return false;
        Field field;
        field.number = int(tag >> 3);
        field.wireType = int(tag & 7);
        qsizetype length = 0;
        switch (field.wireType) {
        case kVarint:
            if (!readVarint(message, &pos, &field.value))
                return false;
            break;
        case kFixed64:
            length = 8;
            break;
        case kFixed32:
            length = 4;
            break;
        case kLengthDelimited:
            // Compared unsigned, before the cast: a huge length would otherwise turn negative as a
            // qsizetype and pass the check below.
            if (!readVarint(message, &pos, &field.value) || field.value > quint64(message.size() - pos))
                return false;
            length = qsizetype(field.value);
            break;
        default:
            return false;
        }
        // For the fixed-width types, whose length has not been held against the remaining bytes
        // yet.
        if (length > message.size() - pos)
            return false;
        field.payload = message.sliced(pos, length);
        pos += length;
        field.bytes = message.sliced(start, pos - start);
        fields->append(field);
    }
    return true;
}

// Repeated integers come packed in one field or one to a field.
bool appendInts(const Field &field, QList<qint64> *ints)
{
    // A field of another wire type, or a packed list that ends inside a number, is refused;
    // numbers appended before that stay in the list.
    if (field.wireType == kVarint) {
        ints->append(qint64(field.value));
        return true;
    }
    if (field.wireType != kLengthDelimited)
        return false;
    qsizetype pos = 0;
    while (pos < field.payload.size()) {
        quint64 value = 0;
        if (!readVarint(field.payload, &pos, &value))
            return false;
        ints->append(qint64(value));
    }
    return true;
}

// Reads the float as little-endian bits, so the result is the same on any host and the bytes need
// no alignment. The index is not checked: callers make sure that 4 * (index + 1) bytes are there.
float floatAt(QByteArrayView bytes, qsizetype index)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes.data() + 4 * index);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of readVarint: 300 is written as 0xAC 0x02. A negative integer cast to quint64 takes
// the full ten bytes.
void appendVarint(quint64 value, QByteArray *out)
{
    while (value >= 0x80) {
        out->append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out->append(char(value));
}

// The tag is itself a varint, so field numbers from 16 up take two bytes: field 20 as a varint is
// 160, written 0xA0 0x01.
void appendTag(int number, WireType type, QByteArray *out)
{
    appendVarint(quint64(number) << 3 | quint64(type), out);
}

void appendBytesField(int number, QByteArrayView payload, QByteArray *out)
{
    appendTag(number, kLengthDelimited, out);
    appendVarint(quint64(payload.size()), out);
    out->append(payload);
}

void appendVarintField(int number, quint64 value, QByteArray *out)
{
    appendTag(number, kVarint, out);
    appendVarint(value, out);
}

void appendFloatBytes(float value, QByteArray *out)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[4];
    qToLittleEndian(bits, bytes);
    out->append(bytes, 4);
}

// Appends to the node's lists, so it expects a fresh node. Inputs and outputs keep their order and
// their empty names, since ONNX goes by position and an empty name marks an omitted optional
// input.
bool readNode(QByteArrayView bytes, OnnxNode *node)
{
    QList<Field> fields;
    if (!readFields(bytes, &fields))
        return false;
    for (const Field &field : std::as_const(fields)) {
        // A deep copy, so the node does not depend on the buffer it was read from.
        const QByteArray payload = field.payload.toByteArray();
        const bool text = field.wireType == kLengthDelimited;
        if (text && field.number == kNodeInput)
            node->inputs.append(payload);
        else if (text && field.number == kNodeOutput)
            node->outputs.append(payload);
        else if (text && field.number == kNodeOpType)
            node->opType = payload;
        else if (text && field.number == kNodeDomain)
            node->domain = payload;
        else if (text && field.number == kNodeAttribute)
            node->attributes.append(payload);
        else
            node->otherFields.append(field.bytes);
    }
    return true;
}

// Fields come out grouped by kind, perhaps in another order than they were read. Protobuf allows
// that as long as the entries of one repeated field keep their order, which the lists and
// otherFields do.
QByteArray writeNode(const OnnxNode &node)
{
    QByteArray out;
    for (const QByteArray &input : node.inputs)
        appendBytesField(kNodeInput, input, &out);
    for (const QByteArray &output : node.outputs)
        appendBytesField(kNodeOutput, output, &out);
    appendBytesField(kNodeOpType, node.opType, &out);
    // An absent domain reads back as the empty one, ONNX's default operator set.
    if (!node.domain.isEmpty())
        appendBytesField(kNodeDomain, node.domain, &out);
    for (const QByteArray &attribute : node.attributes)
        appendBytesField(kNodeAttribute, attribute, &out);
    out.append(node.otherFields);
    return out;
}

bool readValueInfoName(QByteArrayView bytes, QByteArray *name)
{
    QList<Field> fields;
    if (!readFields(bytes, &fields))
        return false;
    for (const Field &field : std::as_const(fields)) {
        if (field.number == kValueInfoName && field.wireType == kLengthDelimited)
            *name = field.payload.toByteArray();
    }
    return true;
}

bool readGraph(QByteArrayView bytes, OnnxGraph *graph)
{
    QList<Field> fields;
    if (!readFields(bytes, &fields))
        return false;
    for (const Field &field : std::as_const(fields)) {
        const bool message = field.wireType == kLengthDelimited;
        if (message && field.number == kGraphNode) {
            OnnxNode node;
            if (!readNode(field.payload, &node))
                return false;
            graph->nodes.append(node);
        } else if (message && field.number == kGraphInitializer) {
            graph->initializers.append(field.payload.toByteArray());
        } else {
            // An output is recorded twice: its name for lookups, its whole field among the other
            // fields. writeGraph writes the latter, so a change to outputNames does not reach the
            // written model.
            if (message && field.number == kGraphOutput) {
                QByteArray name;
                if (!readValueInfoName(field.payload, &name))
                    return false;
                graph->outputNames.append(name);
            }
            graph->otherFields.append(field.bytes);
        }
    }
    return true;
}

QByteArray writeGraph(const OnnxGraph &graph)
{
    QByteArray out;
    for (const OnnxNode &node : graph.nodes)
        appendBytesField(kGraphNode, writeNode(node), &out);
    for (const QByteArray &initializer : graph.initializers)
        appendBytesField(kGraphInitializer, initializer, &out);
    out.append(graph.otherFields);
    return out;
}

// The product of the dimensions, or -1 when one is negative or the product would exceed INT_MAX:
// for 65536 x 65536 the second step finds 65536 > INT_MAX / 65536 = 32767. No dimensions give 1, a
// scalar; a zero dimension gives 0.
qint64 elementCount(const QList<qint64> &dims)
{
    qint64 count = 1;
    for (const qint64 dim : dims) {
        if (dim < 0 || (dim > 0 && count > INT_MAX / dim))
            return -1;
        count *= dim;
    }
    return count;
}

} // namespace

bool readOnnxModel(QByteArrayView bytes, OnnxModel *model)
{
    *model = OnnxModel();
    QList<Field> fields;
    if (!readFields(bytes, &fields))
        return false;
    bool hasGraph = false;
    for (const Field &field : std::as_const(fields)) {
        if (field.number == kModelGraph && field.wireType == kLengthDelimited) {
            // Protobuf would merge a repeated graph field; here a second one makes the model
            // unreadable instead.
            if (hasGraph || !readGraph(field.payload, &model->graph))
                return false;
            hasGraph = true;
        } else {
            model->otherFields.append(field.bytes);
        }
    }
    return hasGraph;
}

// The graph goes last, wherever it stood before; field order carries no meaning between different
// fields.
QByteArray writeOnnxModel(const OnnxModel &model)
{
    QByteArray out = model.otherFields;
    appendBytesField(kModelGraph, writeGraph(model.graph), &out);
    return out;
}

bool readOnnxFloatTensor(QByteArrayView tensorProto, OnnxFloatTensor *tensor)
{
    *tensor = OnnxFloatTensor();
    QList<Field> fields;
    if (!readFields(tensorProto, &fields))
        return false;
    quint64 elementType = 0;
    QList<float> floatData;
    QByteArrayView rawData;
    bool hasRawData = false;
    for (const Field &field : std::as_const(fields)) {
        switch (field.number) {
        case kTensorDims:
            if (!appendInts(field, &tensor->dims))
                return false;
            break;
        case kTensorDataType:
            elementType = field.value;
            break;
        case kTensorFloatData:
            // A single unpacked float has a 4-byte payload, so the loop runs once for it; a packed
            // list of 24 bytes gives six.
            if (field.wireType == kFixed32 || (field.wireType == kLengthDelimited && field.payload.size() % 4 == 0)) {
                for (qsizetype i = 0; i < field.payload.size() / 4; ++i)
                    floatData.append(floatAt(field.payload, i));
            } else {
                return false;
            }
            break;
        case kTensorName:
            tensor->name = field.payload.toByteArray();
            break;
        case kTensorRawData:
            rawData = field.payload;
            hasRawData = true;
            break;
        // A segment holds just a part of a larger tensor.
        case kTensorSegment:
        case kTensorExternalData:
            return false;
        case kTensorDataLocation:
            if (field.value == kExternalLocation)
                return false;
            break;
        default:
            break;
        }
    }
    // Checked after the loop because fields may come in any order. A missing element type is still
    // 0 here and is refused.
    const qint64 count = elementCount(tensor->dims);
    if (elementType != kFloatElementType || count < 0)
        return false;
    // Raw data wins over the float list if both are present. A 2 x 3 tensor needs exactly 24
    // bytes.
    if (hasRawData) {
        if (rawData.size() != 4 * count)
            return false;
        tensor->values.resize(count);
        for (qsizetype i = 0; i < count; ++i)
            tensor->values[i] = floatAt(rawData, i);
        return true;
    }
    tensor->values = floatData;
    return floatData.size() == count;
}

// Values are written as raw data, whichever form they were read from. Their number must match the
// product of dims, or readOnnxFloatTensor refuses the result. Fields that OnnxFloatTensor does not
// hold, such as documentation, are not carried over.
QByteArray writeOnnxFloatTensor(const OnnxFloatTensor &tensor)
{
    QByteArray out;
    for (const qint64 dim : tensor.dims)
        appendVarintField(kTensorDims, quint64(dim), &out);
    appendVarintField(kTensorDataType, kFloatElementType, &out);
    appendBytesField(kTensorName, tensor.name, &out);
    QByteArray raw;
    raw.reserve(4 * tensor.values.size());
    for (const float value : tensor.values)
        appendFloatBytes(value, &raw);
    appendBytesField(kTensorRawData, raw, &out);
    return out;
}

// Members whose field is absent keep their defaults, so a caller cannot tell a missing number from
// a stored 0. The type field is not kept.
bool readOnnxAttribute(QByteArrayView attributeProto, OnnxAttribute *attribute)
{
    *attribute = OnnxAttribute();
    QList<Field> fields;
    if (!readFields(attributeProto, &fields))
        return false;
    for (const Field &field : std::as_const(fields)) {
        if (field.number == kAttributeName && field.wireType == kLengthDelimited)
            attribute->name = field.payload.toByteArray();
        else if (field.number == kAttributeFloat && field.wireType == kFixed32)
            attribute->floatValue = floatAt(field.payload, 0);
        else if (field.number == kAttributeInt && field.wireType == kVarint)
            attribute->intValue = qint64(field.value);
        else if (field.number == kAttributeString && field.wireType == kLengthDelimited)
            attribute->text = field.payload.toByteArray();
        else if (field.number == kAttributeTensor && field.wireType == kLengthDelimited)
            attribute->tensor = field.payload.toByteArray();
        else if (field.number == kAttributeInts && !appendInts(field, &attribute->ints))
            return false;
    }
    return true;
}

// The type is written besides the value because ONNX uses it to tell which value field applies.
QByteArray writeOnnxFloatAttribute(const QByteArray &name, float value)
{
    QByteArray out;
    appendBytesField(kAttributeName, name, &out);
    appendTag(kAttributeFloat, kFixed32, &out);
    appendFloatBytes(value, &out);
    appendVarintField(kAttributeType, kFloatAttributeType, &out);
    return out;
}

} // namespace kelopane::ocr_rapid
