/*
 * Builds the content of a DApp window and connects windows to the services it needs. The record
 * and its trust flag resolve to a container kind: web3 gets the wallet app with a browser, the
 * others a web view with or without the bridge. installLauncher sets hooks on the main window and
 * shareLauncher copies them to another one. installWalletBrowser only stores factories on the
 * wallet host; the browser's parts are made when the host asks and are kept on the window.
 * Callbacks can outlive what they use, so they hold guarded pointers and do nothing, or answer
 * false or null, once it is gone.
 */
#include "app/shell/windows/dapp_windows.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/dapp_info.h"
#include "app/core/window_hooks.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "app/shell/windows/desktop_windows.h"
#include "app/shell/windows/sub_window_frame.h"
#include "app/ui/app_navigator.h"
#include "app/wallet/pages/assets/assets_actions.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/host/dapp_web3_gate.h"
#include "app/wallet/pages/host/wallet_assets_page.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/networks/custom_network_pages.h"
#include "app/wallet/pages/risk/wallet_risk_check.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/web3/browser/browser_controller.h"
#include "app/web3/browser/browser_page.h"
#include "app/web3/wallet_browser/window_wallet_browser.h"
#include "app/web3/dapp/dapp_api.h"
#include "app/web3/provider/web3_sheets_view.h"
#include "app/web3/window/dapp_js_bridge.h"
#include "app/web3/window/dapp_web_view_page.h"
#include "app/web3/window/dapp_window_launcher.h"
#include "app/webview/custom_in_app_web_view.h"
#include "platform/log.h"
#include "platform/window_context.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace DappWindows {

namespace {

// The browser page pushed on the wallet app's navigator. The navigator
// deletes what it pops; the browser keeps its page (and the tabs' views in
// it), so the page is taken back out of the route first.
class WalletBrowserNavigator : public qv::web3::BrowserNavigator
{
public:
    // onPopped runs after each pop, in addition to the callback given to pushPage; an empty one is
    // skipped.
    WalletBrowserNavigator(qv::wallet::WalletHost &host, std::function<void()> onPopped)
        : m_host(&host), m_onPopped(std::move(onPopped))
    {
    }

    void pushPage(QWidget *page, std::function<void()> popped) override
    {
        // Without a navigator or a page nothing is pushed, and neither callback will run.
        AppNavigator *navigator = m_host ? m_host->navigator() : nullptr;
        if (!navigator || !page)
            return;
        auto *route = new QWidget;
        route->setObjectName(QStringLiteral("walletBrowserRoute"));
        auto *layout = new QVBoxLayout(route);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(route);
        layout->addWidget(page);
        page->show();
        // Guards against a page deleted while its route was open; the callback then skips the
        // detaching but still reports the pop.
        QPointer<QWidget> kept(page);
        std::function<void()> after = m_onPopped;
        navigator->pushRoute(route, AppNavigator::RouteKind::Page, QStringLiteral("/browser"),
                             [kept, popped, after](const QVariant &) {
                                 if (kept) {
                                     // The page leaves the route before the callbacks run, since
                                     // they may start tearing the browser down. It is hidden as
                                     // well, because a widget without a parent is a window of its
                                     // own.
                                     kept->hide();
                                     kept->setParent(nullptr);
                                 }
                                 if (popped)
                                     popped();
                                 if (after)
                                     after();
                             });
        m_route = route;
    }

