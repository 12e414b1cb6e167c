#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kelopane::host {

void printJson(const QJsonObject &object);
void printLine(const QString &line);
void printError(const QString &line);

// Control characters shown as escapes so that one result stays on one row.
QString singleLine(const QString &text);

// Rows padded into columns; the last column is not padded.
QStringList tableRows(const QStringList &header, const QList<QStringList> &rows);

} // namespace kelopane::host
