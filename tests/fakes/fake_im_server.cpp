/*
 * Cuts each connection's byte stream into frames, a 4-byte big-endian length and then a JSON body,
 * and records every complete one. onReadyRead() passes parsed objects to autoAnswer(), which
 * replies to types 0, 1 and 2 as the public scripting fields say, and then emits packetReceived().
 * Outgoing packets run from makePacket() through sendPacket() and frame() to sendRaw(), which
 * picks the newest open connection, so automatic answers go there too.
 */
#include "fakes/fake_im_server.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpSocket>
#include <QtEndian>

// Gives -1 for a body that is not a JSON object and for a "type" that is absent or not a number,
// so callers need no checks of their own.
int FakeImServer::Received::type() const
{
    if (!packet || !packet->contains("type") || !(*packet)["type"].is_number())
        return -1;
    return (*packet)["type"].get<int>();
}

FakeImServer::FakeImServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeImServer::onNewConnection);
}

FakeImServer::~FakeImServer()
{
    dropConnections();
}

bool FakeImServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Kept apart from the socket because serverPort() is 0 once the server is closed, while
    // listenAgain() and port() still need the number.
    m_port = m_server.serverPort();
    return true;
}

void FakeImServer::stopListening()
{
    // The listener closes before the connections drop, so a client that reconnects at once is
    // refused.
    m_server.close();
    dropConnections();
}

bool FakeImServer::listenAgain()
{
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

quint16 FakeImServer::port() const
{
    return m_port;
}

QList<Json> FakeImServer::packetsOfType(int type) const
{
    QList<Json> out;
    for (const Received &r : m_received) {
        if (r.type() == type)
            out.append(*r.packet);
    }
    return out;
}

// For QoS packets with fingerprints A, B, A the result holds the first A and B. Packets without
// QoS or without a fingerprint cannot be told from resends and are all kept.
QList<Json> FakeImServer::keptPacketsOfType(int type) const
{
    QList<Json> out;
    QSet<QString> seen;
    for (const Json &packet : packetsOfType(type)) {
        const bool qos = packet.contains("QoS") && packet["QoS"].is_boolean() && packet["QoS"].get<bool>();
        const QString fp = packet.contains("fp") && packet["fp"].is_string()
            ? QString::fromStdString(packet["fp"].get<std::string>())
            : QString();
        if (qos && !fp.isEmpty()) {
            if (seen.contains(fp))
                continue;
            seen.insert(fp);
        }
        out.append(packet);
    }
    return out;
}

int FakeImServer::openConnections() const
{
    int n = 0;
    // Entries stay in m_clients after a disconnect, as null or closed sockets, until
    // dropConnections() clears the list; hence both checks.
    for (const auto &c : m_clients) {
        if (c && c->state() == QAbstractSocket::ConnectedState)
            ++n;
    }
    return n;
}

// The length counts the body only, not the prefix: a 5-byte body gets 00 00 00 05 in front and
// makes 9 bytes.
QByteArray FakeImServer::frame(const QByteArray &body)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<qint32>(qint32(body.size()), out.data());
    return out + body;
}

// An absent dataContent or fp leaves its key out altogether instead of writing null.
Json FakeImServer::makePacket(int type, const std::optional<QString> &dataContent, const QString &from,
                              const QString &to, const std::optional<QString> &fp, bool qos, int typeu)
{
    Json p = Json::object();
    p["bridge"] = false;
    p["type"] = type;
    if (dataContent)
        p["dataContent"] = dataContent->toStdString();
    p["from"] = from.toStdString();
    p["to"] = to.toStdString();
    if (fp)
        p["fp"] = fp->toStdString();
    p["QoS"] = qos;
    p["sm"] = -1;
    p["typeu"] = typeu;
    return p;
}

bool FakeImServer::sendPacket(const Json &packet)
{
    return sendRaw(frame(QByteArray::fromStdString(qv::json::dump(packet))));
}

