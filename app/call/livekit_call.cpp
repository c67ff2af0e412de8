/*
 * Holds at most one LiveKit room and takes it through connecting, publishing and leaving, turning
 * its events into changed() and optional callbacks. warmup can connect ahead of time, and join
 * then merely publishes the tracks; without a warm connection, join runs the warmup first. m_room
 * and m_connected are the shared state, and leave() empties them before its first wait so that
 * work still in progress can notice. This object or its room may be gone after a co_await, which
 * is what the QPointer guards and pointer comparisons are for.
 */
#include "app/call/livekit_call.h"

#include "app/im/session/shared_flight.h"
#include "platform/log.h"

namespace {

constexpr auto kLivekitCallTag = u"[LiveKitCall] ";

// The LiveKit client is initialised once per process.
bool g_clientInitialised = false;

QString kindName(RtcTrackKind kind)
{
    return kind == RtcTrackKind::Video ? QStringLiteral("video") : QStringLiteral("audio");
}

} // namespace

LiveKitCall::LiveKitCall(RtcRoomFactory rooms, QObject *parent) : QObject(parent), m_rooms(std::move(rooms)) {}

LiveKitCall::~LiveKitCall()
{
    if (m_room) {
        QObject::disconnect(m_room.get(), nullptr, this, nullptr);
        // Leaving goes on without this object: the room is handed to its own task.
        auto leaveRoom = [](std::unique_ptr<RtcRoom> room) -> QCoro::Task<void> {
            co_await room->setMicrophoneEnabled(false);
            co_await room->setCameraEnabled(false);
            co_await room->disconnect();
        };
        // The room travels as a parameter, which the coroutine frame keeps alive until
        // disconnect() has finished. A captured room would die with the lambda when this
        // destructor returns.
        leaveRoom(std::move(m_room));
    }
}

QCoro::Task<bool> LiveKitCall::warmup(QString token, QString wsUrl)
{
    if (token.isEmpty() || wsUrl.isEmpty())
        co_return false;
    if (m_connected)
        co_return true;
    // Callers that arrive while a connection is being made share its result, and their own token
    // and URL aren't used. A join during a warmup therefore doesn't open a second room.
    if (m_warmup)
        co_return co_await SharedFlight::wait(m_warmup);
    auto flight = std::make_shared<SharedFlight>();
    m_warmup = flight;
    QPointer<LiveKitCall> guard(this);
    const bool ok = co_await connectRoom(token, wsUrl);
    // Cleared before finish(), so a waiter that wakes up and tries again starts a new attempt
    // instead of joining the finished one. The local shared pointer keeps the flight usable even
    // if this object is gone.
    if (guard && m_warmup == flight)
        m_warmup.reset();
    flight->finish(ok);
    co_return ok;
}

QCoro::Task<bool> LiveKitCall::connectRoom(QString token, QString wsUrl)
{
    if (token.isEmpty() || wsUrl.isEmpty())
        co_return false;
    if (m_connected)
        co_return true;
    if (!g_clientInitialised) {
        g_clientInitialised = true;
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("LiveKit client ready"));
    }
    QPointer<LiveKitCall> guard(this);
    // Lets go of a room left from an earlier attempt or a dropped connection before a new one
    // takes its place.
    co_await leave();
    if (!guard || !m_rooms)
        co_return false;
    m_room = m_rooms(RtcRoomOptions::forCall());
    if (!m_room)
        co_return false;
    RtcRoom *room = m_room.get();
    // Attached before connecting, so events raised while the connection is being made aren't
    // missed.
    attach(room);
    RtcResult result = co_await room->prepareConnection(wsUrl, token);
    // A failed preparation skips connect() and keeps its error for the log below. The pointer
    // comparison also skips it when leave() has taken the room during the wait.
    if (guard && m_room.get() == room && result.ok)
        result = co_await room->connect(wsUrl, token);
    if (!guard)
        co_return false;
    if (m_room.get() != room) // left meanwhile
        co_return false;
    // leave() empties m_room again, so the next attempt starts clean. It emits no changed(),
    // because m_connected was not set yet.
    if (!result.ok) {
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("预热进房失败: ") + result.error);
        co_await leave();
        co_return false;
    }
    m_connected = true;
    emit changed();
    co_return true;
}

