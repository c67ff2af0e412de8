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
inline constexpr TextLook kIdentityName{18, 700, &MobileTone::text};
inline constexpr int kAddressSpacing = 6;
inline constexpr qreal kAddressText = 14;
inline constexpr int kAddressCopy = 16;
inline constexpr TextLook kIdentityBalance{14, 500, &MobileTone::textSecondary};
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
inline constexpr TextLook kGuideText = MobileTypeScale::kSubtitle;
inline constexpr QMargins kGuideTextPadding{28, 0, 28, 0};
inline constexpr int kGuideChecksGap = 28;
inline constexpr int kGuideCheckHeight = 56;
inline constexpr QMargins kGuideCheckPadding{16, 14, 16, 14};
inline constexpr int kGuideCheckSpacing = 12;
inline constexpr int kGuideCheckMark = 22;
inline constexpr TextLook kGuideCheckText = MobileTypeScale::kBody;
inline constexpr QMargins kKeyMargins{16, 12, 16, 32};
inline constexpr qreal kKeyWarningRadius = 8;
inline constexpr QMargins kKeyWarningPadding{12, 12, 12, 12};
inline constexpr int kKeyWarningSpacing = 8;
inline constexpr int kKeyWarningIcon = 16;
inline constexpr TextLook kKeyWarningText = TypeScale::kBody;
inline constexpr int kKeyCardGap = 16;
inline constexpr qreal kKeyCardRadius = 12;
inline constexpr int kKeyCardHeight = 168;
// Shown, the key sits on the page's colour (hidden, on none).
inline constexpr AppTapArea::Style kKeyCardShown{.fill = &MobileTone::page};
inline constexpr QMargins kKeyCardPadding{20, 28, 20, 28};
inline constexpr int kKeyCoverIcon = 28;
inline constexpr int kKeyCoverTitleGap = 10;
inline constexpr TextLook kKeyCoverTitle = MobileTypeScale::kSubtitle;
inline constexpr int kKeyCoverHintGap = 6;
inline constexpr TextLook kKeyCoverHint = MobileTypeScale::kCaption.sized(13);
inline constexpr int kKeyShownSpacing = 12;
inline constexpr TextLook kKeyText = MobileTypeScale::kSubtitle;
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
inline constexpr TextLook kWarningTitle{17, 700, &MobileTone::text};
inline constexpr TextLook kWarningText = MobileTypeScale::kBody.in(&MobileTone::warning);
inline constexpr int kWarningActionsGap = 8;
inline constexpr qreal kWarningRadius = 12;

// The network sync page: the picture and hint, the search, the networks.
inline constexpr QMargins kSyncMargins{15, 15, 15, 15};
inline constexpr QMargins kSyncHeaderMargins{0, 0, 0, 15};
inline constexpr int kSyncHeaderSpacing = 10;
inline constexpr qreal kSyncArtRadius = 16;
inline constexpr QSize kSyncArt{270, 112};
inline constexpr int kSyncArtIcon = 56;
inline constexpr TextLook kSyncHint = MobileTypeScale::kSecondary;
inline constexpr int kSyncSearchGap = 20;
inline constexpr qreal kSyncSearchRadius = 18;
inline constexpr int kSyncSearchHeight = 36;
inline constexpr QMargins kSyncSearchPadding{12, 0, 10, 0};
inline constexpr int kSyncSearchSpacing = 6;
inline constexpr int kSyncSearchIcon = 16;
inline constexpr int kSyncClear = 18;
inline constexpr int kSyncListGap = 8;
// A network's row: the fill of a pressed row under the pointer and while
// pressed, a rule of half a pixel under it.
inline constexpr AppTapArea::Style kSyncRow{.hoverFill = &MobileTone::fill};
inline constexpr qreal kSyncRowRule = 0.5;
inline constexpr int kSyncRowHeight = 60;
inline constexpr int kSyncRowSpacing = 10;
inline constexpr int kSyncRowIcon = 36;
inline constexpr TextLook kSyncRowName = MobileTypeScale::kSubtitle;
inline constexpr int kSyncRowMark = 16;

// The wallet pickers. An icon button: the icon with room around it.
inline constexpr QMargins kIconRoom{6, 6, 6, 6};
inline constexpr int kHeaderIcon = 22;
inline constexpr TextLook kPickerTitle = MobileTypeScale::kTitle.sized(17);
inline constexpr qreal kWalletCardRadius = 12;
inline constexpr TextLook kWalletName = MobileTypeScale::kTitle;
inline constexpr TextLook kWalletAddress = MobileTypeScale::kCaption;
// The wallet list: its title (or the search), the chains' rail beside the
// chosen chain's wallets.
inline constexpr int kListHeaderHeight = 56;
inline constexpr QMargins kListTitleMargins{16, 12, 8, 8};
inline constexpr QMargins kListSearchMargins{16, 8, 8, 8};
inline constexpr int kListSearchHeight = 36;
inline constexpr int kListSearchIcon = 18;
inline constexpr qreal kListSearchText = 14;
inline constexpr SizedButton kListSearchCancel = pill(nullptr, &MobileTone::accent, 8, 36);
inline constexpr int kRailWidth = 66;
inline constexpr QMargins kRailMargins{5, 8, 5, 8};
inline constexpr int kRailSpacing = 6;
inline constexpr QSize kChainTile{56, 56};
inline constexpr qreal kChainTileRadius = 10;
inline constexpr QMargins kChainTilePadding{12, 12, 12, 12};
inline constexpr int kChainIcon = 32;
inline constexpr QMargins kAddTilePadding{16, 16, 16, 16};
inline constexpr int kAddTileIcon = 24;
inline constexpr QMargins kListMargins{12, 8, 12, 8};
inline constexpr TextLook kChainName = MobileTypeScale::kTitle.sized(14);
inline constexpr int kListAddIcon = 20;
inline constexpr int kListSpacing = 10;
inline constexpr TextLook kListEmpty = MobileTypeScale::kCaption.sized(14);
inline constexpr QMargins kWalletCardPadding{14, 12, 14, 12};
inline constexpr int kWalletCardSpacing = 4;
inline constexpr SizedButton kBackupBadge{
    {.fill = &MobileTone::warnSoft, .foreground = &MobileTone::warning, .radius = 8, .textSize = 11, .weight = 500}, 22};
