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
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QThread>

using namespace Qt::StringLiterals;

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
    RecordedRequest recorded{methodName(request.method()), request.url().path(), request.url().query(),
                             request.headers().toListOfPairs(), request.body()};
    QMutexLocker locker(&state->mutex);
    state->requests.append(recorded);
    if (state->responder)
        return state->responder(recorded, int(state->requests.size() - 1));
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

// A test server made on the thread that runs it, and its port; no server when
// it cannot listen.
struct Listening
{
    std::unique_ptr<QObject> server;
    quint16 port = 0;
};

// Sets a server up on a thread of its own and runs that thread's event loop
// until quit; the server lives as long as the loop.
class ServingThread : public QThread
{
public:
    explicit ServingThread(std::function<Listening()> setUp) : m_setUp(std::move(setUp)) {}

    quint16 waitForPort()
    {
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        const Listening listening = m_setUp();
        if (listening.server)
            m_port = listening.port;
        m_ready.release();
        if (listening.server)
            exec();
    }

private:
    std::function<Listening()> m_setUp;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// Starts the thread and waits until its server listens, or could not.
std::unique_ptr<QThread> startServing(const std::function<Listening()> &setUp, quint16 *port)
{
    auto thread = std::make_unique<ServingThread>(setUp);
    thread->start();
    *port = thread->waitForPort();
    return thread;
}

QString localUrl(quint16 port, const QString &path)
{
    return u"http://127.0.0.1:%1%2"_s.arg(port).arg(path);
}

Listening chatServer(ChatTestServer::State *state)
{
    auto server = std::make_unique<QHttpServer>();
    auto *tcp = new QTcpServer;
    if (!tcp->listen(QHostAddress::LocalHost, 0) || !server->bind(tcp)) {
        delete tcp;
        return {};
    }
    QObject::connect(tcp, &QTcpServer::newConnection, tcp, [state] {
        QMutexLocker locker(&state->mutex);
        ++state->connections;
    });
    server->setMissingHandler(server.get(),
                              [state](const QHttpServerRequest &request, QHttpServerResponder &responder) {
                                  answer(recordAndPickReply(state, request), responder);
                              });
    const quint16 port = tcp->serverPort();
    return {std::move(server), port};
}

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
    m_thread = startServing([state = m_state] { return chatServer(state.get()); }, &m_port);
}

ChatTestServer::~ChatTestServer()
{
    m_thread->quit();
    m_thread->wait();
}

QString ChatTestServer::url(const QString &path) const
{
    return localUrl(m_port, path);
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

void ChatTestServer::setResponder(const std::function<CannedReply(const RecordedRequest &, int)> &responder)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->responder = responder;
}

void ChatTestServer::setReplySequence(const QList<CannedReply> &replies)
{
    setResponder([replies](const RecordedRequest &, int index) {
        return replies.value(std::min<qsizetype>(index, replies.size() - 1));
    });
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

QByteArray chatAnswer(const QString &content, const QString &finishReason)
{
    const QJsonObject message{{u"role"_s, u"assistant"_s},
                              {u"content"_s, content}};
    QJsonObject choice{{u"index"_s, 0}, {u"message"_s, message}};
    if (!finishReason.isEmpty())
        choice.insert(u"finish_reason"_s, finishReason);
    return QJsonDocument(QJsonObject{{u"choices"_s, QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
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

namespace {

constexpr qint64 kEndlessWriteAhead = 1024 * 1024;

// Waits for the end of the request (head and Content-Length bytes), then
// streams until the client goes away.
class EndlessConnection : public QObject
{
public:
    EndlessConnection(QTcpSocket *socket, EndlessBodyServer::State *state, QObject *parent)
        : QObject(parent), m_socket(socket), m_state(state)
    {
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, &EndlessConnection::readRequest);
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(&m_timer, &QTimer::timeout, this, &EndlessConnection::writeChunk);
    }

private:
    void readRequest()
    {
        m_request += m_socket->readAll();
        const qsizetype headEnd = m_request.indexOf("\r\n\r\n");
        if (m_streaming || headEnd < 0)
            return;
        static const QRegularExpression length(u"content-length:\\s*(\\d+)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = length.match(QString::fromLatin1(m_request.left(headEnd)));
        const qsizetype bodyLength = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (m_request.size() < headEnd + 4 + bodyLength)
            return;
        m_streaming = true;
        const QByteArray framing = m_state->announcedLength > 0
                                       ? "Content-Length: " + QByteArray::number(m_state->announcedLength)
                                       : QByteArray("Transfer-Encoding: chunked");
        write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + framing + "\r\n\r\n");
        m_timer.start(m_state->intervalMs);
    }

    void writeChunk()
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesToWrite() > kEndlessWriteAhead)
            return;
        if (m_state->stopAfterBytes > 0 && m_sent >= m_state->stopAfterBytes) {
            m_timer.stop();
            return;
        }
        if (m_state->announcedLength > 0)
            write(m_state->chunk);
        else
            write(QByteArray::number(m_state->chunk.size(), 16) + "\r\n" + m_state->chunk + "\r\n");
        m_sent += m_state->chunk.size();
        m_state->bytesSent += m_state->chunk.size();
    }

    void write(const QByteArray &bytes)
    {
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write(bytes);
    }

    QTcpSocket *m_socket;
    EndlessBodyServer::State *m_state;
    QTimer m_timer;
    QByteArray m_request;
    bool m_streaming = false;
    qint64 m_sent = 0;
};

Listening endlessServer(EndlessBodyServer::State *state)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, 0))
        return {};
    QTcpServer *tcp = server.get();
    QObject::connect(tcp, &QTcpServer::newConnection, tcp, [tcp, state] {
        while (QTcpSocket *socket = tcp->nextPendingConnection())
            new EndlessConnection(socket, state, tcp);
    });
    const quint16 port = tcp->serverPort();
    return {std::move(server), port};
}

} // namespace

EndlessBodyServer::EndlessBodyServer(const QByteArray &chunk, int intervalMs, qint64 stopAfterBytes,
                                     qint64 announcedLength)
    : m_state(std::make_shared<State>())
{
    m_state->chunk = chunk;
    m_state->intervalMs = intervalMs;
    m_state->stopAfterBytes = stopAfterBytes;
    m_state->announcedLength = announcedLength;
    m_thread = startServing([state = m_state] { return endlessServer(state.get()); }, &m_port);
}

EndlessBodyServer::~EndlessBodyServer()
{
    m_thread->quit();
    m_thread->wait();
}

QString EndlessBodyServer::url(const QString &path) const
{
    return localUrl(m_port, path);
}

qint64 EndlessBodyServer::bytesSent() const
{
    return m_state->bytesSent;
}

} // namespace kelopane::translate_openai::test
