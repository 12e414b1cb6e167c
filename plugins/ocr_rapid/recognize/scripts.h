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

// A letter or digit of the alphabets encoded before U+1100 (Latin, Greek,
// Cyrillic and the like), which set their words letter by letter with spaces
// between; the recogniser's characters from U+1100 on are CJK, kana, Hangul
// and full-width forms.
bool rapidIsAlphabetLetterOrDigit(QChar c);

} // namespace kelopane::ocr_rapid
