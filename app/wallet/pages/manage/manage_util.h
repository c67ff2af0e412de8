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

// A wallet text; the few the wallet table lacks ("cancel", "confirm_button",
// "delete", "more", "acknowledged") come from the desktop table.
[[nodiscard]] QString mt(const char *key);

} // namespace qv::wallet
