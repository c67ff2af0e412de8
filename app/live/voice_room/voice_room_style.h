#pragma once

// The voice room's looks as data: the page (header, state screens, chips,
// requests, seats, chat column, bottom bar), its small controls and the
// sheets it opens (audience, seat management). The room's colours are the
// room tones; the sheets' are the kit's and the room sheet tones
// (page_tones.h).

#include "app/ui/page_tones.h"
#include "app/ui/style_entries.h"

namespace LiveStyle::VoiceRoom {

// The header: close and minimize, the titles, the live pill, the host badge;
// what lies behind it shows through blurred.
inline constexpr int kHeaderBlur = 16;
inline constexpr QMargins kHeaderPadding{12, 36, 12, 8};
inline constexpr int kHeaderSpacing = 8;
inline constexpr int kHeaderButton = 32;
inline constexpr int kHeaderButtonIcon = 18;
inline constexpr TextLook kTitle = RoomTypeScale::kTitle;
inline constexpr TextLook kSubtitle = RoomTypeScale::kCaption.in(&RoomTone::subtitle);

// Entering: the sliding bar over its text.
inline constexpr QSize kEnteringBar{132, 2};
inline constexpr int kEnteringGap = 12;
inline constexpr TextLook kEnteringText = TypeScale::kCaption.in(&RoomTone::muted);
// Failed: the icon, the error, "Retry".
inline constexpr QMargins kFailedPadding{24, 24, 24, 24};
inline constexpr int kErrorIcon = 44;
inline constexpr int kErrorGap = 12;
inline constexpr TextLook kErrorText = TypeScale::kBody.in(&RoomTone::textSoft);
inline constexpr int kRetryGap = 16;
// Past the scheduled end: the veil's title, its hint and "Back".
inline constexpr TextLook kEndedTitle = TypeScale::kTitle.in(&RoomTone::text);
inline constexpr int kEndedHintGap = 8;
inline constexpr TextLook kEndedHint = TypeScale::kCaption.in(&RoomTone::muted);
inline constexpr int kEndedBackGap = 24;

// The room: chips, the host's request strip, the seats and chat, the bottom bar.
inline constexpr int kRoomSpacing = 8;
inline constexpr QMargins kChipsPadding{20, 8, 20, 0};
inline constexpr int kChipsSpacing = 8;
inline constexpr int kConnectedGap = 8; // before the connection's text
inline constexpr TextLook kConnectedText = RoomTypeScale::kCaption;
// The request strip: per request the avatar, the name, accept and reject.
inline constexpr qreal kRequestsRadius = 12;
inline constexpr int kRequestsHeight = 64;
inline constexpr QMargins kRequestsPadding{12, 8, 12, 8};
inline constexpr QMargins kRequestsInset{12, 0, 12, 0};
inline constexpr int kRequestAvatar = 32;
inline constexpr int kRequestNameGap = 8; // both sides of the name
inline constexpr TextLook kRequestName{12, 500, &RoomTone::text};
inline constexpr int kRequestButtonsGap = 4;
inline constexpr int kRequestsGap = 12; // after each request
// The bottom bar: mic and leave seat | gift and audience ... hang up.
inline constexpr QMargins kBottomPadding{20, 12, 20, 20};
inline constexpr int kBottomSpacing = 10;
inline constexpr QSize kBottomDivider{1, 28};
inline constexpr int kBottomDividerGap = 6; // both sides of the divider

// The seats and the chat column: beside each other when wide, the chat under
// the seats when narrow; folded, the chat is a strip.
inline constexpr int kBannerTop = 8;      // the status banner over the seats
inline constexpr int kBannerGap = 8;      // between the banner and the seats
inline constexpr int kChatWidth = 340;    // wide
inline constexpr int kChatStripWidth = 56;
inline constexpr int kChatGap = 8;        // between the seats and the chat
inline constexpr int kChatInset = 12;     // from the sides
inline constexpr int kChatTop = 8;        // wide: above and below the column
inline constexpr qreal kChatShare = 0.4;  // narrow: of the height
inline constexpr int kChatStripHeight = 48;
inline constexpr int kChatBottom = 4;     // narrow: under the chat

// A pill button (retry, live, accept, reject): an optional icon and its text.
struct PillEntry
{
    TextLook text;
    int icon = 0;
    int iconGap = 0;
    int paddingX = 0;
    int paddingY = 0;
};
inline constexpr PillEntry kPill{{13, 600}, 16, 6, 16, 8};
inline constexpr PillEntry kPillCompact{{12, 600}, 15, 6, 12, 6};

// A bottom-bar control: a round box (wider for hang up), its label under it.
inline constexpr TextLook kControlLabel = RoomTypeScale::kCaption;
inline constexpr int kControlBox = 44;
inline constexpr int kHangupBoxWidth = 68;
inline constexpr int kControlIcon = 20;
inline constexpr int kControlLabelGap = 6;
inline constexpr int kControlLabelPadding = 4; // the label's width beyond its text

// A chip: an icon (or the live dot) and its text on a pill.
inline constexpr TextLook kChipText = TypeScale::kSubtitle.sized(11);
inline constexpr TextLook kChipLiveText = TypeScale::kTitle.sized(11);
inline constexpr int kChipPadding = 8;   // left and right
inline constexpr int kChipIcon = 11;
inline constexpr int kChipIconGap = 4;
inline constexpr int kChipSlack = 2;       // beyond the text's advance
inline constexpr int kChipPaddingY = 5;
inline constexpr qreal kChipDot = 3;       // the live dot's radius
inline constexpr qreal kChipFillAlpha = 0.08;

// The seat grid: rows of tiles S x kSeatAspect S centred in the grid, each
// with the avatar (or its initial), the name and the mic.
inline constexpr int kSeatGridLeft = 20;
inline constexpr int kSeatGridRight = 12;
inline constexpr int kSeatGridTop = 16;
inline constexpr int kSeatGridBottom = 8;
inline constexpr int kSeatGap = 12;
inline constexpr qreal kSeatAspect = 1.18;
inline constexpr qreal kSeatRadius = 14;
inline constexpr qreal kSeatEmptyIconRatio = 0.24;
inline constexpr qreal kSeatEmptyIconRise = 8;
inline constexpr TextLook kSeatEmptyText = RoomTypeScale::kCaption;
inline constexpr qreal kSeatEmptyTextRise = 4; // into the icon's lower edge
inline constexpr qreal kSeatEmptyTextHeight = 18;
inline constexpr qreal kSeatAvatarRatio = 0.42;
inline constexpr qreal kSeatAvatarRadius = 10;
inline constexpr qreal kSeatInitialRatio = 0.18; // the initial's size, of the tile
inline constexpr int kSeatInitialWeight = 600;
inline constexpr qreal kSeatNameLine = 18;
inline constexpr qreal kSeatNameInset = 8;    // left and right
inline constexpr qreal kSeatNameBottom = 7;
inline constexpr qreal kSeatMicIcon = 13;
inline constexpr TextLook kSeatName{11, 500, &RoomTone::text};
inline constexpr qreal kSeatBadgeInset = 6;

// The chat column: the title and count, the messages, the input and send.
inline constexpr qreal kChatRadius = 16;
inline constexpr qreal kChatFillAlpha = 0.88;
inline constexpr QMargins kChatHeaderPadding{14, 12, 14, 8};
inline constexpr TextLook kChatTitle = RoomTypeScale::kTitle.sized(13);
inline constexpr int kChatCountGap = 6;
inline constexpr int kChatCollapse = 28;
inline constexpr int kChatCollapseIcon = 16;
inline constexpr QMargins kChatInputPadding{10, 6, 10, 10};
inline constexpr int kChatInputTextPadding = 14;
inline constexpr int kChatSendGap = 8;
inline constexpr int kChatSend = 36;
inline constexpr int kChatSendIcon = 16;
// The folded chat's strip: an icon, the count and the title, the unfold mark.
inline constexpr qreal kStripRadius = 12;
inline constexpr qreal kStripIcon = 18;
inline constexpr qreal kStripMark = 16;
inline constexpr qreal kStripIconInset = 14;
inline constexpr qreal kStripMarkTop = 40;    // upright
inline constexpr qreal kStripTextLeft = 40;   // lying
inline constexpr qreal kStripTextWidth = 200;
inline constexpr qreal kStripMarkRight = 32;  // lying: from the right edge
inline constexpr TextLook kStripText = RoomTypeScale::kTitle.sized(12);

// The host badge: gold text on its tint (compact on seat tiles).
inline constexpr TextLook kHostBadge{11, 600, &RoomTone::gold};
inline constexpr TextLook kHostBadgeCompact{9, 600, &RoomTone::gold};
inline constexpr QSizeF kHostBadgePadding{16, 6};        // both sides together
inline constexpr QSizeF kHostBadgeCompactPadding{10, 2};
inline constexpr qreal kHostBadgeCompactRadius = 4;

// The room's tints: the stage colour laid over a fill when hovered, the red's
// own shades (disabled, behind a muted microphone), the seats' and the host
// badge's tints.
inline constexpr qreal kRedHoverTint = 0.16;     // the stage colour over the red
inline constexpr qreal kRedDisabledAlpha = 0.45;
inline constexpr qreal kSurfaceHoverTint = 0.08; // the stage colour over the surface
inline constexpr qreal kSendDisabledAlpha = 0.55;
inline constexpr qreal kMutedFillAlpha = 0.16;
inline constexpr qreal kMutedHoverAlpha = 0.28;
inline constexpr qreal kMutedEdgeAlpha = 0.35;
inline constexpr qreal kHostBadgeFillAlpha = 0.14;
inline constexpr qreal kHostBadgeEdgeAlpha = 0.35;
inline constexpr qreal kEmptySeatEdgeAlpha = 0.10; // the dashed edge, of the stage colour
inline constexpr qreal kEmptySeatIconAlpha = 0.30;
inline constexpr qreal kSpeakingFillAlpha = 0.12;  // of the cyan

// The chat's messages: a padded band each, gifts in gold, system lines small
// and centred.
inline constexpr int kMessageGap = 3; // above and below a message
inline constexpr int kMessagePadding = 8;
inline constexpr int kGiftLinePadding = 6;
inline constexpr int kSystemLineSize = 11;
inline constexpr qreal kSendRingStroke = 2;

// The connection banner: a ring or an info icon, then the text, on a pill.
inline constexpr TextLook kBannerText = TypeScale::kSubtitle.sized(11);
inline constexpr int kBannerPadX = 12;
inline constexpr int kBannerPadY = 6;
inline constexpr int kBannerIcon = 13;
inline constexpr int kBannerRing = 10;
inline constexpr int kBannerIconGap = 8;
inline constexpr qreal kBannerRingStroke = 1.6;

// The sheets over the room: a share of the window's width between bounds.
inline constexpr qreal kSheetWidthShare = 0.82;
inline constexpr int kSheetMinWidth = 320;
inline constexpr int kSheetMaxWidth = 560;
inline constexpr int kGiftSheetMaxHeight = 520;
inline constexpr int kAudienceSheetMaxHeight = 460;

// A seat's management dialog: an entry per action, an icon and its text.
inline constexpr int kSeatDialogWidth = 360;
inline constexpr QMargins kSeatDialogPadding{12, 0, 12, 12};
inline constexpr int kSeatDialogSpacing = 4;
inline constexpr int kSeatEntryHeight = 48;
inline constexpr qreal kSeatEntryRadius = 10;
inline constexpr qreal kSeatEntryIcon = 22;
inline constexpr qreal kSeatEntryInset = 14;
inline constexpr qreal kSeatEntryIconGap = 12;
inline constexpr TextLook kSeatEntryText = TypeScale::kSubtitle;

// The audience sheet: tabs, then rows of a rank, the avatar, the name with
// its tags and a trailing invite or coin chip.
inline constexpr QMargins kAudiencePadding{12, 0, 12, 12};
inline constexpr int kAudienceSpacing = 6;
inline constexpr int kAudienceTabsSpacing = 4;
inline constexpr int kAudienceTabPadding = 12;
inline constexpr TextLook kAudienceEmpty = TypeScale::kCaption.sized(13);
inline constexpr QMargins kAudienceListPadding{0, 4, 0, 4};
inline constexpr int kAudienceListSpacing = 6;
inline constexpr qreal kInviteTextSize = 13;
inline constexpr int kInviteHeight = 30;
inline constexpr int kInvitePadding = 10;
inline constexpr QMargins kRowPadding{10, 8, 10, 8};
inline constexpr int kRowSpacing = 10;
inline constexpr int kRowAvatar = 40;
inline constexpr TextLook kRowName = TypeScale::kSubtitle.sized(14);
inline constexpr int kRowNameSpacing = 6;
inline constexpr qreal kRowRadius = 12;
inline constexpr qreal kRowFillAlpha = 0.12;  // of the top three's rank colour
inline constexpr qreal kRowEdgeAlpha = 0.45;
inline constexpr int kRankBadge = 24;
inline constexpr TextLook kRankText{12, 700};
// A tag ("Me", "Host"): its text on a tint of its colour.
inline constexpr TextLook kTagText = TypeScale::kTitle.sized(10);
inline constexpr QMargins kTagPadding{6, 1, 6, 1};
inline constexpr qreal kTagFillAlpha = 0.18;
// The text of a tag or coin chip: its colour moved towards black on light
// sheets, towards white on dark ones, by these shares.
inline constexpr qreal kInkShiftLight = 0.25;
inline constexpr qreal kInkShiftDark = 0.4;
// A coin chip: the icon, then the amount.
inline constexpr TextLook kCoinText{12, 700};
inline constexpr int kCoinInset = 8;       // left of the icon, right of the amount
inline constexpr int kCoinIcon = 12;
inline constexpr int kCoinIconGap = 4;
inline constexpr int kCoinPaddingY = 3;
inline constexpr int kCoinMinHeight = 22;
inline constexpr qreal kCoinFillAlpha = 0.14;

} // namespace LiveStyle::VoiceRoom
