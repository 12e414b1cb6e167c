#include "recognize/half_width.h"

#include "cjk_text.h"

#include <algorithm>

namespace kelopane::ocr_rapid {

namespace {

// The full-width forms of the printable ASCII characters, '!' to '~'.
constexpr char16_t kFullWidthFirst = 0xFF01;
constexpr char16_t kFullWidthLast = 0xFF5E;
constexpr char16_t kFullWidthOffset = 0xFF01 - u'!';

bool isFullWidthAscii(const QString &text)
{
    return text.size() == 1 && text.at(0).unicode() >= kFullWidthFirst && text.at(0).unicode() <= kFullWidthLast;
}

bool isAscii(const QString &text)
{
    return text.size() == 1 && text.at(0).unicode() > u' ' && text.at(0).unicode() < 0x7F;
}

// CJK text, the full-width forms left as they are among it included.
bool isCjkNeighbour(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.cbegin(), codePoints.cend(), [](uint c) { return isCjkOrFullWidth(c); });
}

QString narrowed(const QString &text)
{
    return QString(QChar(char16_t(text.at(0).unicode() - kFullWidthOffset)));
}

} // namespace

void narrowRapidLatinForms(RapidRecResult *result)
{
    QList<RapidRecChar> &chars = result->chars;
    bool changed = false;
    // Letters and digits first, so that the punctuation beside them sees Latin neighbours.
    for (RapidRecChar &c : chars) {
        if (isFullWidthAscii(c.text) && c.text.at(0).isLetterOrNumber()) {
            c.text = narrowed(c.text);
            changed = true;
        }
    }
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (!isFullWidthAscii(chars.at(i).text))
            continue;
        const QString before = i > 0 ? chars.at(i - 1).text : QString();
        const QString after = i + 1 < chars.size() ? chars.at(i + 1).text : QString();
        if (isCjkNeighbour(before) || isCjkNeighbour(after) || !(isAscii(before) || isAscii(after)))
            continue;
        chars[i].text = narrowed(chars.at(i).text);
        changed = true;
    }
    if (!changed)
        return;
    result->text = rapidRecText(chars);
}

} // namespace kelopane::ocr_rapid
