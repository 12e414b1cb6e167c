#pragma once

#include "plugin/provider_interfaces.h"
#include "recognize/recognize.h"

#include <QList>
#include <QRect>

#include <functional>

namespace kelopane::ocr_rapid {

class RapidWorkPool;

// One token per word segment of the box's line, or one for the whole line
// when it splits into none. Word numbers are left at 0.
void appendRapidBoxTokens(const RapidRecResult &rec, const QRect &box, int lineIndex,
                          QList<plugin::OcrToken> *tokens);

// Numbers the tokens of each run of equal line numbers from 0.
void numberRapidWords(QList<plugin::OcrToken> *tokens);

// Reads one box; false (with a message) or an empty text means the box
// yields nothing. With a pool it is called from several threads at once.
using RapidBoxRecognizer = std::function<bool(const QRect &box, RapidRecResult *rec, QString *error)>;

// Recognises the boxes of the lines, given in reading order, several at once
// on the pool's workers when one is given, and appends their numbered tokens
// in reading order: the tokens do not depend on the pool. Each line that
// yields text takes the next line number, whatever the height of its boxes;
// boxes that yield nothing use up no word number. Fails with the message of
// the first box in reading order only when every box failed: a model that
// cannot read at all must not pass for an empty page.
bool assembleRapidLineTokens(const QList<QList<QRect>> &lines, const RapidBoxRecognizer &recognizeBox,
                             QList<plugin::OcrToken> *tokens, QString *error, RapidWorkPool *pool = nullptr);

} // namespace kelopane::ocr_rapid
