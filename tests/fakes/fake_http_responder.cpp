/*
 * Collects the bytes of each loopback connection until one whole HTTP request is there, records
 * it, and answers from the next scripted fault for its path or else from the subclass's handle().
 * onNewConnection() wires each socket to onReadyRead(), which parses, picks the outcome and
 * normally ends in answer(), which writes the reply and closes. Partial requests wait in
 * m_buffers, keyed by socket, and hung sockets wait in m_hung until releaseHung(). It all runs
 * from Qt signals, so the thread needs a running event loop.
 */
#include "fakes/fake_http_responder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// The clock starts at the first call, so only differences between two values mean anything. All
// responders in the process share it, so their arrival times can be compared.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// The first match wins: for "a=1&a=2", asking for "a" gives "1". A missing key and a key without a
// value both come back empty.
QString FakeHttpResponder::Request::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

// The scheme is matched with its exact case, and 7 is the length of "Bearer " with its space.
// Header values are trimmed on arrival, so a scheme with no token after it gives none, not an
// empty token.
std::optional<QString> FakeHttpResponder::Request::bearer() const
{
    const QByteArray value = header("authorization");
    if (!value.startsWith("Bearer "))
        return std::nullopt;
    return QString::fromUtf8(value.mid(7));
}

FakeHttpResponder::Reply FakeHttpResponder::json(int status, const Json &body)
{
    return Reply{status, QByteArray::fromStdString(qv::json::dump(body)), "application/json"};
}

FakeHttpResponder::Fault FakeHttpResponder::Fault::status(int status, const Json &body)
{
    return Fault{Kind::Answer, FakeHttpResponder::json(status, body), 0};
}

FakeHttpResponder::FakeHttpResponder(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpResponder::onNewConnection);
}

FakeHttpResponder::~FakeHttpResponder()
{
    releaseHung();
    // Connections still open (a delayed answer) go now, while the members
    // their handlers use still exist; the server would delete them later.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        // Deleting a socket emits destroyed(), so its links to this object are cut first and no
        // handler runs during teardown.
        socket->disconnect(this);
        delete socket;
    }
}

bool FakeHttpResponder::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString FakeHttpResponder::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Replaces what is left of an earlier script for the path. The key is compared with the decoded
// path, without the query.
void FakeHttpResponder::scriptFaults(const QString &path, const QList<Fault> &faults)
{
    m_faults[path] = faults;
}

QList<FakeHttpResponder::Request> FakeHttpResponder::requestsTo(const QString &path) const
{
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

void FakeHttpResponder::releaseHung()
{
    // The list is emptied before the first abort(), so anything that abort() sets off sees no hung
    // sockets. An entry is null when its client left earlier and the socket was deleted.
    for (const QPointer<QTcpSocket> &s : std::exchange(m_hung, {})) {
        if (s)
            s->abort();
    }
}

void FakeHttpResponder::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The key is a bare address, so a leftover entry could hand its bytes to a later socket
        // allocated at the same place.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void FakeHttpResponder::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.insert(name, value);
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headerEnd 100 and a length of 20, parsing goes on
    // from 124 bytes; until then each new chunk starts it over.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return; // the body is still coming
    const QList<QByteArray> startLine = lines.value(0).trimmed().split(' ');
    request.method = startLine.value(0).toUpper();
    const QUrl target(QString::fromUtf8(startLine.value(1)));
    request.path = target.path();
    // Pairs are split while still encoded, so an escaped "&" stays inside its value: "q=a%26b&x"
    // gives (q, "a&b") and (x, "").
    for (const QString &pair : target.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = eq < 0 ? pair : pair.left(eq);
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        request.query.append({QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
    }
    request.body = buffer.mid(headerEnd + 4, contentLength);
    request.receivedAtMs = monotonicMs();
    // This ends the life of the entry that buffer refers to, so the body has to be copied out
    // before it.
    m_buffers.remove(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    m_requests.append(request);

    std::optional<Fault> fault;
    if (auto it = m_faults.find(request.path); it != m_faults.end() && !it->isEmpty())
        fault = it->takeFirst();
    // The fault is already taken here, so a slot that scripts new faults affects the next request,
    // not this one.
    Q_EMIT requestReceived(request.path);
    if (fault && fault->kind == Fault::Kind::Hang) {
        m_hung.append(socket);
        return;
    }
    if (fault && fault->kind == Fault::Kind::Drop) {
        socket->abort();
        return;
    }
    if (fault && fault->kind == Fault::Kind::Delay) {
        const QPointer<QTcpSocket> guard(socket);
        // handle() runs when the delay is over, not before, and does not run at all if the client
        // has gone by then.
        QTimer::singleShot(fault->delayMs, this, [this, guard, request] {
            if (guard)
                answer(guard, handle(request));
        });
        return;
    }
    answer(socket, fault ? fault->reply : handle(request));
}

void FakeHttpResponder::answer(QTcpSocket *socket, const Reply &reply)
{
    if (reply.drop) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    // Closes only after the written bytes have gone out, unlike abort(), which discards them.
    socket->disconnectFromHost();
}
