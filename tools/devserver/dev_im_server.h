#pragma once

#include "app/core/json/json.h"
#include "tools/devserver/dev_im_input.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <optional>

class DevStore;
class QTcpSocket;

// The IM server of the development server: length-prefixed JSON packets over
// TCP on 127.0.0.1. It answers logins (only with an IM token it issued for
// that user), keep-alives and acknowledgements, and relays one-to-one and
// group messages between logged-in users; a message for a user who is not
// connected is kept in the store until that user asks for offline messages.
// A message the server refuses (a group the sender is not a member of, an
// unknown receiver, another sender named in it) is not acknowledged: the
// sender's link gets an error response naming the message's fingerprint, with
// a code of ImRefusal and the reason, so the client marks it failed at once.
//
// A message delivered to a connected user stays with the server until that
// link acknowledges it: it is sent again while unacknowledged (as the client's
// own QoS does), and when the link is lost, or the resends run out, whatever it
// has not acknowledged is kept as an offline message. So a client that dies in
// the middle of a burst gets the rest after its restart (a message it stored
// but could not acknowledge comes again and is stored once, by fingerprint).
// Echo (DevStore::kEchoUid) answers every message it gets, in its
// conversation or group.
class DevImServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint32 kMaxFrame = DevImInput::kMaxFrame;

    explicit DevImServer(DevStore &store, QObject *parent = nullptr);
    ~DevImServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    bool isOnline(const QString &uid) const { return m_online.contains(uid); }

    // Commands sent to the server ("0") other than messages: the roster's
    // friend commands (sender, typeu, body); false when not handled.
    std::function<bool(const QString &sender, qint64 typeu, const QString &body)> onServerCommand;
    // A command packet to every IM link of `uid` (nothing when offline).
    void sendCommand(const QString &uid, const QString &from, const QString &body, qint64 typeu);
    // A notice of the server (a chat message of type 90): in the group `gid`,
    // from `operatorUid`, to its members and to `alsoTo` (members who just
    // left it); in the one-to-one chat with `peer`, to `uid`. A receiver who
    // is not connected finds it with the offline messages.
    void groupNotice(const QString &gid, const QString &operatorUid, const QString &text,
                     const QStringList &alsoTo = {});
    void friendNotice(const QString &uid, const QString &peer, const QString &text);

    // How long Echo waits before answering (ms).
    int echoDelayMs = 300;
    // Resends of unacknowledged deliveries: checked every resendCheckMs, sent
    // again once older than resendAgeMs, at most maxResends times.
    int resendCheckMs = 5000;
    int resendAgeMs = 3000;
    int maxResends = 2;
    // Changes the first two while the server runs (tests scale them down).
    void setResendTimings(int checkMs, int ageMs);
    // Deliveries waiting for their acknowledgement, over all links.
    int unacknowledged() const;
    // One line per event for the console (never a token).
    std::function<void(const QString &)> log;

private:
    // One delivery waiting for the receiver's acknowledgement.
    struct Delivery
    {
        QString from;
        QString body;
        qint64 typeu = 0;
        qint64 sentAtMs = 0;
        int resends = 0;
    };
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        QString uid; // empty until logged in
        QHash<QString, Delivery> unacknowledged; // by fingerprint
        QStringList order;                       // fingerprints in delivery order
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const Json &packet);
    void handleLogin(QTcpSocket *socket, const Json &packet);
    void handleData(QTcpSocket *socket, const QString &uid, const Json &packet);
    // Why the server does not take a message: a code of ImRefusal and the reason.
    struct Refusal
    {
        int code = 0;
        QString reason;
    };
    // None when the packet was taken, else why it was refused.
    std::optional<Refusal> route(const QString &sender, QString to, qint64 typeu, QString body, const QString &fp);
    std::optional<Refusal> relayFriendMessage(const QString &sender, const QString &to, const Json &body,
                                              const QString &fp);
    std::optional<Refusal> relayGroupMessage(const QString &sender, const Json &body, const QString &fp);
    void deliver(const QString &uid, const QString &from, const QString &body, qint64 typeu, const QString &fp);
    void keepOffline(const QString &uid, const QString &sender, const Json &body, bool group, const QString &fp);
    void echoAnswer(const Json &body, const QString &sender, bool group);
    void send(QTcpSocket *socket, const Json &packet);
    void say(const QString &line) const;
    void acknowledged(QTcpSocket *socket, const QString &fp);
    void resendDue();
    // Keeps the link's unacknowledged chat messages as offline messages of its user.
    void keepUnacknowledged(Connection &connection);

    DevStore &m_store;
    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QMultiHash<QString, QTcpSocket *> m_online;
    QTimer *m_resendTimer = nullptr;
};
