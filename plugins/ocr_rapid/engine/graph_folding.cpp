/*
 * Rewrites an ONNX graph so that constant scales, shifts and spelled-out hard-swishes run in fewer
 * operations. foldRapidModelGraph parses the bytes, runs three passes in turn and serialises the
 * graph again if one of them changed it. Each pass opens a GraphEdit, whose GraphIndex is a
 * snapshot of the graph as the pass finds it, matches chains of nodes by producer and sole reader,
 * and rewrites nodes in place. Removals and insertions are only noted until finish() rebuilds the
 * node list, so node indices hold during a pass and the next pass indexes the result.
 */
#include "engine/graph_folding.h"

#include "engine/onnx_graph.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace kelopane::ocr_rapid {

namespace {

// hard-swish(x) = x * clip(x + 3, 0, 6) / 6 = x * hard-sigmoid(x), where
// hard-sigmoid(x) = clip(alpha x + beta, 0, 1).
constexpr float kHardSwishShift = 3.0f;
constexpr float kHardSwishCeiling = 6.0f;
constexpr float kHardSigmoidAlpha = 1.0f / kHardSwishCeiling;
constexpr float kHardSigmoidBeta = kHardSwishShift / kHardSwishCeiling;

// A convolution's weights are [outputs, inputs / group, kernel...].
constexpr int kMinWeightRank = 3;

// Every operation the folds change reads at least one value and makes one.
bool isOp(const OnnxNode &node, const char *opType)
{
    // An empty domain is ONNX's default operator set, so an operation of the same name from
    // another set does not match. The two counts let callers use inputs.first() and
    // outputs.first() unchecked.
    return node.domain.isEmpty() && node.opType == opType && node.outputs.size() == 1 && !node.inputs.isEmpty();
}

bool isConstant(const OnnxNode &node)
{
    return node.domain.isEmpty() && node.opType == "Constant" && node.outputs.size() == 1;
}

OnnxAttribute attribute(const OnnxNode &node, const char *name)
{
    for (const QByteArray &bytes : node.attributes) {
        OnnxAttribute read;
        if (readOnnxAttribute(bytes, &read) && read.name == name)
            return read;
    }
    // An absent attribute comes back with an empty name, which is how hasAttribute and other
    // callers tell it from one that is set.
    return OnnxAttribute();
}

bool hasAttribute(const OnnxNode &node, const char *name)
{
    return !attribute(node, name).name.isEmpty();
}

// Where each value of one state of the graph comes from and who reads it.
class GraphIndex
{
public:
    explicit GraphIndex(const OnnxGraph &graph)
    {
        for (qsizetype i = 0; i < graph.initializers.size(); ++i) {
            OnnxFloatTensor tensor;
            if (readOnnxFloatTensor(graph.initializers.at(i), &tensor))
                constants.insert(tensor.name, tensor);
        }
        for (qsizetype i = 0; i < graph.nodes.size(); ++i) {
            const OnnxNode &node = graph.nodes.at(i);
            for (const QByteArray &output : node.outputs)
                producers.insert(output, i);
            for (const QByteArray &input : node.inputs) {
                // A node that reads a value twice is listed twice, so x in Mul(x, x) has no sole
                // reader. An empty name is an omitted optional input.
                if (!input.isEmpty())
                    readers[input].append(i);
            }
            if (isConstant(node))
                addConstantNode(node);
        }
        // -1 stands for the graph's caller. A returned value that node 5 also reads lists 5 and
        // -1, and one that no node reads lists -1 alone; soleReader gives -1 for both, so a fold
        // keeps it.
        for (const QByteArray &output : graph.outputNames)
            readers[output].append(-1);
    }

    qsizetype producerIndex(const QByteArray &name) const { return producers.value(name, -1); }

    // The node that alone reads name, once, where the graph does not return it.
    qsizetype soleReader(const QByteArray &name) const
    {
        const QList<qsizetype> reading = readers.value(name);
        return reading.size() == 1 ? reading.first() : -1;
    }

    const OnnxFloatTensor *tensor(const QByteArray &name) const
    {
        const auto it = constants.constFind(name);
        return it == constants.cend() ? nullptr : &*it;
    }

    std::optional<float> scalar(const QByteArray &name) const
    {
        // The shape does not matter: dims of [], [1] or [1, 1, 1] with one value all count as a
        // scalar.
        const OnnxFloatTensor *t = tensor(name);
        if (!t || t->values.size() != 1)
            return std::nullopt;
        return t->values.first();
    }