    void popPage() override
    {
        AppNavigator *navigator = m_host ? m_host->navigator() : nullptr;
        // m_route is null again once the navigator has deleted the route, so a second popPage does
        // nothing.
        if (navigator && m_route)
            navigator->finish(m_route);
    }

private:
    QPointer<qv::wallet::WalletHost> m_host;
    std::function<void()> m_onPopped;
    QPointer<QWidget> m_route;
};

// What the window keeps for its wallet browser.
struct WalletBrowserParts
{
    // Both parts are filled when the browser factory first runs and are reused after that. The
    // browser is handed plain pointers to them; ownership stays here.
    std::unique_ptr<qv::web3::Web3SheetsView> sheets;
    std::unique_ptr<WalletBrowserNavigator> navigator;
};

// Closing the wallet browser of a web3 DApp window deletes its tabs, then
// closes the window (also when a deletion fails).
QCoro::Task<void> teardownAndClose(QPointer<WindowContext> window)
{
    if (!window)
        co_return;
    // Every wait here is a named task made by one plain call (see
    // tests/core/tst_await_forms.cpp).
    if (auto *browser = window->find<qv::web3::WindowWalletBrowser>()) {
        QCoro::Task<void> discarding = browser->controller().discardTabsAfterBrowserPopped();
        co_await discarding;
    }
    // Checked again, since the window may have gone while the tabs were being deleted. A window
    // whose browser was never opened comes straight here.
    if (window) {
        QCoro::Task<void> closing = SubWindowApp::closeSelfWindow(*window);
        co_await closing;
    }
}

// Puts the browser factories on the host before the gate and the wallet app are created on it. The
// DApp's home address and name become the browser's new tab page, cached tabs are not restored,
// and popping the browser closes the whole window.
QWidget *web3HostPage(WindowContext &window, const DappInfo &dapp)
{
    qv::wallet::WalletHost &host = qv::wallet::walletHostFor(window);
    QPointer<WindowContext> guard(&window);
    // On the next turn: the navigator also reports its routes when it goes
    // away with the window, and then nothing is left to close.
    installWalletBrowser(
        window, host, false,
        [guard] {
            // With the window as the timer's context, the call is dropped if the window is
            // destroyed before the next turn. The task's handle can be ignored: a QCoro task
            // starts at once and runs on without it.
            if (guard)
                QTimer::singleShot(0, guard.data(), [guard] { teardownAndClose(guard); });
        },
        dapp.homeUrl.value_or(QString()), dapp.name);
    qv::wallet::DappWeb3Gate::Hooks hooks;
    hooks.closeWindow = [guard] {
        if (guard)
            SubWindowApp::closeSelfWindow(*guard);
    };
    auto *gate = new qv::wallet::DappWeb3Gate(&host, dapp.name, dapp.homeUrl.value_or(QString()), std::move(hooks));
    auto *app = new qv::wallet::WalletHostApp(&host, gate, qv::wallet::WalletHostApp::Options{false, false});
    app->setObjectName(QStringLiteral("dappWeb3HostPage"));
    return app;
}

QWidget *webPage(WindowContext &window, const DappInfo &dapp, bool bridge)
{
    bindDappApi(window);
    QPointer<WindowContext> guard(&window);
    DappWebViewPage::Hooks hooks;
    hooks.closeWindow = [guard] {
        if (guard)
            SubWindowApp::closeSelfWindow(*guard);
    };
    QPointer<SessionServices> session(&SessionServices::forWindow(window));
    // Page and bridge host need each other: the host starts with a null context, reaches the page
    // through the hooks and is told of the page afterwards. The wallet check reads the session at
    // each call, so a later change of sign-in state is noticed; it is false once the session is
    // gone.
    auto host = std::make_shared<WindowDappBridgeHost>(
        nullptr, &DappApi::instance(window), [session] { return session && session->signIn().walletFeaturesEnabled(); });
    hooks.bridgeHost = host;
    auto *page = new DappWebViewPage(dapp, bridge, std::move(hooks));
    // The bridge's sheets and notices open over the page.
    host->setContext(page);
    return page;
}

} // namespace

// Hands the window's DappApi functions to ask and not values: the tokens and the user id are read
// from the session at each call, so signing in or out later needs no new binding. Without a
// session, or without a user for the IM credentials, the answer is nullopt.
void bindDappApi(WindowContext &window)
{
    QPointer<SessionServices> session(&SessionServices::forWindow(window));
    DappApi &api = DappApi::instance(window);
    api.bindTokenProvider([session] { return session ? session->signIn().quorvexJwt() : std::nullopt; });
    api.bindImCredentialProvider(
        [session]() -> std::optional<QString> {
            return session && session->user() ? std::optional(session->user()->token) : std::nullopt;
        },
        [session]() -> std::optional<QString> {
            return session && session->user() ? std::optional(session->user()->userUid) : std::nullopt;
        });
}

