// Splits the time of one translation of 200 segments against a local server
// that answers at once into the plugin's own work and the HTTP exchange.

#include "chat_completions_request.h"
#include "chat_test_server.h"
#include "http_exchange.h"
#include "isolated_environment.h"
#include "openai_translate_config.h"
#include "segment_translation.h"
#include "translation_content.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;
using kelopane::plugin::TranslateSegment;

namespace {

constexpr int kSegments = 200;
constexpr int kRounds = 200;

// The quotation marks in the text make JSON escaping part of the measured work.
QList<TranslateSegment> sampleSegments()
{
    QList<TranslateSegment> segments;
    for (int i = 0; i < kSegments; ++i)
        segments.append({i, u"Line %1: the quick brown fox jumps over the lazy dog, \"twice\"."_s.arg(i)});
    return segments;
}

// Uses the same ids, 0 to 199, as sampleSegments, so each segment finds its translation. The code
// fence around the JSON makes the parser deal with a wrapped answer, and the Chinese text adds
// multi-byte characters.
QString sampleAnswer()
{
    QJsonArray translations;
    for (int i = 0; i < kSegments; ++i) {
        translations.append(QJsonObject{
            {u"id"_s, i},
            {u"text"_s, u"第%1行：敏捷的棕色狐狸跳过了懒狗，“两次”。"_s.arg(i)}});
    }
    const QJsonObject content{{u"translations"_s, translations}};
    return u"```json\n"_s + QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)) +
           u"\n```"_s;
}

struct Figure
{
    QString name;
    double medianUs = 0;
    double meanUs = 0;
};

// Times each round on its own and keeps fractions of a microsecond: 1500 ns becomes 1.5. With 200
// samples the median is the one at index 100 after sorting. A mean well above it points to a few
// slow rounds.
Figure measure(const QString &name, const std::function<void()> &work)
{
    QList<double> samples;
    samples.reserve(kRounds);
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        work();
        samples.append(clock.nsecsElapsed() / 1000.0);
    }
    std::sort(samples.begin(), samples.end());
    double total = 0;
    for (double sample : samples)
        total += sample;
    return {name, samples.at(samples.size() / 2), total / samples.size()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    test::IsolatedEnvironment env;
    test::ChatTestServer server;
    if (!env.isValid() || !server.isListening()) {
        out << "bench-translate: could not set up the environment or the local server\n";
        return 1;
    }
    const QString answer = sampleAnswer();
    // One fixed reply for all requests keeps the answer the same from round to round.
    server.setReply({200, test::chatAnswer(answer)});
    const QString configPath = env.path(u"config.json"_s);
    // The configuration is found through this variable, so it has to be set, and the file written
    // with the server's address, before the first read below.
    env.set("KELO_PANE_CONFIG", configPath);
    env.writeFile(configPath, QJsonDocument(QJsonObject{{u"translation"_s,
                                                         QJsonObject{{u"apiBase"_s, server.url()},
                                                                     {u"apiKey"_s, u"bench"_s}}}})
                                  .toJson());

    const QList<TranslateSegment> segments = sampleSegments();
    OpenAiTranslateConfig config;
    QString error;
    if (!readOpenAiTranslateConfig(&config, &error)) {
        out << "bench-translate: " << error << "\n";
        return 1;
    }
    const QByteArray body = buildChatRequestBody(config, segments, u"Simplified Chinese"_s);
    // One untimed pass prepares the input of the measured steps: the body, the content and the
    // parsed translations. It also shows that the path works, which matters because the timed
    // closures ignore the results of their calls.
    QHash<int, QString> translations;
    QList<TranslateSegment> translated;
    QString content;
    // Parsing runs only after a successful exchange, so error comes from the step that failed.
    if (!postChatCompletion(config, body, &content, &error) || !parseTranslationContent(content, &translations, &error)) {
        out << "bench-translate: " << error << "\n";
        return 1;
    }

    // The entries of a braced list are evaluated in order, so the steps run one after another as
    // written. Each takes prepared input instead of the result of the timed step before it, except
    // that parsing refills the translations that matching then reads.
    const QList<Figure> own = {
        measure(u"read configuration"_s, [] {
                    OpenAiTranslateConfig read;
                    readOpenAiTranslateConfig(&read, nullptr);
                }),
        measure(u"build request body"_s,
                [&] { buildChatRequestBody(config, segments, u"Simplified Chinese"_s); }),
        measure(u"parse content"_s, [&] { parseTranslationContent(content, &translations, nullptr); }),
        measure(u"match segments"_s,
                [&] {
                    // Clearing is inside the timed work, so each round starts from an empty list
                    // and its small cost is counted.
                    translated.clear();
                    applyTranslations(segments, translations, &translated);
                }),
    };
    // Sends the body built earlier, so building and parsing the translations stay out of this
    // figure.
    const Figure exchange =
        measure(u"HTTP exchange"_s, [&] { postChatCompletion(config, body, &content, nullptr); });
    const Figure whole = measure(u"translate, end to end"_s,
                                 [&] { translateSegments(segments, QString(), &translated, nullptr); });

    // The answer is converted to UTF-8 for its size, since QString::size() counts UTF-16 units and
    // a Chinese character here takes three bytes.
    out << "bench-translate: " << kSegments << " segments, " << kRounds << " rounds, request body " << body.size()
        << " bytes, answer content " << answer.toUtf8().size() << " bytes\n";
    // Adds up the medians of the separate steps, which is close to, but not the same as, the
    // median of their sum.
    double ownMedian = 0;
    for (const Figure &figure : own) {
        out << u"  %1 median %2 us, mean %3 us\n"_s
                   .arg(figure.name, -24)
                   .arg(figure.medianUs, 0, 'f', 1)
                   .arg(figure.meanUs, 0, 'f', 1);
        ownMedian += figure.medianUs;
    }
    // These two stay out of the sum above because they include time spent on the network exchange.
    for (const Figure &figure : {exchange, whole}) {
        out << u"  %1 median %2 us, mean %3 us\n"_s
                   .arg(figure.name, -24)
                   .arg(figure.medianUs, 0, 'f', 1)
                   .arg(figure.meanUs, 0, 'f', 1);
    }
    // Own steps of 500 us against an exchange of 2000 us print as 25.0%.
    out << u"  plugin's own work %1 us = %2% of the exchange\n"_s
               .arg(ownMedian, 0, 'f', 1)
               .arg(100.0 * ownMedian / exchange.medianUs, 0, 'f', 1);
    return 0;
}
