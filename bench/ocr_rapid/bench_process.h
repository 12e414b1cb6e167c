#pragma once

#include <QStringList>

// Wall time and peak resident memory of one child process.
struct ProcessFigures
{
    bool ok = false;
    qint64 wallNanoseconds = 0;
    qint64 peakResidentKiB = 0;
};

// Runs program with arguments, its output discarded, and waits for it.
ProcessFigures runProcess(const QString &program, const QStringList &arguments);

// The program's path when it is found on PATH, else empty.
QString findProgram(const QString &name);
