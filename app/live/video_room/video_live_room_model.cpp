/*
 * Runs one visit to a video room: it gets a token, connects an RtcRoom, publishes for the host,
 * and recovers when the connection or the picture is lost. join() is the single way in, reached
 * from start(), the retry timer and retryFromError(); its failures, a lost room and checkStall()
 * meet in scheduleAutoRetry(), which arms that timer. The room's live state arrives separately
 * through m_session's snapshots, and views redraw on changed(). Since the coroutines can outlive
 * the model, they check `self` after a wait before touching members.
 */
#include "app/live/video_room/video_live_room_model.h"

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/room/voice_room_ws_service.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr auto kVideoLiveRoomModelTag = u"【LiveKitRoomPage】";

// Starts from the shared room preset and overrides what video rooms need; join() passes the result
// to the factory for each new RtcRoom.
RtcRoomOptions videoRoomOptions()
{
    RtcRoomOptions o = RtcRoomOptions::forRooms();
    o.adaptiveStream = true;
    o.dynacast = true;
    o.stopLocalTrackOnUnpublish = true;
    o.camera = RtcVideoCapture{1280, 720, 30, 1'700'000, true};
    o.videoCodec = QStringLiteral("vp8");
    o.backupCodec = QStringLiteral("vp8");
    o.audioBitrate = 48'000;
    return o;
}

} // namespace

VideoLiveRoomModel::VideoLiveRoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                                       QString apiBase, RtcRoomFactory rooms, QObject *parent)
    : RoomModel(std::move(meeting), std::move(userId), std::move(nickname), std::move(avatarUrl), std::move(apiBase),
                QStringLiteral("【LiveKitRoom/WS】"), parent) // untranslated: log tag
    , m_rooms(std::move(rooms))
{
    // Left at 0, the stall clock would measure from the epoch and checkStall() would see an
    // enormous gap.
    m_lastVideoProgress = now();
    m_retryTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &VideoLiveRoomModel::checkStall);
    connect(&m_retryTimer, &QTimer::timeout, this, [this]() {
        // Neither leave() nor dispose() stops this timer, so a retry armed earlier can still fire
        // and must be turned away here.
        if (alive() && !m_leaving)
            join();
    });
}

VideoLiveRoomModel::~VideoLiveRoomModel()
{
    dispose();
    if (m_room)
        QObject::disconnect(m_room.get(), nullptr, this, nullptr);
}

qint64 VideoLiveRoomModel::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

void VideoLiveRoomModel::start()
{
    // The session gets a copy of the periods, so changes to `timing` have to be made before
    // start().
    m_session->timing = {timing.pollConnectedMs, timing.pollDisconnectedMs, timing.refreshDebounceMs};
    // None of these calls is awaited. Token, catalogue and snapshot requests overlap, so the media
    // connection and the first snapshot may arrive in either order.
    join();
    m_session->loadGiftCatalog(); // also fills the catalogue cache the gift effects read
    m_session->startPolling();
    refreshSnapshot();
    m_session->connectSocket();
    m_stallTimer.start(timing.stallCheckMs);
}

void VideoLiveRoomModel::dispose()
{
    if (m_disposed)
        return;
    // Both flags are set before anything is released, so coroutines that resume later see them and
    // stop.
    m_leaving = true;
    m_disposed = true;
    m_stallTimer.stop();
    m_session->dispose();
    // Not awaited, even when called from the destructor: after its first wait disposeRoom() uses
    // only its own locals, not this model.
    disposeRoom();
}

void VideoLiveRoomModel::showSnapshotForDisplay(VoiceRoomSnapshot snapshot)
{
    if (snapshot.isLive())
        m_sawLive = true;
    // Counted before the call, because the same call moves the snapshot away.
    const int seen = int(snapshot.messages.size());
    m_session->setSnapshot(std::move(snapshot), seen);
    m_connecting = false;
    m_reconnecting = false;
    m_error.reset();
    emit changed();
}

