#pragma once

namespace kelopane {

// CJK ideographs with their radicals, symbols and supplementary planes, kana,
// Hangul syllables, the CJK compatibility forms and the full-width forms:
// the characters of CJK text, which set their punctuation full-width and
// take no space before or after a neighbour of their own kind.
inline bool isCjkOrFullWidth(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFF);
}

} // namespace kelopane
