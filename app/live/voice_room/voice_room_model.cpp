/*
 * Runs one visit as coroutines around two partners: the session, which holds the snapshot and
 * polls, and the audio service, which holds the connection. Entering fetches a snapshot, picks a
 * role from it, joins the audio and only then starts the timers. Seat and host actions call the
 * service and then refreshSnapshot(), which compares the fresh seat with the old one and changes
 * the audio role or microphone to match. Each coroutine holds a QPointer to the model, because it
 * can resume after the model is deleted.
 */
#include "app/live/voice_room/voice_room_model.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/room/voice_room_ws_service.h"
#include "app/media/media_url_helper.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>

VoiceRoomModel::VoiceRoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                               QString apiBase, RtcRoomFactory rooms, QObject *parent)
    : RoomModel(std::move(meeting), std::move(userId), std::move(nickname), std::move(avatarUrl), std::move(apiBase),
                QStringLiteral("【VoiceRoomV2/WS】"), parent) // untranslated: log tag
    , m_rtc(new VoiceRoomRtcService(std::move(rooms), this))
{
    connect(m_session, &RoomVisit::giftCatalogChanged, this, &VoiceRoomModel::changed);
    // The timer runs for listeners too, once entering has succeeded; the seat is checked at each
    // tick, so taking or losing one needs no restart.
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this]() {
        if (onSeat())
            api().heartbeatSeat(this->meeting().id, this->userId());
    });
    connect(m_rtc, &VoiceRoomRtcService::changed, this, [this]() {
        if (alive())
            emit changed();
    });
}

VoiceRoomModel::~VoiceRoomModel()
{
    dispose();
}

void VoiceRoomModel::start()
{
    // The session gets its intervals here, so `timing` has to be set before start(). The heartbeat
    // interval is read later, in startTimers().
    m_session->timing = {timing.pollConnectedMs, timing.pollDisconnectedMs, timing.refreshDebounceMs};
    enter();
    m_session->loadGiftCatalog();
}

void VoiceRoomModel::showSnapshotForDisplay(VoiceRoomSnapshot snapshot, int lastMessageCount)
{
    m_session->setSnapshot(std::move(snapshot), lastMessageCount);
    m_loading = false;
    m_error.reset();
    emit changed();
}

void VoiceRoomModel::dispose()
{
    if (m_disposed)
        return;
    // The flag makes a second call do nothing: the page disposes the model in its own destructor,
    // and the model's destructor then comes here again.
    m_disposed = true;
    m_heartbeatTimer.stop();
    m_session->dispose();
    m_rtc->leaveRoom();
}

// The snapshot's host wins over the one in the meeting summary, which serves until a snapshot
// names somebody.
QString VoiceRoomModel::hostId() const
{
    if (snapshot() && !snapshot()->hostId.isEmpty())
        return snapshot()->hostId;
    return meeting().hostId;
}

std::optional<VoiceRoomSeat> VoiceRoomModel::seatOf(const std::optional<VoiceRoomSnapshot> &snapshot) const
{
    if (!snapshot)
        return std::nullopt;
    for (const VoiceRoomSeat &seat : snapshot->seats) {
        if (seat.userId == userId())
            return seat;
    }
    return std::nullopt;
}

// Clearing the loading flag matters as much as the message: the page shows its entering view while
// loading, even when an error is set.
void VoiceRoomModel::fail(const QString &message)
{
    m_error = message;
    m_loading = false;
    emit changed();
}

// --- entering and refreshing -----------------------------------------------------

