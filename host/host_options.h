#pragma once

#include <QString>
#include <QStringList>

namespace kelopane::host {

enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitNothingFound = 3 };

struct HostOptions
{
    // One of "list", "scan", "ocr", "translate", "help" (print helpText) and "version".
    QString command;
    QStringList arguments;
    QStringList pluginDirs;
    bool json = false;
    bool text = false;
    // Text and translation segments per paragraph rather than per line.
    bool paragraphs = false;
    QString annotatePath;
    QString translateTo;
    QString helpText;
};

bool parseHostOptions(const QStringList &args, HostOptions *options, QString *error);
QString hostUsage();
QString hostVersion();

} // namespace kelopane::host
