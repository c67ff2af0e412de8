#pragma once

// The token pages' looks as data: the token manager, the custom token form
// and the token picker (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Tokens {

// The token manager: a search field across the page's margins, the sections
// and their rows.
inline constexpr int kSearchOverhang = 20; // the field reaches this far into each side margin
inline constexpr int kListSpacing = 8;
inline constexpr TextLook kSectionTitle{14, 500, &MobileTone::textSecondary};
inline constexpr QMargins kSectionTitlePadding{4, 12, 0, 8};
inline constexpr TextLook kEmpty = MobileTypeScale::kCaption.sized(14);
inline constexpr QMargins kEmptyPadding{0, 24, 0, 24};
inline constexpr int kToggleBox = 24;
inline constexpr int kToggleIcon = 24;
// A token's row: a card with the token's mark, symbol and name; a custom
// token's slides aside for the delete action.
inline constexpr int kRowHeight = 72;
inline constexpr qreal kRowRadius = 12;
inline constexpr QMargins kRowPadding{12, 12, 12, 12};
inline constexpr int kRowSpacing = 12;
inline constexpr int kRowIcon = 36;
inline constexpr int kRowLinesSpacing = 2;
inline constexpr TextLook kRowSymbol = MobileTypeScale::kTitle;
inline constexpr TextLook kRowName = MobileTypeScale::kCaption;
inline constexpr AppButton::Style kDeleteAction{
    .fill = &MobileTone::danger, .foreground = &MobileTone::onAccent, .radius = 12};
inline constexpr qreal kDeleteActionShare = 0.26; // of the row's width
inline constexpr int kDeleteActionGap = 8;
inline constexpr int kSwipeDistance = 24; // a drag this far reveals or hides the action

// The custom token form: labelled fields, the address field with clear and
// scan buttons at its right end.
inline constexpr TextLook kFieldLabel = MobileTypeScale::kSubtitle.sized(14);
inline constexpr QMargins kFieldLabelPadding{0, 12, 0, 8};
inline constexpr int kFieldHeight = 48;
inline constexpr qreal kFieldText = 14;
inline constexpr int kFieldButton = 24;
inline constexpr int kClearIcon = 18;
inline constexpr int kScanIcon = 20;
inline constexpr int kFieldButtonInset = 12; // the scan button from the field's right edge
inline constexpr int kFieldButtonSpacing = 4;
inline constexpr int kAddressTrailing = kFieldButtonInset + 2 * kFieldButton + kFieldButtonSpacing;

// The token picker sheet.
inline constexpr QMargins kPickerMargins{0, 16, 0, 20};
inline constexpr int kPickerSpacing = 4;
inline constexpr QMargins kPickerTitlePadding{16, 0, 16, 0};

} // namespace qv::wallet::WalletStyle::Tokens