void VideoLiveRoomModel::setError(const QString &text)
{
    // An error ends both waiting states. The page tests connecting() before error(), so a flag
    // left set would hide the message.
    m_error = text;
    m_connecting = false;
    m_reconnecting = false;
    emit changed();
}

// --- derived --------------------------------------------------------------------------

bool VideoLiveRoomModel::showBuffering() const
{
    // A failure and the first connection have views of their own in the page, so buffering is
    // limited to a room already on screen.
    if (m_error || m_connecting)
        return false;
    if (m_reconnecting)
        return true;
    // The same starvation that checkStall() measures: live, host online, but no host picture.
    return !isHost() && !m_mediaUnavailable && snapshot() && snapshot()->isLive() && snapshot()->hostOnline && hostVideoTrack().isEmpty();
}

std::optional<QString> VideoLiveRoomModel::audiencePlaceholder() const
{
    if (isHost())
        return std::nullopt;
    if (snapshot() && snapshot()->isLive()) {
        if (!snapshot()->hostOnline)
            return AppStrings::s(QStringLiteral("videoLive.hostAway"));
        if (m_mediaUnavailable)
            return AppStrings::s(QStringLiteral("videoLive.mediaUnavailable")); // not a network problem
        return std::nullopt;
    }
    // Once the room is not live, m_sawLive separates a visitor who came early from one who watched
    // the end; only the latter is told why it ended.
    if (!m_sawLive)
        return AppStrings::s(QStringLiteral("videoLive.waitingForHost"));
    if (m_endedByHostOffline)
        return AppStrings::s(QStringLiteral("videoLive.endedHostOffline"));
    return AppStrings::s(QStringLiteral("videoLive.endedByHost"));
}

// Searches remote participants only, so a host's own picture comes from localVideoTrack(). The
// participant whose identity is the host wins wherever it is listed: with a guest's track "a"
// before the host's "h", the result is "h". Without a host track the first camera found is used.
QString VideoLiveRoomModel::hostVideoTrack() const
{
    if (!m_room)
        return {};
    QString any;
    for (const RtcParticipant &p : m_room->remoteParticipants()) {
        for (const RtcPublication &pub : p.publications) {
            if (!pub.isCameraVideo() || !pub.subscribed || !pub.hasTrack())
                continue;
            if (p.identity == meeting().hostId)
                return pub.trackId;
            if (any.isEmpty())
                any = pub.trackId;
            break; // the first such track of this participant
        }
    }
    return any;
}

QString VideoLiveRoomModel::localVideoTrack() const
{
    if (!m_room)
        return {};
    for (const RtcPublication &pub : m_room->localParticipant().publications) {
        // A muted camera counts as no picture, so the page shows its camera-off notice to the host
        // instead of a frozen or black view.
        if (pub.isCameraVideo() && pub.hasTrack() && !pub.muted)
            return pub.trackId;
    }
    return {};
}

// --- connection -----------------------------------------------------------------------