void installLauncher(WindowContext &main, DesktopWindows &windows)
{
    bindDappApi(main);
    QPointer<DesktopWindows> registry(&windows);
    QPointer<DappApi> api(&DappApi::instance(main));
    DappWindowLauncher::Hooks hooks;
    hooks.getDetail = [api](QString id) -> QCoro::Task<std::optional<DappInfo>> {
        if (!api)
            co_return std::nullopt;
        // api is used before the wait only: a lambda's captures live in the closure and not in the
        // coroutine frame, while the parameter id is copied into the frame.
        QCoro::Task<std::optional<DappInfo>> asking = api->getDetail(id);
        std::optional<DappInfo> detail = co_await asking;
        co_return detail;
    };
    hooks.openWindow = [registry](const DappInfo &dapp, bool untrusted, QString *error) {
        if (!registry) {
            *error = QStringLiteral("no window registry");
            return false;
        }
        // An empty window id means that no window was made. Both failures write a reason, so error
        // has to point to a string.
        if (registry->openDappWindow(dapp.toJson(), untrusted).isEmpty()) {
            *error = QStringLiteral("the window manager made no window");
            return false;
        }
        return true;
    };
    auto launcher = std::make_shared<DappWindowLauncher>(std::move(hooks));
    setHooks(main, DappLauncherHooks{launcher});
    // The assets dashboard's Swap and Buy open as web3 DApps in windows of
    // their own, through the same launcher.
    std::weak_ptr<DappWindowLauncher> weak(launcher);
    qv::wallet::WalletDappHooks wallet;
    // The launcher is held weakly here, so this hook does not extend its life; once it is gone,
    // the call does nothing.
    wallet.openWalletDapp = [weak](QWidget *context, QString id, QString name, QString url) {
        const std::shared_ptr<DappWindowLauncher> launcher = weak.lock();
        if (!launcher)
            return;
        // The record is filled from the caller's strings alone, without asking the API, so the
        // WEB3 capability has to be added by hand.
        DappInfo dapp;
        dapp.id = std::move(id);
        dapp.name = std::move(name);
        dapp.homeUrl = std::move(url);
        dapp.capabilities = {QStringLiteral("WEB3")};
        launcher->open(context, std::move(dapp)); // runs on by itself; the launcher shows its own notices
    };
    setHooks(main, std::move(wallet));
}

// Copies whichever of the two hook sets main has, each on its own. installLauncher has to run on
// main first, or there is nothing to copy.
void shareLauncher(WindowContext &window, const WindowContext &main)
{
    if (const DappLauncherHooks *launcher = main.find<DappLauncherHooks>())
        setHooks(window, *launcher);
    if (const qv::wallet::WalletDappHooks *wallet = main.find<qv::wallet::WalletDappHooks>())
        setHooks(window, *wallet);
}

QWidget *buildPage(const Json &args, WindowContext &window)
{
    const Json *record = qv::json::find(args, {"dapp"});
    if (!record || !record->is_object())
        return nullptr;
    const DappInfo dapp = DappInfo::fromJson(*record);
    const DappContainerKind kind = resolveDappContainerKind(dapp, DappWindowLauncher::trustedFromArgs(args));
    if (kind == DappContainerKind::web3Wallet) {
        qv::log::line(qv::log::shell(), u"[SubWindow] ", QStringLiteral("Web3 容器 dapp=%1 capabilities=%2")
                                           .arg(dapp.name, dapp.capabilities.join(u',')));
        return web3HostPage(window, dapp);
    }
    // The kinds other than web3Wallet share one page; the flag is on for web2Bridge alone.
    return webPage(window, dapp, kind == DappContainerKind::web2Bridge);
}

// A page's proposed network goes to the wallet's custom network dialog.
static QCoro::Task<bool> proposeNetwork(QPointer<qv::wallet::WalletHost> host, qv::web3::EthAddEthereumChain request,
                                        qv::web3::PageRequester requester)
{
    if (!host)
        co_return false;
    qv::wallet::AddChainProposal proposal;
    proposal.chainId = request.chainId;
    proposal.rpcUrls = request.rpcUrls;
    proposal.chainName = request.chainName;
    proposal.symbol = request.nativeCurrency.symbol;
    proposal.blockExplorerUrls = request.blockExplorerUrls.value_or(QStringList());
    // Without a tab title the origin's host name stands in, with scheme and port left out.
    proposal.pageTitle = requester.tab.title.value_or(QUrl(requester.origin).host());
    proposal.pageUrl = requester.origin;
    // The favicon comes as base64 text; data that is no readable picture gives a null QImage and
    // does not stop the proposal.
    if (requester.tab.faviconData)
        proposal.favicon = QImage::fromData(QByteArray::fromBase64(requester.tab.faviconData->toLatin1()));
    QCoro::Task<bool> showing = qv::wallet::EvmCustomNetworkDialog::show(host->navigator(), host.data(), std::move(proposal));
    const bool added = co_await showing;
    co_return added;
}

