#pragma once

// The transaction pages' looks as data: the history with its coin panel,
// tabs and rows, and a transaction's detail page (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::History {

// The yellow of the send action, the selected tab's bar and the empty
// picture; the light theme's text stands on it in both themes.
inline QRgb yellow() { return 0xFFFCD535; }
inline QRgb onYellow() { return MobileTones::light().text; }
inline QRgb emptyBar() { return 0xFFE0E0E0; }

// The bar's refresh action.
inline constexpr int kRefreshBox = 44;
inline constexpr int kRefreshIcon = 20;
// The coin panel over the tabs: the token's mark and symbol with its
// contract's chip, the balance and its value in dollars.
inline constexpr QMargins kPanelMargins{16, 4, 16, 20};
inline constexpr int kPanelHeadSpacing = 8;
inline constexpr int kPanelIcon = 24;
inline constexpr TextLook kPanelSymbol = MobileTypeScale::kTitle.sized(16);
inline constexpr QMargins kContractChipPadding{8, 3, 8, 3};
inline constexpr int kContractChipSpacing = 4;
inline constexpr TextLook kContractChip = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);
inline constexpr int kContractChipIcon = 12;
inline constexpr int kBalanceGap = 16;
inline constexpr TextLook kBalance{32, 700, &MobileTone::text};
inline constexpr int kBalanceUsdGap = 4;
inline constexpr TextLook kBalanceUsd = MobileTypeScale::kCaption.sized(14);
// The tabs: the selected one semi-bold over a yellow bar.
inline constexpr QMargins kTabsMargins{8, 0, 8, 0};
inline constexpr int kTabHeight = 44;
inline constexpr int kTabPadding = 28; // both sides together
inline constexpr TextLook kTab = MobileTypeScale::kCaption.sized(15);
inline constexpr TextLook kTabSelected = MobileTypeScale::kTitle;
// Receive and send under the list.
inline constexpr QMargins kActionsMargins{16, 10, 16, 10};
inline constexpr int kActionsSpacing = 12;
inline constexpr SizedButton kReceive = pill(&MobileTone::fillMuted, &MobileTone::text, 8, 44);
inline constexpr SizedButton kSend = pill(&yellow, &onYellow, 8, 44);
// A transaction's row: the type's mark, title and amount, status or time
// with the counterpart, and the risk label.
inline constexpr int kRowHeight = 68;
inline constexpr int kRiskRowHeight = 86;
inline constexpr TextLook kRowTitle = MobileTypeScale::kSubtitle;
inline constexpr TextLook kRowAmount = MobileTypeScale::kTitle;
inline constexpr TextLook kRowSymbol = MobileTypeScale::kSubtitle.sized(13);
inline constexpr TextLook kRowLine = MobileTypeScale::kCaption;
inline constexpr TextLook kRiskLabel = TypeScale::kSubtitle.sized(11);
// The list's end: an empty picture when it is empty, and the explorer link.
inline constexpr QMargins kFooterMargins{30, 30, 30, 30};
inline constexpr int kEmptyFooterTop = 56;
inline constexpr int kFooterSpacing = 12;
inline constexpr int kEmptyPicture = 72;
inline constexpr int kFooterLinkSpacing = 4;
inline constexpr TextLook kFooterText = MobileTypeScale::kCaption.sized(14);
inline constexpr TextLook kFooterLink = MobileTypeScale::kTitle.sized(14);

// A transaction's detail: the type's mark, the headline and status, rows of
// label and value, the explorer action.
inline constexpr QMargins kDetailMargins{16, 8, 16, 24};
inline constexpr int kDetailTopGap = 8;
inline constexpr int kDetailMark = 48;
inline constexpr int kHeadlineGap = 16;
inline constexpr TextLook kHeadline{28, 700, &MobileTone::text};
inline constexpr TextLook kOtherHeadline{22, 700, &MobileTone::text}; // a call of a contract
inline constexpr int kStatusGap = 10;
inline constexpr int kStatusSpacing = 4;
inline constexpr int kStatusIcon = 16;
inline constexpr qreal kStatusText = 14;
inline constexpr int kRowsGap = 24; // above the divider
inline constexpr int kDividerGap = 8;
inline constexpr QMargins kDetailRowPadding{0, 10, 0, 10};
inline constexpr int kDetailRowSpacing = 12;
inline constexpr int kDetailLabelSpacing = 4;
inline constexpr TextLook kDetailLabel = MobileTypeScale::kCaption.sized(14);
inline constexpr int kDetailLabelWidth = 96;
inline constexpr TextLook kDetailValue = MobileTypeScale::kSubtitle.sized(14);
inline constexpr int kCopyIcon = 16;
inline constexpr qreal kRiskChipRadius = 4;
inline constexpr QMargins kRiskChipPadding{6, 1, 6, 1};
inline constexpr QMargins kExplorerMargins{16, 8, 16, 12};
inline constexpr SizedButton kExplorer{
    {.fill = &yellow, .foreground = &onYellow, .radius = 8, .textSize = 16, .weight = 600}, 48};

} // namespace qv::wallet::WalletStyle::History
