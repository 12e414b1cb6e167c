#include "ocr_command.h"

#include "annotation.h"
#include "host_output.h"
#include "image_input.h"
#include "ocr_lines.h"
#include "translate_command.h"

#include <QJsonArray>

namespace kelopane::host {

namespace {

QJsonObject tokenJson(const plugin::OcrToken &token)
{
    const QRectF &box = token.boundingBox;
    return {
        {"text", token.text},
        {"box", QJsonArray{box.x(), box.y(), box.width(), box.height()}},
        {"line", token.lineIndex},
        {"word", token.wordIndex},
        {"confidence", token.confidence},
    };
}

QString boxText(const QRectF &box)
{
    const auto number = [](qreal value) { return QString::number(value, 'f', 1); };
    return QStringLiteral("%1,%2 %3x%4").arg(number(box.x()), number(box.y()), number(box.width()),
                                             number(box.height()));
}

void printTokenTable(const QList<plugin::OcrToken> &tokens)
{
    if (tokens.isEmpty()) {
        printLine(QStringLiteral("no text found"));
        return;
    }
    QList<QStringList> rows;
    for (const plugin::OcrToken &token : tokens)
        rows.append({QString::number(token.lineIndex), QString::number(token.wordIndex),
                     QString::number(token.confidence, 'f', 3), boxText(token.boundingBox),
                     singleLine(token.text)});
    for (const QString &line : tableRows({"LINE", "WORD", "CONF", "BOX", "TEXT"}, rows))
        printLine(line);
}

void printTranslationTable(const QList<plugin::TranslateSegment> &lines,
                           const QList<plugin::TranslateSegment> &translated)
{
    QList<QStringList> rows;
    for (qsizetype i = 0; i < lines.size() && i < translated.size(); ++i)
        rows.append({QString::number(lines.at(i).id), singleLine(lines.at(i).text),
                     singleLine(translated.at(i).text)});
    printLine(QString());
    for (const QString &line : tableRows({"LINE", "TEXT", "TRANSLATION"}, rows))
        printLine(line);
}

QList<Annotation> ocrAnnotations(const QList<plugin::OcrToken> &tokens)
{
    QList<Annotation> annotations;
    for (const plugin::OcrToken &token : tokens)
        annotations.append({QPolygonF(token.boundingBox), singleLine(token.text)});
    return annotations;
}

} // namespace

int runOcr(const HostOptions &options, PluginCatalog *catalog)
{
    auto *reader = catalog->requireProvider<plugin::OcrProviderPlugin>("ocr");
    if (!reader)
        return ExitUsage;
    int exitCode = ExitOk;
    plugin::TranslateProviderPlugin *translator = nullptr;
    if (!options.translateTo.isEmpty() && !(translator = configuredTranslator(catalog, &exitCode)))
        return exitCode;
    QImage image;
    if (!readImage(options.arguments.first(), &image))
        return ExitUsage;
    QList<plugin::OcrToken> tokens;
    QString error;
    if (!reader->recognize(image, &tokens, &error)) {
        printError(error);
        return ExitFailed;
    }
    const QList<plugin::TranslateSegment> lines = ocrLineSegments(tokens);
    QList<plugin::TranslateSegment> translated;
    if (translator && !translator->translate(lines, options.translateTo, &translated, &error)) {
        printError(error);
        return ExitFailed;
    }
    if (options.json) {
        QJsonArray array;
        for (const plugin::OcrToken &token : tokens)
            array.append(tokenJson(token));
        QJsonObject output{{"tokens", array}};
        if (translator)
            output.insert("segments", segmentsJson(translated));
        printJson(output);
    } else {
        printTokenTable(tokens);
        if (translator)
            printTranslationTable(lines, translated);
    }
    return writeAnnotatedImage(image, ocrAnnotations(tokens), options.annotatePath) ? ExitOk : ExitFailed;
}

} // namespace kelopane::host
