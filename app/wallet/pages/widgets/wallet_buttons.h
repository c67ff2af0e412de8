#pragma once

// The wallet pages' buttons: kit buttons (AppButton) in the looks of the
// design, every colour a mobile tone.
// - nextBottomButton: the primary action, full width, 46 high, radius 8, on
//   the accent fill with a 15 / 600 label ("next" unless given); without an
//   action it is disabled and drawn on the border fill. Padding 20, 8, 20, 16.
// - deleteBottomButton: the secondary action, 48 high on the surface with a
//   1-px divider border, radius 12, label in the given colour; same padding.
// - textBottomButton: a flat text button, full width, 44 high, accent text
//   15 / 500, padding 15 left, right and bottom.
// - walletPillButton: a rounded button of a dialog or card, `height` high,
//   full width unless the page fixes it, 15 / 600 unless set; no background
//   makes it a text button.
// - walletIconButton: an icon of `size` with 8 px around it (the sheets'
//   close and clear marks).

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

AppButton *walletPillButton(const QString &label, ColorRef background, ColorRef foreground, qreal radius, int height,
                            QWidget *parent = nullptr);

AppIconButton *walletIconButton(const QString &icon, int size, ColorRef color, QWidget *parent = nullptr);

} // namespace qv::wallet
