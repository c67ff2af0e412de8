/*
 * Builds the browser of one window in layers: an adapter over the wallet's services, a provider
 * made from that adapter, and a controller given the provider and a set of callbacks. The wallet
 * may be null; the services are then left unset and the callbacks fall back to defaults. When the
 * current account changes, the wallet's event bus triggers a script in each tab that has a web
 * view. The resolve function at the end keeps one such browser per window and hands out its
 * controller.
 */
#include "app/web3/wallet_browser/window_wallet_browser.h"

#include "app/web3/provider/evm_address_wallet.h"
#include "app/web3/browser/web_view_tab.h"
#include "app/web3/provider/web3_provider.h"
#include "app/webview/web_view.h"
#include "app/wallet/services/data/wallet_books.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/services/wallet_container.h"
#include "platform/window_context.h"

namespace qv::web3 {

// The callbacks and the listener hold the wallet as a raw pointer, so it must outlive this object.
WindowWalletBrowser::WindowWalletBrowser(PreferenceStore &preferences, Setup setup) : m_setup(std::move(setup))
{
    wallet::WalletContainer *container = m_setup.wallet;
    EvmAddressWallet::Deps deps;
    if (container) {
        deps.data = container->dataService();
        deps.chainData = container->chainDataService();
        deps.config = container->config();
    }
    deps.sheets = m_setup.sheets;
    m_adapter = std::make_unique<EvmAddressWallet>(deps);
    m_provider = std::make_unique<Web3Provider>(*m_adapter);

    BrowserCallbacks callbacks;
    if (m_setup.checkUrl) {
        callbacks.onCheckUrl = m_setup.checkUrl;
    } else {
        // The captured pointer is read before the co_await: captures live in the closure, not in
        // the coroutine frame. The local checker is in the frame and lasts until the answer
        // arrives.
        callbacks.onCheckUrl = [container](QUrl url) -> QCoro::Task<bool> {
            wallet::RiskTips risk(container ? container->riskTipsDeps() : wallet::RiskTipsDeps());
            co_return co_await risk.checkAddressRisk(url.toString());
        };
    }
    // Kept with the wallet's DApp rows: the DApp check sheet shows the star
    // the next time the site is opened. True only once it is stored.
    callbacks.onFavorite = [container](WebViewTabData record) -> QCoro::Task<bool> {
        if (!container || !container->dataService())
            co_return false;
        // The origin is both the lookup key and the stored url, so the star belongs to the site
        // rather than to one page.
        const QString origin = webview::pageOriginOf(record.uri());
        wallet::DappInfoData dapp;
        dapp.url = origin;
        dapp.name = record.title.value_or(QString()).trimmed();
        dapp.logo = record.faviconUrl;
        const auto status = wallet::DappBook(*container->dataService()).favoriteOrigin(origin, dapp);
        co_return status.ok();
    };
    callbacks.onToast = [toast = m_setup.toast](QString message) {
        if (toast)
            toast(message);
    };
    callbacks.onCreateShortcut = [](QString) -> QCoro::Task<bool> { co_return false; };
    callbacks.onSearchEvent = [container](QString url, QString title, QString) {
        if (container)
            container->kit().eventBus().fire(wallet::DappSearchEvent{url, title});
    };
    callbacks.text = [container](const QString &key) -> QString {
        const wallet::AppLocalizations *l10n = container ? container->kit().l10n() : nullptr;
        // With no wallet, no string table or an unknown key, the answer is an empty string, not
        // the key.
        if (!l10n || !l10n->contains(key))
            return QString();
        return l10n->text(key);
    };
    // Callbacks are moved away here, so each must be set before this line.
    m_controller = std::make_unique<BrowserController>(m_provider.get(), preferences, std::move(callbacks));
    if (container) {
        BrowserController *controller = m_controller.get();
        m_accountChanges = container->kit().eventBus().listen<wallet::CurrentAccountChangeEvent>(
            [controller](const wallet::CurrentAccountChangeEvent &) {
                // The page asks for its state through the provider (the
                // answer is per origin): no address travels in this script.
                for (WebViewTab *tab : controller->webViewTabs())
                    if (webview::WebView *view = tab->webView())
                        view->runScript(QStringLiteral(
                            "window.ethereum && typeof window.ethereum._sync === 'function' && window.ethereum._sync()"));
            });
    }
}

WindowWalletBrowser::~WindowWalletBrowser()
{
    // Cancelled first because the listener holds a raw pointer to the controller destroyed next.
    m_accountChanges.cancel();
    // Tabs go before the provider set whose handlers they call.
    m_controller.reset();
}

// Swaps the sheets on the live adapter, so the provider and open tabs stay. The wallet services
// are filled in again because setDeps receives a whole set.
void WindowWalletBrowser::setSheets(Web3Sheets *sheets)
{
    m_setup.sheets = sheets;
    EvmAddressWallet::Deps deps;
    if (m_setup.wallet) {
        deps.data = m_setup.wallet->dataService();
        deps.chainData = m_setup.wallet->chainDataService();
        deps.config = m_setup.wallet->config();
    }
    deps.sheets = sheets;
    m_adapter->setDeps(deps);
}

BrowserController &resolveWalletBrowserController(WindowContext &window, WindowWalletBrowser::Setup setup,
                                                  bool restoreCachedTabs)
{
    // An existing browser wins: setup and restoreCachedTabs are then ignored, so new sheets have
    // to go through setSheets.
    if (WindowWalletBrowser *existing = window.find<WindowWalletBrowser>())
        return existing->controller();
    auto &browser = window.set<WindowWalletBrowser>(
        std::make_unique<WindowWalletBrowser>(window.preferences(), std::move(setup)));
    BrowserController &controller = browser.controller();
    if (restoreCachedTabs)
        controller.loadTabsFromCache();
    else
        controller.injectAdInterface();
    return controller;
}

} // namespace qv::web3
