#pragma once

#include "app/core/json/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

// A scripted IM server on 127.0.0.1 (port 0) speaking length-prefixed JSON
// packets. It records every packet it receives and, when told to, answers
// logins, keep-alives and data packets the way the real server does.
class FakeImServer : public QObject
{
    Q_OBJECT
public:
    enum class LoginReply { Accept, Refuse, Silent };

    struct Received
    {
        int connection = 0;   // index of the connection it came on
        QByteArray raw;       // the frame's body as received
        std::optional<Json> packet;  // parsed object, none when not JSON
        int type() const;
    };

    explicit FakeImServer(QObject *parent = nullptr);
    ~FakeImServer() override;
    Q_DISABLE_COPY(FakeImServer)

    // On loopback, at `port` (0: any free one). A server that stops and
    // listens again takes a port no other program is handed meanwhile
    // (qv::test::ownFreePort), so that it finds its port free again.
    bool listen(quint16 port = 0);
    // The server goes away: it stops listening and drops every connection,
    // so a client's connect is refused until listenAgain().
    void stopListening();
    // The server is back on the port it had (restarted in place).
    bool listenAgain();
    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const;

    // --- scripting -------------------------------------------------------------
    LoginReply loginReply = LoginReply::Accept;
    // Replies used for the next logins before `loginReply` (front first).
    QList<LoginReply> nextLoginReplies;
    int refuseCode = 1101;
    qint64 firstLoginTime = 1700000000000;
    bool answerKeepAlive = true;
    bool acknowledgeData = true;
    // When set, login answers are marked QoS with this fingerprint.
    std::optional<QString> loginAnswerFp;

    // --- what came in ------------------------------------------------------------
    const QList<Received> &received() const { return m_received; }
    QList<Json> packetsOfType(int type) const;
    int countOfType(int type) const { return int(packetsOfType(type).size()); }
    // The packets of `type` a receiver keeps: a QoS packet whose fingerprint
    // came before is a resend (the transport sends again when no
    // acknowledgement came in time) and counts once, at its first arrival.
    // A test that counts what was sent counts these, so that only a real
    // duplicate (a second fingerprint) fails it, never a slow acknowledgement.
    QList<Json> keptPacketsOfType(int type) const;
    int keptCountOfType(int type) const { return int(keptPacketsOfType(type).size()); }
    void clearReceived() { m_received.clear(); }
    int connectionCount() const { return m_connectionCount; }  // accepted so far
    int openConnections() const;

    // --- sending -----------------------------------------------------------------
    // Sends to the newest open connection; false when there is none.
    bool sendPacket(const Json &packet);
    bool sendRaw(const QByteArray &bytes);
    static QByteArray frame(const QByteArray &body);
    // A packet object with the client's key order.
    static Json makePacket(int type, const std::optional<QString> &dataContent, const QString &from,
                           const QString &to, const std::optional<QString> &fp = std::nullopt, bool qos = false,
                           int typeu = -1);
    void dropConnections();

Q_SIGNALS:
    void packetReceived(const Json &packet);
    void clientConnected();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket, int index);
    void autoAnswer(const Json &packet);

    QTcpServer m_server;
    quint16 m_port = 0;
    QList<QPointer<QTcpSocket>> m_clients;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Received> m_received;
    int m_connectionCount = 0;
};
