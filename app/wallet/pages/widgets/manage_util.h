#pragma once

// Small helpers shared by the wallet pages.

#include "app/ui/app_text_field.h"
#include "app/wallet/services/utils/wallet_notice.h"

#include <QString>

class QWidget;

namespace qv::wallet {

class WalletHost;

// A 2 s wallet toast through the window's wallet kit of `context` (or `host`).
void manageToast(const QWidget *context, const QString &text, WalletHost *host = nullptr);
// The same for what a wallet service handed back to tell the user (nothing for none).
void showNotice(const QWidget *context, const Notice &notice, WalletHost *host = nullptr);

// The wallet pages' text field look: a `height` box in the grey fill, no
// outline at rest, the accent outline while focused, 15 px text.
AppTextFieldLook walletFieldLook(int height = 44);

// A field without a box of its own, for the search rows that draw their box
// and icon around it: 14 px text in the wallet's text and muted colours.
AppTextFieldLook boxlessFieldLook();

// The management pages' one-line text field in that look.
AppTextField *manageTextField(const QString &hint, int height, QWidget *parent);

} // namespace qv::wallet

namespace qv::wallet {

// A wallet text (wt() of a Latin-1 key).
[[nodiscard]] QString mt(const char *key);

} // namespace qv::wallet
