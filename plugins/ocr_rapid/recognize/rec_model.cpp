#include "recognize/rec_model.h"

#include "engine/engine.h"
#include "error_message.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// What one run holds, with ONNX Runtime's blocks counted as they are taken
// and given back: 4 MiB whatever the width (bytes), and per input column
// 8.8 KiB of ONNX Runtime's (most of it the scores, 6625 classes every 8
// columns, 3.3 KiB a column, held twice as the last layer's output and as
// its softmax) and 0.75 KiB of the input's planes and scaled copy (3 x 48
// floats and 48 pixels). Measured 11.1 MiB at 808 columns, 15.1 at 1262.
constexpr qint64 kRecRunFixedBytes = qint64(4) << 20;
constexpr qint64 kRecRunColumnBytes = 9600;

// Recognition in flight at once holds at most this (bytes), some seven lines
// of a full-HD page (13 MiB each at about 950 columns), unless a page of long
// recognition raises it for its threads. Measured whole process on a full-HD
// page of 30 lines, 15 hardware threads, the median of 7 runs and the largest
// peak, in one run: unbounded 0.354 s and 228 MiB; 128 MiB 0.346 s, 225 MiB;
// 96 MiB 0.350 s, 212 MiB; 64 MiB 0.391 s, 199 MiB, a tenth slower.
constexpr qint64 kRecognitionBudgetBytes = qint64(96) << 20;

// The three likeliest classes of one time step, likeliest first: enough to
// name the likeliest class that is neither the blank nor a given character.
struct StepChoices
{
    // Unfilled places hold class 0, which the rival search skips as the blank.
    int classes[3] = {0, 0, 0};
    float scores[3] = {-1.0f, -1.0f, -1.0f};

    void offer(int k, float score)
    {
        // The strict comparison leaves equal scores in the order they were offered. Offering 0.4
        // to 0.6, 0.3, 0.1 gives 0.6, 0.4, 0.3.
        for (int i = 0; i < 3; ++i) {
            if (score > scores[i]) {
                for (int j = 2; j > i; --j) {
                    classes[j] = classes[j - 1];
                    scores[j] = scores[j - 1];
                }
                classes[i] = k;
                scores[i] = score;
                return;
            }
        }
    }
};

QString classText(int cls, const QStringList &dictionary)
{
    // cls must be 1 or more; both calls come after the blank is ruled out, whose index would be
    // -1.
    return cls <= dictionary.size() ? dictionary[cls - 1] : u" "_s;
}

// Appends the character of the run of steps [start, end] of one best class
// that is not the blank; the steps up to stop are the blanks after it.
void appendRun(int cls, int start, int end, int stop, const QList<StepChoices> &steps,
               const QStringList &dictionary, RapidRecResult *result)
{
    if (cls == 0)
        return;
    double sum = 0.0;
    for (int t = start; t <= end; ++t)
        sum += steps[t].scores[0];
    RapidRecChar c;
    c.text = classText(cls, dictionary);
    c.startStep = start;
    c.endStep = end;
    c.confidence = sum / (end - start + 1);
    int rival = 0;
    // The character and the blank can take two of the three places, so the third still names a
    // rival where both lead.
    for (int t = start; t < stop; ++t) {
        for (int i = 0; i < 3; ++i) {
            const int k = steps[t].classes[i];
            if (k != 0 && k != cls && steps[t].scores[i] > c.rivalScore) {
                rival = k;
                c.rivalScore = steps[t].scores[i];
            }
        }
    }
    if (rival != 0)
        c.rival = classText(rival, dictionary);
    result->chars.append(c);
}

} // namespace

int rapidRecInputWidth(const QSize &imageSize)
{
    // A 480 by 30 image gives 768. The height must not be 0, which recognize checks beforehand.
    const double width = std::round(double(imageSize.width()) / imageSize.height() * kRapidRecInputHeight);
    return static_cast<int>(std::clamp(width, double(kRapidRecMinInputWidth), double(kRapidRecMaxInputWidth)));
}

qint64 rapidRecInputColumns(const QList<QRect> &boxes)
{
    qint64 columns = 0;
    for (const QRect &box : boxes) {
        // Empty boxes are skipped, as they could divide by a height of 0. No upper cap is applied,
        // since long lines are read in pieces: a 960 by 24 box counts 1920.
        if (!box.isEmpty())
            columns += std::max<qint64>(kRapidRecMinInputWidth,
                                        qint64(box.width()) * kRapidRecInputHeight / box.height());
    }
    return columns;
}

QList<float> rapidRecInputTensor(const QImage &argb32)
{
    // Built on the first call and shared from then on; C++ runs the initialisation of a local
    // static once even when threads arrive together.
    static const RapidChannelTable scaled = rapidChannelTable(kRapidRecNorm);
    return rapidPlanarTensor(argb32, scaled, scaled, scaled);
}