// Adds no length prefix, so a test can send broken or partial frames. True means the bytes were
// handed to a connected socket, not that the client has read them.
bool FakeImServer::sendRaw(const QByteArray &bytes)
{
    for (auto it = m_clients.crbegin(); it != m_clients.crend(); ++it) {
        QTcpSocket *socket = *it;
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(bytes);
            socket->flush();
            return true;
        }
    }
    return false;
}

void FakeImServer::dropConnections()
{
    for (const auto &c : m_clients) {
        if (c) {
            // abort() emits disconnected(), so the handlers are cut first and their work, freeing
            // the socket and its buffer, is done here instead.
            c->disconnect(this);
            c->abort();
            c->deleteLater();
        }
    }
    m_clients.clear();
    m_buffers.clear();
}

void FakeImServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Indexes start at 0 and are not reused after a drop, so a record can be traced to the
        // login attempt or reconnect it came from.
        const int index = m_connectionCount++;
        m_clients.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index]() { onReadyRead(socket, index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        Q_EMIT clientConnected();
    }
}

void FakeImServer::onReadyRead(QTcpSocket *socket, int index)
{
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    // One read may hold several frames or only part of one. With a length of 10, nothing is taken
    // until 14 bytes are there, and the rest stays buffered for the next round.
    while (buffer.size() >= 4) {
        const qint32 n = qFromBigEndian<qint32>(buffer.constData());
        // A negative length leaves no way to find the next frame, so the buffered bytes go, but
        // the connection stays open.
        if (n < 0) {
            buffer.clear();
            return;
        }
        if (buffer.size() < qsizetype(n) + 4)
            return;
        Received r;
        r.connection = index;
        r.raw = buffer.mid(4, n);
        buffer.remove(0, qsizetype(n) + 4);
        r.packet = qv::json::parse(r.raw);
        // Valid JSON that is no object, such as an array, is recorded with its raw bytes only and
        // gets neither an answer nor a signal.
        if (r.packet && !r.packet->is_object())
            r.packet.reset();
        m_received.append(r);
        if (r.packet) {
            const Json packet = *r.packet;
            try {
                autoAnswer(packet);
            } catch (const Json::exception &) {
                // A packet with fields of the wrong type gets no answer.
            }
            Q_EMIT packetReceived(packet);
        }
    }
}

// value() throws when a field has the wrong type; onReadyRead() catches that, and the packet is
// still announced.
void FakeImServer::autoAnswer(const Json &packet)
{
    const int type = packet.value("type", -1);
    const QString from = QString::fromStdString(packet.value("from", std::string()));
    if (type == 0) {
        LoginReply reply = loginReply;
        // With one Refuse queued and loginReply at Accept, the first login is refused and the next
        // accepted.
        if (!nextLoginReplies.isEmpty())
            reply = nextLoginReplies.takeFirst();
        if (reply == LoginReply::Silent)
            return;
        Json body = Json::object();
        body["code"] = reply == LoginReply::Accept ? 0 : refuseCode;
        body["firstLoginTime"] = firstLoginTime;
        // The result object travels as text inside dataContent, so the client has to parse JSON
        // twice.
        sendPacket(makePacket(50, QString::fromStdString(qv::json::dump(body)), QStringLiteral("0"), from, loginAnswerFp,
                              loginAnswerFp.has_value()));
    } else if (type == 1 && answerKeepAlive) {
        sendPacket(makePacket(51, std::nullopt, QStringLiteral("0"), from));
    } else if (type == 2 && acknowledgeData && packet.value("QoS", false) && packet.contains("fp")) {
        const QString fp = QString::fromStdString(packet.value("fp", std::string()));
        const QString to = QString::fromStdString(packet.value("to", std::string()));
        // The acknowledgement carries the fingerprint as its dataContent, and from and to are
        // swapped so that it seems to come from the addressee.
        sendPacket(makePacket(4, fp, to, from));
    }
}
