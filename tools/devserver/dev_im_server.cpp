/*
 * Accepts loopback TCP links, cuts their bytes into JSON packets and passes messages and commands
 * between the users logged in on them. Input runs from onReadyRead through handle to handleLogin
 * or handleData, and route picks the path: live delivery, the offline queue, Echo or the command
 * callback. m_connections holds the state of each open link and m_online maps a uid to the links
 * logged in as it, so login, logout and disconnect must keep both in step. A delivery stays in its
 * link's table until acknowledged; resendDue repeats it, and losing the link moves chat messages
 * to the store.
 */
#include "tools/devserver/dev_im_server.h"

#include "app/im/im_codes.h"
#include "fakes/fake_im_server.h"
#include "tools/devserver/dev_im_input.h"
#include "tools/devserver/dev_store.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

namespace {

enum PacketType : int { Login = 0, KeepAlive = 1, Data = 2, Logout = 3, Ack = 4, LoginAnswer = 50,
                        KeepAliveAnswer = 51, ErrorAnswer = 52 };
constexpr qint64 kFriendMessage = 3;
// A group message comes in as 44 and goes out to the members as 45; keepUnacknowledged therefore
// looks for the outgoing value.
constexpr qint64 kGroupMessageToServer = 44;
constexpr qint64 kGroupMessage = 45;
constexpr qint64 kRelayed = 53;
constexpr int kSystemNotice = 90; // message type of a server notice
constexpr int kRefused = 1101;
const QString kServer = QStringLiteral("0");

QString textOf(const Json &object, const char *key)
{
    return qv::json::text(object, {key});
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

DevImServer::DevImServer(DevStore &store, QObject *parent) : QObject(parent), m_store(store)
{
    connect(&m_server, &QTcpServer::newConnection, this, &DevImServer::onNewConnection);
    // The timer is created idle: listen() starts it, so nothing is checked for resending before
    // the server runs.
    m_resendTimer = new QTimer(this);
    connect(m_resendTimer, &QTimer::timeout, this, &DevImServer::resendDue);
}

void DevImServer::setResendTimings(int checkMs, int ageMs)
{
    resendCheckMs = checkMs;
    resendAgeMs = ageMs;
    // A running timer is restarted so that the new interval counts from now; a stopped one gets it
    // from listen().
    if (m_resendTimer->isActive())
        m_resendTimer->start(resendCheckMs);
}

int DevImServer::unacknowledged() const
{
    // Counts per link: one message sent to a user with two links counts twice until both have
    // acknowledged it.
    int n = 0;
    for (const Connection &c : m_connections)
        n += int(c.unacknowledged.size());
    return n;
}

DevImServer::~DevImServer()
{
    for (const Connection &c : std::as_const(m_connections)) {
        if (c.socket) {
            // abort() emits disconnected at once, which would run onDisconnected and erase from
            // the table this loop walks, so the signal is cut first.
            c.socket->disconnect(this);
            c.socket->abort();
            delete c.socket;
        }
    }
}

bool DevImServer::listen(quint16 port)
{
    m_resendTimer->start(resendCheckMs);
    // Port 0 lets the system choose a free port, which port() then reports.
    return m_server.listen(QHostAddress::LocalHost, port);
}

void DevImServer::say(const QString &line) const
{
    if (log)
        log(line);
}

void DevImServer::onNewConnection()
{
    // The queue is drained until it returns null, so links that arrived together are all
    // registered.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection{socket, {}, {}});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() { onDisconnected(socket); });
    }
}

void DevImServer::onDisconnected(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it != m_connections.end()) {
        if (!it->uid.isEmpty()) {
            m_online.remove(it->uid, socket);
            say(QStringLiteral("IM %1 disconnected").arg(it->uid));
        }
        // Must run before the erase and while the uid is still set, because the messages are
        // queued under that uid.
        keepUnacknowledged(*it);
        m_connections.erase(it);
    }
    // Deletion is put off because this can run inside the socket's own signal, for instance under
    // the abort() in onReadyRead.
    socket->deleteLater();
}

void DevImServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer.append(socket->readAll());
    while (true) {
        // Handling a frame runs callbacks and socket writes that may drop this link, so no
        // iterator is kept across it; once the entry is gone the loop ends.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        QByteArray body;
        const DevImInput::Take taken = DevImInput::takeFrame(it->buffer, body);
        // After a wrong length there is no telling where the next frame starts, so the link cannot
        // go on and is closed.
        if (taken == DevImInput::Take::Bad) {
            say(QStringLiteral("IM frame of a refused length; connection closed"));
            socket->abort();
            return;
        }
        if (taken == DevImInput::Take::Incomplete)
            return;
        const std::optional<Json> packet = qv::json::parse(body);
        // The frame is already off the buffer, so skipping it leaves the next one readable.
        if (!packet || !packet->is_object())
            continue;
        try {
            handle(socket, *packet);
        } catch (const Json::exception &) {
            // A packet with fields of the wrong type is dropped.
        }
    }
}

void DevImServer::send(QTcpSocket *socket, const Json &packet)
{
    // A packet for a closing link is dropped without notice; one that comes from deliver is
    // already recorded as unacknowledged by then.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet))));
}

void DevImServer::handle(QTcpSocket *socket, const Json &packet)
{
    const int type = DevImInput::packetType(packet);
    // value() gives an empty uid for an unknown socket instead of creating an entry. Without a
    // uid, only Login and Ack do anything.
    const QString uid = m_connections.value(socket).uid;
    switch (type) {
    case Login:
        handleLogin(socket, packet);
        break;
    case KeepAlive:
        if (!uid.isEmpty())
            send(socket, FakeImServer::makePacket(KeepAliveAnswer, std::nullopt, kServer, uid));
        break;
    case Data:
        if (!uid.isEmpty())
            handleData(socket, uid, packet);
        break;
    case Logout:
        if (!uid.isEmpty()) {
            m_online.remove(uid, socket);
            // Needs the uid, so it runs before the uid is cleared. The socket stays open, and the
            // client may log in on it again.
            keepUnacknowledged(m_connections[socket]);
            m_connections[socket].uid.clear();
            say(QStringLiteral("IM %1 logged out").arg(uid));
        }
        break;
    case Ack:
        acknowledged(socket, textOf(packet, "dataContent"));
        break;
    default:
        break;
    }
}

void DevImServer::handleLogin(QTcpSocket *socket, const Json &packet)
{
    const std::optional<Json> info = qv::json::parseObject(textOf(packet, "dataContent"));
    QString loginId = info ? textOf(*info, "loginUserId") : QString();
    const QString token = info ? textOf(*info, "loginToken") : QString();
    // A desktop logs in as "<uid>#pc".
    const QString uid = loginId.endsWith(QStringLiteral("#pc")) ? loginId.chopped(3) : loginId;
    const std::optional<QString> owner = m_store.uidOfToken(token, QStringLiteral("access"), nowMs());
    // The token must belong to the very uid the client claims; a token that is valid for another
    // user is refused too.
    const bool accepted = !uid.isEmpty() && owner && *owner == uid;
    Json answer = Json::object();
    answer["code"] = accepted ? 0 : kRefused;
    answer["firstLoginTime"] = nowMs();
    Connection &c = m_connections[socket];
    // Removed even when the same user logs in again: m_online accepts equal pairs, and a second
    // one would make deliver send each message twice on this link.
    if (!c.uid.isEmpty())
        m_online.remove(c.uid, socket);
    // A repeated login of the same user leaves the pending deliveries on the link. Otherwise they
    // go offline under the old uid, which is why c.uid is assigned only afterwards.
    if (c.uid != (accepted ? uid : QString()))
        keepUnacknowledged(c); // the link now speaks for someone else (or no one)
    c.uid = accepted ? uid : QString();
    if (accepted)
        m_online.insert(uid, socket);
    say(accepted ? QStringLiteral("IM %1 logged in").arg(uid)
                 : QStringLiteral("IM login of \"%1\" refused").arg(loginId));
    // The answer is addressed to the id as the client sent it, "#pc" included, while the tables
    // know the bare uid.
    send(socket, FakeImServer::makePacket(LoginAnswer, qv::json::dumpText(answer), kServer, loginId));
}

