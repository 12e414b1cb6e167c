#include "tesseract_runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

bool tesseractAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty();
}

TesseractRun runTesseract(const QImage &image)
{
    TesseractRun run;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.png"));
    if (!dir.isValid() || !image.save(path)) {
        run.error = QStringLiteral("cannot write the page image");
        return run;
    }
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout"), QStringLiteral("-l"),
                                                QStringLiteral("eng")});
    const bool finished = process.waitForFinished(120000);
    run.nanoseconds = timer.nsecsElapsed();
    run.text = QString::fromUtf8(process.readAllStandardOutput());
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok)
        run.error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}