void LiveKitCall::attach(RtcRoom *room)
{
    connect(room, &RtcRoom::trackSubscribed, this, [this](const QString &who, const RtcPublication &pub) {
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("trackSubscribed: participant=%1 track=%2 kind=%3 source=%4")
                                .arg(who, pub.trackId, kindName(pub.kind), rtcTrackSourceName(pub.source)));
        emit changed();
    });
    connect(room, &RtcRoom::trackUnsubscribed, this, [this](const QString &who, const RtcPublication &pub) {
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("trackUnsubscribed: participant=%1 track=%2 kind=%3")
                                .arg(who, pub.trackId, kindName(pub.kind)));
        emit changed();
    });
    // Both signals have the same signature, so one loop can connect them to the same handler.
    for (auto signal : {&RtcRoom::trackMuted, &RtcRoom::trackUnmuted})
        connect(room, signal, this, [this] { emit changed(); });
    connect(room, &RtcRoom::localTrackPublished, this, [this] { emit changed(); });
    connect(room, &RtcRoom::localTrackUnpublished, this, [this] { emit changed(); });
    connect(room, &RtcRoom::participantConnected, this, [this] { emit changed(); });
    connect(room, &RtcRoom::frameAvailable, this, [this] { emit changed(); });
    connect(room, &RtcRoom::participantDisconnected, this, [this] {
        emit changed();
        if (onRemoteLeft)
            onRemoteLeft();
    });
    connect(room, &RtcRoom::disconnected, this, [this] {
        // The room stays in m_room, but with the flag down publishTracks refuses and the next join
        // makes a new connection.
        m_connected = false;
        emit changed();
        if (onDisconnected)
            onDisconnected();
    });
    // m_connected is left as it was, so a join during a reconnect still publishes on the present
    // room instead of opening another.
    connect(room, &RtcRoom::reconnecting, this, [this] {
        emit changed();
        if (onReconnecting)
            onReconnecting();
    });
    connect(room, &RtcRoom::reconnected, this, [this] {
        m_connected = true;
        emit changed();
        if (onReconnected)
            onReconnected();
    });
}

QCoro::Task<bool> LiveKitCall::join(QString token, bool video, QString wsUrl)
{
    // A warm connection is reused whatever the token and URL are, even empty ones, since neither
    // is needed for publishing.
    if (m_connected) {
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("复用预热连接，仅补发轨"));
        co_return co_await publishTracks(video);
    }
    if (token.isEmpty() || wsUrl.isEmpty())
        co_return false;
    QPointer<LiveKitCall> guard(this);
    const bool warm = co_await warmup(token, wsUrl);
    if (!warm || !guard)
        co_return false;
    co_return co_await publishTracks(video);
}

QCoro::Task<bool> LiveKitCall::publishTracks(bool video)
{
    if (!m_room || !m_connected)
        co_return false;
    QPointer<LiveKitCall> guard(this);
    // leave() can take the room away and destroy it during a wait, so it is watched separately
    // from this object.
    QPointer<RtcRoom> room(m_room.get());
    RtcResult result = co_await room->setMicrophoneEnabled(true);
    // The camera is tried only for a video call whose microphone came on, so a microphone failure
    // fails the join and its error is the one logged.
    if (result.ok && video && room)
        result = co_await room->setCameraEnabled(true);
    if (!guard)
        co_return false;
    // A room that vanished counts as a failure even when the last result was ok, since nothing is
    // published any more.
    if (!result.ok || !room) {
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("发布轨道失败: ") + (room ? result.error : QStringLiteral("room gone")));
        co_return false;
    }
    emit changed();
    co_return true;
}

QCoro::Task<void> LiveKitCall::setMicEnabled(bool on)
{
    if (!m_room)
        co_return;
    QPointer<LiveKitCall> guard(this);
    const RtcResult result = co_await m_room->setMicrophoneEnabled(on);
    if (!result.ok)
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("麦克风切换失败: ") + result.error);
    // Emitted after a failure too, so listeners read the state again instead of keeping the one
    // they asked for.
    if (guard)
        emit changed();
}

QCoro::Task<void> LiveKitCall::setCameraEnabled(bool on)
{
    if (!m_room)
        co_return;
    QPointer<LiveKitCall> guard(this);
    const RtcResult result = co_await m_room->setCameraEnabled(on);
    if (!result.ok)
        qv::log::line(qv::log::call(), kLivekitCallTag, QStringLiteral("摄像头切换失败: ") + result.error);
    if (guard)
        emit changed();
}

QCoro::Task<void> LiveKitCall::leave()
{
    // Taking the room out first makes the object count as left before the first wait: a second
    // leave() finds nothing to do, and a connectRoom still waiting sees that its room is gone.
    std::unique_ptr<RtcRoom> room = std::move(m_room);
    const bool wasConnected = m_connected;
    m_connected = false;
    if (!room)
        co_return;
    // Without this, our own disconnect() below could come back as a disconnected signal and run
    // onDisconnected as if the line had dropped.
    QObject::disconnect(room.get(), nullptr, this, nullptr);
    if (wasConnected)
        emit changed();
    // From here on just the local room is used, so this object may be destroyed during the waits.
    // The room itself is freed when the coroutine ends.
    co_await room->setMicrophoneEnabled(false);
    co_await room->setCameraEnabled(false);
    co_await room->disconnect();
}

QString LiveKitCall::remoteVideoTrack() const
{
    return m_room ? RtcRoom::firstCameraTrack(m_room->remoteParticipants()) : QString();
}

QString LiveKitCall::localVideoTrack() const
{
    // The local participant is wrapped in a list of one to share the lookup used for remote
    // participants.
    return m_room ? RtcRoom::firstCameraTrack({m_room->localParticipant()}) : QString();
}

bool LiveKitCall::hasRemoteParticipant() const
{
    return m_room && m_room->hasRemoteParticipant();
}
