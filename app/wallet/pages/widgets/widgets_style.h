#pragma once

// The looks of the wallet pages' own widgets as data: the page frame and its
// bar, a list's rows, the search field, letter marks, the tip and password
// dialogs (see wallet_style.h).

#include "app/wallet/pages/wallet_style.h"

namespace qv::wallet::WalletStyle::Widgets {

// A page: the bar with the back button and the centred title, the body.
inline constexpr int kBarHeight = 56;
inline constexpr int kBackIcon = 18;
inline constexpr QSize kBackButton{52, kBarHeight};
inline constexpr QMargins kBarMargins{0, 0, 8, 0};
inline constexpr TextLook kBarTitle = MobileTypeScale::kTitle.sized(17);
inline constexpr int kBarTitleInset = 60; // each side, clear of the back button and the actions
inline constexpr QMargins kBodyPadding{16, 12, 16, 24};

// A row of a page's list (walletListRow): on the surface, the fill of a
// pressed row under the pointer and while pressed; the rule between rows half
// a pixel high, painted as a whole one.
inline constexpr AppTapArea::Style kListRow{.fill = &MobileTone::surface, .hoverFill = &MobileTone::fill};
inline constexpr qreal kListRule = 0.5;

// The search field across a page, on the page colour with a leading icon.
inline constexpr QMargins kSearchMargins{20, 8, 20, 12};
inline constexpr int kSearchHeight = 40;
inline constexpr qreal kSearchRadius = 10;
inline constexpr int kSearchIcon = 16;
inline constexpr int kSearchIconLeft = 14;
inline constexpr int kSearchIconGap = 5;
inline constexpr int kSearchTextRight = 10;
inline constexpr qreal kSearchText = 14;

// A text field on the fill (walletFieldLook), one without a box for text in a
// card's line (boxlessFieldLook), the password field on the page colour.
inline constexpr int kFieldPadding = 12;
inline constexpr qreal kFieldText = 15;
inline constexpr int kBoxlessFieldHeight = 36;
inline constexpr qreal kBoxlessFieldText = 14;
inline constexpr int kPasswordFieldHeight = 44;

// A name's first letter on the accent (tokens and wallets without a picture).
inline constexpr TextLook kLetter{16, 700, &MobileTone::onAccent};

// A sheet's title beside a bar in the accent (TitleWithLeftLine).
inline constexpr int kSheetTitleBar = 16;
inline constexpr TextLook kSheetTitle = MobileTypeScale::kTitle.sized(16);

// The tip dialog: the title, the text and cancel/confirm (or the caller's footer).
inline constexpr QMargins kTipMargins{15, 20, 15, 20};
inline constexpr TextLook kTipTitle = MobileTypeScale::kTitle.sized(18);
inline constexpr int kTipTitleGap = 12;
inline constexpr TextLook kTipText = MobileTypeScale::kBody;
inline constexpr int kTipActionsGap = 20;
inline constexpr int kTipActionsSpacing = 16;
inline constexpr qreal kTipRadius = 12;

// Setting a password: the close mark on the bar, a titled column of two fields.
inline constexpr int kCloseIcon = 22;
inline constexpr QPoint kBarClosePosition{12, 9};
inline constexpr QMargins kSetPasswordMargins{20, 8, 20, 0};
inline constexpr int kSetPasswordTitleBar = 18;
inline constexpr TextLook kSetPasswordTitle = MobileTypeScale::kTitle.sized(20);
inline constexpr int kSetPasswordTitleGap = 10;
inline constexpr TextLook kSetPasswordInstruction = MobileTypeScale::kSecondary;
inline constexpr int kSetPasswordFieldsGap = 24;
inline constexpr TextLook kFieldLabel = MobileTypeScale::kSubtitle.sized(14);
inline constexpr int kFieldLabelGap = 8;
inline constexpr int kFieldsSpacing = 4;
// Entering the password: a centred title between the close mark and its
// width of room, the field and the confirm button.
inline constexpr QMargins kInputPasswordMargins{20, 12, 20, 20};
inline constexpr int kInputPasswordTitleInset = 38;
inline constexpr TextLook kInputPasswordTitle = MobileTypeScale::kTitle.sized(17);
inline constexpr int kInputPasswordFieldGap = 16;
inline constexpr int kInputPasswordButtonGap = 6;

} // namespace qv::wallet::WalletStyle::Widgets
