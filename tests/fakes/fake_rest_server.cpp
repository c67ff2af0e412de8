/*
 * Turns raw HTTP/1.1 bytes from local sockets into requests and answers them from tables that a
 * test fills. onReadyRead() gathers bytes per socket, takeRequest() cuts off whole requests,
 * dispatch() picks the handler, and answer() writes the reply at once or after a timer. The
 * fixed-reply overloads wrap their reply in a handler, so each table holds one kind of value.
 * While keepRecords is true, records are added before handlers run, so a handler can find its own
 * request in them. Sockets are driven by signals, so the owning thread's event loop must run for
 * anything to be answered.
 */
#include "fakes/fake_rest_server.h"

#include "platform/app_config.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

const QString kWebPath = QStringLiteral("/lumivorchat-pro");

QByteArray fakeRestServerReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QMap<QByteArray, QByteArray> parseHeaders(const QList<QByteArray> &lines)
{
    QMap<QByteArray, QByteArray> headers;
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        // Lines without a colon or with an empty name are skipped. Trimming also removes the '\r'
        // left over when the caller splits at '\n'. A repeated header keeps its last value.
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return headers;
}

// The value of `key` in a header such as `form-data; name="x"; filename="y"`.
QByteArray headerParam(const QByteArray &header, const QByteArray &key)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        // The piece must start with the key, so looking up "name" does not match `filename="y"`.
        if (!piece.startsWith(key + '='))
            continue;
        QByteArray value = piece.mid(key.size() + 1);
        // The size check keeps a lone quote character from counting as both the opening and the
        // closing quote.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

FakeRestServer::Reply FakeRestServer::json(const Json &body, int status)
{
    return Reply{status, QByteArray::fromStdString(qv::json::dump(body))};
}

FakeRestServer::Reply FakeRestServer::envelopeReply(bool success, const Json &returnValue, std::optional<int> code)
{
    Json body = Json::object();
    body["success"] = success;
    body["returnValue"] = returnValue;
    if (code)
        body["code"] = *code;
    return json(body);
}

QStringList FakeRestServer::Upload::partNames() const
{
    QStringList names;
    for (const Part &p : parts)
        names.append(QString::fromUtf8(p.name));
    return names;
}

QString FakeRestServer::Upload::field(const QByteArray &name) const
{
    for (const Part &p : parts) {
        if (!p.isFile && p.name == name)
            return QString::fromUtf8(p.data);
    }
    return {};
}

// The pointer leads into `parts`, so it is valid only while this Upload exists and its list is
// unchanged.
const FakeRestServer::Part *FakeRestServer::Upload::file() const
{
    for (const Part &p : parts) {
        if (p.isFile)
            return &p;
    }
    return nullptr;
}

FakeRestServer::FakeRestServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // drained.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                m_buffers.remove(socket);
                // The socket is still emitting this signal, so it is deleted later from the event
                // loop instead of here.
                socket->deleteLater();
            });
        }
    });
}

FakeRestServer::~FakeRestServer()
{
    // The sockets are the server's children; close them while the members
    // their handlers touch still exist.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        // Deleting an open socket can emit disconnected. Cutting the connection first keeps that
        // handler from running and scheduling a second deletion.
        socket->disconnect(this);
        delete socket;
    }
}

bool FakeRestServer::listen(quint16 port)
{
    // A second call while listening returns true and ignores `port`.
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, port);
}

QString FakeRestServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FakeRestServer::webBase() const
{
    return origin() + kWebPath;
}

// Call this after listen(): the port is read now, and it is 0 until the server listens.
void FakeRestServer::pointConfigHere() const
{
    AppConfig::instance().set(QStringLiteral("web.base"), webBase());
    AppConfig::instance().set(QStringLiteral("account.origin"), origin());
    AppConfig::instance().set(QStringLiteral("partner.origin"), origin());
}

void FakeRestServer::onEnvelope(int processorId, int jobDispatchId, int actionId, const Reply &reply)
{
    onEnvelope(processorId, jobDispatchId, actionId, [reply](const Envelope &) { return reply; });
}