    bool isNameTaken(const QByteArray &name) const
    {
        return producers.contains(name) || readers.contains(name) || constants.contains(name);
    }

private:
    void addConstantNode(const OnnxNode &node)
    {
        OnnxFloatTensor value;
        const OnnxAttribute tensorValue = attribute(node, "value");
        if (!tensorValue.tensor.isEmpty() && readOnnxFloatTensor(tensorValue.tensor, &value)) {
            // Filed under the node's output, the name its readers use, whatever name the tensor
            // itself carries.
            value.name = node.outputs.first();
            constants.insert(value.name, value);
        } else if (hasAttribute(node, "value_float")) {
            value.name = node.outputs.first();
            value.values = {attribute(node, "value_float").floatValue};
            constants.insert(value.name, value);
        }
    }

    QHash<QByteArray, qsizetype> producers;
    QHash<QByteArray, QList<qsizetype>> readers;
    QHash<QByteArray, OnnxFloatTensor> constants;
};

// One pass over the graph: the nodes a fold removes, the new constants, and
// nodes inserted before others.
struct GraphEdit
{
    explicit GraphEdit(OnnxGraph *graph)
        : graph(graph)
        , removed(graph->nodes.size(), false)
        , touched(graph->nodes.size(), false)
        , index(*graph)
    {
    }

    bool isFree(std::initializer_list<qsizetype> nodes) const
    {
        // The index does not follow edits, so nodes that an earlier fold of this pass used are
        // refused; so is -1, a node that was not found.
        for (const qsizetype node : nodes) {
            if (node < 0 || touched.at(node))
                return false;
        }
        return true;
    }

    void touch(std::initializer_list<qsizetype> nodes)
    {
        for (const qsizetype node : nodes)
            touched[node] = true;
    }

    QByteArray freshName(const QByteArray &base)
    {
        // The index knows only names from before the pass, so those given since are kept in taken.
        // If base and base_1 are in use, the result is base_2.
        QByteArray name = base;
        for (int n = 1; index.isNameTaken(name) || taken.contains(name); ++n)
            name = base + '_' + QByteArray::number(n);
        taken.insert(name);
        return name;
    }

    QByteArray addConstant(const QByteArray &base, const QList<qint64> &dims, const QList<float> &values)
    {
        OnnxFloatTensor tensor{freshName(base), dims, values};
        graph->initializers.append(writeOnnxFloatTensor(tensor));
        return tensor.name;
    }

    void finish()
    {
        QList<OnnxNode> kept;
        for (qsizetype i = 0; i < graph->nodes.size(); ++i) {
            // ONNX lists a node after those that make its inputs, so a new node goes ahead of node
            // i, which reads it.
            kept.append(inserted.value(i));
            if (!removed.at(i))
                kept.append(graph->nodes.at(i));
        }
        graph->nodes = kept;
    }

