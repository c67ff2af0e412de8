#pragma once

// The asset pages' looks as data: the desktop dashboard (on the desktop's
// colours), the wallet's own assets page, the token lists and the receive
// page (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Assets {

// The dashboard's header: the title, the node's state and icon actions.
inline constexpr QMargins kHeaderMargins{24, 36, 16, 8};
inline constexpr int kHeaderSpacing = 8;
inline constexpr TextLook kHeaderTitle = TypeScale::kTitle;
inline constexpr int kHeaderButton = 32;
inline constexpr int kHeaderIcon = 20;
// The node's state: a dot and its label.
inline constexpr AppTapArea::Style kNode = KitLooks::rounded(KitLooks::kListRow, 12);
inline constexpr int kNodeHeight = 24;
inline constexpr int kNodeDot = 8;
inline constexpr int kNodeInset = 8; // the dot from the left, the label from the right
inline constexpr int kNodeGap = 6;
inline constexpr TextLook kNodeLabel = TypeScale::kCaption;
// The overview card: the account, the total, the address chip and the actions.
inline QRgb overviewBorderFrom() { return 0xFF7C3AED; }
inline QRgb overviewBorderTo() { return 0xFF2980FE; }
inline constexpr qreal kOverviewBorder = 1.2;
inline constexpr qreal kCardRadius = 14;
inline constexpr QMargins kOverviewPadding{25, 25, 25, 25};
inline constexpr int kNameRowSpacing = 4;
inline constexpr TextLook kAccountName = TypeScale::kSubtitle;
inline constexpr int kAccountButton = 28;
inline constexpr int kAccountIcon = 18;
inline constexpr int kTotalGap = 16;
inline constexpr TextLook kTotalLabel = TypeScale::kCaption;
inline constexpr int kTotalLabelGap = 4;
inline constexpr TextLook kTotal = TypeScale::kTitle.sized(32);
inline constexpr int kAddressGap = 12;
inline constexpr QMargins kAddressChipPadding{10, 4, 8, 4};
inline constexpr int kAddressChipSpacing = 6;
inline constexpr TextLook kAddress = TypeScale::kCaption.sized(13);
inline constexpr int kAddressCopyIcon = 14;
inline constexpr int kBackupGap = 8;
inline constexpr TextLook kBackup = MobileTypeScale::kCaption.in(&MobileTone::warning);
inline constexpr int kChipsGap = 24;
inline constexpr int kChipsSpacing = 8;
// An action chip: its icon and label on a pill of the field fill, the row
// hover fading in, the card border.
inline constexpr AppTapArea::Style kChip{.fill = &AppTheme::inputFill,
                                .hoverFill = &AppTheme::listRowHover,
                                .border = &AppTheme::cardBorder,
                                .radius = 17,
                                .fadeMs = 160};
inline constexpr int kChipHeight = 34;
inline constexpr int kChipIconLeft = 12;
inline constexpr int kChipIcon = 16;
inline constexpr int kChipIconGap = 6;
inline constexpr int kChipTextRight = 10;
inline constexpr int kChipEnd = 14; // after the label, in the chip's width
inline constexpr TextLook kChipLabel = TypeScale::kSubtitle.sized(13);
// The token table: its header with the search and the columns' titles.
inline constexpr QMargins kTablePadding{12, 12, 12, 8};
inline constexpr QMargins kTableMargins{4, 4, 4, 0};
inline constexpr int kTableSpacing = 8;
inline constexpr TextLook kTableTitle = TypeScale::kSubtitle;
inline constexpr QSize kSearch{220, 36};
inline constexpr int kSearchIcon = 16;
inline constexpr int kSearchTextLeft = 32;
inline constexpr int kSearchTextRight = 6;
inline constexpr int kManageButton = 36;
inline constexpr int kManageIcon = 20;
inline constexpr QMargins kColumnTitlesMargins{8, 0, 8, 0};
inline constexpr TextLook kColumnTitle = TypeScale::kCaption;
inline constexpr QMargins kColumnTitlePadding{0, 0, 1, 0}; // the values' right edge
inline constexpr TextLook kTableEmpty = TypeScale::kCaption;
// A token's row of the table.
inline constexpr int kTableIcon = 32;
inline constexpr TextLook kTableSymbol = TypeScale::kTitle.sized(13);
inline constexpr TextLook kTablePrice = TypeScale::kCaption.sized(13);
inline constexpr TextLook kTableBalance = TypeScale::kBody;
inline constexpr TextLook kTableValue = TypeScale::kTitle.sized(13);

