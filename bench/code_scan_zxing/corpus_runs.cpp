/*
 * Runs a decoder as a separate process on a whole list of files and turns its output into results
 * per file path, with the time the process took. Both runs share runProcess and differ in how they
 * parse: one takes JSON, the other a line-based report. A run that fails returns early with ok
 * still false and the reason in error.
 */
#include "corpus_runs.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace kelopane::scan_bench {

namespace {

bool runProcess(const QString &program, const QStringList &arguments, QByteArray *output, DecoderRun *run)
{
    QProcess process;
    QElapsedTimer timer;
    // Started before the process, so that its launch is part of the time.
    timer.start();
    process.start(program, arguments);
    // Waits without a limit, as a large corpus can take long. A program that cannot start or that
    // crashes fails here; an exit code other than 0 does not.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        run->error = u"%1 did not finish: %2"_s.arg(program, process.errorString());
        return false;
    }
    // Taken before the output is collected, so that parsing does not count.
    run->nanoseconds = timer.nsecsElapsed();
    *output = process.readAllStandardOutput();
    return true;
}

// The value of a "Name:   value" line of the reader's report.
QString fieldValue(const QString &line)
{
    return line.mid(line.indexOf(u':') + 1).trimmed();
}

} // namespace

DecoderRun runHostScan(const QString &host, const QStringList &files)
{
    DecoderRun run;
    QByteArray output;
    if (!runProcess(host, QStringList{u"scan"_s, u"--json"_s} + files, &output, &run))
        return run;
    const QJsonObject json = QJsonDocument::fromJson(output).object();
    // One file gives the one-image object, several a list of them.
    const QJsonArray perFile = files.size() == 1 ? QJsonArray{json} : json.value(u"files"_s).toArray();
    for (qsizetype i = 0; i < perFile.size(); ++i) {
        const QJsonObject file = perFile.at(i).toObject();
        // The lookup creates the file's entry even when it has no results. An object without a
        // file name is put under the first path.
        QList<plugin::CodeScanResult> &results = run.results[file.value(u"file"_s).toString(files.value(0))];
        for (const QJsonValue &result : file.value(u"results"_s).toArray())
            results.append({result[u"format"_s].toString(), result[u"text"_s].toString(), {}});
    }
    run.ok = true;
    return run;
}

DecoderRun runZxingReader(const QString &reader, const QStringList &files)
{
    DecoderRun run;
    QByteArray output;
    if (!runProcess(reader, files, &output, &run))
        return run;
    run.results = parseZxingReaderOutput(QString::fromUtf8(output));
    run.ok = true;
    return run;
}

QHash<QString, QList<plugin::CodeScanResult>> parseZxingReaderOutput(const QString &output)
{
    QHash<QString, QList<plugin::CodeScanResult>> results;
    QString file;
    QString text;
    bool inText = false;
    for (const QString &line : output.split(u'\n')) {
        // Up to the Bytes line everything belongs to the text, so a payload line that looks like
        // "Format:" is not taken for a field.
        if (inText && !line.startsWith("Bytes:"_L1)) {
            text += u'\n' + line;
            continue;
        }
        if (inText) {
            // The text is quoted and runs up to the Bytes line; its last quote closes it.
            inText = false;
            text.chop(text.endsWith(u'"') ? 1 : 0);
        } else if (line.startsWith("File:"_L1)) {
            file = fieldValue(line);
            // Creates an empty entry, so a file without symbols still appears.
            results[file];
        } else if (line.startsWith("Text:"_L1)) {
            text = line.mid(line.indexOf(u'"') + 1);
            inText = true;
        } else if (line.startsWith("Format:"_L1)) {
            // Completes a symbol with the text kept from before, so Text has to precede Format in
            // the report.
            results[file].append({fieldValue(line), text, {}});
        }
    }
    return results;
}

} // namespace kelopane::scan_bench
