/*
 * Runs one user's stay in a voice room by pairing a server snapshot with an RTC audio connection.
 * Entering loads the snapshot, registers a listener if needed, joins the audio and loads the
 * snapshot again; then a poll timer, a seat heartbeat and a socket keep it current. Socket events
 * don't edit the snapshot: they schedule a refresh, which replaces it whole and rejoins the audio
 * when the user gains or loses a seat. The coroutines hold a QPointer to the model and test it
 * after an await, since the model may be deleted meanwhile. exit() tells the server before leaving
 * the audio; dispose() stops the local side without telling it.
 */
#include "app/live/voice_room_model.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/meeting_api.h"
#include "app/live/voice_room_ws_service.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr auto kVoiceRoomModelWsTag = u"【VoiceRoomV2/WS】";

} // namespace

// Wires the timers and the audio service but starts none of them; network work begins with
// start().
VoiceRoomModel::VoiceRoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                               QString apiBase, RtcRoomFactory rooms, QObject *parent)
    : QObject(parent)
    , m_meeting(std::move(meeting))
    , m_userId(std::move(userId))
    , m_nickname(std::move(nickname))
    , m_avatar(std::move(avatarUrl))
    , m_api(std::make_unique<MeetingApi>(apiBase))
    , m_rtc(new VoiceRoomRtcService(std::move(rooms), this))
{
    // Single shot, and restarted by each socket event, so a burst of events ends in one refresh
    // after the last of them.
    m_refreshDebounce.setSingleShot(true);
    connect(&m_refreshDebounce, &QTimer::timeout, this, [this]() { refreshSnapshot(); });
    connect(&m_pollTimer, &QTimer::timeout, this, [this]() { refreshSnapshot(); });
    // The seat is tested at each tick, so the timer can run for listeners too and needs no change
    // when a seat is gained or lost.
    connect(&m_heartbeatTimer, &QTimer::timeout, this, [this]() {
        if (onSeat())
            m_api->heartbeatSeat(m_meeting.id, m_userId);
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

// Neither coroutine is awaited: the gift catalog loads beside the entry, and a failure in one
// doesn't hold up the other.
void VoiceRoomModel::start()
{
    enter();
    loadGiftCatalog();
}

// Puts a ready snapshot on show without the network, timers or socket. `lastMessageCount` is the
// base against which a later refresh decides whether the chat grew.
void VoiceRoomModel::showSnapshotForDisplay(VoiceRoomSnapshot snapshot, int lastMessageCount)
{
    m_snapshot = std::move(snapshot);
    m_lastMessageCount = lastMessageCount;
    m_loading = false;
    m_error.reset();
    emit changed();
}

// Runs once; exit() may have come before it, and the destructor calls it again in any case.
void VoiceRoomModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_pollTimer.stop();
    m_heartbeatTimer.stop();
    m_refreshDebounce.stop();
    // The handlers are cleared before close(), so closing can't call back into a model that is
    // going away.
    if (m_ws) {
        m_ws->onConnectionChanged = nullptr;
        m_ws->onEvent = nullptr;
        m_ws->close();
        m_ws->deleteLater();
    }
    m_rtc->leaveRoom();
}

// The snapshot's host wins over the one the meeting came with, which serves until a snapshot names
// a host.
QString VoiceRoomModel::hostId() const
{
    if (m_snapshot && !m_snapshot->hostId.isEmpty())
        return m_snapshot->hostId;
    return m_meeting.hostId;
}

// Takes the snapshot as an argument so that refreshSnapshot() can look for the own seat in the new
// one before it is stored.
std::optional<VoiceRoomSeat> VoiceRoomModel::seatOf(const std::optional<VoiceRoomSnapshot> &snapshot) const
{
    if (!snapshot)
        return std::nullopt;
    for (const VoiceRoomSeat &seat : snapshot->seats) {
        if (seat.userId == m_userId)
            return seat;
    }
    return std::nullopt;
}

// Gives nullopt for an unknown id, and for any id while the catalog isn't loaded.
std::optional<DesktopCatalogGift> VoiceRoomModel::resolveCatalogGift(const QString &giftId) const
{
    for (const DesktopCatalogGift &g : m_giftCatalog) {
        if (g.id == giftId)
            return g;
    }
    return std::nullopt;
}

// Ends the loading state along with setting the error; a snapshot already held stays.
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
    auto first = co_await m_api->getVoiceRoomSnapshot(m_meeting.id, m_userId);
    if (!self || !alive())
        co_return;
    if (!first.ok()) {
        fail(first.error());
        co_return;
    }
    // Stored at once, because isHost() and mySeat() below choose the role from it.
    m_snapshot = first.value();
    // Host and seated users are already in the room by role; anyone else is registered as a
    // listener, which exit() undoes with leaveAsListener().
    if (!isHost() && !mySeat())
        co_await m_api->joinAsListener(m_meeting.id, m_userId, m_nickname, m_avatar);
    if (!self || !alive())
        co_return;
    // Host is tested first, so a host who also holds a seat joins the audio as host.
    const QString role = isHost() ? QStringLiteral("host") : mySeat() ? QStringLiteral("speaker") : QStringLiteral("audience");
    const bool joined = co_await connectRtc(role);
    if (!self || !alive() || !joined)
        co_return;
    // Loaded again because the first snapshot predates the listener registration and the audio
    // join.
    auto second = co_await m_api->getVoiceRoomSnapshot(m_meeting.id, m_userId);
    if (!self || !alive())
        co_return;
    if (!second.ok()) {
        fail(second.error());
        co_return;
    }
    m_snapshot = second.value();
    m_loading = false;
    m_micEnabled = m_rtc->isMicEnabled();
    // A muted seat overrides what the audio service reports.
    if (const auto seat = mySeat(); seat && seat->isMuted)
        m_micEnabled = false;
    // The messages already there become the base, so the next refresh doesn't take them for new
    // ones.
    m_lastMessageCount = m_snapshot ? int(m_snapshot->messages.size()) : 0;
    emit changed();
    // Reached only after a full entry; the early returns above leave no timer or socket running.
    startTimers();
    emit chatGrew();
}

// Fetches a token for `role` and joins the audio with it; a change of role therefore goes through
// here again. True means the role is in effect, also in a room without media. m_rtcRole changes
// only then, so after a failed join it still names the previous role.
QCoro::Task<bool> VoiceRoomModel::connectRtc(QString role)
{
    QPointer<VoiceRoomModel> self(this);
    const auto token = co_await m_api->getVoiceRoomLiveKitToken(m_meeting.id, m_userId, m_nickname, role);
    if (!self || !alive())
        co_return false;
    if (!token) {
        fail(QStringLiteral("获取 LiveKit token 失败"));
        co_return false;
    }
    if (token->token().isEmpty() && token->url().isEmpty()) {
        // The service has no media server: the room works without audio.
        m_mediaUnavailable = true;
        // refreshSnapshot() compares this role with the seat, so it is recorded even without
        // audio.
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
        // The server's mute outlives a reconnect: a microphone that came up on is switched off
        // before the join counts as done.
        if (const auto seat = mySeat(); seat && seat->isMuted && m_micEnabled) {
            co_await m_rtc->setMicEnabled(false);
            if (self)
                m_micEnabled = false;
        }
        co_return true;
    }
    fail(result.message.value_or(QStringLiteral("连麦失败")));
    co_return false;
}

void VoiceRoomModel::startTimers()
{
    startPollTimer();
    m_heartbeatTimer.start(timing.heartbeatMs);
    connectWs();
}

// Called again at each connection change: start() on a running timer restarts it with the new
// interval. The guard keeps a late call from reviving the timer that exit() stopped.
void VoiceRoomModel::startPollTimer()
{
    if (m_exiting || !alive())
        return;
    m_pollTimer.start(m_wsConnected ? timing.pollConnectedMs : timing.pollDisconnectedMs);
}

// Replaces an earlier socket, silencing it first so that its closing isn't taken for a loss of the
// new connection.
void VoiceRoomModel::connectWs()
{
    if (m_ws) {
        m_ws->onConnectionChanged = nullptr;
        m_ws->onEvent = nullptr;
        m_ws->close();
        m_ws->deleteLater();
    }
    auto *ws = new VoiceRoomRealtimeService(m_api->baseUrl(), m_meeting.id, m_userId, this);
    ws->onEvent = [this](const VoiceRoomRealtimeEvent &e) { onWsEvent(e.event, e.payload.get()); };
    ws->onConnectionChanged = [this](bool connected) {
        if (m_exiting || !alive())
            return;
        m_wsConnected = connected;
        startPollTimer();
        // Catches up with what happened while no socket was delivering events.
        if (connected)
            refreshSnapshot();
    };
    m_ws = ws;
    // Comes after both handlers are set, so the first connection change isn't missed.
    ws->connectSocket();
}

// Gift events go out at once, as the snapshot isn't where they are read from; leaving the room
// suppresses only the refresh.
void VoiceRoomModel::onWsEvent(const QString &event, const Json *payload)
{
    if (!alive())
        return;
    qv::log::debugLine(kVoiceRoomModelWsTag, QStringLiteral("event=") + event);
    if (const auto gift = DesktopGiftEvent::fromRoomEvent(kVoiceRoomModelWsTag, event, payload))
        emit giftEvent(*gift);
    if (m_exiting)
        return;
    m_refreshDebounce.start(timing.refreshDebounceMs);
}

// Takes in a new snapshot: settles the microphone and audio role against the old one, then stores
// it and signals. A failed or empty fetch keeps the old snapshot and raises no error, leaving the
// next poll to try again.
QCoro::Task<void> VoiceRoomModel::refreshSnapshot()
{
    QPointer<VoiceRoomModel> self(this);
    const auto fetched = co_await m_api->getVoiceRoomSnapshot(m_meeting.id, m_userId);
    if (!self || !alive() || !fetched.ok() || !fetched.value())
        co_return;
    const VoiceRoomSnapshot next = *fetched.value();
    // Set only on the step from live to not live, so a room that hasn't been live isn't reported
    // as ended; going live again clears it.
    if (next.isLive())
        m_liveEnded = false;
    else if (m_snapshot && m_snapshot->isLive())
        m_liveEnded = true;
    // Read before m_snapshot is replaced: these describe the old state, `mine` and `now` the new
    // one.
    const bool before = onSeat();
    const bool hostBefore = isHost();
    const std::optional<VoiceRoomSeat> mine = seatOf(next);
    const bool now = mine.has_value() || next.hostId == m_userId;
    // A seat shown unmuted ends any own mute: a mute seen after it is the host's.
    if (!mine || !mine->isMuted)
        m_selfMuted = false;
    if (mine && mine->isMuted && m_micEnabled) {
        co_await m_rtc->setMicEnabled(false);
        if (!self || !alive())
            co_return;
        m_micEnabled = false;
    }
    // A listener whose request was approved has before = false, now = true and role "audience",
    // and rejoins as "speaker". A speaker who was removed has before = true, now = false and
    // rejoins as "audience".
    if (!before && now && m_rtcRole == QLatin1String("audience")) {
        const QString role = next.hostId == m_userId ? QStringLiteral("host") : QStringLiteral("speaker");
        co_await connectRtc(role);
    } else if (before && !now && !hostBefore && m_rtcRole && *m_rtcRole != QLatin1String("audience")) {
        const QString audience = QStringLiteral("audience");
        co_await connectRtc(audience);
    }
    if (!self || !alive())
        co_return;
    const int count = int(next.messages.size());
    const int previous = m_lastMessageCount;
    m_lastMessageCount = count;
    // Stored before the signals so that their receivers read the new state. With 20 messages
    // before and 23 now, chatGrew() follows; with 23 and 23 only changed() does.
    m_snapshot = next;
    emit changed();
    if (count > previous)
        emit chatGrew();
}

QCoro::Task<void> VoiceRoomModel::exit()
{
    if (m_exiting)
        co_return;
    // Stays set: a second call returns at once, and a join still in progress leaves the audio room
    // when it finishes.
    m_exiting = true;
    QPointer<VoiceRoomModel> self(this);
    m_pollTimer.stop();
    m_heartbeatTimer.stop();
    m_refreshDebounce.stop();
    if (m_ws) {
        m_ws->onConnectionChanged = nullptr;
        m_ws->close();
    }
    // Copied before the awaits, since a refresh already under way may still replace the snapshot.
    const QString id = m_meeting.id;
    const bool host = isHost();
    const bool live = m_snapshot && m_snapshot->isLive();
    const bool seated = mySeat().has_value();
    MeetingApi &api = *m_api;
    // A live host stops the stream before giving up the seat. A host without a seat has nothing
    // more to undo, as enter() didn't register a listener.
    if (host) {
        if (live)
            co_await api.stopAudioLiveEgress(id, m_userId);
        if (self && seated)
            co_await api.leaveSeat(id, m_userId, m_userId);
    } else if (seated) {
        co_await api.leaveSeat(id, m_userId, m_userId);
    } else {
        co_await api.leaveAsListener(id, m_userId);
    }
    if (!self)
        co_return;
    co_await m_rtc->leaveRoom();
    if (self && alive())
        emit closed();
}

// --- actions ------------------------------------------------------------------------

QCoro::Task<void> VoiceRoomModel::requestSeat()
{
    QPointer<VoiceRoomModel> self(this);
    m_busy = true;
    emit changed();
    // This only files the request. The audio role changes later, when a refresh finds the user on
    // a seat.
    const bool ok = co_await m_api->requestSeat(m_meeting.id, m_userId, m_nickname, m_avatar);
    if (!self || !alive())
        co_return;
    m_busy = false;
    emit changed();
    emit toast(ok ? QStringLiteral("已申请上麦，等待主持同意") : QStringLiteral("申请失败"));
    co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::cancelRequest()
{
    QPointer<VoiceRoomModel> self(this);
    co_await m_api->cancelSeatRequest(m_meeting.id, m_userId);
    if (self && alive())
        co_await refreshSnapshot();
}

// Rejoins as audience without waiting for a refresh. The refresh at the end then finds m_rtcRole
// already "audience" and doesn't connect a second time.
QCoro::Task<void> VoiceRoomModel::leaveSeat()
{
    QPointer<VoiceRoomModel> self(this);
    m_busy = true;
    emit changed();
    co_await m_api->leaveSeat(m_meeting.id, m_userId, m_userId);
    if (!self || !alive())
        co_return;
    const QString audience = QStringLiteral("audience");
    co_await connectRtc(audience);
    if (!self || !alive())
        co_return;
    m_busy = false;
    emit changed();
    co_await refreshSnapshot();
}

// Switches the local audio first and the seat's mute on the server second, so a failed switch
// leaves the server and the flags as they were.
QCoro::Task<void> VoiceRoomModel::toggleMic()
{
    if (!onSeat())
        co_return;
    QPointer<VoiceRoomModel> self(this);
    const auto seat = mySeat();
    // A muted seat alone doesn't tell who muted it. After an own mute m_selfMuted is true and the
    // user may unmute; if it is false, the mute is the host's and is refused here.
    if (seat && seat->isMuted && !m_micEnabled && !m_selfMuted) {
        emit toast(QStringLiteral("你已被主持人静音"));
        co_return;
    }
    const bool next = !m_micEnabled;
    const VoiceRoomRtcResult result = co_await m_rtc->setMicEnabled(next);
    if (!self || !alive() || !result.ok)
        co_return;
    if (next)
        co_await m_api->unmuteSeat(m_meeting.id, m_userId, m_userId);
    else
        co_await m_api->muteSeat(m_meeting.id, m_userId, m_userId);
    if (!self || !alive())
        co_return;
    // Set before the refresh, which keeps m_selfMuted while the seat is shown muted and clears it
    // otherwise.
    m_selfMuted = !next;
    m_micEnabled = next;
    emit changed();
    co_await refreshSnapshot();
}

// Returns true only when the server took the message. Blank text, or a send while another is
// pending, returns false without a toast; the host may write even when the chat is muted.
QCoro::Task<bool> VoiceRoomModel::sendChat(QString text)
{
    text = text.trimmed();
    if (text.isEmpty() || m_sendingChat)
        co_return false;
    if (m_snapshot && m_snapshot->chatMuted && !isHost()) {
        emit toast(AppStrings::s(QStringLiteral("live.chatMuted")));
        co_return false;
    }
    QPointer<VoiceRoomModel> self(this);
    m_sendingChat = true;
    emit changed();
    const bool ok = co_await m_api->sendVoiceRoomMessage(m_meeting.id, m_userId, m_nickname, m_avatar, text);
    if (!self || !alive())
        co_return false;
    m_sendingChat = false;
    emit changed();
    if (!ok) {
        emit toast(AppStrings::s(QStringLiteral("live.sendFailed")));
        co_return false;
    }
    // Not awaited, so the caller learns of the success without waiting for the reload.
    refreshSnapshot();
    co_return true;
}

// The last snapshot decides between start and stop; the refresh afterwards shows what came of it.
QCoro::Task<void> VoiceRoomModel::toggleLive()
{
    if (!isHost())
        co_return;
    QPointer<VoiceRoomModel> self(this);
    m_busy = true;
    emit changed();
    if (m_snapshot && m_snapshot->isLive())
        co_await m_api->stopAudioLiveEgress(m_meeting.id, m_userId);
    else
        co_await m_api->startAudioLiveEgress(m_meeting.id, m_userId);
    if (!self || !alive())
        co_return;
    m_busy = false;
    emit changed();
    co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::approve(QString userId)
{
    QPointer<VoiceRoomModel> self(this);
    co_await m_api->approveSeatRequest(m_meeting.id, m_userId, userId);
    if (self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::reject(QString userId)
{
    QPointer<VoiceRoomModel> self(this);
    co_await m_api->rejectSeatRequest(m_meeting.id, m_userId, userId);
    if (self && alive())
        co_await refreshSnapshot();
}

// Goes by isMuted of the seat passed in, not of the current snapshot.
QCoro::Task<void> VoiceRoomModel::hostMute(VoiceRoomSeat seat)
{
    QPointer<VoiceRoomModel> self(this);
    if (seat.isMuted)
        co_await m_api->unmuteSeat(m_meeting.id, seat.userId, m_userId);
    else
        co_await m_api->muteSeat(m_meeting.id, seat.userId, m_userId);
    if (self && alive())
        co_await refreshSnapshot();
}

// The same call as leaving one's own seat, with the seat's user as the one to go and the host as
// the one asking. The removed user's own refresh then moves them to the audience.
QCoro::Task<void> VoiceRoomModel::hostKick(VoiceRoomSeat seat)
{
    QPointer<VoiceRoomModel> self(this);
    co_await m_api->leaveSeat(m_meeting.id, seat.userId, m_userId);
    if (self && alive())
        co_await refreshSnapshot();
}

QCoro::Task<void> VoiceRoomModel::inviteListener(ListenerInfo listener)
{
    QPointer<VoiceRoomModel> self(this);
    const QString avatar = listener.avatar;
    const bool ok = co_await m_api->inviteToSeat(m_meeting.id, m_userId, listener.userId, listener.nickname, avatar);
    if (!self || !alive())
        co_return;
    // The toast falls back to the user id when there is no nickname; the invitation itself carries
    // the nickname as it is.
    const QString name = listener.nickname.isEmpty() ? listener.userId : listener.nickname;
    emit toast(ok ? QStringLiteral("已邀请 ") + name + QStringLiteral(" 上麦") : QStringLiteral("邀请失败"));
    co_await refreshSnapshot();
}

// Prefers the full catalog and builds one from the price list when that is missing or empty. If
// both fail, the present catalog stays and nothing is signalled.
QCoro::Task<void> VoiceRoomModel::loadGiftCatalog()
{
    QPointer<VoiceRoomModel> self(this);
    const auto payload = co_await m_api->fetchVoiceRoomGiftCatalog();
    if (!self || !alive())
        co_return;
    if (payload && !payload->gifts.isEmpty()) {
        m_giftCatalog = payload->gifts;
        emit changed();
        co_return;
    }
    const auto prices = co_await m_api->fetchVoiceRoomGiftPrices();
    if (!self || !alive() || !prices || prices->isEmpty())
        co_return;
    m_giftCatalog = desktopCatalogFromPrices(*prices);
    emit changed();
}

// Also tells the user when the answer is no. Before the first snapshot the answer is yes.
bool VoiceRoomModel::mayOpenGiftSheet()
{
    if (m_snapshot && !m_snapshot->giftsEnabled) {
        emit toast(AppStrings::s(QStringLiteral("live.giftsDisabled")));
        return false;
    }
    return true;
}