// The assets page: the bar, the account's header, the tabs and the list.
inline constexpr QMargins kBarMargins{12, 8, 12, 4};
inline constexpr int kBarSpacing = 4;
inline constexpr int kBarButton = 36;
inline constexpr int kBarIcon = 22;
inline constexpr int kPageNode = 24;
inline constexpr int kPageNodeRing = 12;
inline constexpr int kPageNodeDot = 8;
inline constexpr QMargins kAccountMargins{16, 4, 16, 0};
inline constexpr int kAccountRowSpacing = 6;
inline constexpr int kAccountRowButton = 24;
inline constexpr int kEyeIcon = 18;
inline constexpr int kCopyIcon = 16;
inline constexpr int kMoreIcon = 20;
inline constexpr TextLook kPageAccountName = MobileTypeScale::kTitle;
inline constexpr TextLook kPageBackup = MobileTypeScale::kCaption.in(&MobileTone::warning);
inline constexpr int kPageTotalGap = 8;
inline constexpr TextLook kPageTotal{30, 700, &MobileTone::text};
inline constexpr int kActionsGap = 16;
inline constexpr int kDividerGap = 12;
// An action of the actions row: a round icon above its label.
inline constexpr int kTileMinWidth = 60;
inline constexpr int kTileCircle = 46;
inline constexpr int kTileIconInset = 11;
inline constexpr int kTileLabelGap = 6;
inline constexpr int kTileLabelHeight = 18;
inline constexpr TextLook kTileLabel = MobileTypeScale::kBody.sized(12);
// The tabs, and the search that takes their place.
inline constexpr int kTabsHeight = 52;
inline constexpr QMargins kTabsMargins{16, 0, 12, 0};
inline constexpr int kTabsSpacing = 20;
inline constexpr TextLook kTab{16, 700, &MobileTone::text};
inline constexpr TextLook kTabSoon = MobileTypeScale::kCaption.sized(16);
inline constexpr int kTabButton = 32;
inline constexpr int kTabIcon = 22;
inline constexpr int kCloseSearchIcon = 20;
inline constexpr QMargins kSearchRowMargins{0, 0, 12, 0};
inline constexpr QMargins kSearchFieldMargins{0, -8, 0, -12}; // into the search field's own margins
inline constexpr TextLook kListEmpty = MobileTypeScale::kCaption.sized(14);
inline constexpr int kListEmptyTop = 80;
// A token's row of the page's list.
inline constexpr int kRowInset = 16;
inline constexpr int kRowIcon = 40;
inline constexpr int kRowTextLeft = 52;
inline constexpr TextLook kRowSymbol{16, 700, &MobileTone::text};
inline constexpr TextLook kRowBalance = MobileTypeScale::kTitle.sized(16);
inline constexpr TextLook kRowLine = MobileTypeScale::kCaption;
inline constexpr TextLook kRowRisk = TypeScale::kSubtitle.sized(11);

// The receive page: the network's card, the address card with the code,
// the address and the warning behind "More", the share action.
inline constexpr QMargins kReceiveMargins{16, 8, 16, 16};
inline constexpr AppCard::Style kNetworkCard = KitLooks::padded(KitLooks::kCard, {16, 16, 16, 16});
inline constexpr TextLook kReceiveLabel = MobileTypeScale::kCaption.sized(13);
inline constexpr int kReceiveLabelGap = 6;
inline constexpr TextLook kNetworkName = MobileTypeScale::kTitle.sized(16);
inline constexpr int kNetworkSymbolGap = 4;
inline constexpr int kCardsGap = 12;
inline constexpr AppCard::Style kAddressCard = KitLooks::padded(KitLooks::kCard, {16, 20, 16, 0});
inline constexpr int kQr = 200;
inline constexpr int kQrBadge = 36;
inline constexpr int kQrBadgeBorder = 2;
inline constexpr int kAddressLabelGap = 16;
inline constexpr int kCopyButton = 32;
inline constexpr int kCopyButtonIcon = 20;
inline constexpr qreal kReceiveAddress = 16;
inline constexpr int kAddressDividerGap = 36; // the copy button's height and its room
inline constexpr int kMoreHeight = 44;
inline constexpr int kMoreChevron = 18;
inline constexpr TextLook kMoreText = MobileTypeScale::kBody.in(&MobileTone::textSecondary);
inline constexpr QMargins kWarningPadding{0, 0, 0, 12};
inline constexpr QMargins kShareMargins{16, 8, 16, 16};
inline constexpr SizedButton kShare = pill(&MobileTone::accent, &MobileTone::onAccent, 8, 48);

} // namespace qv::wallet::WalletStyle::Assets
