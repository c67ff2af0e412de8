#pragma once

// The kit's toast and loading overlay over the nested wallet app: the toaster
// of the wallet screens' toasts and the loading dialog the wallet services call.
//
// Main thread.

#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/pages/base/wallet_toaster.h"

#include <QPointer>
#include <QWidget>

class AppLoadingOverlay;

namespace qv::wallet {

class WalletToasts : public WalletToaster
{
public:
    explicit WalletToasts(QWidget *area) : m_area(area) {}

    bool canShow() const override { return m_area != nullptr; }
    Status showToast(const QString &message, std::chrono::milliseconds duration) override;

private:
    QPointer<QWidget> m_area;
};

class WalletLoading : public LoadingDialog
{
public:
    // The overlay with the wallet string "loading" for text runs, over `area`.
    explicit WalletLoading(QWidget *area);

    AppLoadingOverlay *overlay() const { return m_overlay; }

    void show(Style style) override;
    void hide(Style style) override;

private:
    QPointer<AppLoadingOverlay> m_overlay;
};

} // namespace qv::wallet