// Routes the packet, then answers on the same link. An answer needs both QoS and a fingerprint,
// since the fingerprint is how the sender finds the message it is about.
void DevImServer::handleData(QTcpSocket *socket, const QString &uid, const Json &packet)
{
    const QString fp = textOf(packet, "fp");
    const QString to = textOf(packet, "to");
    // Deliveries are recorded by fingerprint, so a message without one gets a fresh id; under a
    // shared empty key a second message would replace the first, and acknowledged() ignores an
    // empty one.
    const std::optional<Refusal> refused =
        route(uid, to, qv::json::integer(packet, {"typeu"}, -1), textOf(packet, "dataContent"),
              fp.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : fp);
    if (!qv::json::boolean(packet, {"QoS"}) || fp.isEmpty())
        return;
    if (!refused) {
        // Made out as coming from the addressee, but it says that the server took the message, not
        // that the receiver has it.
        send(socket, FakeImServer::makePacket(Ack, fp, to, uid));
        return;
    }
    // A refused message is not acknowledged: the sender hears why, by its fingerprint.
    Json answer = Json::object();
    answer["errorCode"] = refused->code;
    answer["errorMsg"] = qv::json::utf8(refused->reason);
    send(socket, FakeImServer::makePacket(ErrorAnswer, qv::json::dumpText(answer), kServer, uid, fp));
}

// Decides where a data packet goes. The address, typeu and body are taken by value because
// unwrapping a relayed message overwrites them, after which it is treated like one sent directly.
std::optional<DevImServer::Refusal> DevImServer::route(const QString &sender, QString to, qint64 typeu, QString body,
                                                       const QString &fp)
{
    if (typeu == kRelayed && to == kServer) {
        // A desktop's message to someone else, wrapped for the server to pass on.
        const std::optional<DevImInput::Relay> relay = DevImInput::readRelay(body);
        if (!relay)
            return std::nullopt;
        to = relay->to;
        typeu = relay->typeu;
        body = relay->body;
        // A wrapper inside a wrapper is not opened again; it goes no further.
        if (typeu == kRelayed)
            return std::nullopt;
    }
    // Chat types are tested before the server's address, so a chat message sent to "0" is judged
    // as a message and does not reach onServerCommand.
    if (typeu == kFriendMessage || typeu == kGroupMessageToServer) {
        const std::optional<Json> decoded = qv::json::parseObject(body);
        if (!decoded)
            return Refusal{ImRefusal::BadMessage, QStringLiteral("unreadable message")};
        // The sender named in the message must be the one logged in on this link.
        if (textOf(*decoded, "f") != sender) {
            say(QStringLiteral("IM message from %1 naming another sender refused").arg(sender));
            return Refusal{ImRefusal::BadMessage, QStringLiteral("another sender named")};
        }
        if (typeu == kFriendMessage)
            return relayFriendMessage(sender, to, *decoded, fp);
        return relayGroupMessage(sender, *decoded, fp);
    }
    if (to == kServer) {
        if (onServerCommand)
            onServerCommand(sender, typeu, body);
        return std::nullopt;
    }
    // Commands between two users (call signals) pass as they are.
    if (to != kServer && to != sender && m_store.userByUid(to))
        deliver(to, sender, body, typeu, fp);
    return std::nullopt;
}

