#include "image_batch.h"

#include "host_output.h"
#include "image_input.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

QString labelled(const QString &file, const QString &text, bool several)
{
    return several ? u"%1: %2"_s.arg(file, text) : text;
}

void printOutcome(const QString &file, const ImageOutcome &outcome, const HostOptions &options, bool *firstBlock)
{
    const bool several = options.arguments.size() > 1;
    if (outcome.foundNothing) {
        printError(labelled(file, outcome.nothingNote, several));
        return;
    }
    if (options.text) {
        for (const QString &line : outcome.lines)
            printLine(labelled(file, line, several));
        return;
    }
    // Tables of several files come in blocks headed by the file, as ls shows several folders.
    if (several) {
        if (!*firstBlock)
            printLine(QString());
        printLine(file + QLatin1Char(':'));
    }
    *firstBlock = false;
    for (const QString &line : outcome.lines)
        printLine(line);
}

QJsonObject withFile(const QString &file, const QJsonObject &object)
{
    QJsonObject labelledObject = object;
    labelledObject.insert(u"file"_s, file);
    return labelledObject;
}

} // namespace

int runOnImages(const HostOptions &options, const ImageOperation &operation)
{
    const bool several = options.arguments.size() > 1;
    int failure = ExitOk;
    const auto fail = [&failure](int code) {
        if (failure == ExitOk)
            failure = code;
    };
    bool anyOutcome = false;
    bool anyFound = false;
    bool firstBlock = true;
    QJsonArray files;
    QJsonObject single;
    for (const QString &file : options.arguments) {
        QImage image;
        if (!readImage(file, &image)) {
            fail(ExitUsage);
            continue;
        }
        ImageOutcome outcome;
        QString error;
        const int code = operation(image, &outcome, &error);
        if (code != ExitOk) {
            printError(labelled(file, error, several));
            fail(code);
            continue;
        }
        anyOutcome = true;
        anyFound = anyFound || !outcome.foundNothing;
        if (!options.json)
            printOutcome(file, outcome, options, &firstBlock);
        else if (several)
            files.append(withFile(file, outcome.json));
        else
            single = outcome.json;
        if (!writeAnnotatedImage(image, outcome.annotations, options.annotatePath))
            fail(ExitFailed);
    }
    if (options.json && anyOutcome)
        printJson(several ? QJsonObject{{u"files"_s, files}} : single);
    if (failure != ExitOk)
        return failure;
    return anyFound ? ExitOk : ExitNothingFound;
}

} // namespace kelopane::host
