#pragma once

#include "plugin/provider_interfaces.h"
#include "recognize/rec_result.h"

#include <QList>
#include <QRect>

#include <functional>

namespace kelopane::ocr_rapid {

class RapidWorkPool;

// Integer midpoint of the inclusive top and bottom edges, truncated toward zero.
int rapidBoxCenterY(const QRect &box);

// Rows of detected boxes, top to bottom; a box joins the first row whose mean
// centre is within tolerance of its own. Boxes inside a row keep the order in
// which they joined it.
QList<QList<QRect>> groupRapidBoxRows(const QList<QRect> &boxes);

// The boxes in the order they are read: row by row, each row left to right.
QList<QRect> orderRapidBoxes(const QList<QRect> &boxes);

// Follows the vertical position of the last recognised box to tell when the
// text moves on to a new line.
struct RapidLineCounter
{
    int lineIndex = 0;
    int prevCy = -1;
};

// Returns the line number of a recognised box and records it as the previous one.
int advanceRapidLineCounter(const QRect &box, RapidLineCounter *counter);

// One token per word segment of the box's line, or one for the whole line
// when it splits into none. Word numbers are left at 0.
void appendRapidBoxTokens(const RapidRecResult &rec, const QRect &box, int lineIndex,
                          QList<plugin::OcrToken> *tokens);

// Numbers the tokens of each run of equal line numbers from 0.
void numberRapidWords(QList<plugin::OcrToken> *tokens);

// Reads one box; false (with a message) or an empty text means the box
// yields nothing. With a pool it is called from several threads at once.
using RapidBoxRecognizer = std::function<bool(const QRect &box, RapidRecResult *rec, QString *error)>;

// Recognises the boxes, several at once on the pool's workers when one is
// given, and appends their numbered tokens in reading order: the tokens do
// not depend on the pool. Boxes that yield nothing use up no line or word
// number. Fails with the message of the first box in reading order only when
// every box failed: a model that cannot read at all must not pass for an
// empty page.
bool assembleRapidTokens(const QList<QRect> &readingOrder, const RapidBoxRecognizer &recognizeBox,
                         QList<plugin::OcrToken> *tokens, QString *error, RapidWorkPool *pool = nullptr);

// As assembleRapidTokens, for boxes already split into lines in reading
// order: each line that yields text takes the next line number, whatever the
// height of its boxes.
bool assembleRapidLineTokens(const QList<QList<QRect>> &lines, const RapidBoxRecognizer &recognizeBox,
                             QList<plugin::OcrToken> *tokens, QString *error, RapidWorkPool *pool = nullptr);

} // namespace kelopane::ocr_rapid
