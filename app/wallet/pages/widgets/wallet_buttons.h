#pragma once

// The wallet pages' buttons: kit buttons (AppButton) in the looks of the
// design, every colour a mobile tone; their sizes and looks are entries of
// wallet_style.h.
// - nextBottomButton: the primary action, full width (kNextButton); without an
//   action it is disabled.
// - deleteBottomButton: the secondary action, outlined, its label in the given
//   colour (kDeleteButton).
// - textBottomButton: a flat text action, full width (kTextButton).
// - walletPillButton: a rounded button of a dialog or card in a look of the
//   style header (WalletStyle::pill, kPromptConfirm, ...), full width unless
//   the page fixes it; no fill makes it a text button.
// - walletIconButton: an icon of `size` in a box kIconButtonPadding larger
//   (the sheets' close and clear marks).
// - setDisabledLook: the fill and label colour of a button while disabled (a
//   pale fill takes a darker label than the white one of the accent fill).

#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"

#include <QString>

#include <functional>

namespace qv::wallet {

AppButton *nextBottomButton(const QString &label = {}, std::function<void()> onPressed = {},
                            QWidget *parent = nullptr);
AppButton *deleteBottomButton(const QString &label, ColorRef color, std::function<void()> onPressed,
                              QWidget *parent = nullptr);
AppButton *textBottomButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

// The action of a bottom button; none disables a next or delete button.
void setBottomAction(AppButton *button, std::function<void()> action);

namespace WalletStyle {
struct SizedButton;
}
// A pill button in a look of the style header (WalletStyle::pill, kPromptConfirm, ...).
AppButton *walletPillButton(const QString &label, const WalletStyle::SizedButton &look, QWidget *parent = nullptr);

AppIconButton *walletIconButton(const QString &icon, int size, ColorRef color, QWidget *parent = nullptr);

void setDisabledLook(AppButton *button, ColorRef fill, ColorRef label);

} // namespace qv::wallet
