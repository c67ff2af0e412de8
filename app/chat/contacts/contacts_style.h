#pragma once

// The contacts page's looks as data: its header, the rows of the list and the
// profile panels beside it.

#include "app/chat/chat_style.h"

namespace ChatStyle::Contacts {

inline constexpr int kListWidth = 280;
inline constexpr int kDragStrip = 28; // the window's drag strip over a panel

// The header: the search field (its clear button inside) and "Add friend".
inline constexpr QMargins kHeaderMargins{16, 36, 8, 8};
inline constexpr int kHeaderSpacing = 4;
inline constexpr qreal kSearchRadius = 18;
inline constexpr int kSearchTextLeft = 40;
inline constexpr int kSearchTextVertical = 8;
inline constexpr int kClearIcon = 18;
inline constexpr QSize kClearButton{28, 28};
inline constexpr int kSearchTextRight = kClearButton.width() + 6;
inline constexpr int kAddIcon = 22;
inline constexpr QSize kAddButton{36, 36};

// The rows: section headers with a count and a badge, requests, friends and
// groups, letter titles and notes.
inline constexpr QRgb kOnlineGreen = 0xFF07C160;
inline constexpr TextLook kSectionTitle = TypeScale::kBody;
inline constexpr TextLook kSectionCount = TypeScale::kCaption.in(&AppTheme::textPreview);
inline constexpr TextLook kBadgeText = TypeScale::kBody.sized(11);
inline constexpr TextLook kName = TypeScale::kBody.sized(14);
inline constexpr TextLook kSubtitle = TypeScale::kCaption;
inline constexpr TextLook kMore = TypeScale::kCaption.in(&AppTheme::accent);
inline constexpr TextLook kNote = TypeScale::kCaption; // titles, no match, the footer
inline constexpr TextLook kOwnerBadge = TypeScale::kBody.sized(10);

// A profile: avatar, name, fields and "Send message" in a column.
inline constexpr ColorRole kProfileFill = &AppTheme::surface;
inline constexpr QMargins kProfileMargins{40, 48, 40, 24};
inline constexpr int kProfileSpacing = 8;
inline constexpr int kProfileAvatar = 72;
inline constexpr int kProfileNameGap = 8;
inline constexpr int kProfileButtonGap = 16;
inline constexpr TextLook kProfileName = TypeScale::kTitle.sized(20);
inline constexpr TextLook kProfileField = TypeScale::kCaption.sized(13);
inline constexpr TextLook kProfileSignature = TypeScale::kBody.sized(14);

} // namespace ChatStyle::Contacts
