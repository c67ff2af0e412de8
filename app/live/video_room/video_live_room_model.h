#pragma once

// The state and behaviour of one visit to a video live room, without widgets.
// The host publishes camera and microphone into the room's LiveKit room and
// starts or stops the play stream; everybody else joins as audience and
// watches the host's camera. Live status, listeners, chat, rankings and the
// room switches come from the room snapshot, re-read by polling (every 6 s
// while the room WebSocket is up, every 4 s while it is down) and 120 ms after
// a burst of room events.
//
// A failed connect or publish is retried up to 8 times (waits of 2, 4, 6, 8,
// then 10 s); a missing token is not retried. An audience member whose stage
// has had no host video for 6 s while the room is live and the host online
// reconnects the same way. A host whose camera cannot be opened stays in the
// room with the microphone and is shown a placeholder instead of a retry loop.
//
// After every wait the model checks that it is still alive and not leaving.
//
// Main thread.

#include "app/live/room/room_model.h"
#include "app/rtc/rtc_room.h"

#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class VideoLiveRoomModel : public RoomModel
{
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 8;

    // Every period in milliseconds, so tests can run the clock faster.
    struct Timing
    {
        int pollConnectedMs = 6000;
        int pollDisconnectedMs = 4000;
        int refreshDebounceMs = 120;
        int stallCheckMs = 2000;
        int stallLimitMs = 6000;
        int retryStepMs = 2000; // a retry waits retries × step, clamped to step .. maxRetryWait
        int maxRetryWaitMs = 10000;
        int secondMs = 1000;    // one second of the clock (the stall reason counts seconds)
    };

    // `apiBase`: the meeting service's REST base (empty: the configured one).
    VideoLiveRoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
                       RtcRoomFactory rooms, QObject *parent = nullptr);
    ~VideoLiveRoomModel() override;

    Timing timing;

    // Joins, loads the gift catalogue, starts polling, the room socket and the stall check.
    void start();
    // The page is gone: timers, socket and room are released; nothing more happens.
    void dispose();
    // Shows `snapshot` as if it had been fetched (screenshots; nothing is sent).
    void showSnapshotForDisplay(VoiceRoomSnapshot snapshot);

    // --- state ---------------------------------------------------------------------
    bool connecting() const { return m_connecting; }
    bool reconnecting() const { return m_reconnecting; }
    bool leaving() const { return m_leaving; }
    bool micOn() const { return m_micOn; }
    bool cameraOn() const { return m_cameraOn; }
    // The host's camera could not be opened: the room is kept, the stage shows a placeholder.
    bool cameraUnavailable() const { return m_cameraUnavailable; }
    // The service handed out no media credentials (it has no media server): the
    // room works without video, and nobody waits or retries for a picture.
    bool mediaUnavailable() const { return m_mediaUnavailable; }
    bool togglingLive() const { return m_togglingLive; }
    int retries() const { return m_retries; }
    bool sawLive() const { return m_sawLive; }
    bool endedByHostOffline() const { return m_endedByHostOffline; }
    // The wait of the pending automatic retry (ms), or -1.
    int pendingRetryMs() const { return m_retryTimer.isActive() ? m_retryTimer.interval() : -1; }
    RtcRoom *room() const { return m_room.get(); }

    // Derived.
    QString hostId() const override { return meeting().hostId; }
    QString role() const { return isHost() ? QStringLiteral("host") : QStringLiteral("audience"); }
    bool liveEndedForViewer() const { return !isHost() && m_sawLive && !isLive(); }
    bool showBuffering() const;
    // The audience's text over an empty stage, or none (always none for the host).
    std::optional<QString> audiencePlaceholder() const;
    // The host's camera track (when this is the host) or the stage's video for the audience.
    QString hostVideoTrack() const;
    QString localVideoTrack() const;

    // --- actions -------------------------------------------------------------------
    // The error view's retry button.
    void retryFromError();
    QCoro::Task<void> refreshSnapshot() override;
    // True when sent (the page clears its input).
    QCoro::Task<bool> sendChat(QString text);
    QCoro::Task<void> toggleVideoLive();
    QCoro::Task<void> setMicOn(bool on);
    QCoro::Task<void> setCameraOn(bool on);
    // Leaves once: closes the socket, releases the room, then closed().
    QCoro::Task<void> leave();

signals:
    // A join is about to ask for a token (tests follow the attempts).
    void joinStarted();

private:
    QCoro::Task<void> join();
    void scheduleAutoRetry(const QString &reason);
    QCoro::Task<void> disposeRoom();
    void checkStall();
    void setError(const QString &text);
    qint64 now() const;

    RtcRoomFactory m_rooms;
    std::unique_ptr<RtcRoom> m_room;
    QTimer m_stallTimer;
    QTimer m_retryTimer;

    bool m_connecting = true;
    bool m_reconnecting = false;
    bool m_leaving = false;
    bool m_micOn = true;
    bool m_cameraOn = false;
    bool m_cameraUnavailable = false;
    bool m_mediaUnavailable = false;
    bool m_togglingLive = false;
    bool m_sawLive = false;
    bool m_endedByHostOffline = false;
    int m_retries = 0;
    qint64 m_lastVideoProgress = 0;
};
