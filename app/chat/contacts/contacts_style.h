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
inline constexpr TextLook kSectionTitle{13, 400};
inline constexpr TextLook kSectionCount{12, 400, &AppTheme::textPreview};
inline constexpr TextLook kBadgeText{11, 400};
inline constexpr TextLook kName{14, 400};
inline constexpr TextLook kSubtitle{12, 400, &AppTheme::textSecondary};
inline constexpr TextLook kMore{12, 400, &AppTheme::accent};
inline constexpr TextLook kNote{12, 400, &AppTheme::textSecondary}; // titles, no match, the footer
inline constexpr TextLook kOwnerBadge{10, 400};

// A profile: avatar, name, fields and "Send message" in a column.
inline constexpr ColorRole kProfileFill = &AppTheme::surface;
inline constexpr QMargins kProfileMargins{40, 48, 40, 24};
inline constexpr int kProfileSpacing = 8;
inline constexpr int kProfileAvatar = 72;
inline constexpr int kProfileNameGap = 8;
inline constexpr int kProfileButtonGap = 16;
inline constexpr TextLook kProfileName{20, 600};
inline constexpr TextLook kProfileField{13, 400, &AppTheme::textSecondary};
inline constexpr TextLook kProfileSignature{14, 400};

} // namespace ChatStyle::Contacts
