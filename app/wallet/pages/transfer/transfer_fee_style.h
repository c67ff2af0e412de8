#pragma once

// The network fee's looks as data: the fee section of the transfer page, the
// fee cards and the fee options sheet (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::TransferFee {

// A fee card: compact on the transfer page (the chosen tier, a chevron),
// full in the sheet (the tier with its estimated and maximum fee).
inline constexpr AppTapArea::Style kCompactCard{.fill = &MobileTone::surface, .border = &MobileTone::divider, .radius = 12};
inline constexpr AppTapArea::Style kOptionCard{.fill = &MobileTone::surface, .border = &MobileTone::icon, .radius = 12};
inline constexpr AppTapArea::Style kChosenOptionCard{
    .fill = &MobileTone::accentSoft, .border = &MobileTone::accent, .borderWidth = 1.5, .radius = 12};
inline constexpr QSize kCompactCardSize{320, 60};
inline constexpr QSize kOptionCardSize{320, 100};
inline constexpr TextLook kCompactTier = MobileTypeScale::kSubtitle;
inline constexpr TextLook kOptionTier = MobileTypeScale::kTitle;
inline constexpr TextLook kCoin = MobileTypeScale::kTitle.sized(14);
inline constexpr TextLook kUsd = MobileTypeScale::kCaption;
inline constexpr TextLook kLineLabel = MobileTypeScale::kCaption;
inline constexpr TextLook kLineValue = MobileTypeScale::kSubtitle.sized(12);

// The section: its heading with an info mark and the countdown, the card,
// and the explanation that the mark opens.
inline constexpr int kSectionSpacing = 8;
inline constexpr int kHeaderSpacing = 4;
inline constexpr TextLook kHeading = MobileTypeScale::kTitle;
inline constexpr int kInfoIcon = 16;
inline constexpr TextLook kCountdown = MobileTypeScale::kCaption;
inline constexpr AppCard::Style kCalculating = KitLooks::padded(KitLooks::kOutlinedCard, {14, 0, 14, 0});
inline constexpr int kCalculatingHeight = 60;
inline constexpr TextLook kCalculatingText = MobileTypeScale::kCaption.sized(14);
inline constexpr AppCard::Style kExplanation{&MobileTone::accentSoft, 12, nullptr, {12, 10, 10, 10}};
inline constexpr int kExplanationSpacing = 6;
inline constexpr TextLook kExplanationText = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);

// The options sheet: a handle, the title, the cards, cancel and confirm.
inline constexpr QMargins kSheetMargins{16, 10, 16, 16};
inline constexpr int kSheetSpacing = 12;
inline constexpr qreal kSheetRadius = 20;
inline constexpr QSize kHandle{36, 4};
inline constexpr qreal kHandleRadius = 2;
inline constexpr TextLook kSheetTitle = MobileTypeScale::kTitle.sized(17);
inline constexpr int kOptionsSpacing = 10;
inline constexpr int kButtonsSpacing = 12;
inline constexpr SizedButton kCancel = pill(&MobileTone::surface, &MobileTone::text, 8, 48);
inline constexpr SizedButton kConfirm = pill(&MobileTone::accent, &MobileTone::onAccent, 8, 48);

} // namespace qv::wallet::WalletStyle::TransferFee
