#pragma once

#include <QString>

// 1 - edit distance / length of the expected text, both texts without
// whitespace, so that reading order counts and line breaks and spacing do not;
// never below 0.
double characterAccuracy(const QString &expected, const QString &actual);

// 1 - word edit distance / expected words, words split at whitespace, so
// that words run together or split apart count; never below 0.
double wordAccuracy(const QString &expected, const QString &actual);
