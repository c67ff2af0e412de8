/*
 * Pure rules that turn room state into what the screen shows; nothing is kept between calls.
 * Seats, banner and chat hint are computed afresh from the snapshot and flags passed in, so the
 * calls need no order. Where several conditions hold at once, the first match in the order of the
 * checks wins.
 */
#include "app/live/voice_room/voice_room_layout.h"

#include "app/core/l10n/app_strings.h"

#include <algorithm>

// Four tiles with 16 between them fill the row: a width of 480 gives 496 / 4 - 16 = 108. Outside
// the limits the tile stays at 88 or 116.
int VoiceRoomLayout::seatTileSize(int innerWidth)
{
    return std::clamp((innerWidth + 16) / 4 - 16, 88, 116);
}

QList<std::optional<VoiceRoomSeat>> VoiceRoomLayout::seatSlots(const std::optional<VoiceRoomSnapshot> &snapshot,
                                                              bool viewerIsHost, const QString &viewerId,
                                                              const QString &viewerNickname, bool viewerMicOn)
{
    // Eight free seats stand in until a snapshot arrives. A negative count becomes zero, since a
    // list cannot have a negative size.
    const int count = snapshot ? std::max(0, snapshot->seatCount) : 8;
    QList<std::optional<VoiceRoomSeat>> out(count);
    if (!snapshot)
        return out;
    bool hostSeated = false;
    for (const VoiceRoomSeat &seat : snapshot->seats) {
        const bool mine = !seat.isFree() && seat.userId == viewerId;
        if (seat.seatIndex >= 0 && seat.seatIndex < count && !seat.isFree()) {
            out[seat.seatIndex] = seat;
            if (mine && !viewerMicOn)
                out[seat.seatIndex]->selfMuted = true;
        }
        // Counts a seat outside the range too, so a host seated there is not added again on seat
        // 0.
        hostSeated = hostSeated || mine;
    }
    if (viewerIsHost && !hostSeated && count > 0 && !out[0]) {
        VoiceRoomSeat host;
        host.seatIndex = 0;
        host.userId = viewerId;
        host.nickname = viewerNickname;
        host.role = QStringLiteral("host");
        host.selfMuted = !viewerMicOn;
        out[0] = host;
    }
    return out;
}

std::optional<VoiceRoomLayout::Banner> VoiceRoomLayout::statusBanner(const BannerInput &in)
{
    using S = VoiceRoomConnectionState;
    switch (in.state) {
    case S::Disconnected:
        return Banner{AppStrings::s(QStringLiteral("live.banner.disconnected")), RoomTone::red(), false};
    case S::Connecting:
        return Banner{AppStrings::s(QStringLiteral("live.banner.connecting")), RoomTone::pink(), true};
    case S::Reconnecting:
        return Banner{AppStrings::s(QStringLiteral("live.banner.reconnecting")), RoomTone::gold(), true};
    case S::Connected:
        break;
    }
    // Only for listeners: someone on a seat may be the sole speaker, with no remote track to wait
    // for.
    if (!in.onSeat && in.live && in.remoteAudioTracks == 0)
        return Banner{AppStrings::s(QStringLiteral("live.banner.buffering")), RoomTone::pink(), true};
    if (!in.isHost && !in.live)
        return in.liveEnded ? Banner{AppStrings::s(QStringLiteral("live.banner.ended")), RoomTone::muted(), false}
                            : Banner{AppStrings::s(QStringLiteral("live.banner.waitingAudio")), RoomTone::muted(), false};
    return std::nullopt;
}

VoiceRoomLayout::ChatHint VoiceRoomLayout::chatHint(bool scheduleEnded, bool chatMuted, bool isHost)
{
    // Checked first because it closes the input for the host too, unlike the mute below.
    if (scheduleEnded)
        return {QStringLiteral("live.endedSnack"), true};
    if (chatMuted && !isHost)
        return {QStringLiteral("live.chatMuted"), true};
    return {QStringLiteral("live.chatHint"), false};
}