QCoro::Task<void> VoiceRoomModel::enter()
{
    QPointer<VoiceRoomModel> self(this);
    m_loading = true;
    m_error.reset();
    emit changed();
    // This first snapshot only decides the role. The room is shown from the second one, fetched
    // after joining, which can already reflect the join.
    auto first = co_await api().getVoiceRoomSnapshot(meeting().id, userId());
    if (!self || !alive())
        co_return;
    if (!first.ok()) {
        fail(first.error());
        co_return;
    }
    m_session->setSnapshot(first.value());
    // A host or someone who still holds a seat, for example on re-entering, is not registered as a
    // listener. The result of the call is not checked.
    if (!isHost() && !mySeat())
        co_await api().joinAsListener(meeting().id, userId(), nickname(), avatarUrl());
    if (!self || !alive())
        co_return;
    const QString role = isHost() ? QStringLiteral("host") : mySeat() ? QStringLiteral("speaker") : QStringLiteral("audience");
    // A failed join has already stored its message through fail(), so nothing is reported here and
    // the timers stay off until a retry succeeds.
    const bool joined = co_await connectRtc(role);
    if (!self || !alive() || !joined)
        co_return;
    auto second = co_await api().getVoiceRoomSnapshot(meeting().id, userId());
    if (!self || !alive())
        co_return;
    if (!second.ok()) {
        fail(second.error());
        co_return;
    }
    // Messages that were there on entry are handed over as the last message count, so 30 old
    // messages give 30.
    const int seen = second.value() ? int(second.value()->messages.size()) : 0;
    m_session->setSnapshot(second.value(), seen);
    m_loading = false;
    m_micEnabled = m_rtc->isMicEnabled();
    // A mute on the seat outranks what the audio connection reports.
    if (const auto seat = mySeat(); seat && seat->isMuted)
        m_micEnabled = false;
    emit changed();
    startTimers();
    emit chatGrew();
    // The mute just reported is not in the snapshot set above, so it is fetched again.
    if (co_await reportMicrophoneOff() && self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<bool> VoiceRoomModel::reportMicrophoneOff()
{
    // The others see a seat's microphone by what the service knows, and a
    // seat is taken with the microphone on. One that stayed off (no media
    // server, no device) is the user's own mute: without a word the seat shows
    // an open microphone to everyone else while its user sees it off.
    const std::optional<VoiceRoomSeat> seat = mySeat();
    // Nothing to report when the microphone is on, when there is no seat, or when the seat already
    // shows as muted. A host without a seat entry passes this check, as onSeat() counts the host.
    if (m_micEnabled || !onSeat() || (seat && seat->shownMuted()))
        co_return false;
    QPointer<VoiceRoomModel> self(this);
    co_await api().muteSeat(meeting().id, userId(), userId());
    if (!self || !alive())
        co_return false;
    // Raised once the service has answered, so that a snapshot requested before the mute is
    // dropped by refreshSnapshot().
    ++m_micChanges;
    m_selfMuted = true;
    co_return true;
}

// Fetches a token for the role and joins the audio room with it. True means the role is in force,
// also when there is no audio at all; m_rtcRole changes only then, so after a failure it still
// names the previous role.
QCoro::Task<bool> VoiceRoomModel::connectRtc(QString role)
{
    QPointer<VoiceRoomModel> self(this);
    const auto token = co_await api().getVoiceRoomLiveKitToken(meeting().id, userId(), nickname(), role);
    if (!self || !alive())
        co_return false;
    if (!token) {
        fail(AppStrings::s(QStringLiteral("live.rtcTokenFailed")));
        co_return false;
    }
    if (token->token().isEmpty() && token->url().isEmpty()) {
        // The service has no media server: the room works without audio.
        m_mediaUnavailable = true;
        m_rtcRole = role;
        co_return true;
    }
    m_mediaUnavailable = false;
    const QString url = token->url();
    const QString tokenText = token->token();
    const VoiceRoomRtcRole rtcRole = voiceRoomRtcRoleFrom(role);
    const VoiceRoomRtcResult result = co_await m_rtc->joinRoom(url, tokenText, rtcRole);
    if (!self)
        co_return false;
    // exit() may have set the flag while the join was waiting. A join that succeeded late has to
    // be undone here, because exit() may already have made its own leaveRoom() call.
    if (m_exiting || !alive()) {
        // Leaving began while this join ran: do not stay in the audio room.
        if (result.ok)
            co_await m_rtc->leaveRoom();
        co_return false;
    }
    if (result.ok) {
        m_rtcRole = role;
        // What the new connection really publishes (a speaker starts with the microphone on).
        m_micEnabled = m_rtc->isMicEnabled();
        // A join can open the microphone although the seat is muted; it is closed again to match
        // the seat.
        if (const auto seat = mySeat(); seat && seat->isMuted && m_micEnabled) {
            co_await m_rtc->setMicEnabled(false);
            if (self)
                m_micEnabled = false;
        }
        co_return true;
    }
    fail(result.message.value_or(AppStrings::s(QStringLiteral("live.seatConnectFailed"))));
    co_return false;
}

void VoiceRoomModel::startTimers()
{
    m_session->startPolling();
    m_heartbeatTimer.start(timing.heartbeatMs);
    m_session->connectSocket();
}

QCoro::Task<void> VoiceRoomModel::refreshSnapshot()
{
    QPointer<VoiceRoomModel> self(this);
    // Remembered before the request. If this is 4 and a switch raises the counter to 5 while the
    // answer is on its way, the answer is dropped below.
    const quint64 micChanges = m_micChanges;
    const std::optional<VoiceRoomSnapshot> fetched = co_await m_session->fetchSnapshot();
    if (!self || !alive() || !fetched)
        co_return;
    // The own microphone changed while this was asked for: the answer may
    // predate the change and would undo it. The change's own refresh follows.
    if (micChanges != m_micChanges)
        co_return;
    const VoiceRoomSnapshot next = *fetched;
    // The live is "ended" only when it was seen running: live, then not live sets the flag, while
    // a room that was never live keeps it false. Going live again clears it.
    if (next.isLive())
        m_liveEnded = false;
    else if (snapshot() && snapshot()->isLive())
        m_liveEnded = true;
    // Both values come from the old snapshot, so they must be read before applySnapshot() replaces
    // it.
    const bool before = onSeat();
    const bool hostBefore = isHost();
    const std::optional<VoiceRoomSeat> mine = seatOf(next);
    const bool now = mine.has_value() || next.hostId == userId();
    // A seat shown unmuted ends any own mute: a mute seen after it is the host's.
    if (!mine || !mine->isMuted)
        m_selfMuted = false;
    // The switch is made locally only; the service already has the mute, as this snapshot shows.
    if (mine && mine->isMuted && m_micEnabled) {
        co_await m_rtc->setMicEnabled(false);
        if (!self || !alive())
            co_return;
        m_micEnabled = false;
        // The microphone was on, so the mute is not the user's own: say who switched it off.
        emit toast(AppStrings::s(QStringLiteral("live.mutedByHost")));
    }
    // Audience to seat: the audio room is joined again with a role that may speak. Before a first
    // successful join m_rtcRole is empty, so neither branch runs.
    if (!before && now && m_rtcRole == QLatin1String("audience")) {
        const QString role = next.hostId == userId() ? QStringLiteral("host") : QStringLiteral("speaker");
        co_await connectRtc(role);
    } else if (before && !now && !hostBefore && m_rtcRole && *m_rtcRole != QLatin1String("audience")) {
        const QString audience = QStringLiteral("audience");
        co_await connectRtc(audience);
    }
    if (!self || !alive())
        co_return;
    m_session->applySnapshot(next);
    // Has to follow applySnapshot(), because it looks up the own seat in the session's snapshot.
    if (!before && now)
        co_await reportMicrophoneOff();
}

QCoro::Task<void> VoiceRoomModel::exit()
{
    if (m_exiting)
        co_return;
    m_exiting = true;
    QPointer<VoiceRoomModel> self(this);
    m_heartbeatTimer.stop();
    m_session->stopPolling();
    m_session->beginLeaving();
    // Read once before the first wait: the calls below can change the room, and the model may be
    // gone when they return. The copies also let each call use the values as they were when
    // leaving began.
    const QString id = meeting().id;
    const QString me = userId();
    const bool host = isHost();
    const bool live = snapshot() && snapshot()->isLive();
    const bool seated = mySeat().has_value();
    MeetingApi &meetings = api();
    if (host) {
        if (live)
            co_await meetings.stopAudioLiveEgress(id, me);
        if (self && seated)
            co_await meetings.leaveSeat(id, me, me);
    } else if (seated) {
        co_await meetings.leaveSeat(id, me, me);
    } else {
        co_await meetings.leaveAsListener(id, me);
    }
    if (!self)
        co_return;
    // The service is told before the audio is dropped. closed() comes last, since the page answers
    // it by closing the host.
    co_await m_rtc->leaveRoom();
    if (self && alive())
        emit closed();
}

// --- actions ------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomModel::requestSeat()
{
    QPointer<VoiceRoomModel> self(this);
    // Busy keeps the page's seat, live and microphone buttons disabled until the service has
    // answered.
    m_busy = true;
    emit changed();
    const bool ok = co_await api().requestSeat(meeting().id, userId(), nickname(), avatarUrl());
    if (!self || !alive())
        co_return;
    m_busy = false;
    emit changed();
    emit toast(ok ? AppStrings::s(QStringLiteral("live.seatRequested"))
                  : AppStrings::s(QStringLiteral("live.seatRequestFailed")));
    co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::cancelRequest()
{
    QPointer<VoiceRoomModel> self(this);
    co_await api().cancelSeatRequest(meeting().id, userId());
    if (self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::leaveSeat()
{
    QPointer<VoiceRoomModel> self(this);
    m_busy = true;
    emit changed();
    co_await api().leaveSeat(meeting().id, userId(), userId());
    if (!self || !alive())
        co_return;
    const QString audience = QStringLiteral("audience");
    // The seat is given up first and the audio joined again as audience after that. Busy stays set
    // across both steps.
    co_await connectRtc(audience);
    if (!self || !alive())
        co_return;
    m_busy = false;
    emit changed();
    co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::toggleMic()
{
    if (!onSeat())
        co_return;
    QPointer<VoiceRoomModel> self(this);
    const auto seat = mySeat();
    // Seat muted, microphone off and not by the user: that is the host's mute, which the user
    // cannot lift. The user's own mute differs only in m_selfMuted and goes on to the switch.
    if (seat && seat->isMuted && !m_micEnabled && !m_selfMuted) {
        emit toast(AppStrings::s(QStringLiteral("live.mutedByHost")));
        co_return;
    }
    const bool next = !m_micEnabled;
    // The device goes first. If it cannot be switched, the service is not told and the seat keeps
    // its state.
    const VoiceRoomRtcResult result = co_await m_rtc->setMicEnabled(next);
    if (!self || !alive() || !result.ok)
        co_return;
    if (next)
        co_await api().unmuteSeat(meeting().id, userId(), userId());
    else
        co_await api().muteSeat(meeting().id, userId(), userId());
    if (!self || !alive())
        co_return;
    // Raised before the refresh below, which therefore remembers the new count and is not dropped,
    // while older requests are.
    ++m_micChanges;
    m_selfMuted = !next;
    m_micEnabled = next;
    emit changed();
    co_await refreshSnapshot();
}

QCoro::Task<bool> VoiceRoomModel::sendChat(QString text)
{
    QPointer<VoiceRoomModel> self(this);
    const bool sent = co_await m_session->sendChat(std::move(text), isHost());
    if (!self || !alive() || !sent)
        co_return false;
    // Not awaited, so that the page can clear its input as soon as the message is sent.
    refreshSnapshot();
    co_return true;
}

QCoro::Task<void> VoiceRoomModel::toggleLive()
{
    if (!isHost())
        co_return;
    QPointer<VoiceRoomModel> self(this);
    m_busy = true;
    emit changed();
    // The snapshot decides the direction, not a flag of the model's own; the refresh afterwards
    // brings the new state.
    if (snapshot() && snapshot()->isLive())
        co_await api().stopAudioLiveEgress(meeting().id, userId());
    else
        co_await api().startAudioLiveEgress(meeting().id, userId());
    if (!self || !alive())
        co_return;
    m_busy = false;
    emit changed();
    co_await refreshSnapshot();
}

// The parameter hides the method of the same name: `userId` is the person asking, `this->userId()`
// the host who approves.
QCoro::Task<void> VoiceRoomModel::approve(QString userId)
{
    QPointer<VoiceRoomModel> self(this);
    co_await api().approveSeatRequest(meeting().id, this->userId(), userId);
    if (self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::reject(QString userId)
{
    QPointer<VoiceRoomModel> self(this);
    co_await api().rejectSeatRequest(meeting().id, this->userId(), userId);
    if (self && alive())
        co_await refreshSnapshot();
}

// The seat is taken by value because the coroutine outlives the caller's reference. Its mute
// state, as it was when the host opened the dialog, picks the direction.
QCoro::Task<void> VoiceRoomModel::hostMute(VoiceRoomSeat seat)
{
    QPointer<VoiceRoomModel> self(this);
    if (seat.isMuted)
        co_await api().unmuteSeat(meeting().id, seat.userId, userId());
    else
        co_await api().muteSeat(meeting().id, seat.userId, userId());
    if (self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::hostKick(VoiceRoomSeat seat)
{
    QPointer<VoiceRoomModel> self(this);
    // The same call as leaving one's own seat; the last argument is the acting user, here the
    // host.
    co_await api().leaveSeat(meeting().id, seat.userId, userId());
    if (self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::inviteListener(ListenerInfo listener)
{
    QPointer<VoiceRoomModel> self(this);
    const QString avatar = listener.avatar.isEmpty() ? MediaUrlHelper::avatarUrl(listener.userId) : listener.avatar;
    const bool ok = co_await api().inviteToSeat(meeting().id, userId(), listener.userId, listener.nickname, avatar);
    if (!self || !alive())
        co_return;
    // Someone without a nickname is named by user id in the toast.
    const QString name = listener.nickname.isEmpty() ? listener.userId : listener.nickname;
    emit toast(ok ? AppStrings::f(QStringLiteral("live.invitedToSeat"), {{QStringLiteral("name"), name}})
                  : AppStrings::s(QStringLiteral("live.inviteFailed")));
    co_await refreshSnapshot();
}