inline constexpr int kSelectedMark = 18;
inline constexpr TextLook kWalletBalance = MobileTypeScale::kSubtitle.sized(13);
inline constexpr int kWalletCopyIcon = 14;
// Choosing a wallet: its rows, the current one marked.
inline constexpr QMargins kSelectionMargins{16, 12, 16, 16};
inline constexpr int kSelectionSpacing = 8;
inline constexpr QMargins kSelectionRowPadding{14, 10, 10, 10};
inline constexpr SizedButton kCurrentChip{
    {.fill = &MobileTone::accentDeep, .foreground = &MobileTone::onAccent, .radius = 6, .textSize = 11, .weight = 500},
    20};
inline constexpr int kSelectionCopyIcon = 16;
inline constexpr int kSelectionHeight = 400; // the sheet's, at least and at most
// Adding a wallet: create or import, cancel and confirm.
inline constexpr QMargins kAddMargins{20, 16, 20, 16};
inline constexpr int kAddSpacing = 12;
inline constexpr int kAddCardHeight = 60;
inline constexpr QMargins kAddCardPadding{16, 0, 16, 0};
inline constexpr int kAddCardIcon = 22;
inline constexpr TextLook kAddCardText = MobileTypeScale::kSubtitle;
inline constexpr int kAddCardTick = 20;
inline constexpr SizedButton kAddCancel = pill(&MobileTone::divider, &MobileTone::textSecondary, 8, 44);
inline constexpr SizedButton kAddConfirm = pill(&MobileTone::accent, &MobileTone::onAccent, 8, 44);

// The sub-wallets: their cards (name, address, path), the method sheet and the
// one and batch sheets over cancel and confirm (kSheetCancel, kSheetConfirm).
inline constexpr int kSheetActionsSpacing = 12;
inline constexpr int kChildListSpacing = 10;
inline constexpr qreal kChildCardRadius = 12;
inline constexpr QMargins kChildCardPadding{16, 14, 16, 14};
inline constexpr int kChildCardSpacing = 6;
inline constexpr TextLook kChildName = MobileTypeScale::kTitle.sized(14);
inline constexpr int kChildAddressSpacing = 6;
inline constexpr TextLook kChildAddress = MobileTypeScale::kSecondary;
inline constexpr QSize kCopyTap{20, 20};
inline constexpr int kCopyTapIcon = 14;
inline constexpr TextLook kChildPath = MobileTypeScale::kCaption;
inline constexpr QMargins kMethodMargins{20, 20, 20, 20};
inline constexpr int kMethodSpacing = 14;
inline constexpr int kMethodCardHeight = 64;
// A way to add: a card on the page colour, inset a pixel; the chosen one on
// the soft accent inside a 1.5 px accent outline on the card's edge.
inline constexpr AppTapArea::Style kMethodChoice{.fill = &MobileTone::page, .radius = 12, .margins = {1, 1, 1, 1}};
inline constexpr AppTapArea::Style kMethodChosen{.fill = &MobileTone::accentSoft, .radius = 12, .margins = {1, 1, 1, 1}};
inline constexpr qreal kMethodOutline = 1.5;
inline constexpr QMargins kMethodCardPadding{16, 0, 16, 0};
inline constexpr int kMethodCardSpacing = 12;
inline constexpr int kMethodIcon = 24;
inline constexpr TextLook kMethodText = MobileTypeScale::kSubtitle;
inline constexpr QMargins kChildFormMargins{20, 20, 20, 20};
inline constexpr int kChildFormSpacing = 10;
inline constexpr int kChildLabelGap = 6; // above a field's label
inline constexpr TextLook kChildLabel = MobileTypeScale::kSubtitle.sized(14);
inline constexpr int kChildFieldHeight = 44;
inline constexpr qreal kPathCardRadius = 8;
inline constexpr QMargins kPathPadding{12, 0, 0, 0};
inline constexpr TextLook kPathText = MobileTypeScale::kSecondary.sized(15);
inline constexpr qreal kPreviewRadius = 8;
inline constexpr int kPreviewMinHeight = 48;
inline constexpr QMargins kPreviewPadding{12, 8, 12, 8};
inline constexpr TextLook kPreviewAddress = MobileTypeScale::kSecondary;
inline constexpr int kBatchActionsGap = 10;

} // namespace qv::wallet::WalletStyle::Wallets
