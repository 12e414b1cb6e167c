/*
 * Classifies characters by Unicode script and code point, to tell text written without spaces and
 * to pick out alphabet letters and digits.
 */
#include "recognize/scripts.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace kelopane::ocr_rapid {

bool rapidWritesNoSpaces(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

bool rapidWritesNoSpaces(const QString &text)
{
    // Decoded to code points first, since a Han character beyond the BMP takes two UTF-16 units.
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return rapidWritesNoSpaces(char32_t(c)); });
}

bool rapidIsAlphabetLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() < 0x1100;
}

} // namespace kelopane::ocr_rapid
