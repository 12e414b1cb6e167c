#include "tokens/assembly.h"

#include "engine/engine.h"
#include "error_message.h"
#include "recognize/recognize.h"
#include "tokens/word_segmentation.h"

namespace kelopane::ocr_rapid {

void appendRapidBoxTokens(const RapidRecResult &read, const QRect &box, int lineIndex,
                          QList<plugin::OcrToken> *tokens)
{
    RapidRecResult rec = read;
    narrowRapidLatinForms(&rec);
    readRapidZerosAsLetters(&rec);
    readRapidWordShapes(&rec, rapidEnglishWords());
    closeRapidCurlyQuotes(&rec);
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

bool assembleRapidLineTokens(const QList<QList<QRect>> &lines, const RapidBoxRecognizer &recognizeBox,
                             QList<plugin::OcrToken> *tokens, QString *error, RapidWorkPool *pool)
{
    QList<QRect> readingOrder;
    QList<int> lineOfIndex;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        readingOrder.append(lines.at(l));
        lineOfIndex.append(QList<int>(lines.at(l).size(), int(l)));
    }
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
        const int line = lineOfIndex.at(i);
        if (line != prevLine) {
            prevLine = line;
            ++lineIndex;
        }
        appendRapidBoxTokens(reading.rec, readingOrder.at(i), lineIndex, tokens);
    }
    numberRapidWords(tokens);
    if (failures > 0 && failures == readingOrder.size())
        return fail(error, firstFailure->error);
    return true;
}

} // namespace kelopane::ocr_rapid
