#pragma once

// The favorites page's looks as data: its header, the category chips and the
// saved items' cards.

#include "app/chat/chat_style.h"

namespace ChatStyle::Favorites {

// The header: the title and how many items are shown, on one baseline.
inline constexpr QMargins kHeaderMargins{24, 18, 24, 8};
inline constexpr int kHeaderSpacing = 8;
inline constexpr TextLook kTitle = TypeScale::kTitle;
inline constexpr TextLook kCount = TypeScale::kCaption;

// The category chips under the header; the chosen one is bolder.
inline constexpr int kChipBarHeight = 48;
inline constexpr QMargins kChipBarMargins{20, 8, 20, 8};
inline constexpr int kChipSpacing = 8;
inline constexpr TextLook kChip = TypeScale::kSubtitle.sized(13);
inline constexpr TextLook kChipChosen = TypeScale::kTitle.sized(13);
inline constexpr QSize kChipPadding{28, 12}; // added to the label's width and height
inline constexpr qreal kChipRadius = 16;
inline constexpr ColorRole kChipFill = &AppTheme::surface;
inline constexpr ColorRole kChipChosenFill = &AppTheme::listRowSelected;

// The list of cards: an icon, two lines of the item, its source under them.
inline constexpr int kCardPadding = 12;
inline constexpr int kCardGap = 8; // below each card
inline constexpr QMargins kListMargins{16, 16, 16, 16 - kCardGap};
inline constexpr qreal kCardRadius = 12;
inline constexpr ColorRole kCardFill = &AppTheme::surface;
inline constexpr ColorRole kCardMark = &ChatStyle::blue;
inline constexpr int kIconSize = 22;
inline constexpr int kIconGap = 12;
inline constexpr int kLineGap = 4;
inline constexpr TextLook kPreview = TypeScale::kBody;
inline constexpr TextLook kSource = TypeScale::kCaption;

} // namespace ChatStyle::Favorites
