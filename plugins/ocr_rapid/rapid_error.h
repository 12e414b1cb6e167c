#pragma once

#include <QString>

namespace kelopane::ocr_rapid {

// Every error out-parameter may be null; the message is then dropped.
inline void setRapidError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace kelopane::ocr_rapid
