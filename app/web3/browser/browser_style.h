#pragma once

// The wallet browser's looks as data (see web3_style.h): the bar over the
// page with its capsule, the tool bar, the menu sheet, the tabs view and an
// unloaded tab's placeholder. Colours are the browser tones (page_tones.h)
// and, in the tabs view, the mobile tones.

#include "app/ui/mobile_tones.h"
#include "app/ui/page_tones.h"
#include "app/web3/web3_style.h"

namespace Web3Style::Browser {

// The bar over the page: the capsule (close | hide) at its left, the page's
// title centred.
inline constexpr int kAppBarHeight = 56;
inline constexpr QSizeF kCapsule{88, 32};
inline constexpr qreal kCapsuleLeft = 8;
inline constexpr qreal kCapsuleRadius = 16;
inline constexpr qreal kCapsuleLine = 0.5;
inline constexpr qreal kCapsuleDivider = 19; // the line between its two marks
inline constexpr qreal kCapsuleInset = 12;   // each mark from its end
inline constexpr qreal kCapsuleMark = 20;
inline constexpr qreal kCapsuleTapSlack = 6; // taps a little outside a mark still hit it
inline constexpr qreal kTitleGap = 12;       // between the capsule and the title, kept on both sides
inline constexpr TextLook kTitle = TypeScale::kBody.sized(18);

// The tool bar: back, forward, tab count, refresh and more, spread evenly.
inline constexpr int kToolBarHeight = 54;
inline constexpr QMargins kToolBarPadding{8, 0, 8, 10};
inline constexpr int kToolIcon = 23;
inline constexpr int kToolIconPadding = 8; // both sides together
inline constexpr int kDisabledIconAlpha = 70;
// The tab count: a rounded square with the number of tabs.
inline constexpr QSize kTabCountButton{33, 33};
inline constexpr qreal kTabCountBox = 25;
inline constexpr qreal kTabCountRadius = 8;
inline constexpr TextLook kTabCount = MobileTypeScale::kBody.in(&BrowserTone::tabCount);

// The menu sheet: the page's icon, title and provider, then a grid of tiles.
inline constexpr qreal kSheetRadius = 16;
inline constexpr QMargins kSheetPadding{20, 20, 20, 20};
inline constexpr int kFavicon = 36;
inline constexpr int kFaviconGap = 10;
inline constexpr TextLook kSheetTitle{15, 700, &BrowserTone::title};
inline constexpr int kProviderGap = 4;
inline constexpr TextLook kProvider = TypeScale::kCaption.in(&BrowserTone::muted);
inline constexpr int kTilesGap = 20;
inline constexpr int kTileSpacing = 10;
inline constexpr int kTilesPerRow = 5;
// A tile: an icon in a rounded box, its label (up to two lines) under it.
inline constexpr int kTileWidth = 64;
inline constexpr qreal kTileBox = 40;
inline constexpr qreal kTileBoxRadius = 12;
inline constexpr qreal kTileIconInset = 9;
inline constexpr int kTileLabelTop = 48;
inline constexpr TextLook kTileLabel = TypeScale::kCaption.in(&BrowserTone::tileText);

// The tabs view: a bar, a grid of tab cards, the empty state and the
// bottom row (clear all, new tab, done).
inline constexpr int kTabsBarHeight = 56;
inline constexpr QMargins kTabsBarPadding{12, 0, 12, 0};
inline constexpr int kTabsCloseIcon = 20;
inline constexpr TextLook kTabsTitle = MobileTypeScale::kTitle.sized(17);
inline constexpr int kTabsTitleBalance = 28; // right of the title, as wide as the close mark
inline constexpr QMargins kTabsGridPadding{15, 15, 15, 15};
inline constexpr int kTabsGridSpacing = 15;
inline constexpr int kEmptyIcon = 120;
inline constexpr int kEmptyTextGap = 12;
inline constexpr TextLook kEmptyText = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);
inline constexpr QMargins kTabsBottomPadding{16, 12, 16, 12};
inline constexpr TextLook kClearAll = MobileTypeScale::kCaption.in(&MobileTone::muted);
inline constexpr int kNewTabIcon = 28;
// A tab's card: its icon, title and close mark, then the page's picture.
inline constexpr int kCardHeight = 186;
inline constexpr int kCardMinWidth = 120;
inline constexpr qreal kCardRadius = 10;
inline constexpr qreal kCardPadding = 10;
inline constexpr qreal kCardIcon = 24;
inline constexpr qreal kCardIconRadius = 4;
inline constexpr qreal kCardIconInset = 3;
inline constexpr qreal kCardTitleGap = 6; // on each side of the title
inline constexpr TextLook kCardTitle = MobileTypeScale::kTitle.sized(12);
inline constexpr qreal kCardClose = 20;
inline constexpr qreal kCardCloseSlack = 6; // taps a little outside the mark still close
inline constexpr qreal kShotTop = 44;
inline constexpr qreal kShotHeight = 100;
inline constexpr qreal kShotRadius = 8;

// An unloaded tab: an icon, "Tap to load the page" and the address.
inline constexpr int kPlaceholderIconSize = 64;
inline constexpr TextLook kPlaceholderTitle{16, 400, &BrowserTone::placeholder};
inline constexpr int kPlaceholderUrlGap = 24;
inline constexpr TextLook kPlaceholderUrl = TypeScale::kCaption.in(&BrowserTone::placeholder);
inline constexpr int kPlaceholderUrlInset = 16; // left and right of the address

} // namespace Web3Style::Browser
