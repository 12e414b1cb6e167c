#include "ocr_command.h"

#include "host_output.h"
#include "image_batch.h"
#include "ocr_lines.h"
#include "ocr_paragraphs.h"
#include "translate_command.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace kelopane::host {

namespace {

QJsonObject tokenJson(const plugin::OcrToken &token)
{
    const QRectF &box = token.boundingBox;
    return {
        {u"text"_s, token.text},
        {u"box"_s, QJsonArray{box.x(), box.y(), box.width(), box.height()}},
        {u"line"_s, token.lineIndex},
        {u"word"_s, token.wordIndex},
        {u"confidence"_s, token.confidence},
    };
}

QString boxText(const QRectF &box)
{
    const auto number = [](qreal value) { return QString::number(value, 'f', 1); };
    return u"%1,%2 %3x%4"_s.arg(number(box.x()), number(box.y()), number(box.width()), number(box.height()));
}

QStringList tokenTable(const QList<plugin::OcrToken> &tokens)
{
    QList<QStringList> rows;
    for (const plugin::OcrToken &token : tokens)
        rows.append({QString::number(token.lineIndex), QString::number(token.wordIndex),
                     QString::number(token.confidence, 'f', 3), boxText(token.boundingBox),
                     singleLine(token.text)});
    return tableRows({u"LINE"_s, u"WORD"_s, u"CONF"_s, u"BOX"_s, u"TEXT"_s}, rows);
}

QStringList translationTable(const QList<plugin::TranslateSegment> &lines,
                             const QList<plugin::TranslateSegment> &translated)
{
    QList<QStringList> rows;
    for (qsizetype i = 0; i < lines.size() && i < translated.size(); ++i)
        rows.append({QString::number(lines.at(i).id), singleLine(lines.at(i).text),
                     singleLine(translated.at(i).text)});
    return tableRows({u"LINE"_s, u"TEXT"_s, u"TRANSLATION"_s}, rows);
}

QStringList segmentTexts(const QList<plugin::TranslateSegment> &segments)
{
    QStringList texts;
    for (const plugin::TranslateSegment &segment : segments)
        texts.append(singleLine(segment.text));
    return texts;
}

QJsonObject tokensJson(const QList<plugin::OcrToken> &tokens)
{
    QJsonArray array;
    for (const plugin::OcrToken &token : tokens)
        array.append(tokenJson(token));
    return {{u"tokens"_s, array}};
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
    auto *reader = catalog->requireProvider<plugin::OcrProviderPlugin>(u"ocr"_s);
    if (!reader)
        return ExitUsage;
    plugin::TranslateProviderPlugin *translator = nullptr;
    if (!options.translateTo.isEmpty()
        && !(translator = catalog->requireProvider<plugin::TranslateProviderPlugin>(u"translation"_s)))
        return ExitUsage;
    return runOnImages(options, [&](const QImage &image, ImageOutcome *outcome, QString *error) {
        QList<plugin::OcrToken> tokens;
        if (!reader->recognize(image, &tokens, error))
            return int(ExitFailed);
        const QList<plugin::TranslateSegment> lines
            = options.paragraphs ? ocrParagraphSegments(tokens) : ocrLineSegments(tokens);
        QList<plugin::TranslateSegment> translated;
        if (translator && !translator->translate(lines, options.translateTo, &translated, error))
            return int(ExitFailed);
        // Only the output asked for is built: a dense page has tens of
        // thousands of tokens, and what a host kept alive frees late stays in
        // its heap.
        if (options.json) {
            outcome->json = tokensJson(tokens);
            if (translator)
                outcome->json.insert(u"segments"_s, segmentsJson(translated));
        } else if (options.text) {
            outcome->lines = segmentTexts(translator ? translated : lines);
        } else {
            outcome->lines = tokenTable(tokens);
            if (translator)
                outcome->lines += QStringList{QString()} + translationTable(lines, translated);
        }
        outcome->foundNothing = tokens.isEmpty();
        outcome->nothingNote = u"no text found"_s;
        if (!options.annotatePath.isEmpty())
            outcome->annotations = ocrAnnotations(tokens);
        return int(ExitOk);
    });
}

} // namespace kelopane::host
