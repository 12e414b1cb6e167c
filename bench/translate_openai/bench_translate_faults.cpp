// Figures for servers that misbehave: how far past timeoutMs a call ends, what
// an endless body costs, and how many requests and how much waiting the
// recovery from rate limits, overload, cut answers and skipped ids takes.

#include "chat_test_server.h"
#include "http_exchange.h"
#include "isolated_environment.h"
#include "openai_translate_config.h"
#include "segment_translation.h"
#include "server_behaviours.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace kelopane::translate_openai;
using kelopane::plugin::TranslateSegment;

namespace {

constexpr int kSegments = 40;
constexpr int kRecoveryTimeoutMs = 20000;

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Timed
{
    bool ok = false;
    QString error;
    qint64 elapsedMs = 0;
};

Timed timedPost(const QString &apiBase, int timeoutMs)
{
    OpenAiTranslateConfig config;
    config.apiBase = apiBase;
    config.apiKey = u"bench"_s;
    config.timeoutMs = timeoutMs;
    QElapsedTimer clock;
    clock.start();
    Timed timed;
    QString content;
    timed.ok = postChatCompletion(config, QByteArray("{}"), &content, &timed.error);
    timed.elapsedMs = clock.elapsed();
    return timed;
}

void reportTimeLimits(QTextStream &out)
{
    out << "time limit (one exchange)\n";
    for (const int limitMs : {1000, 2000, 5000}) {
        test::ChatTestServer late;
        late.setReply({200, test::chatAnswer(u"late"_s), {}, limitMs + 2000});
        test::EndlessBodyServer trickle(QByteArray(16, ' '), 20);
        const Timed lateCall = timedPost(late.url(), limitMs);
        const Timed trickleCall = timedPost(trickle.url(), limitMs);
        out << u"  timeoutMs %1: late answer ended after %2 ms (+%3), endless slow body after %4 ms "
               "(+%5): %6\n"_s
                   .arg(limitMs)
                   .arg(lateCall.elapsedMs)
                   .arg(lateCall.elapsedMs - limitMs)
                   .arg(trickleCall.elapsedMs)
                   .arg(trickleCall.elapsedMs - limitMs)
                   .arg(trickleCall.error);
    }
}

// The servers stop after 256 MiB, so that a regression costs the machine no
// more than that.
void reportEndlessBody(QTextStream &out)
{
    struct Sender
    {
        const char *name;
        int intervalMs;
    };
    out << "endless body of 64 KiB chunks, server stops after 256 MiB\n";
    for (const Sender &sender : {Sender{"one chunk per ms", 1}, Sender{"unpaced", 0}}) {
        for (const int limitMs : {2000, 5000}) {
            test::EndlessBodyServer endless(QByteArray(64 * 1024, ' '), sender.intervalMs, 256 * 1024 * 1024);
            const long rssBefore = peakRssKiB();
            const Timed call = timedPost(endless.url(), limitMs);
            out << u"  %1, timeoutMs %2: ended after %3 ms, \"%4\", server had sent %5 MiB, "
                   "peak RSS +%6 MiB\n"_s
                       .arg(QLatin1StringView(sender.name))
                       .arg(limitMs)
                       .arg(call.elapsedMs)
                       .arg(call.error)
                       .arg(endless.bytesSent() / (1024.0 * 1024.0), 0, 'f', 1)
                       .arg((peakRssKiB() - rssBefore) / 1024.0, 0, 'f', 1);
        }
    }
}

// What a user who retries against a server gone wrong sees: each call's end,
// and the process's growth at its peak over all of them.
void reportRepeatedEndlessCalls(QTextStream &out)
{
    constexpr int kCalls = 20;
    constexpr int kLimitMs = 2000;
    struct Body
    {
        const char *name;
        qint64 announcedLength;
    };
    out << kCalls << " calls in a row, unpaced 64 KiB writes, timeoutMs " << kLimitMs << "\n";
    for (const Body &body : {Body{"chunked without end", 0}, Body{"2 GB with a Content-Length", 2'000'000'000}}) {
        test::EndlessBodyServer endless(QByteArray(64 * 1024, ' '), 0, 256 * 1024 * 1024, body.announcedLength);
        const long rssBefore = peakRssKiB();
        qint64 slowestMs = 0;
        QStringList errors;
        for (int i = 0; i < kCalls; ++i) {
            const Timed call = timedPost(endless.url(), kLimitMs);
            slowestMs = std::max(slowestMs, call.elapsedMs);
            if (!errors.contains(call.error))
                errors.append(call.error);
        }
        out << u"  %1: slowest call %2 ms, \"%3\", server had sent %4 MiB, peak RSS +%5 MiB\n"_s
                   .arg(QLatin1StringView(body.name))
                   .arg(slowestMs)
                   .arg(errors.join(u"\", \""_s))
                   .arg(endless.bytesSent() / (1024.0 * 1024.0), 0, 'f', 1)
                   .arg((peakRssKiB() - rssBefore) / 1024.0, 0, 'f', 1);
    }
}

void reportRecovery(QTextStream &out, test::IsolatedEnvironment &env)
{
    out << "recovery, " << kSegments << " segments, timeoutMs " << kRecoveryTimeoutMs << "\n";
    QList<TranslateSegment> segments;
    for (int i = 0; i < kSegments; ++i)
        segments.append({i, u"S%1"_s.arg(i)});
    const QString configPath = env.path(u"recovery.json"_s);
    env.set("KELO_PANE_CONFIG", configPath);

    for (const char *behaviour : {"good", "rate limit once", "overloaded", "cut above 10 segments",
                                  "skips every third once"}) {
        test::ChatTestServer server;
        const QString name = QString::fromLatin1(behaviour);
        server.setResponder([name](const test::RecordedRequest &request, int index) {
            return test::answerLike(name, request, index);
        });
        const QJsonObject translation{{u"apiBase"_s, server.url()},
                                      {u"apiKey"_s, u"bench"_s},
                                      {u"timeoutMs"_s, kRecoveryTimeoutMs}};
        env.writeFile(configPath, QJsonDocument(QJsonObject{{u"translation"_s, translation}}).toJson());

        QElapsedTimer clock;
        clock.start();
        QList<TranslateSegment> translated;
        QString error;
        const bool ok = translateSegments(segments, u"French"_s, &translated, &error);
        const qint64 elapsedMs = clock.elapsed();
        int done = 0;
        for (const TranslateSegment &segment : translated)
            done += segment.text.startsWith(QLatin1Char('T'));
        out << u"  %1: %2, %3 of %4 translated, %5 requests, %6 ms\n"_s
                   .arg(name, -24)
                   .arg(ok ? u"ok"_s : error)
                   .arg(done)
                   .arg(kSegments)
                   .arg(server.requests().size())
                   .arg(elapsedMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    test::IsolatedEnvironment env;
    if (!env.isValid()) {
        out << "bench-translate-faults: could not set up the environment\n";
        return 1;
    }
    out << "bench-translate-faults\n";
    reportTimeLimits(out);
    out.flush();
    reportEndlessBody(out);
    out.flush();
    reportRepeatedEndlessCalls(out);
    out.flush();
    reportRecovery(out, env);
    return 0;
}
