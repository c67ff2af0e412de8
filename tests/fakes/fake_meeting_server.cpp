/*
 * Serves plain HTTP requests and WebSocket clients through one listening port. onReadyRead() peeks
 * at each request head: an upgrade is handed to m_ws and comes back through onWebSocket() as an
 * entry in m_sockets, while other requests are answered from a script, the handler or a 404.
 * broadcast(), sendRaw() and closeSockets() reach the joined clients through sockets(), which
 * filters m_sockets by meeting. Sockets join and leave by Qt signals, so an event loop must run.
 */
#include "fakes/fake_meeting_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

namespace {

QByteArray fakeMeetingServerReasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Splits before decoding, so "a=1%262&b" gives (a, "1&2") and (b, ""). Order and repeated keys are
// kept, empty pairs are skipped, and a "+" stays a plus sign.
QList<QPair<QString, QString>> parseQuery(const QByteArray &query)
{
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return out;
}

} // namespace

// Returns the first value of a repeated key, and an empty string for a key that is absent.
QString FakeMeetingServer::Request::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

FakeMeetingServer::Reply FakeMeetingServer::json(const Json &body, int status)
{
    return Reply{status, QByteArray::fromStdString(qv::json::dump(body)), "application/json", 0, false};
}

// success and the HTTP status are independent, so a test can send a failed envelope with status
// 200.
FakeMeetingServer::Reply FakeMeetingServer::envelope(bool success, const Json &data, int status)
{
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array.
    return json(Json{{"success", success}, {"data", data}}, status);
}

FakeMeetingServer::FakeMeetingServer(QObject *parent)
    : QObject(parent), m_ws(QStringLiteral("meeting"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeMeetingServer::onNewConnection);
    // This signal also fires for sockets passed in by handleConnection(), which is how upgrades
    // seen by onReadyRead() arrive.
    connect(&m_ws, &QWebSocketServer::newConnection, this, &FakeMeetingServer::onWebSocket);
}

FakeMeetingServer::~FakeMeetingServer()
{
    closeSockets();
}

bool FakeMeetingServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

QString FakeMeetingServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Replaces the replies still queued for this key. Requests are looked up by upper-case method and
// by the path as sent, still percent-encoded and without the query, so the script must use the
// same form.
void FakeMeetingServer::script(const QByteArray &method, const QString &rawPath, QList<Reply> replies)
{
    m_scripts[{method, rawPath}] = std::move(replies);
}

// An empty meetingId selects the sockets of every meeting. The list is a copy, so callers can loop
// over it while a closing socket removes its own entry from m_sockets.
QList<QWebSocket *> FakeMeetingServer::sockets(const QString &meetingId) const
{
    QList<QWebSocket *> out;
    for (const Socket &s : m_sockets) {
        if (s.socket && (meetingId.isEmpty() || s.meetingId == meetingId))
            out.append(s.socket);
    }
    return out;
}

void FakeMeetingServer::broadcast(const QString &meetingId, const QString &event, const Json &payload)
{
    sendRaw(meetingId, QByteArray::fromStdString(qv::json::dump(Json{{"event", event.toStdString()}, {"payload", payload}})));
}

// The text goes out as given, so a test can also send messages that are not valid JSON.
void FakeMeetingServer::sendRaw(const QString &meetingId, const QByteArray &text)
{
    for (QWebSocket *s : sockets(meetingId))
        s->sendTextMessage(QString::fromUtf8(text));
}

// Entries are not removed here: the disconnected() handler set in onWebSocket() does that and
// emits socketLeft().
void FakeMeetingServer::closeSockets(const QString &meetingId)
{
    for (QWebSocket *s : sockets(meetingId))
        s->close();
}

// Finds only requests that arrived while keepRecords was on; the method must be upper case and the
// path still encoded.
QList<FakeMeetingServer::Request> FakeMeetingServer::requestsTo(const QByteArray &method, const QString &rawPath) const
{
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.method == method && r.rawPath == rawPath)
            out.append(r);
    }
    return out;
}

void FakeMeetingServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void FakeMeetingServer::onReadyRead(QTcpSocket *socket)
{
    // Look at the head without taking it: an upgrade goes to the WebSocket
    // server, which reads the handshake itself.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    // Nothing has been consumed yet, so when the head is incomplete the next readyRead() sees the
    // same bytes again with the new ones behind them.
    const qsizetype headerEnd = head.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = head.left(headerEnd).split('\n');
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
    const QList<QByteArray> startLine = lines.value(0).trimmed().split(' ');
    request.method = startLine.value(0).toUpper();
    request.target = startLine.value(1);
    const qsizetype q = request.target.indexOf('?');
    const QByteArray rawPath = q < 0 ? request.target : request.target.left(q);
    request.rawPath = QString::fromUtf8(rawPath);
    // Decoding each segment after the split keeps an escaped slash inside it: "/rooms/a%2Fb" gives
    // "rooms" and "a/b". Empty segments vanish, so a trailing slash changes rawPath but not
    // segments.
    for (const QByteArray &segment : rawPath.split('/')) {
        if (!segment.isEmpty())
            request.segments.append(QUrl::fromPercentEncoding(segment));
    }
    request.query = parseQuery(q < 0 ? QByteArray() : request.target.mid(q + 1));

    if (request.header("upgrade").toLower() == "websocket") {
        // From here the socket belongs to the WebSocket side. Without these two cuts this method
        // would run again on WebSocket traffic, and the socket would be scheduled for deletion
        // behind its new owner's back.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
        // Counts every attempt, including those refused just below.
        ++m_upgrades;
        if (!acceptSockets || request.segments.size() != 3 || request.segments[0] != QLatin1String("ws")
            || request.segments[1] != QLatin1String("voice-rooms")) {
            socket->abort();
            // Needed because the link that deleted the socket on disconnect was cut above.
            socket->deleteLater();
            return;
        }
        // m_ws takes ownership in handleConnection(), so the HTTP server must no longer be the
        // parent that deletes it.
        socket->setParent(nullptr);
        m_ws.handleConnection(socket);
        return;
    }
    // With headerEnd 80 and a length of 10, the request is complete at 94 bytes, 4 of them for the
    // blank line.
    if (head.size() < headerEnd + 4 + contentLength)
        return; // the body is still coming
    // Drops the head and its blank line, so that the next read starts at the body.
    socket->read(headerEnd + 4);
    request.body = socket->read(contentLength);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (keepRecords)
        m_requests.append(request);
    // Emitted before the reply is chosen, so a slot can still script the answer to this very
    // request.
    Q_EMIT requestReceived(request.method, request.rawPath);

    Reply reply;
    // A scripted reply is used once; when the queue is empty, requests fall through to the
    // handler, and without one to a 404.
    auto it = m_scripts.find({request.method, request.rawPath});
    if (it != m_scripts.end() && !it->isEmpty())
        reply = it->takeFirst();
    else if (handler)
        reply = handler(request);
    else
        reply = Reply{404, "not found", "text/plain", 0, false};
    // Checked before the delay, so a reply with both set closes the connection at once.
    if (reply.drop) {
        socket->abort();
        return;
    }
    if (reply.delayMs > 0) {
        const QPointer<QTcpSocket> guard(socket);
        // The reply was chosen before the wait, so only its sending is late. The guard is null if
        // the client left meanwhile.
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard)
                answer(guard, reply);
        });
        return;
    }
    answer(socket, reply);
}

void FakeMeetingServer::onWebSocket()
{
    while (QWebSocket *socket = m_ws.nextPendingConnection()) {
        // Moves ownership from m_ws to this object; the socket then lives until its disconnect
        // handler or this object deletes it.
        socket->setParent(this);
        const QUrl url = socket->requestUrl();
        // Split while encoded, then decoded: "/ws/voice-rooms/m%2F1?user_id=7" gives meeting "m/1"
        // and user "7".
        const QStringList parts = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        const QString meetingId = QUrl::fromPercentEncoding(parts.value(2).toUtf8());
        const QString userId = QUrlQuery(url).queryItemValue(QStringLiteral("user_id"), QUrl::FullyDecoded);
        // Registered before the greeting and socketJoined(), so a slot can broadcast to the new
        // client straight away, and its message follows the greeting.
        m_sockets.append(Socket{socket, meetingId, userId});
        // The ids are captured by value because the entry that holds them is gone by the time
        // socketLeft() is emitted.
        connect(socket, &QWebSocket::disconnected, this, [this, socket, meetingId, userId] {
            m_sockets.removeIf([socket](const Socket &s) { return !s.socket || s.socket == socket; });
            socket->deleteLater();
            Q_EMIT socketLeft(meetingId, userId);
        });
        if (greet)
            socket->sendTextMessage(QStringLiteral("{\"event\":\"connected\",\"payload\":{}}"));
        Q_EMIT socketJoined(meetingId, userId);
    }
}

void FakeMeetingServer::answer(QTcpSocket *socket, const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + fakeMeetingServerReasonOf(reply.status) + "\r\n";
    // Content-Type is left out only for a 204 with an empty body.
    if (!reply.body.isEmpty() || reply.status != 204)
        out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    // Waits for the written bytes to go out before closing; the disconnect then deletes the
    // socket.
    socket->disconnectFromHost();
}
