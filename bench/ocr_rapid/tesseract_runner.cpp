/*
 * Runs the tesseract program as a child process on a saved page and collects its text, outcome and
 * wall time.
 */
#include "tesseract_runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

bool tesseractAvailable()
{
    return !QStandardPaths::findExecutable(u"tesseract"_s).isEmpty();
}

TesseractRun runTesseract(const QImage &image)
{
    TesseractRun run;
    // Declared before process and so destroyed after it: a child still running is killed by
    // QProcess's destructor before the page is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.png"_s);
    if (!dir.isValid() || !image.save(path)) {
        run.error = u"cannot write the page image"_s;
        return run;
    }
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(u"tesseract"_s, {path, u"stdout"_s, u"-l"_s,
                                                u"eng"_s});
    const bool finished = process.waitForFinished(120000);
    run.nanoseconds = timer.nsecsElapsed();
    run.text = QString::fromUtf8(process.readAllStandardOutput());
    // A timeout after 120 s or a failed start makes finished false; the exit code means something
    // only after a normal exit.
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok)
        run.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}
