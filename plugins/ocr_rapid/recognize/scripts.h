#pragma once

#include <QString>

namespace kelopane::ocr_rapid {

// A character of a script that puts no spaces between its words, however
// wide the gap: Chinese and Japanese (Han, Hiragana, Katakana), each
// character a word of its own. Korean sets spaces between words, so Hangul
// is not one, though it is wide on a display as they are.
bool rapidWritesNoSpaces(char32_t c);

// True when the text holds such a character.
bool rapidWritesNoSpaces(const QString &text);

} // namespace kelopane::ocr_rapid