std::optional<DevImServer::Refusal> DevImServer::relayFriendMessage(const QString &sender, const QString &to,
                                                                    const Json &body, const QString &fp)
{
    // The receiver stands twice, in the packet and in the body's "t". Both must agree, because the
    // body travels on with its own "t".
    if (textOf(body, "t") != to || !m_store.userByUid(to)) {
        say(QStringLiteral("IM message from %1 to unknown \"%2\" refused").arg(sender, to));
        return Refusal{ImRefusal::UnknownReceiver, QStringLiteral("unknown receiver")};
    }
    say(QStringLiteral("IM %1 -> %2").arg(sender, to));
    // Echo is answered here, before the online check, so its messages do not pile up in an offline
    // queue.
    if (to == DevStore::kEchoUid) {
        echoAnswer(body, sender, false);
        return std::nullopt;
    }
    if (m_online.contains(to))
        deliver(to, sender, qv::json::dumpText(body), kFriendMessage, fp);
    else
        keepOffline(to, sender, body, false, fp);
    return std::nullopt;
}

// Records the message once for the group, then passes it to the other members, live or offline,
// under one fingerprint. Echo's replies come through here as well, so Echo has to be a member like
// anyone else.
std::optional<DevImServer::Refusal> DevImServer::relayGroupMessage(const QString &sender, const Json &body,
                                                                   const QString &fp)
{
    const QString gid = textOf(body, "t");
    if (!m_store.isMember(gid, sender)) {
        say(QStringLiteral("IM group message of %1 to \"%2\" refused: not a member").arg(sender, gid));
        return Refusal{ImRefusal::NotAMember, QStringLiteral("not a member")};
    }
    say(QStringLiteral("IM %1 -> group %2").arg(sender, gid));
    const std::optional<DevStore::User> from = m_store.userByUid(sender);
    // Stored before the members are served and with an empty receiver, as this copy belongs to the
    // group and not to one user.
    m_store.recordGroupMessage(gid, DevStore::offlineRecord(
                                        sender, qv::json::optText(body, {"nickName"}).value_or(from ? from->nickname : sender),
                                        QString(), m_store.group(gid), int(qv::json::integer(body, {"ty"})),
                                        qv::json::toText(body.value("m", Json(""))), fp, nowMs()));
    const QString text = qv::json::dumpText(body);
    const QStringList members = m_store.membersOf(gid);
    for (const QString &member : members) {
        if (member == sender || member == DevStore::kEchoUid)
            continue;
        if (m_online.contains(member))
            deliver(member, sender, text, kGroupMessage, fp);
        else
            keepOffline(member, sender, body, true, fp);
    }
    // Without the check on the sender, Echo's own reply, which passes through here, would set off
    // another one without end.
    if (members.contains(DevStore::kEchoUid) && sender != DevStore::kEchoUid)
        echoAnswer(body, sender, true);
    return std::nullopt;
}

void DevImServer::groupNotice(const QString &gid, const QString &operatorUid, const QString &text,
                              const QStringList &alsoTo)
{
    // One fingerprint serves all receivers; deliveries are recorded per link, so sharing it causes
    // no clash.
    const QString fp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<DevStore::User> from = m_store.userByUid(operatorUid);
    Json body = Json::object();
    body["f"] = qv::json::utf8(operatorUid);
    body["t"] = qv::json::utf8(gid);
    body["m"] = qv::json::utf8(text);
    body["ty"] = kSystemNotice;
    body["cy"] = 2;
    body["nickName"] = qv::json::utf8(from ? from->nickname : operatorUid);
    body["parentFp"] = qv::json::utf8(fp);
    const QString packet = qv::json::dumpText(body);
    // Whoever has left is no longer in the member list, so alsoTo adds them; the check keeps a uid
    // found in both lists from getting the notice twice.
    QStringList receivers = m_store.membersOf(gid);
    for (const QString &uid : alsoTo)
        if (!receivers.contains(uid))
            receivers.append(uid);
    say(QStringLiteral("IM notice in group %1: %2").arg(gid, text));
    for (const QString &uid : std::as_const(receivers)) {
        if (uid == DevStore::kEchoUid)
            continue;
        if (m_online.contains(uid))
            deliver(uid, operatorUid, packet, kGroupMessage, fp);
        else
            keepOffline(uid, operatorUid, body, true, fp);
    }
}

