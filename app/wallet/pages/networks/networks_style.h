#pragma once

// The network pages' looks as data: the custom network form, page and
// dialog, the node list and the add-node dialog (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Networks {

// The custom network form: a warning over labelled fields.
inline constexpr int kFormSpacing = 8;
inline constexpr TextLook kFormWarning = MobileTypeScale::kSecondary.in(&MobileTone::warning);
inline constexpr int kFieldGap = 6; // above each label
inline constexpr TextLook kFieldLabel = MobileTypeScale::kSubtitle.sized(14);
inline constexpr int kFieldHeight = 44;
inline constexpr TextLook kFieldError = MobileTypeScale::kCaption.in(&MobileTone::danger);

// A page's request to add a network: its favicon and name, the form read
// only, the automatic switch, cancel and confirm.
inline constexpr QMargins kDialogMargins{20, 20, 20, 16};
inline constexpr int kDialogSpacing = 12;
inline constexpr int kPageRowSpacing = 10;
inline constexpr int kFavicon = 32;
inline constexpr qreal kFaviconRadius = 8;
inline constexpr int kFaviconPlaceholderIcon = 20;
inline constexpr int kPageNamesSpacing = 2;
inline constexpr TextLook kPageTitle = MobileTypeScale::kTitle.sized(14);
inline constexpr TextLook kPageProvider = MobileTypeScale::kCaption.in(&MobileTone::muted);
inline constexpr QMargins kSwitchPadding{0, 4, 0, 4};
inline constexpr int kSwitchSpacing = 8;
inline constexpr int kSwitchIcon = 16;
inline constexpr TextLook kSwitchHint = MobileTypeScale::kSecondary;
inline constexpr int kActionsSpacing = 12;

// The node list: the speed legend, the built-in nodes' card and the custom ones'.
inline QRgb fastColor() { return 0xFF0ECB81; }
inline QRgb mediumColor() { return 0xFFF0B90B; }
inline QRgb slowColor() { return 0xFFF6465D; }
inline constexpr SizedButton kMore{{.foreground = &MobileTone::text, .radius = 8, .textSize = 14, .weight = 500}, 32};
inline constexpr int kMoreMinWidth = 56;
inline constexpr int kLegendSpacing = 12;
inline constexpr TextLook kLegendTitle = MobileTypeScale::kSubtitle.sized(13);
inline constexpr int kLegendDotSpacing = 4;
inline constexpr int kLegendDot = 8;
inline constexpr TextLook kLegendLabel = MobileTypeScale::kCaption.in(&MobileTone::textSecondary);
inline constexpr int kTipGap = 6;
inline constexpr TextLook kTip = MobileTypeScale::kCaption;
inline constexpr int kCardGap = 12;
inline constexpr AppCard::Style kNodesCard = KitLooks::padded(KitLooks::kCard, {0, 4, 0, 4});
inline constexpr TextLook kCustomTitle = MobileTypeScale::kTitle.sized(14);
inline constexpr int kCustomTitleGap = 8;
// A node's row: the title (and the address of a named custom node), speed
// and block height at the right, the check mark of the one in use; a custom
// node's row slides aside for "Delete".
inline constexpr int kNodeRowHeight = 56;
inline constexpr int kNamedNodeRowHeight = 66;
inline constexpr TextLook kNodeTitle = MobileTypeScale::kSubtitle;
inline constexpr TextLook kNodeTitleInUse = MobileTypeScale::kTitle;
inline constexpr TextLook kNodeUrl = MobileTypeScale::kCaption;
inline constexpr TextLook kNodeSpeed = TypeScale::kSubtitle.sized(13);
inline constexpr TextLook kNodeHeight = MobileTypeScale::kCaption.sized(11);
inline constexpr TextLook kNodeDelete{14, 500, &MobileTone::onAccent};
inline constexpr int kNodeDeleteWidth = 80;
inline constexpr int kNodeSwipe = 40; // a drag this far reveals or hides "Delete"

// The networks to pick a node list of.
inline constexpr AppCard::Style kNetworksCard = KitLooks::kCard;
inline constexpr SizedButton kNetworkRow = pill(nullptr, &MobileTone::text, 0, 56);
inline constexpr QMargins kNetworkRowPadding{16, 0, 12, 0};
inline constexpr TextLook kNetworkName = MobileTypeScale::kSubtitle;
inline constexpr int kNetworkChevron = 20;

// Adding a node: the warning, name and address fields, cancel and confirm.
inline constexpr QMargins kAddNodeMargins{20, 20, 20, 20};
inline constexpr int kAddNodeSpacing = 12;
inline constexpr TextLook kAddNodeWarning = TypeScale::kBody;

} // namespace qv::wallet::WalletStyle::Networks