QCoro::Task<void> VideoLiveRoomModel::join()
{
    // The model can be deleted during any wait below. `self` lives in the coroutine, so it can be
    // tested before alive(), which needs the object.
    QPointer<VideoLiveRoomModel> self(this);
    emit joinStarted();
    const auto answer = co_await api().getVideoLiveRtcToken(meeting().id, userId(), nickname(), role());
    if (!self || !alive())
        co_return;
    if (!answer) {
        setError(AppStrings::s(QStringLiteral("videoLive.tokenFailed")));
        co_return;
    }
    const QString token = answer->token();
    const QString url = answer->url();
    // An empty token or address is an error unless the answer says that media is unavailable.
    // Neither case is retried automatically.
    if (token.isEmpty() || url.isEmpty()) {
        if (answer->data.value(QStringLiteral("mediaUnavailable")).toBool()) {
            // A service without a media server (the development one): the room
            // works without video; the stage shows its placeholder.
            m_connecting = false;
            m_reconnecting = false;
            m_retries = 0;
            m_error.reset();
            m_mediaUnavailable = true;
            m_cameraUnavailable = isHost();
            m_cameraOn = false;
            m_micOn = false; // nothing is sent: the switch shows it off
            emit changed();
            co_return;
        }
        setError(AppStrings::s(QStringLiteral("videoLive.tokenEmpty")));
        co_return;
    }
    if (m_leaving)
        co_return;
    m_mediaUnavailable = false;

    // The previous room is let go before a new one is made. Another leave() or dispose() can
    // happen during this wait, hence the repeated checks.
    co_await disposeRoom();
    if (!self || !alive() || m_leaving)
        co_return;
    if (!m_rooms) {
        setError(AppStrings::s(QStringLiteral("videoLive.rtcUnavailable")));
        co_return;
    }
    m_room = m_rooms(videoRoomOptions());
    // Kept to recognise this attempt later: if m_room no longer holds this pointer, the room was
    // released during a wait and must not be touched.
    RtcRoom *room = m_room.get();
    // The room reports its own short outages through reconnecting and reconnected. Only
    // disconnected, further down, starts a retry with a fresh token and a new room.
    connect(room, &RtcRoom::reconnecting, this, [this]() {
        m_reconnecting = true;
        emit changed();
    });
    connect(room, &RtcRoom::reconnected, this, [this]() {
        m_reconnecting = false;
        m_retries = 0;
        emit changed();
    });
    connect(room, &RtcRoom::disconnected, this, [this]() {
        if (alive() && !m_leaving)
            scheduleAutoRetry(AppStrings::s(QStringLiteral("videoLive.connectionLost")));
    });
    connect(room, &RtcRoom::trackSubscribed, this, [this]() {
        // A new track restarts the stall clock, giving the picture the full limit again.
        m_lastVideoProgress = now();
        emit changed();
    });
    connect(room, &RtcRoom::trackUnsubscribed, this, &VideoLiveRoomModel::changed);
    connect(room, &RtcRoom::participantConnected, this, &VideoLiveRoomModel::changed);
    connect(room, &RtcRoom::participantDisconnected, this, &VideoLiveRoomModel::changed);

    QString failure;
    const RtcResult connected = co_await room->connect(url, token);
    if (!self)
        co_return;
    // A failed connection or microphone fills `failure` and leads to a retry. A failed camera is
    // only recorded, so the host still counts as connected.
    if (!connected.ok) {
        failure = connected.error;
    } else if (isHost() && m_room.get() == room) {
        const RtcResult mic = co_await room->setMicrophoneEnabled(true);
        if (!self)
            co_return;
        if (!mic.ok) {
            failure = mic.error;
        } else if (m_room.get() == room) {
            const RtcResult camera = co_await room->setCameraEnabled(true);
            if (!self)
                co_return;
            // Without a camera the host keeps the room (and the microphone);
            // retrying would not bring a camera.
            m_cameraUnavailable = !camera.ok;
            m_cameraOn = camera.ok;
            if (!camera.ok)
                qv::log::debugLine(qv::log::live(), kVideoLiveRoomModelTag, QStringLiteral("camera unavailable: ") + camera.error);
        }
    }
    if (!alive() || m_room.get() != room)
        co_return; // disposed, or released by leaving or a newer attempt
    if (m_leaving)
        co_return;
    if (failure.isEmpty()) {
        m_connecting = false;
        m_reconnecting = false;
        m_retries = 0;
        m_error.reset();
        // checkStall() pauses while connecting or reconnecting without moving its clock, so it is
        // restarted here. Otherwise the outage itself would count as a stall.
        m_lastVideoProgress = now();
        emit changed();
        co_return;
    }
    // With kMaxRetries at 8, a first attempt and eight retries can fail in a row; the ninth
    // failure finds m_retries at 8 and is shown as it is.
    if (m_retries < kMaxRetries) {
        scheduleAutoRetry(failure);
        co_return;
    }
    setError(failure);
}

