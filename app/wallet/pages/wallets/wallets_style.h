#pragma once

// The wallet management pages' looks as data: the wallet's detail and its
// dialogs, the private key export, the sub-wallets, the wallet pickers and
// the network sync page (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Wallets {

// The wallet's detail: its name, address, balance and "Edit name" over the
// rows of what can be done with it, "Delete" apart.
inline constexpr QMargins kDetailMargins{0, 12, 0, 24};
inline constexpr QMargins kIdentityMargins{20, 20, 20, 12};
inline constexpr int kIdentitySpacing = 10;
inline constexpr TextEntry kIdentityName{18, 700, &MobileTone::text};
inline constexpr int kAddressSpacing = 6;
inline constexpr qreal kAddressText = 14;
inline constexpr int kAddressCopy = 16;
inline constexpr TextEntry kIdentityBalance{14, 500, &MobileTone::textSecondary};
inline constexpr SizedButton kEditName = pill(nullptr, &MobileTone::accentText, 8, 36);
inline constexpr int kRowsGap = 8;
inline constexpr int kDetailRowHeight = 54;
inline constexpr QMargins kDetailRowPadding{16, 0, 12, 0};
inline constexpr int kDetailRowSpacing = 6;
inline constexpr qreal kDetailRowTitle = 15;
inline constexpr qreal kDetailRowAction = 13;
inline constexpr int kDetailRowChevron = 20;

// Exporting the private key: the guide's checks, then the key under a cover,
// its warning and "Copy".
inline constexpr int kRuleInset = 16; // a row's rule from the left
inline constexpr QMargins kGuideMargins{0, 0, 0, 20};
inline constexpr int kGuideTop = 36;
inline constexpr int kGuideIcon = 40;
inline constexpr int kGuideTextGap = 16;
inline constexpr TextEntry kGuideText{15, 500, &MobileTone::text};
inline constexpr QMargins kGuideTextPadding{28, 0, 28, 0};
inline constexpr int kGuideChecksGap = 28;
inline constexpr int kGuideCheckHeight = 56;
inline constexpr QMargins kGuideCheckPadding{16, 14, 16, 14};
inline constexpr int kGuideCheckSpacing = 12;
inline constexpr int kGuideCheckMark = 22;
inline constexpr TextEntry kGuideCheckText{14, 400, &MobileTone::text};
inline constexpr QMargins kKeyMargins{16, 12, 16, 32};
inline constexpr qreal kKeyWarningRadius = 8;
inline constexpr QMargins kKeyWarningPadding{12, 12, 12, 12};
inline constexpr int kKeyWarningSpacing = 8;
inline constexpr int kKeyWarningIcon = 16;
inline constexpr TextEntry kKeyWarningText{13, 400};
inline constexpr int kKeyCardGap = 16;
inline constexpr qreal kKeyCardRadius = 12;
inline constexpr int kKeyCardHeight = 168;
inline constexpr QMargins kKeyCardPadding{20, 28, 20, 28};
inline constexpr int kKeyCoverIcon = 28;
inline constexpr int kKeyCoverTitleGap = 10;
inline constexpr TextEntry kKeyCoverTitle{15, 500, &MobileTone::text};
inline constexpr int kKeyCoverHintGap = 6;
inline constexpr TextEntry kKeyCoverHint{13, 400, &MobileTone::hint};
inline constexpr int kKeyShownSpacing = 12;
inline constexpr TextEntry kKeyText{15, 500, &MobileTone::text};
inline constexpr int kKeyLines = 3;
inline constexpr int kKeyTextPadding = 12; // the key's height beyond its lines
inline constexpr SizedButton kCopyKey = pill(nullptr, &MobileTone::accentText, 8, 40);

// Renaming a wallet: the title, the field, cancel and confirm.
inline constexpr QMargins kRenameMargins{20, 20, 20, 20};
inline constexpr int kRenameSpacing = 16;
inline constexpr int kRenameFieldHeight = 46;
inline constexpr int kActionsSpacing = 12;
inline constexpr SizedButton kRenameCancel = pill(&MobileTone::divider, &MobileTone::textSecondary, 8, 46);
inline constexpr SizedButton kRenameConfirm = pill(&MobileTone::accent, &MobileTone::onAccent, 8, 46);

// A warning before a wallet goes: its mark, title and text, cancel and delete.
inline constexpr QMargins kWarningMargins{24, 24, 24, 20};
inline constexpr int kWarningSpacing = 12;
inline constexpr int kWarningIcon = 64;
inline constexpr TextEntry kWarningTitle{17, 700, &MobileTone::text};
inline constexpr TextEntry kWarningText{14, 400, &MobileTone::warning};
inline constexpr int kWarningActionsGap = 8;
inline constexpr qreal kWarningRadius = 12;

// The network sync page: the picture and hint, the search, the networks.
inline constexpr QMargins kSyncMargins{15, 15, 15, 15};
inline constexpr QMargins kSyncHeaderMargins{0, 0, 0, 15};
inline constexpr int kSyncHeaderSpacing = 10;
inline constexpr qreal kSyncArtRadius = 16;
inline constexpr QSize kSyncArt{270, 112};
inline constexpr int kSyncArtIcon = 56;
inline constexpr TextEntry kSyncHint{13, 400, &MobileTone::textSecondary};
inline constexpr int kSyncSearchGap = 20;
inline constexpr qreal kSyncSearchRadius = 18;
inline constexpr int kSyncSearchHeight = 36;
inline constexpr QMargins kSyncSearchPadding{12, 0, 10, 0};
inline constexpr int kSyncSearchSpacing = 6;
inline constexpr int kSyncSearchIcon = 16;
inline constexpr int kSyncClear = 18;
inline constexpr int kSyncListGap = 8;
inline constexpr int kSyncRowHeight = 60;
inline constexpr int kSyncRowSpacing = 10;
inline constexpr int kSyncRowIcon = 36;
inline constexpr TextEntry kSyncRowName{15, 500, &MobileTone::text};
inline constexpr int kSyncRowMark = 16;

} // namespace qv::wallet::WalletStyle::Wallets
