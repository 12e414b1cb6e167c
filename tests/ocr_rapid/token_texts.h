#pragma once

#include "plugin/provider_interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>

// Token texts as the OCR tests compare them, joined with "|" so that a failed
// comparison shows them all.
namespace kelopane::testing {

inline QString tokenTexts(const QList<plugin::OcrToken> &tokens)
{
    QStringList out;
    for (const plugin::OcrToken &t : tokens)
        out << t.text;
    return out.join(u'|');
}

// The words of the lines, as the plugin returns them for text without punctuation.
inline QString lineWords(const QStringList &lines)
{
    return lines.join(u' ').split(u' ', Qt::SkipEmptyParts).join(u'|');
}

} // namespace kelopane::testing
