#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <memory>

class QThread;

namespace kelopane::translate_openai::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest
{
    QByteArray method;
    QString path;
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

    QList<RecordedRequest> requests() const;
    int connectionCount() const;

    struct State
    {
        mutable QMutex mutex;
        CannedReply defaultReply;
        QHash<QString, CannedReply> replies;
        QList<RecordedRequest> requests;
        int connections = 0;
    };

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
};

// The envelope a chat-completions server answers with.
QByteArray chatAnswer(const QString &content);

// A port on 127.0.0.1 on which nothing listens any more.
quint16 closedLocalPort();

} // namespace kelopane::translate_openai::test
