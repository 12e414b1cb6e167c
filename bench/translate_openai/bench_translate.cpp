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

using namespace kelopane::translate_openai;
using kelopane::plugin::TranslateSegment;

namespace {

constexpr int kSegments = 200;
constexpr int kRounds = 200;

QList<TranslateSegment> sampleSegments()
{
    QList<TranslateSegment> segments;
    for (int i = 0; i < kSegments; ++i)
        segments.append({i, QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, \"twice\".").arg(i)});
    return segments;
}

QString sampleAnswer()
{
    QJsonArray translations;
    for (int i = 0; i < kSegments; ++i) {
        translations.append(QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("text"), QString::fromUtf8("第%1行：敏捷的棕色狐狸跳过了懒狗，“两次”。").arg(i)}});
    }
    const QJsonObject content{{QStringLiteral("translations"), translations}};
    return QStringLiteral("```json\n") + QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact)) +
           QStringLiteral("\n```");
}

struct Figure
{
    QString name;
    double medianUs = 0;
    double meanUs = 0;
};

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
    server.setReply({200, test::chatAnswer(answer)});
    const QString configPath = env.path(QStringLiteral("config.json"));
    env.set("KELO_PANE_CONFIG", configPath);
    env.writeFile(configPath, QJsonDocument(QJsonObject{{QStringLiteral("translation"),
                                                         QJsonObject{{QStringLiteral("apiBase"), server.url()},
                                                                     {QStringLiteral("apiKey"), QStringLiteral("bench")}}}})
                                  .toJson());

    const QList<TranslateSegment> segments = sampleSegments();
    OpenAiTranslateConfig config;
    QString error;
    if (!readOpenAiTranslateConfig(&config, &error)) {
        out << "bench-translate: " << error << "\n";
        return 1;
    }
    const QByteArray body = buildChatRequestBody(config, segments, QStringLiteral("Simplified Chinese"));
    QHash<int, QString> translations;
    QList<TranslateSegment> translated;
    QString content;
    if (!postChatCompletion(config, body, &content, &error) || !parseTranslationContent(content, &translations, &error)) {
        out << "bench-translate: " << error << "\n";
        return 1;
    }

    const QList<Figure> own = {
        measure(QStringLiteral("read configuration"), [] {
                    OpenAiTranslateConfig read;
                    readOpenAiTranslateConfig(&read, nullptr);
                }),
        measure(QStringLiteral("build request body"),
                [&] { buildChatRequestBody(config, segments, QStringLiteral("Simplified Chinese")); }),
        measure(QStringLiteral("parse content"), [&] { parseTranslationContent(content, &translations, nullptr); }),
        measure(QStringLiteral("match segments"),
                [&] {
                    translated.clear();
                    applyTranslations(segments, translations, &translated);
                }),
    };
    const Figure exchange =
        measure(QStringLiteral("HTTP exchange"), [&] { postChatCompletion(config, body, &content, nullptr); });
    const Figure whole = measure(QStringLiteral("translate, end to end"),
                                 [&] { translateSegments(segments, QString(), &translated, nullptr); });

    out << "bench-translate: " << kSegments << " segments, " << kRounds << " rounds, request body " << body.size()
        << " bytes, answer content " << answer.toUtf8().size() << " bytes\n";
    double ownMedian = 0;
    for (const Figure &figure : own) {
        out << QStringLiteral("  %1 median %2 us, mean %3 us\n")
                   .arg(figure.name, -24)
                   .arg(figure.medianUs, 0, 'f', 1)
                   .arg(figure.meanUs, 0, 'f', 1);
        ownMedian += figure.medianUs;
    }
    for (const Figure &figure : {exchange, whole}) {
        out << QStringLiteral("  %1 median %2 us, mean %3 us\n")
                   .arg(figure.name, -24)
                   .arg(figure.medianUs, 0, 'f', 1)
                   .arg(figure.meanUs, 0, 'f', 1);
    }
    out << QStringLiteral("  plugin's own work %1 us = %2% of the exchange\n")
               .arg(ownMedian, 0, 'f', 1)
               .arg(100.0 * ownMedian / exchange.medianUs, 0, 'f', 1);
    return 0;
}
