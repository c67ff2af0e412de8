#pragma once

// The gifts' looks as data: the gift sheet (categories, receiver, the grid of
// tiles) and the effects over a room (the centre burst and the banner). The
// sheet's colours are the kit's and the room sheet tones; the effects' are the
// room tones (page_tones.h).

#include "app/ui/page_tones.h"
#include "app/ui/style_entries.h"

namespace LiveStyle::Gifts {

// The sheet: the hint, the category chips, the receiver, then the grid.
inline constexpr QMargins kSheetPadding{16, 0, 16, 16};
inline constexpr int kSheetSpacing = 10;
inline constexpr int kRefreshIcon = 16;
inline constexpr qreal kRefreshTextSize = 13;
inline constexpr int kRefreshHeight = 32;
inline constexpr int kRefreshPadding = 8;
inline constexpr TextLook kHint = TypeScale::kCaption;
inline constexpr int kChipStripHeight = 34;
inline constexpr QMargins kChipRowPadding{0, 2, 0, 2};
inline constexpr int kChipSpacing = 8;
inline constexpr TextLook kReceiver = TypeScale::kBody;
inline constexpr int kLoadingRing = 28;
inline constexpr qreal kLoadingRingWidth = 2.5;
inline constexpr TextLook kEmpty = TypeScale::kCaption.sized(13);
// A category chip; the chosen one filled with the accent.
inline constexpr AppButton::Style kChip{
    .fill = &AppTheme::searchFieldBg, .foreground = &AppTheme::textPrimary, .radius = 15, .textSize = 13, .weight = 500};
inline constexpr AppButton::Style kChipChosen{
    .fill = &AppTheme::accent, .foreground = &RoomSheetTone::onAccent, .radius = 15, .textSize = 13, .weight = 600};
inline constexpr int kChipPadding = 14;
inline constexpr int kChipHeight = 30;
// The grid: columns of tiles a little taller than wide.
inline constexpr int kColumns = 4;
inline constexpr int kGridSpacing = 10;
inline constexpr qreal kTileAspect = 0.82; // width / height
inline constexpr qreal kTileMinWidth = 40;
// A tile: the cover (or the gift icon), the name, the coin and the price;
// premium gifts edged in gold.
inline constexpr qreal kTileRadius = 12;
inline constexpr qreal kPremiumEdgeAlpha = 0.55;
inline constexpr QMargins kTilePadding{6, 10, 6, 8};
inline constexpr int kTileSpacing = 4;
inline constexpr int kCover = 52;
inline constexpr qreal kCoverIcon = 32;
inline constexpr TextLook kName = TypeScale::kSubtitle.sized(12);
inline constexpr int kPriceSpacing = 3;
inline constexpr int kCoin = 12;
inline constexpr TextLook kPrice{11, 500, &AppTheme::textSecondary};
inline constexpr TextLook kPremiumPrice{11, 700, &RoomSheetTone::gold};

// The centre burst: a glow, sparks, the gift rising and growing, the caption.
inline constexpr qreal kGlowRadius = 130;
inline constexpr qreal kSparkRadius = 3;
inline constexpr qreal kSparkStart = 40;   // the sparks' distance, entering
inline constexpr qreal kSparkTravel = 90;
inline constexpr qreal kBurstCover = 128;
inline constexpr qreal kBurstIcon = 96;   // without a picture
inline constexpr qreal kBurstRise = 120;
inline constexpr TextLook kCaption{16, 700, &RoomTone::onStage};
inline constexpr qreal kCaptionGap = 16;
inline constexpr qreal kCaptionHeight = 28;
// The banner sliding in at the lower left: the sender's avatar, the sender
// and what was sent, the gift's picture and the count.
inline constexpr QSizeF kBanner{300, 56};
inline constexpr qreal kBannerLeft = 12;
inline constexpr qreal kBannerBottom = 24;
inline constexpr qreal kBannerAvatar = 36;
inline constexpr qreal kBannerAvatarInset = 10;
inline constexpr qreal kBannerPersonInset = 7; // the person icon in the empty avatar
inline constexpr qreal kBannerTextGap = 8;
inline constexpr qreal kBannerTextWidth = 150;
inline constexpr TextLook kBannerSender{13, 600, &RoomTone::onStage};
inline constexpr qreal kBannerSenderTop = 8;
inline constexpr qreal kBannerSenderHeight = 20;
inline constexpr TextLook kBannerSubtitle = RoomTypeScale::kCaption.in(&RoomTone::giftSubtitle);
inline constexpr qreal kBannerSubtitleTop = 28;
inline constexpr qreal kBannerSubtitleHeight = 18;
inline constexpr qreal kBannerCover = 40;
inline constexpr qreal kBannerCoverRight = 89; // the cover's left, from the banner's right
inline constexpr qreal kBannerIcon = 30;       // without a picture
inline constexpr qreal kBannerIconRight = 84;
inline constexpr TextLook kCombo{16, 800, &RoomTone::gold};
inline constexpr qreal kComboRight = 30;        // the count's centre, from the right
inline constexpr QSizeF kComboBox{56, 24};

} // namespace LiveStyle::Gifts
