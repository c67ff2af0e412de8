#pragma once

// The rules of the voice room screen that do not need widgets: the fixed
// dark palette, the breakpoint, seat tile sizes, which seat shows whom, the
// connection banner and the chat input's hint.

#include "app/live/meeting/meeting_records.h"
#include "app/live/voice_room/voice_room_rtc_service.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace VoiceRoomPalette {
constexpr QRgb page = 0xFF0A0A0F;
constexpr QRgb overlay = 0xB30A0A0F;
constexpr QRgb panel = 0xFF16161F;
constexpr QRgb bar = 0xE616161F;
constexpr QRgb surface = 0xFF1E1E2A;
constexpr QRgb hairline = 0x14FFFFFF;
constexpr QRgb divider = 0x0FFFFFFF;
constexpr QRgb text = 0xFFF5F5FA;
constexpr QRgb muted = 0xFFB0B0C0; // brighter than the design's #9C9CAD: small texts stay readable
constexpr QRgb red = 0xFFFA5151;
constexpr QRgb gold = 0xFFFFB020;
constexpr QRgb pink = 0xFFEC4899;
constexpr QRgb cyan = 0xFF06B6D4;
constexpr QRgb speakingMic = 0xFF22D3EE;
} // namespace VoiceRoomPalette

namespace VoiceRoomLayout {

constexpr int kBreakpoint = 900;
inline bool wide(int width) { return width >= kBreakpoint; }

// Tile width for a grid `innerWidth` wide (after its insets): 88..116.
int seatTileSize(int innerWidth);

// What each of the room's seats shows, by seat index (none: free). The host
// without a seat of their own is shown on seat 0 when it is free.
QList<std::optional<VoiceRoomSeat>> seatSlots(const std::optional<VoiceRoomSnapshot> &snapshot, bool viewerIsHost,
                                              const QString &viewerId, const QString &viewerNickname);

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
