#pragma once

#include "recognize/line_pieces.h"
#include "recognize/rec_result.h"

#include <QImage>
#include <QStringList>

namespace kelopane::ocr_rapid {

class RapidWordList;

// The languages a line is read in, with the word lists of those that have one.
struct RapidLanguageWords
{
    QStringList languages;
    QList<const RapidWordList *> lists; // of the languages other than English
    const RapidWordList *english = nullptr;
    QStringList listed; // the language of each of lists

    bool expectsMarks() const;
    bool knows(const QString &word) const;
};

// The languages' word lists, loaded on first use.
RapidLanguageWords rapidLanguageWords(const QStringList &languages);

// Which of the languages that write marks have no word list installed, for
// `list`; empty when all have one.
QString rapidAccentWordListNote(const QStringList &languages);

// The recogniser's dictionary lacks most accented letters: they come out
// bare (schone for schöne) or as another sign (StraBe, comi6). Each Latin
// letter's columns are looked at for a mark above its body or under its
// baseline; what the ink shows clearly is put on the letter when the
// languages' alphabets write it so; where the ink leaves the mark in doubt
// (a mark touching its letter, a shape too small to tell) the languages'
// word lists decide, and no word that English knows gains a mark by them.
// Does nothing where only English is expected, nor on a line whose words
// none of the languages' lists knows more of than English's does; a line
// takes the marks of the languages whose lists do (and of those without a
// list). Needs the characters on crop
// columns (fitRapidCharsToInk).
void readRapidAccents(const QImage &crop, const RapidLineInk &ink, const RapidLanguageWords &words,
                      RapidRecResult *rec);

} // namespace kelopane::ocr_rapid
