#pragma once

// The moments pages' looks as data: sizes, margins, text looks and colour
// roles (palette roles, app/core/theme, except where the design has its own).

#include "app/ui/style_entries.h"

namespace MomentsStyle {

// The error red: on the pink banner, deeper in the light theme (4.5:1 there).
inline constexpr QRgb kErrorRed = 0xFFFA5151;
inline constexpr QRgb kErrorRedLight = 0xFFC33F3F;
inline QRgb errorRed() { return kErrorRed; }
inline QRgb errorInk() { return AppTheme::isDark() ? kErrorRed : kErrorRedLight; }
// Texts and marks on the busy layer's dark scrim, in both themes.
inline QRgb onScrim() { return 0xFFFFFFFF; }

// The compose page: a bar under the window's buttons, the editor with its
// counter, the pictures or the video, who can see it, the audience list and
// the error banner; while busy a layer with a ring and the status.
namespace Compose {
inline constexpr int kBarHeight = 80;
inline constexpr QMargins kBarPadding{8, 28, 16, 0};
inline constexpr TextLook kTitle = TypeScale::kTitle;
inline constexpr QMargins kBodyPadding{16, 16, 16, 16};
inline constexpr qreal kEditorText = 16;
inline constexpr qreal kEditorLines = 7 * 1.5; // the editor's least height, in lines
inline constexpr TextLook kCounter = TypeScale::kCaption;
inline constexpr int kCounterGap = 8;  // under the counter
inline constexpr int kSectionGap = 16; // above who can see it
inline constexpr QMargins kVisibilityPadding{0, 8, 0, 8};
inline constexpr int kVisibilityIcon = 18;
inline constexpr int kVisibilityChevron = 16;
inline constexpr TextLook kVisibilityLabel = TypeScale::kBody;
inline constexpr TextLook kVisibilityValue = TypeScale::kCaption.sized(13);
inline constexpr int kVisibilityMenuWidth = 200; // the menu opens this far left of the row's end
inline constexpr TextLook kAudienceTitle = TypeScale::kCaption;
inline constexpr int kAudienceTitleGap = 4;
inline constexpr qreal kAudienceRadius = 8;
inline constexpr int kAudienceMaxHeight = 160;
inline constexpr QMargins kAudiencePadding{12, 4, 12, 4};
inline constexpr qreal kAudienceText = 13;
inline constexpr int kBannerGap = 12; // above the banner
inline constexpr qreal kBannerRadius = 8;
inline constexpr QMargins kBannerPadding{12, 8, 12, 8};
inline constexpr int kBannerIcon = 16;
inline constexpr TextLook kBannerText = TypeScale::kCaption.in(&errorInk);
inline constexpr QRgb kBusyScrim = qRgba(10, 10, 15, 179);
inline constexpr qreal kBusyRing = 31;
inline constexpr qreal kBusyRingWidth = 3;
inline constexpr qreal kBusyRingRise = 12; // the ring's centre above the layer's middle
inline constexpr int kBusyTextGap = 40; // the status under the ring
inline constexpr TextLook kBusyText = TypeScale::kCaption.in(&onScrim);
inline constexpr int kVisibilityIconGap = 8;
inline constexpr int kVisibilityValueGap = 4; // before the chevron
inline constexpr int kBannerIconGap = 8;
// The media: up to three pictures a row with their remove marks, the add
// tile (its icon over its text), the video's poster.
inline constexpr int kGridGap = 8;
inline constexpr qreal kTileRadius = 8;
inline constexpr int kRemoveMark = 20;
inline constexpr int kRemoveInset = 4; // from the picture's top right
inline constexpr int kAddTileIcon = 26;
inline constexpr int kAddTileIconGap = 4;
inline constexpr TextLook kAddTileText = TypeScale::kCaption;
inline constexpr int kVideoPreview = 180;
inline constexpr int kVideoMark = 36;
inline constexpr TextLook kVideoDuration{12, 600, &onScrim};
} // namespace Compose

// The feed page: the bar with the title, the notifications bell and
// "Compose"; the first page's placeholder.
namespace Page {
inline constexpr int kBarHeight = 80; // the window's buttons keep the top of it
inline constexpr QMargins kBarPadding{20, 28, 16, 0};
inline constexpr TextLook kTitle = TypeScale::kTitle.sized(17);
inline constexpr int kBellGap = 8; // between the bell and "Compose"
inline constexpr int kComposeIcon = 16;
inline constexpr int kBell = 40;
inline constexpr QMargins kBellPadding{2, 2, 2, 2};
inline constexpr int kBellIcon = 22;
inline constexpr TextLook kBadge{10, 600, &onScrim};
inline constexpr int kBadgeHeight = 16;
inline constexpr int kBadgeInset = 4;    // from the bell's top right corner
inline constexpr int kBadgePadding = 8;  // beside the count, both sides together
inline constexpr QRgb kBadgeRed = 0xFFFA5151;
inline constexpr int kSkeletonPostPitch = 150;
} // namespace Page

// The feed: its cover header, the posts' tiles and the footer.
namespace Feed {
inline constexpr int kCoverHeight = 240;
inline constexpr int kHeaderHeight = 280; // the cover and the avatar hanging under it
inline constexpr int kHeaderAvatar = 56;
inline constexpr int kHeaderAvatarInset = 16; // from the right
inline constexpr int kHeaderAvatarRing = 2;   // white around it
inline constexpr qreal kHeaderAvatarRadius = 8;
inline constexpr TextLook kHeaderName = TypeScale::kSubtitle;
inline constexpr int kHeaderNameGap = 12;  // left of the avatar
inline constexpr int kHeaderNameRise = 44; // the name's bottom above the header's
inline constexpr int kCoverIcon = 28;
inline constexpr int kCoverIconGap = 8;
inline constexpr TextLook kCoverText = TypeScale::kCaption;
inline constexpr int kCoverChipIcon = 14;
inline constexpr int kCoverChipInset = 12;  // from the cover's top right
inline constexpr int kCoverChipPadding = 8; // left and right
inline constexpr int kCoverChipIconGap = 4;
inline constexpr qreal kCoverChipRadius = 4;
// A friend's small header: half as high as wide, a bigger avatar at its foot.
inline constexpr int kMiniAvatar = 72;
inline constexpr int kMiniHeaderExtra = 36; // under the cover
inline constexpr qreal kMiniAvatarRadius = 10;
// The tile: the author's avatar beside the column of name, text, media, the
// time and actions, the likes and comments.
inline constexpr qreal kInitialRatio = 0.42; // an avatar's initial, of its height
inline constexpr int kInitialWeight = 600;
inline constexpr qreal kAvatarRadius = 8;    // at most; a sixth of a small one
inline constexpr int kBrokenIcon = 20;
inline constexpr int kTilePadding = 16; // left and right
inline constexpr int kTileTop = 12;     // and bottom
inline constexpr int kAvatar = 40;
inline constexpr int kAvatarGap = 12;
inline constexpr int kColumnLeast = 60;
inline constexpr TextLook kName{13, 600, &AppTheme::momentLink};
inline constexpr TextLook kBody = TypeScale::kBody;
inline constexpr TextLook kSmall = TypeScale::kCaption;
inline constexpr TextLook kSmallBold{12, 600, &AppTheme::momentLink};
inline constexpr int kNameLeast = 20;
inline constexpr int kMore = 24;
inline constexpr int kMoreGap = 4; // between the name and "more"
inline constexpr int kActionIcon = 18;
inline constexpr int kTextGap = 4;  // above the text
inline constexpr int kMediaGap = 8; // above the media and the action row
inline constexpr qreal kMediaRadius = 4;
inline constexpr int kVideoMark = 44;
inline constexpr TextLook kVideoDuration{12, 600, &onScrim};
inline constexpr int kActionRow = 26;
inline constexpr int kActionGap = 8;
inline constexpr qreal kActionRadius = 4;
inline constexpr int kBlockGap = 8; // above the likes and comments
inline constexpr int kBlockPadding = 8;
inline constexpr qreal kBlockRadius = 4;
inline constexpr int kLikeIcon = 13;
inline constexpr int kLikeIconRoom = 17; // the likers' names right of the icon
inline constexpr int kInputHeight = 32;
inline constexpr int kInputGap = 8;
inline constexpr int kSendIcon = 18;
inline constexpr int kSend = 32;
inline constexpr int kInputPadding = 4;
inline constexpr int kInputSendRoom = 40; // the input's room right of its text
inline constexpr QRgb kHeartRed = 0xFFFA5151;
// The footer: a ring while loading, the empty state, the error with
// "Retry", the end of the feed.
inline constexpr int kFooterLoading = 48;
inline constexpr int kFooterEmpty = 320;
inline constexpr int kFooterEmptyFriend = 240;
inline constexpr int kFooterPadding = 16; // above and under its line
inline constexpr int kFooterSpinner = 20;
inline constexpr int kEmptyIcon = 48;
inline constexpr TextLook kEmptyTitle = TypeScale::kTitle.sized(15);
inline constexpr TextLook kEmptyHint = TypeScale::kCaption.sized(13);
inline constexpr TextLook kFooterText = TypeScale::kCaption;
inline constexpr TextLook kRetry{14, 500, &AppTheme::textButtonFg};
inline constexpr int kRetryHeight = 36;
inline constexpr int kRetryPadding = 16; // beside "Retry", both sides together
inline constexpr int kRetryGap = 8;
} // namespace Feed

// The interactions with the user's moments, in a dialog.
namespace Notifications {
inline constexpr QSize kDialog{440, 560};
inline constexpr QMargins kRowPadding{16, 12, 16, 12};
inline constexpr int kAvatar = 36;
inline constexpr int kAvatarGap = 12;
inline constexpr int kTextSpacing = 2;
inline constexpr TextLook kActor = TypeScale::kTitle.sized(13);
inline constexpr TextLook kAction = TypeScale::kCaption;
inline constexpr TextLook kComment = TypeScale::kBody;
inline constexpr TextLook kPost = TypeScale::kCaption;
inline constexpr int kThumbGap = 8;
inline constexpr int kThumb = 44;
inline constexpr qreal kThumbRadius = 4;
inline constexpr int kSkeletonPitch = 68;
inline constexpr int kSkeletonName = 100; // the name's bar
} // namespace Notifications

// A friend's moments in a dialog over the window.
namespace Friend {
inline constexpr QSize kDialog{640, 720};
inline constexpr int kDialogRoom = 48; // the least room around it
inline constexpr qreal kDialogRadius = 12;
} // namespace Friend

// The pictures of a post, one at a time over the window.
namespace Viewer {
inline constexpr int kInset = 24; // from the window's edges
inline constexpr int kArrow = 48;
inline constexpr int kArrowInset = 8;
inline constexpr int kArrowIconRoom = 6;
inline constexpr int kClose = 40;
inline constexpr int kCloseInset = 8;
inline constexpr int kCloseIconRoom = 8;
inline constexpr int kSpinner = 26;
inline constexpr QRgb kMarks = qRgba(255, 255, 255, 179);
} // namespace Viewer

} // namespace MomentsStyle
