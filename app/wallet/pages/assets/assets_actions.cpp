/*
 * Carries out the button actions of the asset views: each one checks its account, network and
 * route, opens a picker, dialog or page, and refreshes what the visit may have changed. Most are
 * coroutines that wait while the user is busy elsewhere, and the host may be destroyed meanwhile.
 * They therefore hold it in a QPointer and fetch the assets controller from it again after the
 * wait. Refreshes differ by action, from reloading everything after a wallet switch to only
 * testing the node again.
 */
#include "app/wallet/pages/assets/assets_actions.h"

#include "app/core/window_hooks.h"
#include "app/wallet/pages/assets/receive_page.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/create/wallet_flows.h"
#include "app/wallet/pages/wallets/wallet_pickers.h"
#include "app/wallet/services/browser/wallet_browser.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/home/home_controller.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QPointer>

namespace qv::wallet::AssetsActions {

namespace {

// The null check here lets callers pass a guard that was cleared during a wait and simply get no
// controller.
MyAssetsController *assetsOf(WalletHost *host)
{
    return host ? host->assetsController() : nullptr;
}

std::optional<AccountAddressData> accountOf(WalletHost *host)
{
    MyAssetsController *assets = assetsOf(host);
    return assets ? assets->currentAccount() : std::nullopt;
}

} // namespace

// `to` is taken by value, so the text lives in the coroutine's frame until the transfer page
// opens, long after the caller has returned.
QCoro::Task<void> send(QWidget *context, WalletHost *host, QString to)
{
    QPointer<QWidget> ctx(context);
    QPointer<WalletHost> guard(host);
    MyAssetsController *assets = assetsOf(host);
    if (!assets)
        co_return;
    // One copy of the rows serves both the picker and the transfer page, so the chosen row belongs
    // to the list passed with it even if the assets refresh in between.
    const QList<AddressBalanceData> rows = assets->assets();
    const auto selectToken = walletRoutes(context, host).selectToken;
    if (!selectToken)
        co_return;
    const std::optional<AddressBalanceData> chosen = co_await selectToken(context, rows);
    // Looked up only after the picker has closed, so the transfer uses the route set at that
    // moment.
    const auto openTransfer = walletRoutes(ctx, guard).openTransfer;
    if (!chosen || !ctx || !guard || !openTransfer)
        co_return;
    const QVariant result = co_await openTransfer(ctx, rows, *chosen, to);
    // A null result leaves the balances as they are. Only the host matters from here on, since the
    // refresh needs no widget.
    if (!guard || result.isNull())
        co_return;
    if (MyAssetsController *again = assetsOf(guard))
        co_await again->getAssets();
}

void receive(QWidget *context, WalletHost *host)
{
    MyAssetsController *assets = assetsOf(host);
    const std::optional<AccountAddressData> account = accountOf(host);
    if (!assets || !account)
        return;
    const std::optional<NetworkData> network = assets->currentNetwork();
    if (!network)
        return;
    pushWalletPage(context, new ReceivePage(host, *network, *account));
}

QCoro::Task<void> addChain(QWidget *context, WalletHost *host)
{
    QPointer<QWidget> ctx(context);
    QPointer<WalletHost> guard(host);
    // Checked before the dialog, so nobody picks a method without a current account. The account
    // itself is not used further.
    if (!accountOf(host))
        co_return;
    const std::optional<WalletAddMethod> method = co_await AddWalletDialog::show(context);
    if (!method || !ctx || !guard)
        co_return;
    // The network is read after the dialog closes, so the flow starts on the one current then, not
    // the one from the button press.
    MyAssetsController *assets = assetsOf(guard);
    const std::optional<NetworkData> network = assets ? assets->currentNetwork() : std::nullopt;
    if (!network)
        co_return;
    // Any method other than create starts the import flow.
    WalletFlows::startOnNetwork(ctx, *method == WalletAddMethod::create ? QStringLiteral("create")
                                                                        : QStringLiteral("import"),
                                *network);
}

QCoro::Task<void> switchWallet(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    const std::optional<AccountAddressData> chosen = co_await ChainWalletSelectionDialog::show(context);
    if (!chosen || !guard || !guard->data())
        co_return;
    // The switch comes before the reload, which would otherwise fetch the previous account's data.
    // Address, chain type and chain id go together because one address can exist on several
    // chains.
    guard->data()->changeCurrentAccount(chosen->address, chosen->chainType, chosen->chainid);
    if (MyAssetsController *assets = assetsOf(guard))
        co_await assets->reloadData();
}

QCoro::Task<void> manageTokens(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    const std::optional<AccountAddressData> account = accountOf(host);
    // The route is copied into a local, which keeps the callable alive in the coroutine's frame
    // while its page is open.
    const auto openTokenManager = walletRoutes(context, host).openTokenManager;
    if (!account || !openTokenManager)
        co_return;
    co_await openTokenManager(context, *account);
    if (MyAssetsController *assets = assetsOf(guard))
        co_await assets->updateCurrentAccount();
}

QCoro::Task<void> nodePage(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    MyAssetsController *assets = assetsOf(host);
    const std::optional<NetworkData> network = assets ? assets->currentNetwork() : std::nullopt;
    const auto openNodePage = walletRoutes(context, host).openNodePage;
    if (!network || !openNodePage)
        co_return;
    co_await openNodePage(context, network->chainid, network->chainType);
    // The visit may have changed the node, so the speed measured before it may describe another
    // one.
    if (MyAssetsController *again = assetsOf(guard))
        co_await again->testNodeSpeed();
}

QCoro::Task<void> walletDetail(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    const std::optional<AccountAddressData> account = accountOf(host);
    const auto openWalletDetail = walletRoutes(context, host).openWalletDetail;
    if (!account || !openWalletDetail)
        co_return;
    co_await openWalletDetail(context, *account);
    // The account was copied before the page opened, so changes made there reach the views only
    // through this re-read.
    if (MyAssetsController *again = assetsOf(guard))
        co_await again->updateCurrentAccount();
}

void history(QWidget *context, std::optional<AddressBalanceData> asset)
{
    if (const auto openHistory = walletRoutes(context).openHistory)
        openHistory(context, std::move(asset));
}

void copyAddress(WalletHost *host, const QString &toast)
{
    const std::optional<AccountAddressData> account = accountOf(host);
    // An account exists only if the host does, so testing it first also makes the host->kit() call
    // valid for a null host.
    if (!account || !host->kit())
        return;
    host->copyHandler().copy(account->address, toast);
}

void openActionInBrowser(WalletHost *host, const WalletActionConfig &action, const QString &title)
{
    if (!action.isVisible() || !host || !host->homeController())
        return;
    // The browser may be absent even when the home controller exists; the action then does
    // nothing.
    if (WalletBrowser *browser = host->homeController()->dappBrowserController())
        browser->openUrl(action.url, title, false);
}

void openActionAsDapp(QWidget *context, const WalletActionConfig &action, const QString &id, const QString &name)
{
    // The hook is found through the context, so the DApp opens by way of the window the button
    // sits in. An action that is not visible opens nothing, even with the hook set.
    const auto openWalletDapp = hooksOf<WalletDappHooks>(context).openWalletDapp;
    if (!action.isVisible() || !openWalletDapp)
        return;
    openWalletDapp(context, id, name, action.url);
}

} // namespace qv::wallet::AssetsActions
