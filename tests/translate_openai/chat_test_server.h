#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace kelopane::translate_openai::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QByteArray method;
    QString path;
    QString query;
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
};

struct CannedReply
{
    int status = 200;
    QByteArray body;
    HeaderList headers = {{"Content-Type", "application/json"}};
    int delayMs = 0;
};

// An HTTP server on 127.0.0.1 running on a thread of its own, so that a
// client blocking any other thread (including in a nested event loop) is
// still answered. It records every request it receives.
class ChatTestServer
{
public:
    ChatTestServer();
    ~ChatTestServer();
    ChatTestServer(const ChatTestServer &) = delete;
    ChatTestServer &operator=(const ChatTestServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString url(const QString &path = QStringLiteral("/v1")) const;

    void setReply(const CannedReply &reply);
    void setReplyForPath(const QString &path, const CannedReply &reply);
    // Answers every request through responder (on the server's thread), with
    // the request's position counted from 0; replaces the canned replies.
    void setResponder(const std::function<CannedReply(const RecordedRequest &, int)> &responder);
    // The replies in this order, the last one for every later request.
    void setReplySequence(const QList<CannedReply> &replies);

    QList<RecordedRequest> requests() const;
    int connectionCount() const;

    struct State
    {
        mutable QMutex mutex;
        CannedReply defaultReply;
        QHash<QString, CannedReply> replies;
        std::function<CannedReply(const RecordedRequest &, int)> responder;
        QList<RecordedRequest> requests;
        int connections = 0;
    };

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};

// The envelope a chat-completions server answers with.
QByteArray chatAnswer(const QString &content, const QString &finishReason = QString());

// A server that answers every request with an HTTP head and then a chunked
// body that does not end: one chunk every intervalMs, or as fast as the
// connection takes them when intervalMs is 0. It stops sending, without
// closing, once a connection has had stopAfterBytes (0: never). With an
// announcedLength the head gives that Content-Length instead, and the body
// is the chunk repeated, unframed.
class EndlessBodyServer
{
public:
    EndlessBodyServer(const QByteArray &chunk, int intervalMs, qint64 stopAfterBytes = 0,
                      qint64 announcedLength = 0);
    ~EndlessBodyServer();
    EndlessBodyServer(const EndlessBodyServer &) = delete;
    EndlessBodyServer &operator=(const EndlessBodyServer &) = delete;

    bool isListening() const { return m_port != 0; }
    QString url(const QString &path = QStringLiteral("/v1")) const;
    qint64 bytesSent() const;

    struct State
    {
        QByteArray chunk;
        int intervalMs = 0;
        qint64 stopAfterBytes = 0;
        qint64 announcedLength = 0;
        std::atomic<qint64> bytesSent{0};
    };

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};

// A port on 127.0.0.1 on which nothing listens any more.
quint16 closedLocalPort();

} // namespace kelopane::translate_openai::test
