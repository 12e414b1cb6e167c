#include "bench_process.h"

#include <QCoreApplication>
#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>

extern char **environ;

namespace {

const char kHelperFlag[] = "--measure-process";

int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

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
