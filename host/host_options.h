#pragma once

#include <QString>
#include <QStringList>

namespace kelopane::host {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct HostOptions
{
    QString command;
    QStringList arguments;
    QStringList pluginDirs;
    bool json = false;
    QString annotatePath;
    QString translateTo;
};

bool parseHostOptions(const QStringList &args, HostOptions *options, QString *error);
QString hostUsage();

} // namespace kelopane::host
