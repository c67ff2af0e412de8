#pragma once

// The rules of the voice room screen that do not need widgets: the breakpoint,
// seat tile sizes, which seat shows whom, the connection banner and the chat
// input's hint. Its colours are the room tones of the kit.

#include "app/live/meeting/meeting_records.h"
#include "app/live/voice_room/voice_room_rtc_service.h"
#include "app/ui/page_tones.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace VoiceRoomLayout {

constexpr int kBreakpoint = 900;
inline bool wide(int width) { return width >= kBreakpoint; }

// Tile width for a grid `innerWidth` wide (after its insets): 88..116.
int seatTileSize(int innerWidth);

// What each of the room's seats shows, by seat index (none: free). The host
// without a seat of their own is shown on seat 0 when it is free. The viewer's
// own seat shows the viewer's microphone: muted while it is off, whatever the
// snapshot (which may not know of a self-mute yet, or at all for the host's
// stand-in seat) says.
QList<std::optional<VoiceRoomSeat>> seatSlots(const std::optional<VoiceRoomSnapshot> &snapshot, bool viewerIsHost,
                                              const QString &viewerId, const QString &viewerNickname,
                                              bool viewerMicOn = true);

struct Banner
{
    QString text;
    QRgb color = 0;
    bool loading = false; // a spinner instead of the info icon
};

struct BannerInput
{
    VoiceRoomConnectionState state = VoiceRoomConnectionState::Disconnected;
    bool onSeat = false;
    bool isHost = false;
    bool live = false;
    bool liveEnded = false;
    int remoteAudioTracks = 0;
};
std::optional<Banner> statusBanner(const BannerInput &in);

// The chat input's hint key, and whether the input is closed.
struct ChatHint
{
    QString key;
    bool disabled = false;
};
ChatHint chatHint(bool scheduleEnded, bool chatMuted, bool isHost);

} // namespace VoiceRoomLayout