void FakeRestServer::onEnvelope(int processorId, int jobDispatchId, int actionId, EnvelopeHandler handler)
{
    // A later call for the same three ids replaces the earlier handler, so a test can change the
    // answer midway. Uploads and routes work the same way.
    m_envelopeHandlers.insert({processorId, jobDispatchId, actionId}, std::move(handler));
}

void FakeRestServer::onUpload(const QString &servlet, const Reply &reply)
{
    onUpload(servlet, [reply](const Upload &) { return reply; });
}

void FakeRestServer::onUpload(const QString &servlet, UploadHandler handler)
{
    m_uploadHandlers.insert(servlet, std::move(handler));
}

void FakeRestServer::route(const QByteArray &method, const QString &path, const Reply &reply)
{
    route(method, path, [reply](const Request &) { return reply; });
}

void FakeRestServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.insert({method, path}, std::move(handler));
}

QList<FakeRestServer::Envelope> FakeRestServer::envelopes(int processorId, int jobDispatchId, int actionId) const
{
    QList<Envelope> out;
    for (const Envelope &e : m_envelopes) {
        if (e.processorId == processorId && e.jobDispatchId == jobDispatchId && e.actionId == actionId)
            out.append(e);
    }
    return out;
}

int FakeRestServer::requestCount(const QByteArray &method, const QString &path) const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += (r.method == method && r.path == path) ? 1 : 0;
    return n;
}

// Handlers, routes and half-received requests stay, so a test can clear between steps without
// scripting again.
void FakeRestServer::clearRecords()
{
    m_requests.clear();
    m_envelopes.clear();
    m_uploads.clear();
}

QList<FakeRestServer::Part> FakeRestServer::parseMultipart(const Request &request)
{
    QList<Part> parts;
    const QByteArray boundary = headerParam(request.header("content-type"), "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype pos = body.indexOf(delimiter);
    // Each round starts with `pos` on a delimiter. For boundary B and the body
    // `--B\r\nContent-Disposition: form-data; name="a"\r\n\r\n1\r\n--B--`, the headers start at 5,
    // headerEnd is 45 and next is 50. The data is therefore 50 - 45 - 4 = 1 byte, "1". `pos` moves
    // to 52, and the "--" after that delimiter ends the loop.
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos = body.indexOf("\r\n", pos);
        if (pos < 0)
            break;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        // A blank line beyond the next delimiter belongs to a later part, so this one has no
        // header end. Parsing stops there and the parts already read are returned.
        if (headerEnd < 0 || next < 0 || headerEnd > next)
            break;
        Part part;
        part.headers = parseHeaders(body.mid(pos, headerEnd - pos).split('\n'));
        const QByteArray disposition = part.headers.value("content-disposition");
        part.name = headerParam(disposition, "name");
        // The presence of `filename=` decides, so a file part with an empty file name still counts
        // as a file.
        part.isFile = disposition.contains("filename=");
        part.fileName = headerParam(disposition, "filename");
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        // Skips only the line break, leaving `pos` on the delimiter that the next round expects.
        pos = next + 2;
    }
    return parts;
}

FakeRestServer::Reply FakeRestServer::dispatch(const Request &request)
{
    // The order of these checks decides who wins. A POST to rest_post goes to the envelope table
    // even if route() names the same path, and an exact route beats an upload handler for the same
    // servlet path.
    if (request.method == "POST" && request.path == kWebPath + QStringLiteral("/rest_post")) {
        Envelope e;
        e.request = request;
        e.rawBody = request.body;
        e.body = request.json().value_or(Json());
        e.processorId = int(qv::json::integer(e.body, {"processorId"}));
        e.jobDispatchId = int(qv::json::integer(e.body, {"jobDispatchId"}));
        e.actionId = int(qv::json::integer(e.body, {"actionId"}));
        if (e.body.is_object() && e.body.contains("token"))
            e.token = e.body["token"];
        e.newData = qv::json::text(e.body, {"newData"});
        if (keepRecords)
            m_envelopes.append(e);
        const auto it = m_envelopeHandlers.constFind({e.processorId, e.jobDispatchId, e.actionId});
        return it != m_envelopeHandlers.constEnd() ? (*it)(e) : unroutedEnvelope;
    }
    if (const auto it = m_routes.constFind({request.method, request.path}); it != m_routes.constEnd())
        return (*it)(request);
    if (request.method == "POST" && request.path.startsWith(kWebPath + QLatin1Char('/'))
        && request.header("content-type").startsWith("multipart/form-data")) {
        Upload u;
        u.request = request;
        // The extra 1 drops the slash: "/lumivorchat-pro/BigFileUploader" gives "BigFileUploader".
        u.servlet = request.path.mid(kWebPath.size() + 1);
        u.parts = parseMultipart(request);
        if (keepRecords)
            m_uploads.append(u);
        const auto it = m_uploadHandlers.constFind(u.servlet);
        return it != m_uploadHandlers.constEnd() ? (*it)(u) : unroutedUpload;
    }
    return fallback;
}

