#pragma once

// The room WebSocket: one socket to the meeting service for one room while
// its page is shown. The service pushes {"event", "payload"} frames whenever
// something in the room changes; the page re-reads the snapshot and plays
// gift effects. The service's greeting "connected" and frames without an
// event name are not passed on.
//
// The socket reconnects on its own (4, 8, 15, then 30 s, plus up to 399 ms of
// jitter; a successful connection resets the count), pings every 20 s, and a
// watchdog reconnects at once when the service has sent nothing for 45 s.
// close() is final. The certificate of a wss:// service is verified as for
// any other TLS connection.
//
// Main thread. Intervals are members so tests can shrink them, and the
// watchdog reads a clock that tests can drive.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>

class QWebSocket;

using Json = nlohmann::ordered_json;

struct VoiceRoomRealtimeEvent
{
    QString event;
    std::shared_ptr<const Json> payload; // null when the frame had none
};

class VoiceRoomRealtimeService : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int pingMs = 20000;
        int healthMs = 15000;
        int silentMs = 45000;
        int connectTimeoutMs = 8000;
        int backoffMs[4] = {4000, 8000, 15000, 30000};
        int jitterMs = 400;
    };

    // `apiBase`: the meeting service's REST base ("https://host/api"); the
    // socket goes to the same host and port.
    VoiceRoomRealtimeService(QString apiBase, QString meetingId, QString userId, QObject *parent = nullptr);
    ~VoiceRoomRealtimeService() override;

    std::function<void(const VoiceRoomRealtimeEvent &)> onEvent;
    // Called only when the flag changes.
    std::function<void(bool connected)> onConnectionChanged;
    Timing timing;
    // The watchdog's clock in milliseconds (monotonic); null: the steady clock.
    std::function<qint64()> clockMs;

    const QString &meetingId() const { return m_meetingId; }
    const QString &userId() const { return m_userId; }
    QUrl address() const;
    bool isConnected() const { return m_connected; }
    bool isClosed() const { return m_closed; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool reconnectPending() const { return m_reconnectTimer.isActive(); }
    // The delay of the pending reconnection (ms), or -1.
    int pendingReconnectDelayMs() const { return m_reconnectTimer.isActive() ? m_reconnectTimer.interval() : -1; }

    // Does nothing without a meeting or user id, or (unless `force`) while a
    // socket is connected.
    void connectSocket(bool force = false);
    void close();

private:
    friend struct VoiceRoomRealtimeFuzz; // feeds frames as the socket would (fuzz/)
    void onOpened();
    void onFailed(const QString &error);
    void onFrame(const QByteArray &frame);
    void handleDisconnected(const QString &reason);
    void scheduleReconnect();
    void startHealthTimer();
    void healthTick();
    void setConnected(bool value);
    void dropSocket();
    qint64 nowMs() const;

    QString m_apiBase;
    QString m_meetingId;
    QString m_userId;
    QWebSocket *m_socket = nullptr;  // owned; open or opening
    bool m_opening = false;          // m_socket is still in its handshake
    QTimer m_connectTimer;
    QTimer m_reconnectTimer;
    QTimer m_healthTimer;
    QTimer m_pingTimer;
    qint64 m_lastMessageAtMs = -1; // nowMs() of the last frame or of the opening; -1 before
    bool m_closed = false;
    bool m_connected = false;
    int m_reconnectAttempts = 0;
};
