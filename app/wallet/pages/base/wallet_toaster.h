#pragma once

#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <chrono>

namespace qv::wallet {

// What the wallet screens need from the window's UI to show a floating toast.
// The wallet app implements it for its window; tests use a recording one.
class WalletToaster
{
public:
    virtual ~WalletToaster() = default;

    // True while there is a shown page to put the toast on.
    virtual bool canShow() const = 0;

    // Hides the current toast and shows `message` for `duration`; fails when it
    // could not be shown.
    virtual Status showToast(const QString &message, std::chrono::milliseconds duration) = 0;
};

} // namespace qv::wallet
