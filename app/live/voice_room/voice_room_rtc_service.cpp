/*
 * Keeps at most one audio room connected, driven by join, leave and microphone calls written as
 * coroutines. Joining and leaving take a turn first, so two overlapping calls cannot tear down or
 * replace the same room midway. Room signals are folded into a connection state, a connected flag
 * and a set of speaking ids, then announced through one argument-free changed signal; microphone
 * state and track counts are read from the room on demand. Code resuming after a co_await checks a
 * QPointer before touching the service, which may have been destroyed meanwhile.
 */
#include "app/live/voice_room/voice_room_rtc_service.h"
#include "app/core/l10n/app_strings.h"

#include "platform/log.h"

#include <QCoroSignal>

namespace {

// One counter for the whole process, shared by all service instances.
int &setups()
{
    static int n = 0;
    return n;
}

// Leaves a room nobody waits for, then lets it go.
QCoro::Task<void> disconnectDetached(std::unique_ptr<RtcRoom> room)
{
    // Qualified because RtcRoom has its own disconnect(), which closes the connection; this one
    // drops the signal connections. The room is a by-value parameter, so the coroutine keeps it
    // alive until the await below finishes.
    room->QObject::disconnect();
    co_await room->disconnect();
}

} // namespace

// Exact, case-sensitive match: "host" gives Host, while "Host", an empty string or an unknown role
// falls back to Audience, which joins without a microphone.
VoiceRoomRtcRole voiceRoomRtcRoleFrom(const QString &role)
{
    if (role == QLatin1String("host"))
        return VoiceRoomRtcRole::Host;
    if (role == QLatin1String("speaker"))
        return VoiceRoomRtcRole::Speaker;
    return VoiceRoomRtcRole::Audience;
}

VoiceRoomRtcService::VoiceRoomRtcService(RtcRoomFactory rooms, QObject *parent)
    : QObject(parent), m_rooms(std::move(rooms))
{
}

VoiceRoomRtcService::~VoiceRoomRtcService()
{
    // A destructor cannot await, so ownership moves into a coroutine that outlives the service.
    if (m_room)
        disconnectDetached(std::move(m_room));
}

int VoiceRoomRtcService::clientSetups()
{
    return setups();
}

QCoro::Task<void> VoiceRoomRtcService::setUpClientOnce()
{
    // The room client needs no set-up beyond its first room; this is where
    // it would happen, once per process.
    if (setups() == 0)
        ++setups();
    co_return;
}

// Waits until no other join or leave is running, then claims the turn. Callers must check that the
// service still exists before going on, and call releaseTurn() when done.
QCoro::Task<void> VoiceRoomRtcService::takeTurn()
{
    QPointer<VoiceRoomRtcService> self(this);
    // A loop, since one turnFree can wake several waiters: the first sets the flag again, and the
    // others find it taken and wait once more.
    while (self && m_turnTaken) {
        ++m_waiting;
        auto freed = qCoro(this, &VoiceRoomRtcService::turnFree);
        co_await freed;
        if (self)
            --m_waiting;
    }
    if (self)
        m_turnTaken = true;
}

void VoiceRoomRtcService::releaseTurn()
{
    // Cleared before the signal, so a woken waiter finds the turn free.
    m_turnTaken = false;
    emit turnFree();
}

void VoiceRoomRtcService::listen(RtcRoom *room)
{
    connect(room, &RtcRoom::reconnecting, this, [this]() {
        m_state = VoiceRoomConnectionState::Reconnecting;
        emit changed();
    });
    connect(room, &RtcRoom::reconnected, this, [this]() {
        m_state = VoiceRoomConnectionState::Connected;
        m_connected = true;
        emit changed();
    });
    connect(room, &RtcRoom::disconnected, this, [this](const QString &) {
        m_connected = false;
        m_state = VoiceRoomConnectionState::Disconnected;
        emit changed();
    });
    for (auto signal : {&RtcRoom::participantConnected, &RtcRoom::participantDisconnected})
        connect(room, signal, this, [this](const QString &) { emit changed(); });
    for (auto signal : {&RtcRoom::trackSubscribed, &RtcRoom::trackUnsubscribed})
        connect(room, signal, this, [this](const QString &, const RtcPublication &) { emit changed(); });
    for (auto signal : {&RtcRoom::localTrackPublished, &RtcRoom::localTrackUnpublished})
        connect(room, signal, this, [this](const RtcPublication &) { emit changed(); });
    connect(room, &RtcRoom::activeSpeakersChanged, this, [this](const QStringList &ids) {
        // Each report replaces the whole set, so an id missing from the new list stops counting as
        // speaking.
        m_speaking = QSet<QString>(ids.begin(), ids.end());
        emit changed();
    });
}

