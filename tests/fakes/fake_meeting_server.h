#pragma once

#include "app/core/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>
#include <optional>

class QTcpSocket;
class QWebSocket;

// The front of a meeting service on 127.0.0.1: plain HTTP/1.1 requests (one
// per connection) answered by a handler, and WebSocket upgrades of
// "/ws/voice-rooms/<meeting id>?user_id=<uid>" on the same port, which the
// room's sockets join. Every request is recorded with its raw body text; a
// reply may be scripted per method and raw path, and held back a while.
//
//   FakeMeetingServer server;
//   server.listen();
//   server.handler = [](const auto &r) { return FakeMeetingServer::envelope(true, Json::array()); };
//   MeetingApi api(server.apiBase());
class FakeMeetingServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;    // upper case
        QByteArray target;    // as sent: raw path and query
        QString rawPath;      // as sent, without the query (percent-encoding kept)
        QStringList segments; // the path's segments, each decoded
        QList<QPair<QString, QString>> query; // decoded, in order
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QString queryValue(const QString &key) const;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        std::optional<Json> json() const { return qv::json::parse(body); }
    };
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        int delayMs = 0;
        bool drop = false; // close without answering
    };
    static Reply json(const Json &body, int status = 200);
    // {"success": success, "data": data}
    static Reply envelope(bool success, const Json &data = nullptr, int status = 200);

    explicit FakeMeetingServer(QObject *parent = nullptr);
    ~FakeMeetingServer() override;
    Q_DISABLE_COPY(FakeMeetingServer)

    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const; // "http://127.0.0.1:<port>"
    QString apiBase() const { return origin() + QStringLiteral("/api"); }

    // Answers requests no script took (404 without one).
    std::function<Reply(const Request &)> handler;
    // The next requests of `method` to `rawPath` (e.g. "/api/meetings") get these replies, front first.
    void script(const QByteArray &method, const QString &rawPath, QList<Reply> replies);

    // --- room sockets ------------------------------------------------------------
    // False: upgrades are refused (the connection is closed).
    bool acceptSockets = true;
    // Sends {"event":"connected"} to every new socket.
    bool greet = true;
    QList<QWebSocket *> sockets(const QString &meetingId = {}) const;
    int socketCount(const QString &meetingId = {}) const { return int(sockets(meetingId).size()); }
    int upgradesSeen() const { return m_upgrades; }
    // Sends {"event": event, "payload": payload} to every socket of the room.
    void broadcast(const QString &meetingId, const QString &event, const Json &payload);
    void sendRaw(const QString &meetingId, const QByteArray &text);
    // Closes every socket of the room (or all).
    void closeSockets(const QString &meetingId = {});

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray &method, const QString &rawPath) const;
    void clearRequests() { m_requests.clear(); }
    bool keepRecords = true;

Q_SIGNALS:
    void requestReceived(const QByteArray &method, const QString &rawPath);
    void socketJoined(const QString &meetingId, const QString &userId);
    void socketLeft(const QString &meetingId, const QString &userId);

private:
    struct Socket
    {
        QPointer<QWebSocket> socket;
        QString meetingId;
        QString userId;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void onWebSocket();
    void answer(QTcpSocket *socket, const Reply &reply);

    QTcpServer m_server;
    QWebSocketServer m_ws;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QMap<QPair<QByteArray, QString>, QList<Reply>> m_scripts;
    QList<Request> m_requests;
    QList<Socket> m_sockets;
    int m_upgrades = 0;
};