void DevImServer::friendNotice(const QString &uid, const QString &peer, const QString &text)
{
    if (uid == DevStore::kEchoUid)
        return;
    // The packet and its "f" name the peer as the sender, which ties the notice to the chat with
    // that peer; "ty" marks it as a notice.
    const QString fp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Json body = Json::object();
    body["f"] = qv::json::utf8(peer);
    body["t"] = qv::json::utf8(uid);
    body["m"] = qv::json::utf8(text);
    body["ty"] = kSystemNotice;
    body["cy"] = 0;
    if (m_online.contains(uid))
        deliver(uid, peer, qv::json::dumpText(body), kFriendMessage, fp);
    else
        keepOffline(uid, peer, body, false, fp);
}

// With its fresh fingerprint the command is recorded and resent like a message; its typeu decides
// whether keepUnacknowledged saves it when the link is lost.
void DevImServer::sendCommand(const QString &uid, const QString &from, const QString &body, qint64 typeu)
{
    deliver(uid, from, body, typeu, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Sends to each link of the user and records the delivery on each, so with two devices logged in
// both must acknowledge their own copy. Without a link nothing happens, which is why callers with
// chat messages look at m_online first.
void DevImServer::deliver(const QString &uid, const QString &from, const QString &body, qint64 typeu,
                          const QString &fp)
{
    const QList<QTcpSocket *> sockets = m_online.values(uid);
    for (QTcpSocket *socket : sockets) {
        auto it = m_connections.find(socket);
        if (it == m_connections.end())
            continue;
        // A repeated fingerprint replaces the pending delivery, with a new time and no resends,
        // but keeps its one place in the order.
        if (!it->unacknowledged.contains(fp))
            it->order.append(fp);
        it->unacknowledged.insert(fp, Delivery{from, body, typeu, nowMs(), 0});
        send(socket, FakeImServer::makePacket(Data, body, from, uid, fp, true, int(typeu)));
    }
}

void DevImServer::acknowledged(QTcpSocket *socket, const QString &fp)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || fp.isEmpty())
        return;
    // remove() leaves the fingerprint in the order list, which is rebuilt only when it is long and
    // more than half stale. With 70 entries, 30 pending deliveries trigger it and 40 do not.
    if (it->unacknowledged.remove(fp) > 0 && it->order.size() > 64 && it->order.size() > 2 * it->unacknowledged.size()) {
        // Fingerprints of acknowledged deliveries are dropped from the order now and then.
        QStringList kept;
        for (const QString &f : std::as_const(it->order))
            if (it->unacknowledged.contains(f))
                kept.append(f);
        it->order = kept;
    }
}

// With the defaults (a check every 5000 ms, an age of 3000 ms, 2 resends), a message sent 1 s
// after a check is sent again 4 s and 9 s later and given up after 14 s.
void DevImServer::resendDue()
{
    const qint64 now = nowMs();
    // Links are collected here and closed after the loop, because abort() leads to onDisconnected,
    // which erases from the table being walked.
    QList<QPointer<QTcpSocket>> closing;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        Connection &c = *it;
        if (c.uid.isEmpty() || c.unacknowledged.isEmpty())
            continue;
        QStringList givenUp;
        for (const QString &fp : std::as_const(c.order)) {
            auto d = c.unacknowledged.find(fp);
            // The order list may still name acknowledged deliveries, so a missing one is skipped,
            // as is one too young to repeat.
            if (d == c.unacknowledged.end() || now - d->sentAtMs < resendAgeMs)
                continue;
            if (d->resends >= maxResends) {
                givenUp.append(fp);
                continue;
            }
            ++d->resends;
            d->sentAtMs = now;
            send(c.socket, FakeImServer::makePacket(Data, d->body, d->from, c.uid, fp, true, int(d->typeu)));
        }
        if (givenUp.isEmpty())
            continue;
        // This link takes nothing any more: what it holds waits offline, and
        // the link is closed so that the client logs in again and asks for it.
        say(QStringLiteral("IM %1 acknowledged %2 message(s) after %3 resends; kept offline, link closed")
                .arg(c.uid)
                .arg(givenUp.size())
                .arg(maxResends));
        closing.append(c.socket);
    }
    for (const QPointer<QTcpSocket> &socket : closing) {
        if (socket)
            socket->abort(); // onDisconnected keeps what it had not acknowledged
    }
}

