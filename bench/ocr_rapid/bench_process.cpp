#include "bench_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

const char kHelperFlag[] = "--measure-process";
// A process whose processor time has not moved for this many samples this
// far apart is idle: past ONNX Runtime's spinning workers and the memory
// given back after a call, and 5 clock ticks of the kernel's 100 a second.
constexpr int kIdleSamples = 10;
constexpr int kSampleMilliseconds = 50;

int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User and system clock ticks of a process so far, -1 once it is gone.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the stat file's 14th and 15th fields.
    constexpr int kUtimeAfterName = 11;
    if (fields.size() <= kUtimeAfterName + 1)
        return -1;
    return fields.at(kUtimeAfterName).toLongLong() + fields.at(kUtimeAfterName + 1).toLongLong();
}

qint64 statusKiB(qint64 pid, const QByteArray &field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

qint64 idleResidentKiB(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program, arguments);
    if (!child.waitForStarted())
        return -1;
    const qint64 pid = child.processId();
    qint64 last = -1;
    for (int still = 0; still < kIdleSamples;) {
        if (child.waitForFinished(kSampleMilliseconds))
            return -1;
        const qint64 ticks = cpuTicks(pid);
        if (ticks < 0)
            return -1;
        still = ticks == last ? still + 1 : 0;
        last = ticks;
    }
    const qint64 resident = statusKiB(pid, "VmRSS:");
    child.kill();
    child.waitForFinished();
    return resident;
}

bool runMeasuredProcess(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], kHelperFlag) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int64_t start = now();
    pid_t pid = 0;
    int status = -1;
    rusage usage{};
    if (posix_spawn(&pid, argv[2], &actions, nullptr, argv + 2, environ) == 0)
        wait4(pid, &status, 0, &usage);
    const int64_t wall = now() - start;
    posix_spawn_file_actions_destroy(&actions);
    // kelo-pane-host exits 3 when it read the page and found no text on it.
    const bool ok = pid > 0 && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
    std::printf("%d %lld %ld\n", ok ? 1 : 0, static_cast<long long>(wall), usage.ru_maxrss);
    return true;
}

ProcessFigures runProcess(const QString &program, const QStringList &arguments)
{
    QProcess helper;
    helper.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromUtf8(kHelperFlag), program} + arguments);
    ProcessFigures figures;
    if (!helper.waitForFinished(-1))
        return figures;
    const QList<QByteArray> fields = helper.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        return figures;
    figures.ok = fields.at(0) == "1";
    figures.wallNanoseconds = fields.at(1).toLongLong();
    figures.peakResidentKiB = fields.at(2).toLongLong();
    return figures;
}
