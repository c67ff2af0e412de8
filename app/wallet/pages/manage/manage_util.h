#pragma once

// Small helpers shared by the wallet management pages.

#include <QString>

class QWidget;

namespace qv::wallet {

class WalletHost;

// A 2 s wallet toast through the window's wallet kit of `context` (or `host`).
void manageToast(const QWidget *context, const QString &text, WalletHost *host = nullptr);

} // namespace qv::wallet

namespace qv::wallet {

// A wallet text (wt() of a Latin-1 key).
[[nodiscard]] QString mt(const char *key);

} // namespace qv::wallet