    OnnxGraph *graph;
    QList<bool> removed;
    QList<bool> touched;
    QHash<qsizetype, QList<OnnxNode>> inserted;
    QSet<QByteArray> taken;
    GraphIndex index;
};

// The scalar constant a binary node reads beside operand.
std::optional<float> scalarBeside(const GraphIndex &index, const OnnxNode &node, const QByteArray &operand)
{
    if (node.inputs.size() != 2)
        return std::nullopt;
    for (int side = 0; side < 2; ++side) {
        if (node.inputs.at(1 - side) == operand)
            return index.scalar(node.inputs.at(side));
    }
    return std::nullopt;
}

// The scalar constant a binary node reads, and its other operand.
std::optional<float> scalarOperand(const GraphIndex &index, const OnnxNode &node, QByteArray *operand)
{
    if (node.inputs.size() != 2)
        return std::nullopt;
    for (int side = 0; side < 2; ++side) {
        // With two constants the first becomes the value and the second the operand;
        // foldScalesBeforeConvs turns that case away by testing h.
        if (const std::optional<float> value = index.scalar(node.inputs.at(side))) {
            *operand = node.inputs.at(1 - side);
            return value;
        }
    }
    return std::nullopt;
}

bool clipsToHardSwishRange(const GraphIndex &index, const OnnxNode &clip)
{
    // Bounds are attributes before opset 11 and inputs from it on.
    if (hasAttribute(clip, "min") || hasAttribute(clip, "max"))
        return attribute(clip, "min").floatValue == 0.0f && attribute(clip, "max").floatValue == kHardSwishCeiling;
    // An empty optional equals no number, so a bound that is omitted or computed at run time fails
    // the comparison.
    return clip.inputs.size() == 3 && index.scalar(clip.inputs.at(1)) == 0.0f
           && index.scalar(clip.inputs.at(2)) == kHardSwishCeiling;
}

// Div(Mul(x, Clip(Add(x, 3), 0, 6)), 6) becomes Mul(x, HardSigmoid(x)).
int foldHardSwishes(OnnxGraph *graph)
{
    GraphEdit edit(graph);
    const GraphIndex &index = edit.index;
    int folded = 0;
    for (qsizetype d = 0; d < graph->nodes.size(); ++d) {
        OnnxNode &div = graph->nodes[d];
        // Only the second input may be the 6, as division does not commute. The match starts at
        // the chain's last node and walks back through producers; each value between the nodes
        // needs a single reader, because the node that makes it goes away.
        if (!isOp(div, "Div") || div.inputs.size() != 2 || index.scalar(div.inputs.at(1)) != kHardSwishCeiling)
            continue;
        const qsizetype m = index.producerIndex(div.inputs.at(0));
        if (m < 0 || !isOp(graph->nodes.at(m), "Mul") || graph->nodes.at(m).inputs.size() != 2
            || index.soleReader(div.inputs.at(0)) != d)
            continue;
        const OnnxNode &mul = graph->nodes.at(m);
        // Either factor may be the clipped one, and the Add must shift the same x that the Mul
        // reads.
        for (int side = 0; side < 2; ++side) {
            const QByteArray &x = mul.inputs.at(side);
            const qsizetype c = index.producerIndex(mul.inputs.at(1 - side));
            if (c < 0 || !isOp(graph->nodes.at(c), "Clip") || index.soleReader(mul.inputs.at(1 - side)) != m
                || !clipsToHardSwishRange(index, graph->nodes.at(c)))
                continue;
            const QByteArray &shifted = graph->nodes.at(c).inputs.at(0);
            const qsizetype a = index.producerIndex(shifted);
            if (a < 0 || !isOp(graph->nodes.at(a), "Add") || index.soleReader(shifted) != c
                || scalarBeside(index, graph->nodes.at(a), x) != kHardSwishShift || !edit.isFree({d, m, c, a}))
                continue;
            OnnxNode sigmoid;
            sigmoid.opType = "HardSigmoid";
            sigmoid.inputs = {x};
            sigmoid.outputs = {edit.freshName(div.outputs.at(0) + "/hard_sigmoid")};
            sigmoid.attributes = {writeOnnxFloatAttribute("alpha", kHardSigmoidAlpha),
                                  writeOnnxFloatAttribute("beta", kHardSigmoidBeta)};
            // The Div keeps its place and output name, so its readers need no change. For x = 1
            // the old nodes give 1 * 4 / 6 = 0.667 and the new ones 1 * (1/6 + 0.5) = 0.667.
            edit.inserted[d].append(sigmoid);
            div.opType = "Mul";
            div.inputs = {x, sigmoid.outputs.first()};
            div.attributes.clear();
            edit.removed[m] = edit.removed[c] = edit.removed[a] = true;
            edit.touch({d, m, c, a});
            ++folded;
            break;
        }
    }
    edit.finish();
    return folded;
}

struct ConvWeights
{
    OnnxFloatTensor weights;
    QList<float> bias;
};

bool readConvWeights(const GraphIndex &index, const OnnxNode &conv, ConvWeights *read)
{
    if (conv.inputs.size() < 2 || conv.inputs.size() > 3)
        return false;
    const OnnxFloatTensor *weights = index.tensor(conv.inputs.at(1));
    if (!weights || weights->dims.size() < kMinWeightRank || weights->dims.first() <= 0)
        return false;
    read->weights = *weights;
    const qint64 outputs = weights->dims.first();
    if (conv.inputs.size() < 3 || conv.inputs.at(2).isEmpty()) {
        // An omitted bias counts as zeros, so that a fold has somewhere to put its shift.
        read->bias = QList<float>(outputs, 0.0f);
        return true;
    }
    const OnnxFloatTensor *bias = index.tensor(conv.inputs.at(2));
    if (!bias || bias->values.size() != outputs)
        return false;
    read->bias = bias->values;
    return true;
}

void setConvWeights(GraphEdit *edit, OnnxNode *conv, const ConvWeights &weights)
{
    const QByteArray base = conv->outputs.first();
    // New constants are added instead of changing the old ones, which other nodes may share.
    const QByteArray w = edit->addConstant(base + "/folded_weights", weights.weights.dims, weights.weights.values);
    const QByteArray b = edit->addConstant(base + "/folded_bias", {qint64(weights.bias.size())}, weights.bias);
    conv->inputs = {conv->inputs.first(), w, b};
}

bool isUnpadded(const OnnxNode &conv)
{
    const OnnxAttribute autoPad = attribute(conv, "auto_pad");
    // SAME_UPPER and SAME_LOWER derive the padding from the input's size, so they count as padded
    // whatever pads holds.
    if (!autoPad.name.isEmpty() && autoPad.text != "NOTSET" && autoPad.text != "VALID")
        return false;
    for (const qint64 pad : attribute(conv, "pads").ints) {
        if (pad != 0)
            return false;
    }
    return true;
}

// Add(Mul(Conv(x, W, B), s), b) becomes Conv(x, s W, s B + b).
int foldScalesAfterConvs(OnnxGraph *graph)
{
    GraphEdit edit(graph);
    const GraphIndex &index = edit.index;
    int folded = 0;
    for (qsizetype c = 0; c < graph->nodes.size(); ++c) {
        OnnxNode &conv = graph->nodes[c];
        ConvWeights weights;
        if (!isOp(conv, "Conv") || conv.outputs.size() != 1 || !readConvWeights(index, conv, &weights))
            continue;
        const qsizetype m = index.soleReader(conv.outputs.first());
        if (m < 0 || !isOp(graph->nodes.at(m), "Mul"))
            continue;
        const std::optional<float> scale = scalarBeside(index, graph->nodes.at(m), conv.outputs.first());
        const QByteArray &scaled = graph->nodes.at(m).outputs.first();
        const qsizetype a = index.soleReader(scaled);
        if (!scale || a < 0 || !isOp(graph->nodes.at(a), "Add"))
            continue;
        const std::optional<float> shift = scalarBeside(index, graph->nodes.at(a), scaled);
        if (!shift || !edit.isFree({c, m, a}))
            continue;
        // s (W x + B) + b = s W x + (s B + b), so the shift enters the bias only. With W = 2, B =
        // 1, s = 3 and b = 4 the weights become 6 and the bias 7; x = 5 gives 37 either way.
        for (float &w : weights.weights.values)
            w *= *scale;
        for (float &b : weights.bias)
            b = b * *scale + *shift;
        // Taking over the Add's output name spares its readers a change, and the convolution
        // stands before them in the list as the Add did.
        conv.outputs = graph->nodes.at(a).outputs;
        setConvWeights(&edit, &conv, weights);
        edit.removed[m] = edit.removed[a] = true;
        edit.touch({c, m, a});
        ++folded;
    }
    edit.finish();
    return folded;
}

qint64 convInputChannels(const OnnxNode &conv, const ConvWeights &weights)
{
    const OnnxAttribute group = attribute(conv, "group");
    // The weights' second dimension counts the channels of one group: dims [64, 1, 3, 3] with a
    // group of 64 read 64 channels. An absent group means 1.
    return weights.weights.dims.at(1) * (group.name.isEmpty() ? 1 : group.intValue);
}

// Makes node add shift to each of the channels of h, as a normalisation by a
// mean of 0 and a deviation of 1 (so exactly h + shift). ONNX Runtime runs
// such a normalisation in its blocked convolution layout, where an Add of a
// scalar has the whole activation reordered out of that layout and back.
void shiftChannels(GraphEdit *edit, OnnxNode *add, const QByteArray &h, qint64 channels, float shift)
{
    const QByteArray base = add->outputs.first();
    const QList<qint64> dims{channels};
    const QList<float> ones(channels, 1.0f);
    const QList<float> zeros(channels, 0.0f);
    add->opType = "BatchNormalization";
    add->inputs = {h, edit->addConstant(base + "/folded_unit", dims, ones),
                   edit->addConstant(base + "/folded_shift", dims, QList<float>(channels, shift)),
                   edit->addConstant(base + "/folded_mean", dims, zeros),
                   edit->addConstant(base + "/folded_variance", dims, ones)};
    // Epsilon is set outright because ONNX's default of 1e-5 would be added to the variance and
    // scale h slightly.
    add->attributes = {writeOnnxFloatAttribute("epsilon", 0.0f)};
}

// Conv(Add(Mul(h, s), b), W, B) becomes Conv(h, s W, B + b sum(W)) without
// padding. With padding, which pads the shifted input with zeros, it becomes
// Conv(h + b / s, s W, B) instead, the shift made per channel.
int foldScalesBeforeConvs(OnnxGraph *graph)
{
    GraphEdit edit(graph);
    const GraphIndex &index = edit.index;
    int folded = 0;
    for (qsizetype m = 0; m < graph->nodes.size(); ++m) {
        const OnnxNode &mul = graph->nodes.at(m);
        QByteArray h;
        const std::optional<float> scale =
            isOp(mul, "Mul") && mul.outputs.size() == 1 ? scalarOperand(index, mul, &h) : std::nullopt;
        // The padded case divides by the scale, so 0 is left alone. A constant h means that both
        // operands are constants.
        if (!scale || *scale == 0.0f || index.scalar(h))
            continue;
        const qsizetype a = index.soleReader(mul.outputs.first());
        if (a < 0 || !isOp(graph->nodes.at(a), "Add"))
            continue;
        OnnxNode &add = graph->nodes[a];
        const std::optional<float> shift = scalarBeside(index, add, mul.outputs.first());
        const qsizetype c = shift ? index.soleReader(add.outputs.first()) : -1;
        if (c < 0 || !isOp(graph->nodes.at(c), "Conv") || graph->nodes.at(c).inputs.first() != add.outputs.first())
            continue;
        OnnxNode &conv = graph->nodes[c];
        ConvWeights weights;
        if (!readConvWeights(index, conv, &weights) || !edit.isFree({m, a, c}))
            continue;
        const QList<float> unscaled = weights.weights.values;
        for (float &w : weights.weights.values)
            w *= *scale;
        if (isUnpadded(conv)) {
            // Weights lie output by output, so output o owns the perOutput values from o *
            // perOutput on. The sum takes them unscaled, as the shift was added after the scale: W
            // = [1, 2], B = 1, s = 2, b = 3 give weights [2, 4] and bias 1 + 3 * 3 = 10, and h =
            // [1, 1] yields 16 either way.
            const qsizetype perOutput = unscaled.size() / weights.bias.size();
            for (qsizetype o = 0; o < weights.bias.size(); ++o) {
                float sum = 0.0f;
                for (qsizetype k = 0; k < perOutput; ++k)
                    sum += unscaled.at(o * perOutput + k);
                weights.bias[o] += *shift * sum;
            }
            conv.inputs[0] = h;
            edit.removed[a] = true;
        } else {
            // At a padded border part of the kernel sees zeros, so the shift's share varies by
            // position and no single bias can hold it. Shifting before the padding keeps those
            // zeros: s W (h + b / s) = W (s h + b). With s = 2 and b = 3 the shift is 1.5.
            shiftChannels(&edit, &add, h, convInputChannels(conv, weights),
                          float(double(*shift) / double(*scale)));
        }
        setConvWeights(&edit, &conv, weights);
        edit.removed[m] = true;
        edit.touch({m, a, c});
        ++folded;
    }
    edit.finish();
    return folded;
}

} // namespace

bool foldRapidModelGraph(const QByteArray &model, QByteArray *folded, RapidGraphFolds *folds)
{
    OnnxModel read;
    if (!readOnnxModel(model, &read))
        return false;
    RapidGraphFolds made;
    made.hardSwishes = foldHardSwishes(&read.graph);
    // A scale and shift between two convolutions can suit both this pass and the next; running
    // first, this one moves them into the later convolution. The next pass then reads the weights
    // written here, so one convolution can take a fold on each side.
    made.scalesBeforeConvs = foldScalesBeforeConvs(&read.graph);
    made.scalesAfterConvs = foldScalesAfterConvs(&read.graph);
    if (folds)
        *folds = made;
    *folded = made.total() > 0 ? writeOnnxModel(read) : model;
    return true;
}

} // namespace kelopane::ocr_rapid
