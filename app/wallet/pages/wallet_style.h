#pragma once

// The wallet pages' looks as data: sizes, margins, text looks and colour roles
// (every colour a mobile tone), and the kit styles built from them.

#include "app/ui/mobile_tones.h"
#include "app/ui/style_entries.h"

namespace qv::wallet::WalletStyle {

// A button's look and its height.
struct SizedButton
{
    AppButton::Style look;
    int height;
};
using BottomButton = SizedButton; // the bottom actions of a page, full width under its content

// A rounded button of a dialog or card (walletPillButton) in the pages' label size.
constexpr SizedButton pill(ColorRole fill, ColorRole foreground, qreal radius, int height)
{
    AppButton::Style look = KitLooks::coloured(KitLooks::kPill, fill, foreground);
    look.radius = radius;
    return {look, height};
}

// The primary action on the accent; without an action it is disabled on the
// border fill.
inline constexpr BottomButton kNextButton{{.fill = &MobileTone::accent,
                                           .foreground = &MobileTone::onAccent,
                                           .disabledFill = &MobileTone::border,
                                           .textSize = 15,
                                           .weight = 600,
                                           .margins = {20, 8, 20, 16}},
                                          46};
// The secondary action on the surface, outlined, its label in the caller's colour.
inline constexpr BottomButton kDeleteButton{{.fill = &MobileTone::surface,
                                             .border = &MobileTone::divider,
                                             .radius = 12,
                                             .textSize = 15,
                                             .weight = 600,
                                             .margins = {20, 8, 20, 16}},
                                            48};
// A flat text action.
inline constexpr BottomButton kTextButton{
    {.foreground = &MobileTone::accentText, .textSize = 15, .weight = 500, .margins = {15, 0, 15, 15}}, 44};
// The room around an icon button's icon, both sides together.
inline constexpr int kIconButtonPadding = 16;

// The pair of actions under a prompt: cancel on the divider, confirm on the
// deep accent, both round-ended.
inline constexpr SizedButton kPromptCancel = pill(&MobileTone::divider, &MobileTone::hint, 42, 44);
inline constexpr SizedButton kPromptConfirm = pill(&MobileTone::accentDeep, &MobileTone::onAccent, 42, 44);
// The pair of actions under a sheet: cancel on the surface, confirm on the accent.
inline constexpr SizedButton kSheetCancel{KitLooks::kSheetCancel, 48};
inline constexpr SizedButton kSheetConfirm{KitLooks::kSheetConfirm, 48};
// A prompt's single action that is at least this wide.
inline constexpr int kPromptActionMinWidth = 160;

// The transfer page.
namespace Transfer {
inline constexpr int kBodySpacing = 16;
inline constexpr int kBlockSpacing = 8;   // a heading, its card and its lines
inline constexpr TextLook kHeading = MobileTypeScale::kTitle;
inline constexpr TextLook kError{13, 500, &MobileTone::danger};
// The network the transfer goes over.
inline constexpr AppCard::Style kNetworkCard = KitLooks::padded(KitLooks::kCard, {16, 12, 16, 12});
inline constexpr int kNetworkLinesSpacing = 2;
inline constexpr TextLook kNetworkLabel = MobileTypeScale::kCaption;
inline constexpr TextLook kNetworkName = MobileTypeScale::kTitle;
inline constexpr TextLook kNetworkSymbol{14, 500, &MobileTone::textSecondary};
// The recipient: a two-line field with a scan button, a wallet picker above.
inline constexpr TextLook kPickWallet{13, 500, &MobileTone::accentText};
inline constexpr int kPickWalletIcon = 16;
inline constexpr int kPickWalletSpacing = 4;
inline constexpr AppCard::Style kFieldCard = KitLooks::padded(KitLooks::kOutlinedCard, {10, 6, 8, 6});
inline constexpr qreal kRecipientText = 14;
inline constexpr int kRecipientLines = 2;
inline constexpr int kRecipientPadding = 14; // the field's height beyond its two lines
inline constexpr int kScanButton = 36;
inline constexpr int kScanIcon = 20;
// The amount: the token chip, the field with "All", balance and refusal lines.
inline constexpr QMargins kChipPadding{8, 4, 8, 4};
inline constexpr int kChipSpacing = 6;
inline constexpr TextLook kChipSymbol = MobileTypeScale::kTitle.sized(14);
inline constexpr int kChipIcon = 20;
inline constexpr int kChipChevron = 16;
inline constexpr QMargins kAmountPadding{12, 8, 8, 8};
inline constexpr TextLook kAmountText = MobileTypeScale::kTitle.sized(20);
inline constexpr SizedButton kAll{
    {.fill = &MobileTone::accentSoft, .foreground = &MobileTone::accentText, .radius = 8, .textSize = 13, .weight = 600},
    32};
inline constexpr TextLook kBalance = MobileTypeScale::kCaption;
inline constexpr TextLook kRefusal{12, 500, &MobileTone::danger};
// The plain token list when no token picker is installed.
inline constexpr QMargins kTokenListPadding{16, 16, 16, 16};
inline constexpr int kTokenListSpacing = 4;
inline constexpr TextLook kTokenListTitle = MobileTypeScale::kTitle.sized(17);
inline constexpr int kTokenRowHeight = 52;
inline constexpr QMargins kTokenRowPadding{4, 6, 4, 6};
inline constexpr int kTokenRowSpacing = 10;
inline constexpr int kTokenIcon = 32;
inline constexpr TextLook kTokenSymbol = MobileTypeScale::kTitle;
inline constexpr TextLook kTokenBalance = MobileTypeScale::kSubtitle.sized(14);
} // namespace Transfer

} // namespace qv::wallet::WalletStyle