void VideoLiveRoomModel::scheduleAutoRetry(const QString &reason)
{
    if (m_leaving || !alive())
        return;
    // join() tests the limit itself, so this branch serves the disconnected signal and
    // checkStall().
    if (m_retries >= kMaxRetries) {
        setError(
            AppStrings::f(QStringLiteral("videoLive.connectFailed"),
                          {{QStringLiteral("n"), QString::number(kMaxRetries)}, {QStringLiteral("reason"), reason}}));
        return;
    }
    ++m_retries;
    qv::log::debugLine(qv::log::live(), kVideoLiveRoomModelTag, QStringLiteral("auto retry %1/%2: ").arg(m_retries).arg(kMaxRetries) + reason);
    m_reconnecting = true;
    // With connecting off, the page keeps the video view and shows its reconnection pill instead
    // of the connecting view.
    m_connecting = false;
    // Retries 1, 3 and 8 wait 2000, 6000 and 10000 ms; the last would be 16000 without the clamp.
    // Starting an active timer restarts it, so two triggers still lead to one join().
    m_retryTimer.start(std::clamp(m_retries * timing.retryStepMs, timing.retryStepMs, timing.maxRetryWaitMs));
    emit changed();
}

// Takes the room out of m_room at once, so room() is null during the wait and a second call finds
// nothing to do.
QCoro::Task<void> VideoLiveRoomModel::disposeRoom()
{
    std::unique_ptr<RtcRoom> room = std::move(m_room);
    if (!room)
        co_return;
    // The listener goes first: releasing the room raises no disconnected event here.
    QObject::disconnect(room.get(), nullptr, this, nullptr);
    // Released from the unique_ptr so that deletion goes through deleteLater() after the
    // disconnect, not straight from the coroutine's end. The guard covers a room deleted by
    // someone else meanwhile.
    RtcRoom *raw = room.release();
    QPointer<RtcRoom> guard(raw);
    co_await raw->disconnect();
    if (guard)
        guard->deleteLater();
}

void VideoLiveRoomModel::checkStall()
{
    if (!alive() || m_leaving || isHost() || m_connecting || m_reconnecting || m_error || m_mediaUnavailable)
        return;
    const qint64 t = now();
    // Whenever no picture is expected, or one is there, the clock moves along, so `elapsed` covers
    // one unbroken gap.
    if (!snapshot() || !snapshot()->isLive() || !snapshot()->hostOnline || !hostVideoTrack().isEmpty()) {
        m_lastVideoProgress = t;
        return;
    }
    const qint64 elapsed = t - m_lastVideoProgress;
    // With checks every 2000 ms and a limit of 6000, a gap is caught at about the third check. An
    // elapsed time of 6000 ms is reported as 6 seconds.
    if (elapsed >= timing.stallLimitMs) {
        m_lastVideoProgress = t;
        scheduleAutoRetry(
            AppStrings::f(QStringLiteral("videoLive.stalled"),
                          {{QStringLiteral("n"), QString::number(elapsed / std::max(1, timing.secondMs))}}));
    }
}

void VideoLiveRoomModel::retryFromError()
{
    if (!alive() || m_leaving)
        return;
    // Clearing the count gives the user's retry a full set of automatic retries, and m_connecting
    // brings back the connecting view.
    m_error.reset();
    m_connecting = true;
    m_retries = 0;
    emit changed();
    join();
}

// --- snapshot and actions ----------------------------------------------------------

QCoro::Task<void> VideoLiveRoomModel::refreshSnapshot()
{
    // The fetched state is compared with the one still held, so applySnapshot() must come last.
    // Going from live to not live records whether the host was offline at that moment.
    QPointer<VideoLiveRoomModel> self(this);
    const std::optional<VoiceRoomSnapshot> fetched = co_await m_session->fetchSnapshot();
    if (!self || !alive() || !fetched)
        co_return;
    if (fetched->isLive())
        m_sawLive = true;
    else if (snapshot() && snapshot()->isLive())
        m_endedByHostOffline = !fetched->hostOnline;
    m_session->applySnapshot(*fetched);
}

