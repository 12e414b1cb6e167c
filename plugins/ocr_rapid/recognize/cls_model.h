#pragma once

#include "engine/engine.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace kelopane::ocr_rapid {

// The classifier's reading of one line crop: the probability that its text is
// turned by 180 degrees; 1 - turned is that of upright text.
struct RapidClsResult
{
    double turned = 0.0;
};

// Network input of one crop: height 48, the crop's aspect ratio kept up to a
// width of 192, which is what the classifier was trained on.
QSize rapidClsInputSize(const QSize &cropSize);

// The part of a crop the classifier looks at: the whole crop when it fits the
// input at height 48, else its middle, as wide as the input allows, so that a
// long line keeps the shape of its letters rather than being squeezed.
QRect rapidClsWindow(const QSize &cropSize);

class RapidWorkPool;

// The text-line direction classifier: upright against turned 180 degrees.
class RapidClsModel
{
public:
    bool isLoaded() const;
    // Each run on one thread; cacheDir as in RapidSessionSettings.
    bool load(const QString &modelPath, const QString &cacheDir, QString *error);
    // One result per crop, in order. The crops are read in small batches, at
    // once on the pool's workers when one is given.
    bool classify(const QList<QImage> &crops, QList<RapidClsResult> *results, QString *error,
                  RapidWorkPool *pool = nullptr);

private:
    bool classifyBatch(const QList<QImage> &crops, qsizetype first, qsizetype count, RapidClsResult *results,
                       QString *error);

    RapidOnnxSession session;
    bool loaded = false;
};

} // namespace kelopane::ocr_rapid
