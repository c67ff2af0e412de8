/*
 * Serves scripted HTTP replies on a local port and records the requests it gets. Bytes are
 * gathered per socket until the head and the announced body are complete; the request is then
 * parsed, stored, matched against the routes and answered, at once or after a delay. Each
 * connection carries one request and is closed after its reply. Routes are tried in the order they
 * were added, with `fallback` used when none fits, and the same matching rule serves the request
 * counters.
 */
#include "fakes/fake_file_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// Decodes percent escapes in the value; if the key occurs more than once, the first value is
// returned.
QString FakeFileServer::Request::param(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

FakeFileServer::FakeFileServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                // The buffers are keyed by socket address, so an unfinished request must go with
                // its socket, or a later socket at the same address could inherit its bytes.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeFileServer::~FakeFileServer()
{
    // Connections still open (a refused redirect leaves one) go now, while the
    // members their handlers use still exist; the server would delete them later.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        // Cutting the connections first keeps the disconnected handler from running during the
        // delete.
        socket->disconnect(this);
        delete socket;
    }
}

bool FakeFileServer::listen()
{
    // A repeated call keeps the port already in use and returns true.
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, 0);
}

QString FakeFileServer::webBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/lumivorchat-pro").arg(port());
}

// Setting the same servlet and match again swaps the reply but keeps the route's place. A new
// route goes last, so a specific one must be added before a general one that would also match.
void FakeFileServer::route(const QString &servlet, const Match &match, const Reply &reply)
{
    for (Route &r : m_routes) {
        if (r.servlet == servlet && r.match == match) {
            r.reply = reply;
            return;
        }
    }
    m_routes.append({servlet, match, reply});
}

// The match is a subset test: extra query items are ignored, and an empty match accepts every
// request for the servlet. A key that is absent differs from one with an empty value.
bool FakeFileServer::matches(const Request &request, const QString &servlet, const Match &match)
{
    if (request.servlet != servlet)
        return false;
    for (const auto &[key, value] : match) {
        if (!request.query.hasQueryItem(key) || request.param(key) != value)
            return false;
    }
    return true;
}

int FakeFileServer::requestCountForPath(const QString &path) const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

int FakeFileServer::requestCount(const QString &servlet, const Match &match) const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += matches(r, servlet, match) ? 1 : 0;
    return n;
}

void FakeFileServer::onReadyRead(QTcpSocket *socket)
{
    // This may run several times for one request, as the data can arrive in pieces; until it is
    // complete, the function returns and keeps the buffer.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Names are stored in lower case so that the lookup below works however the client wrote
        // them. Lines without a name before the colon are skipped.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // A missing header gives 0, so such a request is complete at the end of its head.
    const qint64 length = request.headers.value("content-length").toLongLong();
    if (buffer.size() - (headEnd + 4) < length)
        return; // wait for the rest of the body
    request.body = buffer.mid(headEnd + 4, length);
    // `buffer` refers into the map and is invalid from here on; the body was copied out before.
    m_buffers.remove(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    const QUrl url = QUrl::fromEncoded(request.target);
    request.path = url.path(QUrl::FullyDecoded);
    request.servlet = request.path.section(QLatin1Char('/'), -1);
    // The query stays encoded until it is split into items, so an escaped "&" inside a value does
    // not cut it in two.
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    m_requests.append(request);

    // The reply is copied before the signal is emitted, so a route changed by a directly connected
    // handler counts from the next request on.
    Reply reply = fallback;
    for (const Route &r : m_routes) {
        if (matches(request, r.servlet, r.match)) {
            reply = r.reply;
            break;
        }
    }
    Q_EMIT requestReceived(request);

    // The client may leave during the delay, which deletes the socket; answer() then finds a null
    // pointer and does nothing.
    QPointer<QTcpSocket> guard(socket);
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply]() { answer(guard, reply); });
    else
        answer(guard, reply);
}

void FakeFileServer::answer(QPointer<QTcpSocket> socket, const Reply &reply)
{
    if (!socket)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // The head has already announced the full size: with `dropAfter` 10 and a body of 100 bytes,
    // the client is told 100 and gets 10. Zero sends the head alone, and a negative value sends
    // everything.
    socket->write(reply.dropAfter >= 0 ? reply.body.left(reply.dropAfter) : reply.body);
    // A dropped reply closes with fewer bytes than announced.
    socket->disconnectFromHost();
}