QCoro::Task<bool> VideoLiveRoomModel::sendChat(QString text)
{
    QPointer<VideoLiveRoomModel> self(this);
    const bool sent = co_await m_session->sendChat(std::move(text), isHost());
    if (!self || !alive() || !sent)
        co_return false;
    // Waiting for the refresh means the new message can already be in the snapshot when the caller
    // gets true and scrolls to the end.
    co_await refreshSnapshot();
    co_return true;
}

QCoro::Task<void> VideoLiveRoomModel::toggleVideoLive()
{
    if (!isHost() || m_togglingLive || !alive())
        co_return;
    QPointer<VideoLiveRoomModel> self(this);
    m_togglingLive = true;
    emit changed();
    // Remembered because isLive() may change during the wait, and the toast must describe the
    // action that was requested.
    const bool wasLive = isLive();
    bool ok = false;
    if (wasLive)
        ok = co_await api().stopVideoLiveEgress(meeting().id, userId());
    else
        ok = co_await api().startVideoLiveEgress(meeting().id, userId());
    if (!self || !alive())
        co_return;
    if (ok)
        emit toast(wasLive ? AppStrings::s(QStringLiteral("videoLive.stopped"))
                           : AppStrings::s(QStringLiteral("videoLive.started")));
    else
        emit toast(wasLive ? AppStrings::s(QStringLiteral("videoLive.stopFailed"))
                           : AppStrings::s(QStringLiteral("videoLive.startFailed")));
    co_await refreshSnapshot();
    if (!self || !alive())
        co_return;
    // Released only after the snapshot refresh, so the button does not become usable while it
    // still shows the old state.
    m_togglingLive = false;
    emit changed();
}

QCoro::Task<void> VideoLiveRoomModel::setMicOn(bool on)
{
    if (!m_room) {
        if (m_mediaUnavailable)
            emit toast(AppStrings::s(QStringLiteral("videoLive.mediaUnavailable")));
        co_return;
    }
    QPointer<VideoLiveRoomModel> self(this);
    // The switch moves at once and is put back to this value if the room refuses.
    const bool before = m_micOn;
    m_micOn = on;
    emit changed();
    const RtcResult result = co_await m_room->setMicrophoneEnabled(on);
    if (!self || !alive())
        co_return;
    if (!result.ok) {
        // No microphone (or no permission): the switch stays as it was and says why.
        m_micOn = before;
        emit toast(AppStrings::f(QStringLiteral("videoLive.micFailed"), {{QStringLiteral("reason"), result.error}}));
    }
    emit changed();
}

QCoro::Task<void> VideoLiveRoomModel::setCameraOn(bool on)
{
    if (!isHost())
        co_return;
    if (!m_room) {
        if (m_mediaUnavailable)
            emit toast(AppStrings::s(QStringLiteral("videoLive.mediaUnavailable")));
        co_return;
    }
    QPointer<VideoLiveRoomModel> self(this);
    m_cameraOn = on;
    emit changed();
    const RtcResult result = co_await m_room->setCameraEnabled(on);
    if (!self || !alive())
        co_return;
    // Only a failed attempt to switch on says something about the camera; a failed switch-off
    // leaves the flag alone. Unlike the microphone, any failure here ends with the switch off.
    if (on)
        m_cameraUnavailable = !result.ok;
    if (!result.ok) {
        m_cameraOn = false;
        emit toast(AppStrings::f(QStringLiteral("videoLive.cameraFailed"), {{QStringLiteral("reason"), result.error}}));
    }
    emit changed();
}

QCoro::Task<void> VideoLiveRoomModel::leave()
{
    if (m_leaving)
        co_return;
    // Set before the first wait, so that a disconnected signal, a stall check or a pending retry
    // cannot start a new join, and a second leave() returns at once.
    m_leaving = true;
    QPointer<VideoLiveRoomModel> self(this);
    m_session->beginLeaving();
    co_await disposeRoom();
    // If the page disposed of the model during the wait, closed() is not sent.
    if (self && alive())
        emit closed();
}
