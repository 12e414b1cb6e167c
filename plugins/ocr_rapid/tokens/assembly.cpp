#include "tokens/assembly.h"

#include "error_message.h"
#include "recognize/half_width.h"
#include "tokens/word_segmentation.h"
#include "engine/work_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace kelopane::ocr_rapid {

namespace {

constexpr double kRowHeightShare = 0.5;
constexpr double kRowTolerance = 0.65;
constexpr double kRowToleranceFloor = 6.0;
constexpr double kLineChange = 0.65;

struct BoxRow
{
    QList<QRect> boxes;
    double heightSum = 0.0;
    double centerSum = 0.0;

    bool accepts(const QRect &box) const
    {
        const double count = double(boxes.size());
        const double avgHeight = heightSum / count;
        const double avgCenter = centerSum / count;
        const double tolerance
            = std::max(((box.height() + avgHeight) * kRowHeightShare) * kRowTolerance, kRowToleranceFloor);
        return std::abs(rapidBoxCenterY(box) - avgCenter) <= tolerance;
    }

    void add(const QRect &box)
    {
        boxes.append(box);
        heightSum += box.height();
        centerSum += rapidBoxCenterY(box);
    }
};

bool readsBefore(const QRect &a, const QRect &b)
{
    const int ca = rapidBoxCenterY(a);
    const int cb = rapidBoxCenterY(b);
    return ca < cb || (ca == cb && a.left() < b.left());
}

} // namespace

int rapidBoxCenterY(const QRect &box)
{
    return (box.top() + box.bottom()) / 2;
}

QList<QList<QRect>> groupRapidBoxRows(const QList<QRect> &boxes)
{
    QList<QRect> sorted = boxes;
    std::sort(sorted.begin(), sorted.end(), readsBefore);

    QList<BoxRow> rows;
    for (const QRect &box : std::as_const(sorted)) {
        auto row = std::find_if(rows.begin(), rows.end(), [&box](const BoxRow &r) { return r.accepts(box); });
        if (row == rows.end()) {
            rows.append(BoxRow());
            row = rows.end() - 1;
        }
        row->add(box);
    }

    QList<QList<QRect>> result;
    result.reserve(rows.size());
    for (const BoxRow &row : std::as_const(rows))
        result.append(row.boxes);
    return result;
}

QList<QRect> orderRapidBoxes(const QList<QRect> &boxes)
{
    QList<QRect> order;
    order.reserve(boxes.size());
    for (QList<QRect> row : groupRapidBoxRows(boxes)) {
        std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        order.append(row);
    }
    return order;
}

int advanceRapidLineCounter(const QRect &box, RapidLineCounter *counter)
{
    const int cy = rapidBoxCenterY(box);
    if (counter->prevCy >= 0 && box.height() * kLineChange < std::abs(cy - counter->prevCy))
        ++counter->lineIndex;
    counter->prevCy = cy;
    return counter->lineIndex;
}

void appendRapidBoxTokens(const RapidRecResult &read, const QRect &box, int lineIndex,
                          QList<plugin::OcrToken> *tokens)
{
    RapidRecResult rec = read;
    narrowRapidLatinForms(&rec);
    const QRectF lineRect(box);
    const QList<RapidOcrWordSegment> segments = buildRapidOcrWordSegments(rec, lineRect);
    if (segments.isEmpty()) {
        tokens->append({rec.text, lineRect, lineIndex, 0, rec.confidence});
        return;
    }
    for (const RapidOcrWordSegment &segment : segments)
        tokens->append({segment.text, segment.boundingBox, lineIndex, 0, segment.confidence});
}

void numberRapidWords(QList<plugin::OcrToken> *tokens)
{
    int prevLine = -1;
    int next = 0;
    for (plugin::OcrToken &token : *tokens) {
        if (token.lineIndex != prevLine) {
            prevLine = token.lineIndex;
            next = 0;
        }
        token.wordIndex = next++;
    }
}

namespace {

// The line of a box that yields text, called for those boxes in reading order.
using RapidLineOfBox = std::function<int(qsizetype index, const QRect &box)>;

bool assembleTokens(const QList<QRect> &readingOrder, const RapidLineOfBox &lineOfBox,
                    const RapidBoxRecognizer &recognizeBox, QList<plugin::OcrToken> *tokens, QString *error,
                    RapidWorkPool *pool)
{
    struct Reading
    {
        bool ok = false;
        RapidRecResult rec;
        QString error;
    };
    // Each box is read into its own slot; line numbers need the boxes in order,
    // so they are counted only once every box is read.
    QList<Reading> readings(readingOrder.size());
    Reading *read = readings.data();
    forEachRapidIndex(
        readingOrder.size(),
        [&](qsizetype i) { read[i].ok = recognizeBox(readingOrder.at(i), &read[i].rec, &read[i].error); }, pool);

    const Reading *firstFailure = nullptr;
    qsizetype failures = 0;
    int prevLine = -1;
    int lineIndex = -1;
    for (qsizetype i = 0; i < readingOrder.size(); ++i) {
        const Reading &reading = readings.at(i);
        if (!reading.ok) {
            if (failures++ == 0)
                firstFailure = &reading;
            continue;
        }
        if (reading.rec.text.isEmpty())
            continue;
        const QRect &box = readingOrder.at(i);
        const int line = lineOfBox(i, box);
        if (line != prevLine) {
            prevLine = line;
            ++lineIndex;
        }
        appendRapidBoxTokens(reading.rec, box, lineIndex, tokens);
    }
    numberRapidWords(tokens);
    if (failures > 0 && failures == readingOrder.size())
        return fail(error, firstFailure->error);
    return true;
}

} // namespace

bool assembleRapidTokens(const QList<QRect> &readingOrder, const RapidBoxRecognizer &recognizeBox,
                         QList<plugin::OcrToken> *tokens, QString *error, RapidWorkPool *pool)
{
    RapidLineCounter counter;
    const auto lineOfBox = [&counter](qsizetype, const QRect &box) { return advanceRapidLineCounter(box, &counter); };
    return assembleTokens(readingOrder, lineOfBox, recognizeBox, tokens, error, pool);
}

bool assembleRapidLineTokens(const QList<QList<QRect>> &lines, const RapidBoxRecognizer &recognizeBox,
                             QList<plugin::OcrToken> *tokens, QString *error, RapidWorkPool *pool)
{
    QList<QRect> order;
    QList<int> lineOfIndex;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        order.append(lines.at(l));
        lineOfIndex.append(QList<int>(lines.at(l).size(), int(l)));
    }
    const auto lineOfBox = [&lineOfIndex](qsizetype i, const QRect &) { return lineOfIndex.at(i); };
    return assembleTokens(order, lineOfBox, recognizeBox, tokens, error, pool);
}

} // namespace kelopane::ocr_rapid