QCoro::Task<VoiceRoomRtcResult> VoiceRoomRtcService::joinRoom(QString url, QString token, VoiceRoomRtcRole role)
{
    // Checked before taking the turn, so missing credentials leave a current room untouched.
    if (url.isEmpty() || token.isEmpty())
        co_return VoiceRoomRtcResult::failure(AppStrings::s(QStringLiteral("live.seatCredentialsMissing")));
    QPointer<VoiceRoomRtcService> self(this);
    co_await setUpClientOnce();
    co_await takeTurn();
    if (!self)
        co_return VoiceRoomRtcResult::failure(QStringLiteral("closed"));
    // Any earlier room is closed first, so joining again, for instance with another role, is a
    // full reconnect.
    co_await leaveNow();
    if (!self)
        co_return VoiceRoomRtcResult::failure(QStringLiteral("closed"));
    m_state = VoiceRoomConnectionState::Connecting;
    emit changed();

    QString error;
    if (!m_rooms) {
        error = QStringLiteral("no audio backend in this window");
    } else {
        m_room = m_rooms(RtcRoomOptions::forRooms());
        RtcRoom *room = m_room.get();
        // Hooked up before connecting, so signals raised during the connection are not missed.
        listen(room);
        RtcResult step = co_await room->prepareConnection(url, token);
        // Each step runs only if the service is alive and the step before succeeded; the first
        // error is the one kept in step.
        if (self && step.ok)
            step = co_await room->connect(url, token);
        if (self && step.ok && role != VoiceRoomRtcRole::Audience)
            step = co_await room->setMicrophoneEnabled(true);
        // No turn to release here: the flag went with the service, and its destructor took over
        // the room.
        if (!self)
            co_return VoiceRoomRtcResult::failure(QStringLiteral("closed"));
        if (step.ok) {
            m_connected = true;
            m_state = VoiceRoomConnectionState::Connected;
            emit changed();
            releaseTurn();
            co_return VoiceRoomRtcResult::success();
        }
        error = step.error;
    }
    qv::log::debugLine(qv::log::live(), u"", QStringLiteral("VoiceRoomRtc join failed: ") + error);
    // Drops a half-connected room and moves the state from Connecting back to Disconnected; with
    // no factory there is no room and only the state is reset.
    co_await leaveNow();
    if (self)
        releaseTurn();
    co_return VoiceRoomRtcResult::failure(error);
}

QCoro::Task<VoiceRoomRtcResult> VoiceRoomRtcService::leaveRoom()
{
    QPointer<VoiceRoomRtcService> self(this);
    co_await takeTurn();
    if (!self)
        co_return VoiceRoomRtcResult::success();
    const VoiceRoomRtcResult result = co_await leaveNow();
    if (self)
        releaseTurn();
    co_return result;
}

// Does the actual leaving; call it only while holding the turn. With no room it still resets the
// state and emits changed.
QCoro::Task<VoiceRoomRtcResult> VoiceRoomRtcService::leaveNow()
{
    QPointer<VoiceRoomRtcService> self(this);
    // Taken out of the member before any await, so the microphone and track queries see no room at
    // once, even while the disconnect is still running.
    std::unique_ptr<RtcRoom> room = std::move(m_room);
    m_connected = false;
    m_state = VoiceRoomConnectionState::Disconnected;
    m_speaking.clear();
    if (room) {
        // Stops late signals of the old room from overwriting the state just set.
        room->QObject::disconnect(this);
        co_await room->disconnect();
    }
    room.reset();
    if (self)
        emit changed();
    co_return VoiceRoomRtcResult::success();
}

QCoro::Task<VoiceRoomRtcResult> VoiceRoomRtcService::setMicEnabled(bool enabled)
{
    QPointer<VoiceRoomRtcService> self(this);
    // Without a room this succeeds and changes nothing, but changed still goes out so listeners
    // can read the real state, which is off.
    if (!m_room) {
        emit changed();
        co_return VoiceRoomRtcResult::success();
    }
    const RtcResult r = co_await m_room->setMicrophoneEnabled(enabled);
    if (self)
        emit changed();
    co_return r.ok ? VoiceRoomRtcResult::success() : VoiceRoomRtcResult::failure(r.error);
}

bool VoiceRoomRtcService::isMicEnabled() const
{
    if (!m_room)
        return false;
    // A muted audio publication does not count, so a published but muted microphone reads as off.
    for (const RtcPublication &p : m_room->localParticipant().publications) {
        if (p.kind == RtcTrackKind::Audio && !p.muted)
            return true;
    }
    return false;
}

int VoiceRoomRtcService::remoteAudioTrackCount() const
{
    if (!m_room)
        return 0;
    int n = 0;
    for (const RtcParticipant &participant : m_room->remoteParticipants()) {
        for (const RtcPublication &p : participant.publications) {
            // Counts tracks, not people: a participant with two allowed audio publications, only
            // one of which has a track, adds 1.
            if (p.kind == RtcTrackKind::Audio && p.subscriptionAllowed && p.hasTrack())
                ++n;
        }
    }
    return n;
}
