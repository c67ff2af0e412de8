/*
 * Holds one QWebSocket to a room and replaces it when it fails, closes or goes silent.
 * connectSocket() starts a handshake that ends in onOpened() or onFailed(); after that, frames
 * pass through onFrame() to onEvent and a loss goes to handleDisconnected(). Both failure paths
 * raise m_reconnectAttempts and call scheduleReconnect(), whose timer leads back to
 * connectSocket(). m_closed breaks that cycle.
 */
#include "app/live/room/voice_room_ws_service.h"

#include "app/core/json/json.h"
#include "app/live/meeting/meeting_endpoints.h"
#include "platform/log.h"

#include <QWebSocket>

#include <algorithm>
#include <chrono>

namespace {

constexpr auto kVoiceRoomWsServiceTag = u"【VoiceRoomRealtime】";

} // namespace

VoiceRoomRealtimeService::VoiceRoomRealtimeService(QString apiBase, QString meetingId, QString userId,
                                                   QObject *parent)
    : QObject(parent), m_apiBase(std::move(apiBase)), m_meetingId(std::move(meetingId)), m_userId(std::move(userId))
{
    m_connectTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this]() { onFailed(QStringLiteral("connection timed out")); });
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this]() { connectSocket(true); });
    connect(&m_healthTimer, &QTimer::timeout, this, &VoiceRoomRealtimeService::healthTick);
    connect(&m_pingTimer, &QTimer::timeout, this, [this]() {
        if (m_socket && !m_opening)
            m_socket->ping();
    });
}

VoiceRoomRealtimeService::~VoiceRoomRealtimeService()
{
    // close() ends in setConnected(false), which would otherwise call into an owner that may
    // itself be going away.
    onEvent = nullptr;
    onConnectionChanged = nullptr;
    close();
}

QUrl VoiceRoomRealtimeService::address() const
{
    return MeetingEndpoints::roomSocketUrl(m_apiBase, m_meetingId, m_userId);
}

