/*
 * Writes a POST by hand on a fresh socket and parses the answer from the raw bytes. postOnce
 * starts a OnceExchange and waits for its done signal; the exchange writes the request once the
 * connection or TLS handshake is ready, collects what arrives and hands the whole buffer to
 * readAnswer after each read. The parser keeps nothing between calls and starts again from the
 * first byte. Answer, socket error and time-out all meet in finish, which acts only the first
 * time.
 */
#include "app/web3/dapp/dapp_http_once.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

using AnswerRead = DappHttp::AnswerRead;
using State = AnswerRead::State;

AnswerRead badAnswer()
{
    return AnswerRead{State::Bad, 0, {}};
}

// More may come while the connection is open; after its close nothing will.
AnswerRead notYet(bool closed)
{
    return closed ? badAnswer() : AnswerRead{};
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(QByteArrayView v)
{
    // An empty Content-Length value thus counts as malformed, not as 0.
    if (v.isEmpty())
        return false;
    for (char c : v)
        if (!isDigit(c))
            return false;
    return true;
}

// The size of a chunk from its line (hex digits, then any extensions after ";").
std::optional<qsizetype> chunkSize(QByteArrayView line)
{
    if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
        line = line.first(semicolon);
    line = line.trimmed();
    // Eight hex digits already exceed any answer taken here.
    if (line.isEmpty() || line.size() > 8)
        return std::nullopt;
    // Eight digits stay below 2^32, which a 64-bit qsizetype holds. "1a;x=1" gives 1 * 16 + 10 =
    // 26.
    qsizetype size = 0;
    for (char c : line) {
        int digit = -1;
        if (isDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        size = size * 16 + digit;
    }
    return size;
}

// "HTTP/1.x NNN[ reason]" -> NNN.
std::optional<int> statusOfLine(QByteArrayView line)
{
    // "HTTP/1.1 200" is the shortest form, 12 characters: minor version at 7, space at 8, code at
    // 9 to 11. The size test must come first, since the indexing relies on it.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        return std::nullopt;
    const QByteArrayView code = line.sliced(9, 3);
    // Refuses a fourth digit, as in "HTTP/1.1 2000".
    if (!allDigits(code) || (line.size() > 12 && line[12] != ' '))
        return std::nullopt;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

// Joins the chunks that start at `at`, the first byte after the head. Each is a size line, that
// many bytes and a CRLF, so "5\r\nhello\r\n0\r\n\r\n" gives "hello". When a chunk has not fully
// come, the body joined so far is dropped, because the next call reads it all again.
AnswerRead readChunked(const QByteArray &bytes, qsizetype at, int status, bool closed)
{
    QByteArray body;
    while (true) {
        const qsizetype lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0)
            return notYet(closed);
        const std::optional<qsizetype> size = chunkSize(QByteArrayView(bytes).sliced(at, lineEnd - at));
        if (!size)
            return badAnswer();
        at = lineEnd + 2;
        if (*size == 0) {
            // Trailer lines up to an empty one.
            while (true) {
                const qsizetype end = bytes.indexOf("\r\n", at);
                if (end < 0)
                    return notYet(closed);
                // True at once when there are no trailers; trailer lines are skipped without being
                // read.
                if (end == at)
                    return AnswerRead{State::Complete, status, body};
                at = end + 2;
            }
        }
        // Refuses an oversized chunk from its size line alone, without waiting for its data.
        if (body.size() + *size > DappHttp::kMaxAnswerBytes)
            return badAnswer();
        // The 2 is the CRLF after the data; without it the slice below could run past the end.
        if (bytes.size() < at + *size + 2)
            return notYet(closed);
        if (QByteArrayView(bytes).sliced(at + *size, 2) != "\r\n")
            return badAnswer();
        body.append(bytes.constData() + at, *size);
        at += *size + 2;
    }
}

} // namespace

// How the body ends is chosen in a fixed order: no body for 204 and 304, then chunked, then
// Content-Length, then the close of the connection. Chunked coding wins over a Content-Length sent
// beside it, but a malformed length still makes the answer Bad, since all header lines are read
// first.
DappHttp::AnswerRead DappHttp::readAnswer(const QByteArray &bytes, bool closed)
{
    if (bytes.size() > kMaxAnswerBytes)
        return badAnswer();
    qsizetype at = 0;
    while (true) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return notYet(closed);
        // The lines are views into `bytes` and hold only while it is unchanged. The head is cut
        // before its closing blank line, so its last line has no CRLF and ends the loop.
        const QList<QByteArrayView> lines = [&] {
            QList<QByteArrayView> out;
            const QByteArrayView head = QByteArrayView(bytes).sliced(at, headEnd - at);
            qsizetype from = 0;
            while (true) {
                const qsizetype end = head.indexOf("\r\n", from);
                out.append(head.sliced(from, (end < 0 ? head.size() : end) - from));
                if (end < 0)
                    return out;
                from = end + 2;
            }
        }();
        const std::optional<int> status = statusOfLine(lines.constFirst());
        if (!status)
            return badAnswer();
        const qsizetype bodyAt = headEnd + 4;
        // An interim answer ("100 Continue"): the final one follows.
        if (*status < 200) {
            at = bodyAt;
            continue;
        }
        std::optional<qsizetype> length;
        bool chunked = false;
        bool otherCoding = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                return badAnswer();
            const QByteArray name = lines[i].first(colon).trimmed().toByteArray().toLower();
            const QByteArrayView value = lines[i].sliced(colon + 1).trimmed();
            if (name == "content-length") {
                // The digit test refuses signs such as "-5", and nine digits at most keep the
                // conversion from overflowing.
                if (!allDigits(value) || value.size() > 9)
                    return badAnswer();
                const qsizetype n = value.toByteArray().toLongLong();
                // A repeated equal length is accepted; two different ones would leave the end of
                // the body undecided.
                if (length && *length != n)
                    return badAnswer();
                length = n;
            } else if (name == "transfer-encoding") {
                // The last coding decides how the body ends.
                const QByteArray codings = value.toByteArray().toLower();
                // Without a comma lastIndexOf gives -1, so mid(0) takes the whole value; "gzip,
                // chunked" gives "chunked".
                const QByteArray last = codings.mid(codings.lastIndexOf(',') + 1).trimmed();
                chunked = last == "chunked";
                otherCoding = !chunked;
            }
        }
        if (*status == 204 || *status == 304)
            return AnswerRead{State::Complete, *status, {}};
        if (chunked)
            return readChunked(bytes, bodyAt, *status, closed);
        // With another transfer coding the length is ignored and the body runs to the close.
        if (length && !otherCoding) {
            if (bytes.size() - bodyAt < *length)
                return notYet(closed);
            return AnswerRead{State::Complete, *status, bytes.mid(bodyAt, *length)};
        }
        // The body runs to the close of the connection.
        if (!closed)
            return AnswerRead{};
        return AnswerRead{State::Complete, *status, bytes.mid(bodyAt)};
    }
}

