#pragma once

#include <QString>

// 1 - edit distance / length of the expected text, both texts without
// whitespace, so that reading order counts and line breaks and spacing do not;
// never below 0.
double characterAccuracy(const QString &expected, const QString &actual);
