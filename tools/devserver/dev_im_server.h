#pragma once

#include "app/core/json/json.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>

class DevStore;
class QTcpSocket;

// The IM server of the development server: length-prefixed JSON packets over
// TCP on 127.0.0.1. It answers logins (only with an IM token it issued for
// that user), keep-alives and acknowledgements, and relays one-to-one and
// group messages between logged-in users; a message for a user who is not
// connected is kept in the store until that user asks for offline messages.
// Echo (DevStore::kEchoUid) answers every message it gets, in its
// conversation or group.
class DevImServer : public QObject
{
    Q_OBJECT
public:
    static constexpr qint32 kMaxFrame = 1 << 20;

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

    // How long Echo waits before answering (ms).
    int echoDelayMs = 300;
    // One line per event for the console (never a token).
    std::function<void(const QString &)> log;

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        QString uid; // empty until logged in
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onDisconnected(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const Json &packet);
    void handleLogin(QTcpSocket *socket, const Json &packet);
    void handleData(QTcpSocket *socket, const QString &uid, const Json &packet);
    void route(const QString &sender, QString to, qint64 typeu, QString body, const QString &fp);
    void relayFriendMessage(const QString &sender, const QString &to, const Json &body, const QString &fp);
    void relayGroupMessage(const QString &sender, const Json &body, const QString &fp);
    void deliver(const QString &uid, const QString &from, const QString &body, qint64 typeu, const QString &fp);
    void keepOffline(const QString &uid, const QString &sender, const Json &body, bool group, const QString &fp);
    void echoAnswer(const Json &body, const QString &sender, bool group);
    void send(QTcpSocket *socket, const Json &packet);
    void say(const QString &line) const;

    DevStore &m_store;
    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QMultiHash<QString, QTcpSocket *> m_online;
};