namespace {

// One exchange on its own socket; `done` fires once with the outcome.
class OnceExchange : public QObject
{
    Q_OBJECT
public:
    DappHttp::Reply outcome;
    // Set before done is emitted, so postOnce can see an exchange that already ended inside
    // start().
    bool finished = false;

    void start(const QUrl &url, const DappHttp::Headers &headers, const QByteArray &body, int timeoutMs)
    {
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
            // Ends before any socket exists, which is why finish tests m_socket.
            finish(QStringLiteral("unsupported address"));
            return;
        }
        const bool tls = scheme == u"https";
        const int port = url.port(tls ? 443 : 80);
        QByteArray hostHeader = url.host(QUrl::FullyEncoded).toUtf8();
        // An IPv6 host contains colons itself; the brackets set the port apart, as in
        // "[::1]:8080".
        if (hostHeader.contains(':'))
            hostHeader = '[' + hostHeader + ']';
        if (url.port() != -1)
            hostHeader += ':' + QByteArray::number(url.port());
        // Only path and query go into the request line; a fragment stays behind. An empty path
        // must be sent as "/".
        QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
        // Host, Content-Length and Connection are written here, so the caller's headers must not
        // contain them or they would go out twice.
        m_request = "POST " + target + " HTTP/1.1\r\nHost: " + hostHeader + "\r\n";
        for (const auto &[name, value] : headers)
            m_request += name + ": " + value + "\r\n";
        m_request += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;

