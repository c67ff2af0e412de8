#pragma once

// The "livekit" line of a one-to-one call: connects to the call's room early
// (warm-up) while the call still rings, publishes the microphone (and camera for
// video) only when the call is answered, reports the room's events and leaves
// cleanly. One per call window. Nothing is thrown: failures are false results
// and log lines, and a failed connect leaves no room behind.
//
// UI thread only.

#include "app/rtc/rtc_room.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class SharedFlight;

class LiveKitCall : public QObject
{
    Q_OBJECT
public:
    explicit LiveKitCall(RtcRoomFactory rooms, QObject *parent = nullptr);
    ~LiveKitCall() override;

    // Connects without publishing; one warm-up at a time (a second call joins the first).
    QCoro::Task<bool> warmup(QString token, QString wsUrl);
    // Reuses a warm room, else connects; then publishes.
    QCoro::Task<bool> join(QString token, bool video, QString wsUrl);
    QCoro::Task<bool> publishTracks(bool video);
    QCoro::Task<void> setMicEnabled(bool on);
    QCoro::Task<void> setCameraEnabled(bool on);
    // Leaves and drops the room; never fails.
    QCoro::Task<void> leave();

    bool connected() const { return m_connected; }
    RtcRoom *room() const { return m_room.get(); }
    bool warmupInFlight() const { return bool(m_warmup); }
    // The first remote / local camera track (not screen share), or empty.
    QString remoteVideoTrack() const;
    QString localVideoTrack() const;
    bool hasRemoteParticipant() const;

    std::function<void()> onRemoteLeft;
    std::function<void()> onDisconnected;
    std::function<void()> onReconnecting;
    std::function<void()> onReconnected;

signals:
    // Something visible changed (connection, tracks, participants).
    void changed();

private:
    QCoro::Task<bool> connectRoom(QString token, QString wsUrl);
    void attach(RtcRoom *room);

    RtcRoomFactory m_rooms;
    std::unique_ptr<RtcRoom> m_room;
    bool m_connected = false;
    std::shared_ptr<SharedFlight> m_warmup;
};
