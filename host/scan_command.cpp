/*
 * Scans images for codes with the catalog's code-scan provider and turns what it finds into
 * output. The function passed to runOnImages scans one image and fills its outcome, giving the
 * same results as JSON, as text lines and as labelled polygons. It may run on several threads at
 * once, all sharing one scanner, so the helpers build fresh values and keep nothing between calls.
 */
#include "scan_command.h"

#include "host_output.h"
#include "image_batch.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

QJsonObject resultJson(const plugin::CodeScanResult &result)
{
    QJsonArray points;
    for (const QPointF &point : result.points)
        points.append(QJsonArray{point.x(), point.y()});
    return {{u"format"_s, result.format}, {u"text"_s, result.text}, {u"points"_s, points}};
}

QString pointsText(const QList<QPointF> &points)
{
    // Corners at 10,20 and 30,20 become "(10,20) (30,20)", which fits one table cell.
    QStringList parts;
    for (const QPointF &point : points)
        parts.append(u"(%1,%2)"_s.arg(point.x()).arg(point.y()));
    return parts.join(u' ');
}

QJsonObject resultsJson(const QList<plugin::CodeScanResult> &results)
{
    QJsonArray array;
    for (const plugin::CodeScanResult &result : results)
        array.append(resultJson(result));
    return {{u"results"_s, array}};
}

// With textOnly the lines hold bare texts and no header, so no results give an empty list.
QStringList resultLines(const QList<plugin::CodeScanResult> &results, bool textOnly)
{
    QStringList lines;
    QList<QStringList> rows;
    for (const plugin::CodeScanResult &result : results) {
        lines.append(singleLine(result.text));
        rows.append({result.format, pointsText(result.points), singleLine(result.text)});
    }
    return textOnly ? lines : tableRows({u"FORMAT"_s, u"CORNERS"_s, u"TEXT"_s}, rows);
}

QList<Annotation> scanAnnotations(const QList<plugin::CodeScanResult> &results)
{
    QList<Annotation> annotations;
    for (const plugin::CodeScanResult &result : results)
        annotations.append({QPolygonF(result.points), result.format + u": "_s + singleLine(result.text)});
    return annotations;
}

} // namespace

int runScan(const HostOptions &options, PluginCatalog *catalog)
{
    auto *scanner = catalog->requireProvider<plugin::CodeScanProviderPlugin>(u"code-scan"_s);
    // requireProvider has already printed the reason, so only the exit code is left to give.
    if (!scanner)
        return ExitUsage;
    // The plugin keeps no state, so images are scanned at once, one per hardware thread.
    return runOnImages(options, [&](const QImage &image, ImageOutcome *outcome, QString *error) {
        QList<plugin::CodeScanResult> results;
        if (!scanner->scan(image, &results, error))
            return int(ExitFailed);
        outcome->json = resultsJson(results);
        outcome->lines = resultLines(results, options.text);
        // An image without codes still ends in ExitOk; this flag and the note set it apart.
        outcome->foundNothing = results.isEmpty();
        outcome->nothingNote = u"no codes found"_s;
        outcome->annotations = scanAnnotations(results);
        return int(ExitOk);
    }, BatchThreads::PerHardware);
}

} // namespace kelopane::host
