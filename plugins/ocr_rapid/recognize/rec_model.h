#pragma once

#include "engine/engine.h"
#include "recognize/rec_result.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

namespace kelopane::ocr_rapid {

class RapidMemoryBudget;

// Network input width of a line image scaled to height 48, within 16 to 1280.
int rapidRecInputWidth(const QSize &imageSize);

// Network input columns of reading the given line boxes, long lines in
// pieces: a measure of the page's recognition work.
qint64 rapidRecInputColumns(const QList<QRect> &boxes);

// Planar blue, green, red tensor data of an ARGB32 image, scaled to -1 .. 1.
QList<float> rapidRecInputTensor(const QImage &argb32);

// The memory one run of recognition holds for an input inputWidth columns
// wide (bytes), as its share of rapidRecognitionBudget().
qint64 rapidRecRunBytes(int inputWidth);

// The budget that recognition runs of every thread and call share, so that a
// page of long or many wide lines waits for room rather than growing.
RapidMemoryBudget *rapidRecognitionBudget();

// Greedy CTC decoding of steps rows of classes scores; class 0 is the blank
// and class k reads dictionary[k - 1], or a space beyond the dictionary.
void decodeRapidRecSteps(const float *scores, int steps, int classes, const QStringList &dictionary,
                         RapidRecResult *result);

// One entry per line, nothing trimmed but the line end; entries stays as it
// was when the file cannot be opened.
bool readRapidRecDictionary(const QString &path, QStringList *entries, QString *error);

// recognize may be called from several threads at once. The lines of a page
// of short recognition, as most pages and every small selection are, read
// on the session over ONNX Runtime's pool for the whole process, each taking
// a share of its threads. Those of a page of long recognition (a large scan)
// each run on a one-thread session instead, so that its many lines are read
// in parallel rather than each spread thinly over many threads. Both give
// the same scores.
class RapidRecModel
{
public:
    bool load(const QString &modelPath, const QString &dictPath, QString *error);
    // cacheDir as in RapidSessionSettings.
    bool load(const QString &modelPath, const QString &dictPath, const QString &cacheDir, QString *error);
    // Other thread settings, for comparisons.
    bool load(const QString &modelPath, const QString &dictPath, const RapidSessionSettings &settings,
              QString *error);
    // The pages' way, in two steps: first the pool session and the
    // dictionary, which is all most pages need; then, once a page of long
    // recognition comes, the one-thread session, built beside the first
    // while lines are read. Until it is loaded, and where it fails, every
    // line reads on the pool session, with the same scores.
    bool loadPoolSession(const QString &modelPath, const QString &dictPath, const QString &cacheDir,
                             QString *error);
    bool loadLineSession(const QString &modelPath, const QString &cacheDir, QString *error);
    // Takes an image of any format; an ARGB32 one is read without a conversion.
    // onPool: read on the pool session, as a page of short recognition is.
    bool recognize(const QImage &image, RapidRecResult *result, QString *error, bool onPool = false);

private:
    void warmUp();

    RapidOnnxSession session;
    RapidOnnxSession poolSession;
    // Set once the one-thread session is ready, which recognize may read meanwhile.
    std::atomic<bool> lineSessionLoaded{false};
    bool poolSessionLoaded = false;
    QStringList dictionary;
};

} // namespace kelopane::ocr_rapid
