/*
 * Splits a recognised line into words and turns a digit 0 into the letter O or o where the letters
 * around it settle the reading. The entry function finds runs of characters that hold a letter or
 * digit and hands each to fixWord, which edits the character list in place and reports through one
 * shared flag whether anything changed. The line's text is rebuilt only in that case, so text and
 * characters stay in step. Steps and confidences are left as the recogniser gave them.
 */
#include "recognize/letter_zeros.h"

#include "recognize/scripts.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelopane::ocr_rapid {

namespace {

// A leading zero read for O is followed by at least this many letters: "0ver"
// is a word, "0px" and "0em" are lengths.
constexpr int kLettersAfterLeadingZero = 3;

bool isLetterChar(const RapidRecChar &c)
{
    return c.text.size() == 1 && c.text.at(0).isLetter() && rapidIsAlphabetLetterOrDigit(c.text.at(0));
}

bool isZero(const RapidRecChar &c)
{
    return c.text == u"0"_s;
}

bool isWordChar(const RapidRecChar &c)
{
    return std::any_of(c.text.cbegin(), c.text.cend(), [](QChar u) { return u.isLetterOrNumber(); });
}

// Letters of one case after a leading zero, up to the word's end.
bool leadingZeroStartsWord(const QList<RapidRecChar> &chars, qsizetype zero, qsizetype end)
{
    if (end - zero - 1 < kLettersAfterLeadingZero)
        return false;
    const QChar second = chars.at(zero + 1).text.at(0);
    if (second.toLower() == u'x' || second.toLower() == u'b')
        return false;
    const bool upper = second.isUpper();
    // A second zero fails the letter test too, so "0ver0" keeps its leading zero.
    for (qsizetype k = zero + 1; k < end; ++k) {
        const QChar u = chars.at(k).text.at(0);
        if (!isLetterChar(chars.at(k)) || u.isUpper() != upper)
            return false;
    }
    return true;
}

void fixWord(QList<RapidRecChar> *chars, qsizetype begin, qsizetype end, bool *changed)
{
    int letters = 0;
    // One other digit, as in "B0X7", ends the work before a zero is touched.
    for (qsizetype k = begin; k < end; ++k) {
        if (isLetterChar(chars->at(k)))
            ++letters;
        else if (!isZero(chars->at(k)))
            return;
    }
    if (letters == 0)
        return;
    for (qsizetype k = begin; k < end; ++k) {
        if (!isZero(chars->at(k)))
            continue;
        if (k == begin) {
            if (leadingZeroStartsWord(*chars, k, end)) {
                (*chars)[k].text = u"O"_s;
                *changed = true;
            }
            continue;
        }
        // Both neighbours must be letters, so in "B00X" neither zero changes, and a zero at the
        // word's end stays. Testing k + 1 first keeps the read inside the word.
        if (k + 1 >= end || !isLetterChar(chars->at(k - 1)) || !isLetterChar(chars->at(k + 1)))
            continue;
        const QChar before = chars->at(k - 1).text.at(0);
        const QChar after = chars->at(k + 1).text.at(0);
        if (before.isUpper() && after.isUpper()) {
            (*chars)[k].text = u"O"_s;
            *changed = true;
        } else if (before.isLower() && after.isLower()) {
            (*chars)[k].text = u"o"_s;
            *changed = true;
        }
    }
}

} // namespace

void readRapidZerosAsLetters(RapidRecResult *rec)
{
    QList<RapidRecChar> &chars = rec->chars;
    bool changed = false;
    qsizetype begin = 0;
    // Running one past the last character closes a word that reaches the line's end.
    for (qsizetype i = 0; i <= chars.size(); ++i) {
        if (i < chars.size() && isWordChar(chars.at(i)))
            continue;
        if (i > begin)
            fixWord(&chars, begin, i, &changed);
        begin = i + 1;
    }
    if (changed)
        rec->text = rapidRecText(rec->chars);
}

} // namespace kelopane::ocr_rapid
