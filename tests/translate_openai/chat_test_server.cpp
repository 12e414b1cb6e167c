#include "chat_test_server.h"

#include <QHostAddress>
#include <QHttpHeaders>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

namespace kelopane::translate_openai::test {

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    default:
        return "OTHER";
    }
}

CannedReply recordAndPickReply(ChatTestServer::State *state, const QHttpServerRequest &request)
{
    RecordedRequest recorded{methodName(request.method()), request.url().path(), request.headers().toListOfPairs(),
                             request.body()};
    QMutexLocker locker(&state->mutex);
    state->requests.append(recorded);
    return state->replies.value(recorded.path, state->defaultReply);
}

void answer(const CannedReply &reply, QHttpServerResponder &responder)
{
    if (reply.delayMs > 0)
        QThread::msleep(reply.delayMs);
    QHttpHeaders headers;
    for (const auto &[name, value] : reply.headers)
        headers.append(name, value);
    responder.write(reply.body, headers, static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

class ServerThread : public QThread
{
public:
    explicit ServerThread(std::shared_ptr<ChatTestServer::State> state) : m_state(std::move(state)) {}

    quint16 waitForPort()
    {
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        QHttpServer server;
        auto *tcp = new QTcpServer;
        if (!tcp->listen(QHostAddress::LocalHost, 0) || !server.bind(tcp)) {
            delete tcp;
            m_ready.release();
            return;
        }
        ChatTestServer::State *state = m_state.get();
        QObject::connect(tcp, &QTcpServer::newConnection, tcp, [state] {
            QMutexLocker locker(&state->mutex);
            ++state->connections;
        });
        server.setMissingHandler(&server, [state](const QHttpServerRequest &request, QHttpServerResponder &responder) {
            answer(recordAndPickReply(state, request), responder);
        });
        m_port = tcp->serverPort();
        m_ready.release();
        exec();
    }

private:
    std::shared_ptr<ChatTestServer::State> m_state;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ChatTestServer::ChatTestServer() : m_state(std::make_shared<State>())
{
    auto thread = std::make_unique<ServerThread>(m_state);
    thread->start();
    m_port = thread->waitForPort();
    m_thread = std::move(thread);
}

ChatTestServer::~ChatTestServer()
{
    m_thread->quit();
    m_thread->wait();
}

QString ChatTestServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void ChatTestServer::setReply(const CannedReply &reply)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->defaultReply = reply;
}

void ChatTestServer::setReplyForPath(const QString &path, const CannedReply &reply)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->replies.insert(path, reply);
}

QList<RecordedRequest> ChatTestServer::requests() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->requests;
}

int ChatTestServer::connectionCount() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->connections;
}

QByteArray chatAnswer(const QString &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

quint16 closedLocalPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace kelopane::translate_openai::test
