#pragma once

// The DApp check sheet's looks as data (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::DappCheck {

inline constexpr QMargins kMargins{15, 15, 15, 15};
inline constexpr int kSectionGap = 15; // under the header and the warning
// The header: the DApp's logo, name and provider, and the favourite mark.
inline constexpr AppCard::Style kHeader{&MobileTone::page, 12, nullptr, {12, 12, 12, 12}};
inline constexpr int kHeaderSpacing = 12;
inline constexpr int kLogo = 44;
inline constexpr qreal kLogoRadius = 10;
inline constexpr int kLogoPlaceholderIcon = 24;
inline constexpr int kNamesSpacing = 4;
inline constexpr TextLook kName = MobileTypeScale::kTitle;
inline constexpr TextLook kProvider = MobileTypeScale::kCaption.in(&MobileTone::muted);
inline constexpr int kFavorite = 28;
inline constexpr int kFavoriteIcon = 20;
inline QRgb favoriteOn() { return 0xFFFE2C55; }
inline QRgb favoriteOff() { return 0xFF8A93A6; }
// The roster's warning: its icon and a tint of the warning's colour behind its text.
inline QRgb forbidColor() { return 0xFFF0493E; }
inline QRgb promptColor() { return 0xFFF97D03; }
inline constexpr int kBannerTintAlpha = 26;
inline constexpr qreal kBannerRadius = 12;
inline constexpr QMargins kBannerPadding{15, 10, 15, 10};
inline constexpr int kBannerSpacing = 10;
inline constexpr int kBannerIcon = 28;
inline constexpr qreal kBannerText = 12;
// The statement line and "Don't show again".
inline constexpr int kStatementSpacing = 6;
inline constexpr int kMarkIcon = 16;
inline constexpr TextLook kStatement = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);
inline constexpr TextLook kStatementLink = MobileTypeScale::kCaption.in(&MobileTone::accentText);
inline constexpr int kDontShowGap = 20;
inline constexpr int kDontShowSpacing = 8;
inline constexpr int kActionsGap = 12;
// A forbidden address's single action, its label with this much room.
inline constexpr SizedButton kAcknowledge{
    {.fill = &MobileTone::accentDeep, .foreground = &MobileTone::onAccent, .radius = 42, .textSize = 15, .weight = 500},
    44};
inline constexpr int kAcknowledgePadding = 88;

} // namespace qv::wallet::WalletStyle::DappCheck
