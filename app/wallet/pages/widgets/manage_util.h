#pragma once

// Small helpers shared by the wallet management pages.

#include <QString>

class QLineEdit;
class QWidget;

namespace qv::wallet {

class WalletHost;

// A 2 s wallet toast through the window's wallet kit of `context` (or `host`).
void manageToast(const QWidget *context, const QString &text, WalletHost *host = nullptr);

// The management pages' one-line text field: grey fill, no frame, 15 px text.
QLineEdit *manageTextField(const QString &hint, int height, QWidget *parent);

} // namespace qv::wallet

namespace qv::wallet {

// A wallet text (wt() of a Latin-1 key).
[[nodiscard]] QString mt(const char *key);

} // namespace qv::wallet
