#pragma once

#include <QStringList>

// Wall time and peak resident memory of one child process.
struct ProcessFigures
{
    bool ok = false;
    qint64 wallNanoseconds = 0;
    qint64 peakResidentKiB = 0;
};

// Runs program with arguments, its output discarded, and waits for it. The
// child is started by a small helper process, this program started anew, as
// a child's peak memory starts from that of the process that starts it.
ProcessFigures runProcess(const QString &program, const QStringList &arguments);

// Resident memory of program once it has done its work and waits, idle, on a
// standard input that stays open (kelo-pane-host reading "-" after its
// files); -1 if it ended before.
qint64 idleResidentKiB(const QString &program, const QStringList &arguments);

// The helper's side: when argv asks for it, runs the command it names, prints
// its figures and returns true; call it first thing in main.
bool runMeasuredProcess(int argc, char **argv);