        // Over TLS the request waits for encrypted, not connected, so nothing is written before
        // the handshake has succeeded.
        if (tls) {
            auto *ssl = new QSslSocket(this);
            m_socket = ssl;
            connect(ssl, &QSslSocket::encrypted, this, &OnceExchange::send);
        } else {
            m_socket = new QTcpSocket(this);
            connect(m_socket, &QTcpSocket::connected, this, &OnceExchange::send);
        }
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { take(false); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { take(true); });
        // A close by the peer is the regular end of a body without a length, so it goes to the
        // parser, not straight to an error. The disconnected signal may report the same close;
        // whichever comes second finds the exchange finished.
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                take(true);
            else
                finish(m_socket->errorString());
        });
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(QStringLiteral("timed out")); });
        // Covers connecting, handshake and answer together; 0 or less means no limit.
        if (timeoutMs > 0)
            m_limit.start(timeoutMs);
        if (tls)
            static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(url.host(), quint16(port));
        else
            m_socket->connectToHost(url.host(), quint16(port));
    }

Q_SIGNALS:
    void done();

private:
    void send()
    {
        if (finished)
            return;
        // From here on the server may act on the request, whatever follows.
        m_sent = true;
        m_socket->write(m_request);
    }

    // With `closed` true this ends the exchange for certain, since readAnswer then gives only
    // Complete or Bad.
    void take(bool closed)
    {
        if (finished)
            return;
        m_answer += m_socket->readAll();
        const DappHttp::AnswerRead read = DappHttp::readAnswer(m_answer, closed);
        if (read.state == State::Incomplete)
            return;
        if (read.state == State::Bad) {
            finish(closed ? QStringLiteral("connection closed before the answer") : QStringLiteral("malformed answer"));
            return;
        }
        // Must be set before finish, which takes a status of 0 as failure and would fill in the
        // error fields.
        outcome.status = read.status;
        outcome.body = read.body;
        finish(QString());
    }

    void finish(const QString &error)
    {
        if (finished)
            return;
        finished = true;
        m_limit.stop();
        if (outcome.status == 0) {
            outcome.error = error;
            outcome.maybeDelivered = m_sent;
        }
        if (m_socket) {
            // Disconnected first, so that signals raised by abort() no longer reach this object.
            m_socket->disconnect(this);
            m_socket->abort();
        }
        emit done();
    }

    QTcpSocket *m_socket = nullptr;
    QTimer m_limit;
    QByteArray m_request;
    QByteArray m_answer;
    // Turns true when writing starts and never back; a failed exchange reports it as
    // maybeDelivered.
    bool m_sent = false;
};

// Leaves the deletion to the event loop; the socket goes along as a child of the exchange.
struct LaterDeleter
{
    void operator()(QObject *o) const
    {
        if (o)
            o->deleteLater();
    }
};

} // namespace

QCoro::Task<DappHttp::Reply> DappHttp::postOnce(QString url, Headers headers, QByteArray body, int timeoutMs)
{
    // Deleted later: the last signal may still be on the stack when this resumes.
    std::unique_ptr<OnceExchange, LaterDeleter> exchange(new OnceExchange);
    exchange->start(QUrl(url), headers, body, timeoutMs);
    // For an unsupported address done was emitted inside start(), and waiting for it now would
    // never end.
    if (!exchange->finished)
        co_await qCoro(exchange.get(), &OnceExchange::done);
    co_return exchange->outcome;
}

#include "dapp_http_once.moc"
