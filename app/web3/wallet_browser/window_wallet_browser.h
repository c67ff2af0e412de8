#pragma once

// The wallet browser of one window: the wallet adapter of the injected
// provider, the provider set and the BrowserController with the wallet's
// callbacks (URL risk check, favourites, toasts, DappSearchEvent). Kept in the
// window's context for the window's life.
//
// Main thread.

#include "app/wallet/services/events/event_bus.h"
#include "app/web3/browser/browser_controller.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class WindowContext;

namespace qv::wallet {
class WalletContainer;
}

namespace qv::web3 {

class EvmAddressWallet;
class Web3Provider;
class Web3Sheets;

class WindowWalletBrowser
{
public:
    struct Setup
    {
        wallet::WalletContainer *wallet = nullptr; // started; may be null (no wallet: pages get no account)
        Web3Sheets *sheets = nullptr;              // null: every page question is declined
        // The URL check before a new tab (null: RiskTips over the wallet).
        std::function<QCoro::Task<bool>(QUrl)> checkUrl;
        // Shows a toast over the wallet's screens (null: nothing is shown).
        std::function<void(const QString &)> toast;
    };

    WindowWalletBrowser(PreferenceStore &preferences, Setup setup);
    ~WindowWalletBrowser();
    Q_DISABLE_COPY(WindowWalletBrowser)

    BrowserController &controller() { return *m_controller; }
    EvmAddressWallet &adapter() { return *m_adapter; }
    // Installs the sheets later (the window's widgets exist after the session).
    void setSheets(Web3Sheets *sheets);

private:
    Setup m_setup;
    std::unique_ptr<EvmAddressWallet> m_adapter;
    std::unique_ptr<Web3Provider> m_provider;
    std::unique_ptr<BrowserController> m_controller;
    // The wallet's account or network changed: every open page looks at the
    // wallet's state again at once (its chain, its node, its connection) and
    // hears of what changed for it.
    wallet::EventSubscription m_accountChanges;
};

// The window's wallet browser controller, made (and its stored tabs restored,
// or the ad bridge installed when `restoreCachedTabs` is false) on first use.
BrowserController &resolveWalletBrowserController(WindowContext &window, WindowWalletBrowser::Setup setup,
                                                  bool restoreCachedTabs = true);

} // namespace qv::web3
