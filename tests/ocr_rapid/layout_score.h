#pragma once

#include <QString>
#include <QStringList>

// 1 - edit distance / length of the expected text, both texts without
// whitespace, so that reading order counts and line breaks and spacing do not;
// never below 0.
double characterAccuracy(const QString &expected, const QString &actual);

// 1 - word edit distance / expected words, words split at whitespace, so
// that words run together or split apart count; never below 0.
double wordAccuracy(const QString &expected, const QString &actual);

// The edits behind those figures, for scores pooled over many pages: between
// the two texts without whitespace, and between two lists of words.
qsizetype characterEdits(const QString &expected, const QString &actual);
// Edits between the two texts, whitespace counted as any character.
qsizetype textEdits(const QString &expected, const QString &actual);
qsizetype wordEdits(const QStringList &expected, const QStringList &actual);
// Characters of a text that are not whitespace.
qsizetype printedCharacters(const QString &text);