void VoiceRoomRealtimeService::connectSocket(bool force)
{
    if (m_meetingId.isEmpty() || m_userId.isEmpty())
        return;
    if (!force && m_socket && m_connected)
        return;
    // Lifts an earlier close(); with the flag set, handleDisconnected() and scheduleReconnect()
    // return at once.
    m_closed = false;
    dropSocket();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    m_opening = true;
    connect(socket, &QWebSocket::connected, this, &VoiceRoomRealtimeService::onOpened);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        // One failure can raise both error and disconnected. The first handler drops the socket,
        // so this comparison keeps the failure from being counted twice.
        if (socket != m_socket)
            return;
        const QString error = socket->errorString();
        if (m_opening)
            onFailed(error);
        else
            handleDisconnected(QStringLiteral("error=") + error);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket]() {
        if (socket != m_socket)
            return;
        if (m_opening)
            onFailed(QStringLiteral("closed during the handshake"));
        else
            handleDisconnected(QStringLiteral("done"));
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { onFrame(text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, &VoiceRoomRealtimeService::onFrame);
    m_connectTimer.start(timing.connectTimeoutMs);
    socket->open(address());
}

void VoiceRoomRealtimeService::onOpened()
{
    m_connectTimer.stop();
    m_opening = false;
    if (m_closed) {
        dropSocket();
        return;
    }
    m_pingTimer.start(timing.pingMs);
    // Opening counts as a sign of life, so the watchdog does not measure silence from the previous
    // connection's last frame.
    m_lastMessageAtMs = nowMs();
    m_reconnectAttempts = 0;
    setConnected(true);
    startHealthTimer();
    qv::log::debugLine(qv::log::live(), kVoiceRoomWsServiceTag, QStringLiteral("connected meetingId=") + m_meetingId);
}

void VoiceRoomRealtimeService::onFailed(const QString &error)
{
    dropSocket();
    qv::log::debugLine(qv::log::live(), kVoiceRoomWsServiceTag, QStringLiteral("connect failed: ") + error);
    setConnected(false);
    // Raised before scheduling, because the wait is picked from this count: the first failure
    // gives 1 and so the first backoff step.
    ++m_reconnectAttempts;
    scheduleReconnect();
}

void VoiceRoomRealtimeService::onFrame(const QByteArray &frame)
{
    // Even a frame that fails to decode proves the service is alive. Pongs do not come through
    // here, so answered pings alone do not satisfy the watchdog.
    m_lastMessageAtMs = nowMs();
    const std::optional<Json> json = qv::json::parse(frame);
    if (!json) {
        qv::log::debugLine(qv::log::live(), kVoiceRoomWsServiceTag, QStringLiteral("decode failed: not JSON text (%1 bytes)").arg(frame.size()));
        return;
    }
    if (!json->is_object())
        return;
    const Json *event = qv::json::find(*json, {"event"});
    const QString name = event ? qv::json::toText(*event) : QString();
    if (name.isEmpty() || name == QLatin1String("connected"))
        return;
    VoiceRoomRealtimeEvent out;
    out.event = name;
    const auto payload = json->find("payload");
    // The payload is copied because `json` dies with this call, while receivers may keep the
    // shared pointer.
    if (payload != json->end() && !payload->is_null())
        out.payload = std::make_shared<const Json>(*payload);
    if (onEvent)
        onEvent(out);
}

void VoiceRoomRealtimeService::handleDisconnected(const QString &reason)
{
    if (m_closed)
        return;
    qv::log::debugLine(qv::log::live(), kVoiceRoomWsServiceTag, QStringLiteral("disconnected reason=") + reason);
    dropSocket();
    m_healthTimer.stop();
    setConnected(false);
    ++m_reconnectAttempts;
    scheduleReconnect();
}

void VoiceRoomRealtimeService::scheduleReconnect()
{
    // A pending wait is left running, so further failure reports cannot push the reconnection
    // back.
    if (m_closed || m_reconnectTimer.isActive())
        return;
    // Attempts 1, 3 and 7 give steps 0, 2 and 3, so 4000, 15000 and 30000 ms by default; the clamp
    // keeps the index inside backoffMs.
    const int step = std::clamp(m_reconnectAttempts, 1, 4) - 1;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const int jitter = timing.jitterMs > 0 ? int(micros % timing.jitterMs) : 0;
    m_reconnectTimer.start(timing.backoffMs[step] + jitter);
}

void VoiceRoomRealtimeService::startHealthTimer()
{
    m_healthTimer.start(timing.healthMs);
}

void VoiceRoomRealtimeService::healthTick()
{
    if (m_closed || !m_connected || !m_socket || m_lastMessageAtMs < 0)
        return;
    // Checked every 15 s against a 45 s limit, so silence is noticed roughly 45 to 60 s after the
    // last frame.
    if (nowMs() - m_lastMessageAtMs > timing.silentMs) {
        qv::log::debugLine(qv::log::live(), kVoiceRoomWsServiceTag, QStringLiteral("silent too long, reconnect"));
        ++m_reconnectAttempts;
        // m_connected stays true during this swap, so listeners hear of it only if the new attempt
        // fails. The 8 s connect timeout ends that attempt before the next 15 s tick.
        connectSocket(true);
    }
}

void VoiceRoomRealtimeService::close()
{
    m_closed = true;
    m_reconnectTimer.stop();
    m_healthTimer.stop();
    m_connectTimer.stop();
    dropSocket();
    setConnected(false);
}

void VoiceRoomRealtimeService::setConnected(bool value)
{
    if (value == m_connected)
        return;
    // Stored before the callback, so isConnected() already agrees with the value passed.
    m_connected = value;
    if (onConnectionChanged)
        onConnectionChanged(value);
}

qint64 VoiceRoomRealtimeService::nowMs() const
{
    if (clockMs)
        return clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void VoiceRoomRealtimeService::dropSocket()
{
    m_connectTimer.stop();
    m_pingTimer.stop();
    m_opening = false;
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    // Cleared and disconnected before abort(), whose disconnected signal would otherwise look like
    // a lost connection. deleteLater() is needed because this can run inside one of the socket's
    // own signals.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
