#pragma once

// The conversation list's looks as data: its header, the offline banner, the
// rows, the avatars' initials and the new-group dialog.

#include "app/chat/chat_style.h"

namespace ChatStyle::Conversations {

// The header over the list (part of the window's drag area): the search pill
// and two icon buttons.
inline constexpr int kHeaderHeight = 84;
inline constexpr QMargins kHeaderMargins{12, 28, 12, 0};
inline constexpr int kHeaderSpacing = 4;
inline constexpr int kSearchHeight = 32;
inline constexpr qreal kSearchRadius = 16;
inline constexpr int kSearchIcon = 16;
inline constexpr int kSearchIconLeft = 10;
inline constexpr int kSearchTextLeft = 32;
inline constexpr int kSearchTextRight = 10;
inline constexpr TextLook kSearchText = TypeScale::kCaption;
inline constexpr int kHeaderIcon = 20;
inline constexpr QSize kHeaderButton{32, 32};
inline constexpr qreal kHeaderButtonRadius = 6;

// The offline banner under the header.
inline constexpr TextLook kBannerText = TypeScale::kCaption.in(&AppTheme::warnBannerText);
inline constexpr QMargins kBannerPadding{14, 8, 14, 8};

// A row: avatar, then the title and time over the preview and the badges.
inline constexpr int kRowPadding = 12;
inline constexpr int kAvatar = 40;
inline constexpr int kAvatarGap = 12;
inline constexpr TextLook kTitle = TypeScale::kBody.sized(14);
inline constexpr qreal kTitleLine = 1.2; // of the title's size, at the least
inline constexpr TextLook kPreview = TypeScale::kBody.sized(12);
inline constexpr TextLook kTime = TypeScale::kBody.sized(12);
inline constexpr int kLineGap = 4;
inline constexpr int kTimeGap = 8; // between the title and the time
inline constexpr TextLook kBadgeText = TypeScale::kBody.sized(11);
inline constexpr int kBadgeHeight = 18; // the count's pill, also its least width
inline constexpr int kBadgePadding = 10;
inline constexpr int kBadgeGap = 8;
inline constexpr int kDot = 8;
inline constexpr int kDotTop = 5;
inline constexpr int kDotGap = 4;
inline constexpr int kBell = 14;
inline constexpr int kBellTop = 2;
inline constexpr int kBellGap = 8;

// An avatar without a picture: the initial at a share of the side.
inline constexpr qreal kInitialRatio = 0.38;
inline constexpr int kInitialWeight = 600;

// The new-group dialog: the search field over the friends, the actions under.
inline constexpr QMargins kGroupMargins{20, 0, 20, 8};
inline constexpr int kGroupSpacing = 8;
inline constexpr int kFriendFieldHeight = 36;
inline constexpr int kFriendFieldIcon = 18;
inline constexpr int kFriendFieldTextRight = 8;
inline constexpr int kFriendAvatar = 32;
inline constexpr TextLook kFriendName = TypeScale::kBody;
inline constexpr TextLook kGroupEmpty = TypeScale::kCaption;
inline constexpr QMargins kGroupActionsMargins{16, 8, 16, 16};
inline constexpr int kGroupActionsSpacing = 8;

} // namespace ChatStyle::Conversations