void decodeRapidRecSteps(const float *scores, int steps, int classes, const QStringList &dictionary,
                         RapidRecResult *result)
{
    result->chars.clear();
    QList<StepChoices> choices(steps);
    for (int t = 0; t < steps; ++t) {
        const float *row = scores + qsizetype(t) * classes;
        StepChoices &step = choices[t];
        for (int k = 0; k < classes; ++k) {
            if (row[k] > step.scores[2])
                step.offer(k, row[k]);
        }
    }

    result->timeSteps = steps;
    for (int t = 0; t < steps;) {
        // Steps with best classes 5 5 0 5 give two characters, as the blank between them ends the
        // first run; its stop is 3, so step 2 still counts for its rival.
        const int cls = choices[t].classes[0];
        int u = t + 1;
        while (u < steps && choices[u].classes[0] == cls)
            ++u;
        int stop = u;
        while (stop < steps && choices[stop].classes[0] == 0)
            ++stop;
        appendRun(cls, t, u - 1, stop, choices, dictionary, result);
        t = u;
    }

    result->text = rapidRecText(result->chars);
    result->confidence = rapidRecConfidence(result->chars);
}

bool readRapidRecDictionary(const QString &path, QStringList *entries, QString *error)
{
    if (QFileInfo::exists(path) && !isRapidRegularFile(path))
        return fail(error, u"recognition dictionary is not a regular file: %1"_s.arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(error, u"cannot open recognition dictionary: %1"_s.arg(path));
    entries->clear();
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        QString line = stream.readLine();
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty lines are kept, as a class number is a line's position and a dropped line would
        // shift every class after it.
        entries->append(line);
    }
    if (entries->isEmpty())
        return fail(error, u"recognition dictionary is empty: %1"_s.arg(path));
    return true;
}

bool RapidRecModel::load(const QString &modelPath, const QString &dictPath, QString *error)
{
    return load(modelPath, dictPath, QString(), error);
}

bool RapidRecModel::load(const QString &modelPath, const QString &dictPath, const QString &cacheDir, QString *error)
{
    return load(modelPath, dictPath, RapidSessionSettings{1, cacheDir}, error);
}

bool RapidRecModel::load(const QString &modelPath, const QString &dictPath, const RapidSessionSettings &settings,
                         QString *error)
{
    const bool loaded = session.load(modelPath, settings, error) && readRapidRecDictionary(dictPath, &dictionary, error);
    lineSessionLoaded = loaded;
    return loaded;
}

bool RapidRecModel::loadPoolSession(const QString &modelPath, const QString &dictPath, const QString &cacheDir,
                                        QString *error)
{
    poolSessionLoaded = poolSession.load(modelPath, RapidSessionSettings{0, cacheDir}, error)
                     && readRapidRecDictionary(dictPath, &dictionary, error);
    if (poolSessionLoaded)
        warmUp();
    return poolSessionLoaded;
}

void RapidRecModel::warmUp()
{
    // A session's first run pages in ONNX Runtime's code and data for it,
    // which costs a cold line some 10 ms and a cold page some 30: spent on a
    // blank square here, while the first page is still being detected.
    QImage blank(kRapidRecInputHeight, kRapidRecInputHeight, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    RapidRecResult ignored;
    recognize(blank, &ignored, nullptr, true);
}

bool RapidRecModel::loadLineSession(const QString &modelPath, const QString &cacheDir, QString *error)
{
    const bool loaded = poolSession.isLoaded()
                        && (session.loadBeside(poolSession, RapidSessionSettings{1, QString()}, nullptr)
                            || session.load(modelPath, RapidSessionSettings{1, cacheDir}, error));
    lineSessionLoaded = loaded;
    return loaded;
}

qint64 rapidRecRunBytes(int inputWidth)
{
    return kRecRunFixedBytes + kRecRunColumnBytes * inputWidth;
}

RapidMemoryBudget *rapidRecognitionBudget()
{
    static RapidMemoryBudget budget(kRecognitionBudgetBytes);
    return &budget;
}

bool RapidRecModel::recognize(const QImage &image, RapidRecResult *result, QString *error, bool onPool)
{
    *result = RapidRecResult();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return fail(error, u"recognition input image is empty"_s);
    const int width = rapidRecInputWidth(image.size());
    const RapidBudgetShare share(rapidRecognitionBudget(), rapidRecRunBytes(width));
    const QList<float> input = rapidRecInputTensor(rapidScaledArgb32(image, QSize(width, kRapidRecInputHeight)));
    const TensorShape inputShape{{1, 3, kRapidRecInputHeight, width}};

    // Decoded where ONNX Runtime left the scores: a long line's are megabytes.
    QString shapeError;
    const auto decode = [&](const float *scores, qint64 count, const TensorShape &outputShape) {
        if (outputShape.dims.size() != 3) {
            shapeError = u"unexpected recognition output shape"_s;
            return false;
        }
        const int steps = static_cast<int>(outputShape.dims[1]);
        const int classes = static_cast<int>(outputShape.dims[2]);
        if (steps <= 0 || classes < 2 || count < qint64(steps) * classes) {
            shapeError = u"recognition output size mismatch"_s;
            return false;
        }
        decodeRapidRecSteps(scores, steps, classes, dictionary, result);
        return true;
    };
    RapidOnnxSession &runner = (onPool || !lineSessionLoaded) && poolSessionLoaded ? poolSession : session;
    if (runner.run(input, inputShape, decode, error))
        return true;
    *result = RapidRecResult();
    return shapeError.isEmpty() ? false : fail(error, shapeError);
}

} // namespace kelopane::ocr_rapid