// Incomplete and Bad leave `buffer` untouched, so the caller can append more bytes and try again
// after Incomplete. `request` may be partly filled by then and is usable only after Complete.
FakeRestServer::Take FakeRestServer::takeRequest(QByteArray &buffer, Request &request)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // Without this limit, a peer that never sends the blank line would make the buffer grow
    // forever.
    if (headerEnd < 0)
        return buffer.size() > kMaxHeaderBytes ? Take::Bad : Take::Incomplete;
    if (headerEnd > kMaxHeaderBytes)
        return Take::Bad;
    QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    for (QByteArray &l : lines)
        l = l.trimmed();
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    request = Request{};
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.headers = parseHeaders(lines.mid(1));
    // Without a Content-Length the body is empty, and whatever follows the blank line is read as
    // the next request.
    qsizetype length = 0;
    if (request.hasHeader("content-length")) {
        // Plain decimal digits: no sign, no spaces inside, nothing above the limit.
        const QByteArray text = request.header("content-length");
        // Twelve digits reach at most 999999999999, which fits in 64 bits, so the conversion below
        // cannot overflow before the limit is checked.
        if (text.isEmpty() || text.size() > 12)
            return Take::Bad;
        for (const char c : text)
            if (c < '0' || c > '9')
                return Take::Bad;
        length = text.toLongLong();
        if (length > kMaxBodyBytes)
            return Take::Bad;
    }
    // The 4 covers the blank line's "\r\n\r\n". With headerEnd 80 and a length of 10, the buffer
    // must hold at least 94 bytes.
    if (buffer.size() - (headerEnd + 4) < length)
        return Take::Incomplete;
    request.body = buffer.mid(headerEnd + 4, length);
    // Only this request is removed; bytes of a following one stay for the next call.
    buffer.remove(0, headerEnd + 4 + length);
    const QUrl url = QUrl::fromEncoded(request.target);
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url);
    return Take::Complete;
}

void FakeRestServer::onReadyRead(QTcpSocket *socket)
{
    // The first read creates an empty entry. A request may arrive in several pieces, so unfinished
    // bytes wait here for the next readyRead.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read can hold several requests, so the loop runs until the rest is incomplete.
    for (;;) {
        Request request;
        const Take taken = takeRequest(buffer, request);
        if (taken == Take::Incomplete)
            return;
        if (taken == Take::Bad) {
            buffer.clear();
            answer(socket, Reply{400, "bad request", 0, "text/plain"});
            // Closes only after the pending 400 reply has been written out.
            socket->disconnectFromHost();
            return;
        }
        if (keepRecords)
            m_requests.append(request);
        // Emitted before dispatch(), so a directly connected slot can still script the answer to
        // this very request.
        emit requestReceived(request);
        const Reply reply = dispatch(request);
        if (reply.delayMs > 0) {
            // The client may hang up during the delay and its socket be deleted; the guard then
            // turns null and the reply is dropped. Passing `this` as context cancels the timer if
            // the server itself goes away.
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(reply.delayMs, this, [this, guard, reply]() {
                if (guard)
                    answer(guard, reply);
            });
        } else {
            answer(socket, reply);
        }
    }
}

void FakeRestServer::answer(QTcpSocket *socket, const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + fakeRestServerReasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    // The connection stays open after a reply, so the client relies on this byte count to know
    // where the body ends.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += reply.body;
    socket->write(out);
}
