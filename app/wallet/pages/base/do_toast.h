#pragma once

#include "app/wallet/pages/base/wallet_toaster.h"

#include <chrono>

namespace qv::wallet {

// The wallet screens' toast entry point, one per wallet host. It never fails: with
// an empty message or nothing to show it on it does nothing, and a failure is
// printed to the debug console and ignored.
class DoToast
{
public:
    static constexpr std::chrono::milliseconds kDuration{2000};

    explicit DoToast(WalletToaster *toaster = nullptr) : m_toaster(toaster) {}

    // The window's UI installs its toaster (null removes it).
    void setToaster(WalletToaster *toaster) { m_toaster = toaster; }
    WalletToaster *toaster() const { return m_toaster; }

    void baseToast(const QString &message);

private:
    WalletToaster *m_toaster;
};

} // namespace qv::wallet
