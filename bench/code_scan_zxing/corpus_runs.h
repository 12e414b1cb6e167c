#pragma once

#include "corpus_codes.h"

#include <QHash>
#include <QStringList>

namespace kelopane::scan_bench {

// What one decoder process made of a list of files: the results of each file
// by its path, and the wall time of the whole process.
struct DecoderRun
{
    bool ok = false;
    QString error;
    QHash<QString, QList<plugin::CodeScanResult>> results;
    qint64 nanoseconds = 0;
};

// kelo-pane-host scan --json on all files in one call.
DecoderRun runHostScan(const QString &host, const QStringList &files);

// ZXing-C++'s reader command-line tool at its defaults on all files in one call.
DecoderRun runZxingReader(const QString &reader, const QStringList &files);

// The reader's report: a "File:" line per file, then per symbol its quoted
// "Text:" (which may run over several lines) and its "Format:".
QHash<QString, QList<plugin::CodeScanResult>> parseZxingReaderOutput(const QString &output);

} // namespace kelopane::scan_bench
