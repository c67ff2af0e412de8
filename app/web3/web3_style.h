#pragma once

// The web3 pages' looks as data: sizes, margins, text looks and colour roles
// (every colour a DApp palette role, dapp_theme.h).

#include "app/ui/dapp_theme.h"
#include "app/ui/style_entries.h"

namespace Web3Style {

// The DApp center's home: a drag strip, the pull-to-refresh ring, the
// banner, the all-apps header with search, the grid, the featured row and
// the footer line.
namespace CenterHome {
inline constexpr int kDragStrip = 28;
inline constexpr int kRefreshRow = 36;
inline constexpr int kRefreshRing = 20;
inline constexpr qreal kRefreshRingWidth = 2.4;
inline constexpr QMargins kHeaderPadding{16, 22, 16, 12};
inline constexpr TextEntry kHeaderTitle{16, 700, &DappTheme::textPrimary};
inline constexpr int kHeaderTitleGap = 3;
inline constexpr TextEntry kMuted{12, 400, &DappTheme::textMuted};
inline constexpr int kHeaderSearchGap = 12;
inline constexpr int kSearchRowSpacing = 8;
inline constexpr QMargins kSkeletonPadding{12, 0, 12, 12};
inline constexpr QMargins kFeaturedPadding{16, 18, 16, 0};
inline constexpr int kFeaturedSpacing = 3;
inline constexpr TextEntry kFeaturedTitle{16, 600, &DappTheme::textPrimary};
inline constexpr int kFeaturedRowGap = 10; // above the row, and between its cards
inline constexpr int kFeaturedRowHeight = 178;
inline constexpr QMargins kFooterPadding{0, 22, 0, 22};
} // namespace CenterHome

} // namespace Web3Style