// Ends with an empty table whatever was kept, so a logout followed by a disconnect does not queue
// the same message twice. The uid must still be that of the user the deliveries were meant for.
void DevImServer::keepUnacknowledged(Connection &connection)
{
    if (connection.unacknowledged.isEmpty())
        return;
    int kept = 0;
    // The hash has no order of its own; following the list queues the messages in the order they
    // were delivered.
    for (const QString &fp : std::as_const(connection.order)) {
        const auto d = connection.unacknowledged.constFind(fp);
        if (d == connection.unacknowledged.constEnd())
            continue;
        // Only chat messages wait offline; commands and call signals are of the moment.
        if (d->typeu != kFriendMessage && d->typeu != kGroupMessage)
            continue;
        const std::optional<Json> body = qv::json::parseObject(d->body);
        if (!body || connection.uid.isEmpty())
            continue;
        keepOffline(connection.uid, d->from, *body, d->typeu == kGroupMessage, fp);
        ++kept;
    }
    if (kept > 0)
        say(QStringLiteral("IM %1: %2 unacknowledged message(s) kept offline").arg(connection.uid).arg(kept));
    connection.unacknowledged.clear();
    connection.order.clear();
}

void DevImServer::keepOffline(const QString &uid, const QString &sender, const Json &body, bool group,
                              const QString &fp)
{
    std::optional<DevStore::Group> g;
    // Looked up for group messages alone, as "t" is a group id there but a uid in a one-to-one
    // message.
    if (group)
        g = m_store.group(textOf(body, "t"));
    const std::optional<DevStore::User> from = m_store.userByUid(sender);
    // The name in the message comes first, then the sender's stored nickname, then the bare uid.
    const QString nick = qv::json::optText(body, {"nickName"}).value_or(from ? from->nickname : sender);
    Json record = DevStore::offlineRecord(sender, nick, uid, g, int(qv::json::integer(body, {"ty"})),
                                          qv::json::toText(body.value("m", Json(""))), fp, nowMs());
    if (const Json *at = qv::json::find(body, {"at"}))
        record["at"] = *at;
    if (!m_store.queueOffline(uid, record))
        say(QStringLiteral("IM offline message for %1 not kept: %2").arg(uid, m_store.lastError()));
}

void DevImServer::echoAnswer(const Json &body, const QString &sender, bool group)
{
    const int msgType = int(qv::json::integer(body, {"ty"}));
    const QString content = qv::json::toText(body.value("m", Json("")));
    QString answer = msgType == 0 ? QStringLiteral("Echo: ") + content
                                  : QStringLiteral("Echo got a message of type %1.").arg(msgType);
    const QString gid = textOf(body, "t");
    // The body is a reference that may be gone when the timer fires, so the lambda holds copies of
    // what it needs. Passing `this` as context cancels the call if the server is destroyed first.
    QTimer::singleShot(echoDelayMs, this, [this, answer, sender, group, gid]() {
        const QString fp = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json reply = Json::object();
        reply["f"] = qv::json::utf8(DevStore::kEchoUid);
        reply["t"] = qv::json::utf8(group ? gid : sender);
        reply["m"] = qv::json::utf8(answer);
        reply["ty"] = 0;
        reply["cy"] = group ? 2 : 0;
        if (group) {
            reply["nickName"] = "Echo";
            reply["parentFp"] = qv::json::utf8(fp);
            // Takes the normal group path, so the reply is recorded too, and is refused if Echo
            // has left the group during the delay.
            relayGroupMessage(DevStore::kEchoUid, reply, fp);
            return;
        }
        say(QStringLiteral("IM %1 -> %2").arg(DevStore::kEchoUid, sender));
        if (m_online.contains(sender))
            deliver(sender, DevStore::kEchoUid, qv::json::dumpText(reply), kFriendMessage, fp);
        else
            keepOffline(sender, DevStore::kEchoUid, reply, false, fp);
    });
}