// Every page address the browser opens passes the wallet's risk check, with
// its warning sheet.
static QCoro::Task<bool> checkPageAddress(QPointer<qv::wallet::WalletHost> host, QUrl url)
{
    // A host that is gone gives the same answer as a failed check, so an address does not pass
    // unchecked.
    if (!host)
        co_return false;
    const QString address = url.toString();
    QCoro::Task<bool> checking = qv::wallet::checkWalletAddressRisk(host->navigator(), host.data(), address);
    const bool passed = co_await checking;
    co_return passed;
}

// Stores two factories on the host and builds no browser yet. When browserFactory runs again for
// the same window, it reuses the sheets and the navigator, so the onBrowserPopped taken on the
// first run stays in force, while the new tab page and the page factory are set anew.
void installWalletBrowser(WindowContext &window, qv::wallet::WalletHost &host, bool restoreCachedTabs,
                          std::function<void()> onBrowserPopped, QString newTabUrl, QString newTabTitle)
{
    QPointer<WindowContext> guard(&window);
    // Documents (the terms of service) open in a titled page of their own.
    host.webPageFactory = [](const QString &title, const QUrl &url, std::function<void()> back) -> QWidget * {
        qv::webview::CustomInAppWebView::Texts texts{qv::wallet::wt(u"tips"), qv::wallet::wt(u"page_load_failed")};
        return new qv::webview::CustomInAppWebView(title, url, std::move(texts), std::move(back));
    };
    host.browserFactory = [guard, restoreCachedTabs, onBrowserPopped, newTabUrl,
                           newTabTitle](qv::wallet::WalletHost &h) -> qv::wallet::WalletBrowser * {
        // A browser needs the window to keep its parts and the container as its wallet; without
        // either the host gets null.
        if (!guard || !h.container())
            return nullptr;
        WindowContext &w = *guard;
        auto &parts = w.ensure<WalletBrowserParts>([] { return std::make_unique<WalletBrowserParts>(); });
        QPointer<qv::wallet::WalletHost> hostGuard(&h);
        if (!parts.sheets) {
            // The navigator is looked up through the guard each time the sheets ask for it, so a
            // host that is gone yields null and not a stale pointer.
            parts.sheets = std::make_unique<qv::web3::Web3SheetsView>(
                [hostGuard]() -> QWidget * { return hostGuard ? hostGuard->navigator() : nullptr; }, h.container());
            parts.sheets->toast = [hostGuard](const QString &message) {
                if (hostGuard)
                    hostGuard->toast().baseToast(message);
            };
            parts.sheets->addChainDialog = [hostGuard](qv::web3::EthAddEthereumChain request,
                                                       qv::web3::PageRequester requester) {
                return proposeNetwork(hostGuard, std::move(request), std::move(requester));
            };
        }
        if (!parts.navigator)
            parts.navigator = std::make_unique<WalletBrowserNavigator>(h, onBrowserPopped);
        qv::web3::WindowWalletBrowser::Setup setup;
        setup.wallet = h.container();
        setup.sheets = parts.sheets.get();
        setup.checkUrl = [hostGuard](QUrl url) { return checkPageAddress(hostGuard, std::move(url)); };
        setup.toast = [hostGuard](const QString &message) {
            if (hostGuard)
                hostGuard->toast().baseToast(message);
        };
        qv::web3::BrowserController &controller =
            qv::web3::resolveWalletBrowserController(w, std::move(setup), restoreCachedTabs);
        // Navigator, new tab page and page factory are all in place before the controller is
        // returned, so whoever opens the browser can push a finished page at once.
        controller.pages().setNavigator(parts.navigator.get());
        controller.setNewTabPage(newTabUrl, newTabTitle);
        controller.pages().setFactory([c = &controller]() -> QWidget * { return new qv::web3::BrowserPage(c); });
        return &controller;
    };
}

} // namespace DappWindows
