#pragma once

#include <QList>
#include <QString>

#include <algorithm>

namespace kelopane::ocr_rapid {

// One character the CTC decoder emitted, with the run of time steps behind it.
struct RapidRecChar
{
    QString text;
    int startStep = 0;
    int endStep = 0;
    double confidence = 0.0;
    // The likeliest other character over this one's steps and the blank
    // steps after it, and its highest score there: empty and 0 when none.
    QString rival = {};
    double rivalScore = 0.0;
    // A space put in where a long line was cut into pieces at a wide gap, not
    // read by the recogniser: the ink judges it as it judges any other gap.
    bool atCut = false;
};

struct RapidRecResult
{
    QString text;
    double confidence = 0.0;
    QList<RapidRecChar> chars;
    int timeSteps = 0;
};

// A line's text as its characters spell it, without blanks at its ends.
inline QString rapidRecText(const QList<RapidRecChar> &chars)
{
    QString text;
    for (const RapidRecChar &c : chars)
        text += c.text;
    return text.trimmed();
}

// A line's confidence: the mean of its characters', 0 without characters.
inline double rapidRecConfidence(const QList<RapidRecChar> &chars)
{
    double sum = 0.0;
    for (const RapidRecChar &c : chars)
        sum += c.confidence;
    return chars.isEmpty() ? 0.0 : sum / chars.size();
}

// True when no character holds a letter or digit: marks alone, as a speck or
// a line of brackets reads.
inline bool rapidRecMarksOnly(const QList<RapidRecChar> &chars)
{
    return std::all_of(chars.cbegin(), chars.cend(), [](const RapidRecChar &c) {
        return std::none_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return u.isLetterOrNumber(); });
    });
}

} // namespace kelopane::ocr_rapid
