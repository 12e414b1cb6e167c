#include "bench_process.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <vector>

extern char **environ;

ProcessFigures runProcess(const QString &program, const QStringList &arguments)
{
    QList<QByteArray> args{program.toLocal8Bit()};
    for (const QString &a : arguments)
        args << a.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    ProcessFigures figures;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return figures;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return figures;
    figures.wallNanoseconds = timer.nsecsElapsed();
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    figures.peakResidentKiB = usage.ru_maxrss;
    return figures;
}

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}
