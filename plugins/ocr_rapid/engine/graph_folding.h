#pragma once

#include <QByteArray>

namespace kelopane::ocr_rapid {

// The PP-OCR networks, as exported, give each convolution a scale and a
// shift of their own and spell hard-swish out in four operations. ONNX
// Runtime runs each of those as a pass over the whole activation, outside
// its blocked convolution layout, so that a line's recognition spends more
// time reordering and scaling activations than convolving them. Folded, the
// same arithmetic runs in the convolutions' weights and in two operations
// that stay in that layout, the scores differing in their last bits only.
struct RapidGraphFolds
{
    int hardSwishes = 0;
    int scalesAfterConvs = 0;
    int scalesBeforeConvs = 0;

    int total() const { return hardSwishes + scalesAfterConvs + scalesBeforeConvs; }
};

// The model with every fold made that its graph allows; false, with
// *folded untouched, for bytes that are not a model this can read.
bool foldRapidModelGraph(const QByteArray &model, QByteArray *folded, RapidGraphFolds *folds = nullptr);

} // namespace kelopane::ocr_rapid
