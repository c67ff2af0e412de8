#pragma once

// The state and behaviour of one visit to a voice room, without widgets:
// entering (listener join, audio role, snapshot), keeping the snapshot fresh
// (polling every 12 s while the room WebSocket is up and every 3 s while it
// is down, one refresh 120 ms after a burst of room events), following the
// own seat with the audio role, the seat heartbeat, the participant and host
// actions, the gift catalogue, and leaving once.
//
// The page shows what this holds and asks it to act; confirmations are the
// page's. After every wait the model checks that it is still alive and not
// disposed; a role change that finishes after leaving has begun is undone.
//
// Main thread.

#include "app/live/room/room_model.h"
#include "app/live/room/voice_room_ws_service.h"
#include "app/live/voice_room/voice_room_rtc_service.h"

#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

class VoiceRoomModel : public RoomModel
{
    Q_OBJECT
public:
    struct Timing
    {
        int pollConnectedMs = 12000;
        int pollDisconnectedMs = 3000;
        int heartbeatMs = 15000;
        int refreshDebounceMs = 120;
    };

    // `apiBase`: the meeting service's REST base (empty: the configured one).
    VoiceRoomModel(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl, QString apiBase,
                   RtcRoomFactory rooms, QObject *parent = nullptr);
    ~VoiceRoomModel() override;

    Timing timing;

    // Enters the room and loads the gift catalogue (not awaited).
    void start();
    // Stops timers and the socket without telling the service (the page is gone).
    void dispose();
    // Shows `snapshot` as if it had been fetched (screenshots; nothing is sent).
    void showSnapshotForDisplay(VoiceRoomSnapshot snapshot, int lastMessageCount = 0);

    // --- state ------------------------------------------------------------------
    bool loading() const { return m_loading; }
    bool exiting() const { return m_exiting; }
    bool micEnabled() const { return m_micEnabled; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &rtcRole() const { return m_rtcRole; }
    bool liveEnded() const { return m_liveEnded; }
    // The service handed out no media credentials (it has no media server).
    bool mediaUnavailable() const { return m_mediaUnavailable; }
    VoiceRoomRtcService &rtc() { return *m_rtc; }
    bool heartbeatRunning() const { return m_heartbeatTimer.isActive(); }

    // Derived.
    QString hostId() const override;
    std::optional<VoiceRoomSeat> mySeat() const { return seatOf(snapshot()); }
    bool onSeat() const { return mySeat().has_value() || isHost(); }

    // --- lifecycle -----------------------------------------------------------------
    QCoro::Task<void> enter();
    QCoro::Task<void> refreshSnapshot() override;
    // Leaves once: stops timers and the socket, stops the egress (host, live),
    // leaves the seat or the audience, leaves the audio room, then closed().
    QCoro::Task<void> exit();

    // --- actions --------------------------------------------------------------------
    QCoro::Task<void> requestSeat();
    QCoro::Task<void> cancelRequest();
    QCoro::Task<void> leaveSeat();
    QCoro::Task<void> toggleMic();
    // True when sent (the page clears its input).
    QCoro::Task<bool> sendChat(QString text);
    QCoro::Task<void> toggleLive();
    QCoro::Task<void> approve(QString userId);
    QCoro::Task<void> reject(QString userId);
    QCoro::Task<void> hostMute(VoiceRoomSeat seat);
    // After the page's confirmation.
    QCoro::Task<void> hostKick(VoiceRoomSeat seat);
    QCoro::Task<void> inviteListener(ListenerInfo listener);

    // --- the gift sheet and the audience panel --------------------------------------
    bool giftToSeats() const override { return true; }
    bool offersSeatInvites() const override { return isHost(); }
    void inviteToSeat(const ListenerInfo &listener) override { inviteListener(listener); }

private:
    std::optional<VoiceRoomSeat> seatOf(const std::optional<VoiceRoomSnapshot> &snapshot) const;
    QCoro::Task<bool> connectRtc(QString role);
    // Tells the service that the own microphone is off when it did not come on
    // with the seat; true when it did.
    QCoro::Task<bool> reportMicrophoneOff();
    void startTimers();
    void fail(const QString &message);

    VoiceRoomRtcService *m_rtc = nullptr; // child
    QTimer m_heartbeatTimer;

    bool m_loading = true;
    bool m_exiting = false;
    bool m_micEnabled = true;
    bool m_busy = false;
    std::optional<QString> m_rtcRole;
    bool m_liveEnded = false;
    bool m_mediaUnavailable = false;
    // The seat's mute is the user's own switch, not the host's: a service that
    // marks a self-mute on the seat does not keep the user from unmuting.
    bool m_selfMuted = false;
    // Counts the user's own microphone switches the service has taken: a
    // snapshot asked for before one of them is not applied after it.
    quint64 m_micChanges = 0;
};
