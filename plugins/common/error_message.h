#pragma once

#include <QString>

namespace kelopane {

// Every error out-parameter may be null: the caller then does not want the message.
inline void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// The usual last step of a failing path: `return fail(error, message);`.
inline bool fail(QString *error, const QString &message)
{
    setError(error, message);
    return false;
}

} // namespace kelopane
