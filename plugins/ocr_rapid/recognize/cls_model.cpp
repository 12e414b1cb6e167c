/*
 * Tells for each line crop how likely its text is to be upside down. classify splits the crops
 * into batches and hands them to forEachRapidIndex; classifyBatch cuts each crop to its middle
 * window, scales it, writes it into a zero-filled tensor and runs the session. Batches share the
 * session and write to separate slots of the result, error and success lists, so they need no
 * lock. A model must be loaded before crops are classified.
 */
#include "recognize/cls_model.h"

#include "engine/engine.h"
#include "error_message.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// Crops per run. A batch of four takes one thread a few milliseconds, so the
// batches of a page of lines spread over the work pool and end together; one
// large batch on ONNX Runtime's own pool took about four times as long.
constexpr int kBatchSize = 4;

// Writes the crop's planes into the left of one batch item of
// kRapidClsInputWidth columns; the columns right of it keep 0, the grey that
// the scaling maps to 0.
void writeItem(const QImage &scaled, const RapidChannelTable &table, float *item)
{
    // The scaled crop must be no larger than the input, or its rows would run into the next row or
    // plane.
    const qsizetype plane = qsizetype(kRapidClsInputHeight) * kRapidClsInputWidth;
    for (int y = 0; y < scaled.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        float *b = item + qsizetype(y) * kRapidClsInputWidth;
        float *g = b + plane;
        float *r = g + plane;
        for (int x = 0; x < scaled.width(); ++x) {
            const QRgb pixel = line[x];
            // The planes go in the order blue, green, red; a QRgb holds blue in its lowest byte.
            b[x] = table[pixel & 0xff];
            g[x] = table[(pixel >> 8) & 0xff];
            r[x] = table[(pixel >> 16) & 0xff];
        }
    }
}

} // namespace

QSize rapidClsInputSize(const QSize &cropSize)
{
    // A crop of 100 x 40 gives 100 / 40 * 48 = 120 columns; one of 400 x 40 would give 480 and is
    // held to 192. The height must not be zero.
    const double width = std::ceil(double(cropSize.width()) / cropSize.height() * kRapidClsInputHeight);
    return QSize(int(std::clamp(width, 1.0, double(kRapidClsInputWidth))), kRapidClsInputHeight);
}

QRect rapidClsWindow(const QSize &cropSize)
{
    // The widest part that still fits at full height: for a crop 40 high, 40 * 192 / 48 = 160
    // columns. A crop 400 wide is then read from column 120, leaving 120 on either side.
    const int widest = int(std::floor(double(cropSize.height()) * kRapidClsInputWidth / kRapidClsInputHeight));
    if (cropSize.width() <= widest)
        return QRect(QPoint(0, 0), cropSize);
    return QRect((cropSize.width() - widest) / 2, 0, std::max(1, widest), cropSize.height());
}

bool RapidClsModel::isLoaded() const
{
    return loaded;
}

bool RapidClsModel::load(const QString &modelPath, const QString &cacheDir, QString *error)
{
    loaded = session.load(modelPath, RapidSessionSettings{1, cacheDir}, error);
    // A failed load also clears the flag of an earlier successful one.
    return loaded;
}

bool RapidClsModel::classifyBatch(const QList<QImage> &crops, qsizetype first, qsizetype count,
                                  RapidClsResult *results, QString *error)
{
    static const RapidChannelTable table = rapidChannelTable(kRapidRecNorm);
    const qsizetype itemSize = qsizetype(3) * kRapidClsInputHeight * kRapidClsInputWidth;
    QList<float> input(count * itemSize, 0.0f);
    for (qsizetype i = 0; i < count; ++i) {
        const QImage &crop = crops.at(first + i);
        // Checked before the window and input sizes are worked out, since both rest on a usable
        // crop size. One empty crop fails its whole batch.
        if (crop.isNull() || crop.width() <= 0 || crop.height() <= 0)
            return fail(error, u"classification input image is empty"_s);
        const QRect window = rapidClsWindow(crop.size());
        const QImage part = window.size() == crop.size() ? crop : crop.copy(window);
        writeItem(rapidScaledArgb32(part, rapidClsInputSize(part.size())), table, input.data() + i * itemSize);
    }
    QList<float> output;
    TensorShape outputShape;
    const TensorShape shape{{count, 3, kRapidClsInputHeight, kRapidClsInputWidth}};
    if (!session.run(input, shape, &output, &outputShape, error))
        return false;
    // Checked before reading, because the loop below takes two values per crop.
    if (outputShape.dims.size() != 2 || outputShape.dims[0] != count || outputShape.dims[1] != 2
        || output.size() < 2 * count)
        return fail(error, u"unexpected classification output shape"_s);
    for (qsizetype i = 0; i < count; ++i)
        results[first + i].turned = output.at(2 * i + 1);
    return true;
}

bool RapidClsModel::classify(const QList<QImage> &crops, QList<RapidClsResult> *results, QString *error,
                             RapidWorkPool *pool)
{
    // Rounded up, so 10 crops make batches of 4, 4 and 2; no crops make none and succeed with an
    // empty result.
    const qsizetype batches = (crops.size() + kBatchSize - 1) / kBatchSize;
    QList<RapidClsResult> read(crops.size());
    QList<QString> errors(batches);
    QList<char> ok(batches, 0);
    // Raw pointers are taken before the threads start, as non-const access to a QList from several
    // threads could detach it.
    RapidClsResult *out = read.data();
    QString *batchError = errors.data();
    char *batchOk = ok.data();
    forEachRapidIndex(
        batches,
        [&](qsizetype b) {
            const qsizetype first = b * kBatchSize;
            batchOk[b] = classifyBatch(crops, first, std::min<qsizetype>(kBatchSize, crops.size() - first), out,
                                       &batchError[b]);
        },
        pool);
    // The error reported is that of the lowest failing batch, whichever finished first, and the
    // caller's results stay untouched on failure.
    for (qsizetype b = 0; b < batches; ++b) {
        if (!ok.at(b))
            return fail(error, errors.at(b));
    }
    *results = read;
    return true;
}

} // namespace kelopane::ocr_rapid
