#pragma once

// The video room's looks as data: the header (buttons, titles, the live
// badge), the state screens, the stage with its host bar and veils, the chat
// column and the reconnection pill. Its colours are the room tones
// (page_tones.h); the chat column and the pill buttons are the voice room's.

#include "app/ui/page_tones.h"
#include "app/ui/style_entries.h"

namespace LiveStyle::VideoRoom {

// The header: back and minimize, the titles, then the host's switches, gifts,
// audience and hang up.
inline constexpr QMargins kHeaderPadding{12, 36, 12, 8};
inline constexpr int kHeaderSpacing = 8;
inline constexpr int kHeaderButton = 38;
inline constexpr int kHeaderButtonRadius = 10;
inline constexpr int kHeaderButtonIcon = 18;
inline constexpr int kTitleSpacing = 6; // the title and the live badge
inline constexpr TextLook kTitle = RoomTypeScale::kTitle;
inline constexpr TextLook kLiveBadge{10, 700, &RoomTone::red};
inline constexpr int kLiveBadgePadX = 6;
inline constexpr int kLiveBadgePadY = 1;
inline constexpr int kLiveBadgeRadius = 6;
inline constexpr int kSubtitleSpacing = 10;
inline constexpr TextLook kSubtitle = RoomTypeScale::kCaption;

// Connecting, failed, and the veil past the end.
inline constexpr int kStatesFadeMs = 200;
inline constexpr TextLook kConnectingText = TypeScale::kBody.in(&RoomTone::muted);
inline constexpr QMargins kFailedPadding{24, 24, 24, 24};
inline constexpr TextLook kErrorText = TypeScale::kBody.in(&RoomTone::textSoft);
inline constexpr int kRetryGap = 16;
inline constexpr TextLook kEndedTitle = TypeScale::kTitle.in(&RoomTone::text);
inline constexpr int kEndedHintGap = 8;
inline constexpr TextLook kEndedHint = TypeScale::kCaption.in(&RoomTone::muted);
inline constexpr int kEndedBackGap = 24;

// The body: the stage (16:9, centred in what the chat leaves) and the chat.
inline constexpr int kBodyInset = 12;     // around the body, and between stage and chat
inline constexpr int kChatWidth = 320;
inline constexpr int kChatStripWidth = 56;
inline constexpr qreal kStageRadius = 16;
inline constexpr int kStageInset = 2;     // the frame around the video
inline constexpr TextLook kNoVideoText{14, 500, &RoomTone::muted};
inline constexpr TextLook kPlaceholderText = RoomTypeScale::kTitle;
inline constexpr int kPlaceholderHintGap = 6;
inline constexpr TextLook kPlaceholderHint = TypeScale::kCaption.in(&RoomTone::muted);
// The buffering veil: the picture under it blurred, a ring, the text.
inline constexpr int kVeilBlur = 8;
inline constexpr qreal kVeilRadius = 14;
inline constexpr int kVeilRing = 31;
inline constexpr qreal kVeilRingStroke = 3;
inline constexpr qreal kVeilRingBox = 32;
inline constexpr qreal kVeilRingRise = 30;  // the ring's top above the middle
inline constexpr qreal kVeilTextGap = 12;
inline constexpr qreal kVeilTextHeight = 22;
inline constexpr TextLook kVeilText{13, 500, &RoomTone::text};
// The host bar in the stage's lower left corner: avatar, name, watching.
inline constexpr QMargins kHostBarPadding{4, 4, 14, 4};
inline constexpr int kHostBarSpacing = 8;
inline constexpr int kHostBarInset = 12;
inline constexpr int kHostAvatar = 26;
inline constexpr qreal kHostBarMaxRadius = 22;
inline constexpr TextLook kHostName = RoomTypeScale::kTitle.sized(12);
inline constexpr TextLook kWatching = RoomTypeScale::kCaption;
// The reconnection pill over the body.
inline constexpr TextLook kReconnectText{12, 500, &RoomTone::text};
inline constexpr int kReconnectTop = 12;
inline constexpr int kReconnectRadius = 14;
inline constexpr int kReconnectPadX = 14;
inline constexpr int kReconnectPadY = 6;

} // namespace LiveStyle::VideoRoom
