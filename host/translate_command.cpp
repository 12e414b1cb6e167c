/*
 * Translates texts and prints them, taking the input from the arguments or, when there are none,
 * from standard input. The texts become numbered segments that go to the translation provider in
 * one call, so a failure gives an error message and no partial output. Success prints either one
 * JSON object or a line per translated segment.
 */
#include "translate_command.h"

#include "host_output.h"

#include <QJsonArray>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

QList<plugin::TranslateSegment> inputSegments(const QStringList &texts)
{
    QStringList lines = texts;
    // Reads to the end of standard input, so nothing is translated before it closes; empty lines
    // become segments too.
    if (lines.isEmpty()) {
        QTextStream input(stdin);
        QString line;
        while (input.readLineInto(&line))
            lines.append(line);
    }
    QList<plugin::TranslateSegment> segments;
    // Ids count from 0 in input order.
    for (qsizetype i = 0; i < lines.size(); ++i)
        segments.append({int(i), lines.at(i)});
    return segments;
}

} // namespace

QJsonArray segmentsJson(const QList<plugin::TranslateSegment> &segments)
{
    QJsonArray array;
    for (const plugin::TranslateSegment &segment : segments)
        array.append(QJsonObject{{u"id"_s, segment.id}, {u"text"_s, segment.text}});
    return array;
}

int runTranslate(const HostOptions &options, PluginCatalog *catalog)
{
    auto *translator = catalog->requireProvider<plugin::TranslateProviderPlugin>(u"translation"_s);
    if (!translator)
        return ExitUsage;
    QList<plugin::TranslateSegment> translated;
    QString error;
    if (!translator->translate(inputSegments(options.arguments), options.translateTo, &translated, &error)) {
        printError(error);
        return ExitFailed;
    }
    if (options.json) {
        printJson({{u"segments"_s, segmentsJson(translated)}});
        return ExitOk;
    }
    for (const plugin::TranslateSegment &segment : translated)
        printLine(singleLine(segment.text));
    return ExitOk;
}

} // namespace kelopane::host
