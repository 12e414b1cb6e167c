#pragma once

#include "plugin/provider_interfaces.h"
#include "recognize/recognize.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QTransform>

namespace kelopane::ocr_rapid {

// A box of text running down rather than across: a line of a page turned by
// 90 or 270 degrees, or a turned label on an upright page.
bool rapidBoxIsTall(const QRect &box);

// The boxes of an upright page as its body and its turned labels, each in the
// order given: a label is a tall box that runs down further than one and a
// half of the page's line heights (the median height of its boxes that are
// not tall); a tall box about one line high is an upright word of a character
// or two. On a page of tall boxes alone, every one is a label.
void splitRapidTurnedLabels(const QList<QRect> &boxes, QList<QRect> *body, QList<QRect> *labels);

// True when more than half the boxes are tall: the page lies on its side.
bool rapidPageIsSideways(const QList<QRect> &boxes);

// True when the classifier is confident that a line's text is turned 180 degrees.
bool rapidLineIsTurned(const RapidClsResult &result);

// True when the lines the classifier is confident about, each weighing its
// box's width, are turned more than upright: the page is upside down. Tall
// boxes do not vote, as the classifier reads text across, not down.
bool rapidPageIsUpsideDown(const QList<QRect> &boxes, const QList<RapidClsResult> &results);

// The image turned clockwise by quarterTurns times 90 degrees, pixel for pixel.
QImage rapidTurnedImage(const QImage &image, int quarterTurns);

// Maps the coordinates of an image of size into those of the same image
// turned clockwise by quarterTurns times 90 degrees, pixel edges onto pixel
// edges.
QTransform rapidTurnTransform(const QSize &size, int quarterTurns);

// The better of two readings of one crop: the turned one when it holds text
// and the reading as it stands holds none or reads with less confidence.
bool rapidTurnedReadsBetter(const RapidRecResult &asIs, const RapidRecResult &turned);

// Turns the boxes of tokens read from a turned image (of turnedFrom's size,
// turned clockwise by quarterTurns) back into that image's pixels.
void mapRapidTokensFromTurned(const QSize &turnedFrom, int quarterTurns, QList<plugin::OcrToken> *tokens);

// Mirrors, within each of the boxes, the tokens that were made in it, as for
// a line that was read turned by 180 degrees: its first word stands at the
// box's right end.
void mirrorRapidTokensInBoxes(const QList<QRect> &boxes, QList<plugin::OcrToken> *tokens);

// Reverses, in each run of consecutive lines whose every token was made in
// one of the boxes, the order of the lines and of the boxes within each line,
// and numbers them anew: a block printed upside down reads from its bottom
// right. Tokens as for mirrorRapidTokensInBoxes, numbered lines in order.
void reverseRapidTurnedRuns(const QList<QRect> &boxes, QList<plugin::OcrToken> *tokens);

// A line that reads across a page on its own, such as a turned label, with
// its tokens (any line and word numbers) and the top edge it stands at.
struct RapidLoneLine
{
    int top = 0;
    QList<plugin::OcrToken> tokens;
};

// Puts each lone line, in order of top edges, before the first line of tokens
// whose top edge is lower, or after the last, and numbers every line and word
// anew from 0 in the resulting order.
void insertRapidLoneLines(QList<RapidLoneLine> loneLines, QList<plugin::OcrToken> *tokens);

} // namespace kelopane::ocr_rapid
