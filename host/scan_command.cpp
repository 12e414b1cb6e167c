#include "scan_command.h"

#include "annotation.h"
#include "host_output.h"
#include "image_input.h"

#include <QJsonArray>

namespace kelopane::host {

namespace {

QJsonObject resultJson(const plugin::CodeScanResult &result)
{
    QJsonArray points;
    for (const QPointF &point : result.points)
        points.append(QJsonArray{point.x(), point.y()});
    return {{"format", result.format}, {"text", result.text}, {"points", points}};
}

QString pointsText(const QList<QPointF> &points)
{
    QStringList parts;
    for (const QPointF &point : points)
        parts.append(QStringLiteral("(%1,%2)").arg(point.x()).arg(point.y()));
    return parts.join(' ');
}

void printResults(const QList<plugin::CodeScanResult> &results, bool json)
{
    if (json) {
        QJsonArray array;
        for (const plugin::CodeScanResult &result : results)
            array.append(resultJson(result));
        printJson({{"results", array}});
        return;
    }
    if (results.isEmpty()) {
        printLine(QStringLiteral("no codes found"));
        return;
    }
    QList<QStringList> rows;
    for (const plugin::CodeScanResult &result : results)
        rows.append({result.format, pointsText(result.points), singleLine(result.text)});
    for (const QString &line : tableRows({"FORMAT", "CORNERS", "TEXT"}, rows))
        printLine(line);
}

QList<Annotation> scanAnnotations(const QList<plugin::CodeScanResult> &results)
{
    QList<Annotation> annotations;
    for (const plugin::CodeScanResult &result : results)
        annotations.append({QPolygonF(result.points), result.format + ": " + singleLine(result.text)});
    return annotations;
}

} // namespace

int runScan(const HostOptions &options, PluginCatalog *catalog)
{
    auto *scanner = catalog->requireProvider<plugin::CodeScanProviderPlugin>("code-scan");
    QImage image;
    if (!scanner || !readImage(options.arguments.first(), &image))
        return ExitUsage;
    QList<plugin::CodeScanResult> results;
    QString error;
    if (!scanner->scan(image, &results, &error)) {
        printError(error);
        return ExitFailed;
    }
    printResults(results, options.json);
    return writeAnnotatedImage(image, scanAnnotations(results), options.annotatePath) ? ExitOk : ExitFailed;
}

} // namespace kelopane::host
