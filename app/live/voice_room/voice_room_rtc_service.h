#pragma once

// The audio connection of a voice room: joins the room's LiveKit room with a
// token from the meeting service, publishes the microphone for the host and
// speakers, follows the room's connection state and active speakers, and
// leaves again. At most one room exists: a join leaves the previous room
// first, and joins and leaves run one after the other in the order they were
// asked for. The room client is set up once per process, however many
// services join at the same time.
//
// Main thread. The page listens to changed().

#include "app/rtc/rtc_room.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

enum class VoiceRoomRtcRole { Host, Speaker, Audience };
enum class VoiceRoomConnectionState { Disconnected, Connecting, Reconnecting, Connected };

// "host" / "speaker"; anything else is the audience.
VoiceRoomRtcRole voiceRoomRtcRoleFrom(const QString &role);

struct VoiceRoomRtcResult
{
    bool ok = true;
    std::optional<QString> message;
    static VoiceRoomRtcResult success() { return {}; }
    static VoiceRoomRtcResult failure(QString m) { return {false, std::move(m)}; }
};

class VoiceRoomRtcService : public QObject
{
    Q_OBJECT
public:
    // `rooms` makes the LiveKit rooms (the window's backend, or a fake bus in
    // tests); without one every join fails with a message.
    explicit VoiceRoomRtcService(RtcRoomFactory rooms, QObject *parent = nullptr);
    ~VoiceRoomRtcService() override;

    QCoro::Task<VoiceRoomRtcResult> joinRoom(QString url, QString token, VoiceRoomRtcRole role);
    QCoro::Task<VoiceRoomRtcResult> leaveRoom();
    QCoro::Task<VoiceRoomRtcResult> setMicEnabled(bool enabled);

    bool isConnected() const { return m_connected; }
    VoiceRoomConnectionState connectionState() const { return m_state; }
    bool isMicEnabled() const;
    int remoteAudioTrackCount() const;
    QSet<QString> speakingUserIds() const { return m_speaking; }
    bool hasRoom() const { return m_room != nullptr; }

    // How often the room client was set up in this process (at most once).
    static int clientSetups();

signals:
    void changed();
    // The running join or leave has finished (the next one may start).
    void turnFree();

private:
    // Waits until the join or leave before this one has finished.
    QCoro::Task<void> takeTurn();
    void releaseTurn();
    QCoro::Task<void> setUpClientOnce();
    QCoro::Task<VoiceRoomRtcResult> leaveNow();
    void listen(RtcRoom *room);

    RtcRoomFactory m_rooms;
    std::unique_ptr<RtcRoom> m_room;
    bool m_connected = false;
    VoiceRoomConnectionState m_state = VoiceRoomConnectionState::Disconnected;
    QSet<QString> m_speaking;
    bool m_turnTaken = false;
    int m_waiting = 0;
};
