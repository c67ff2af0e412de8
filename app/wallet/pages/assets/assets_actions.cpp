#include "app/wallet/pages/assets/assets_actions.h"

#include "app/core/window_hooks.h"
#include "app/wallet/pages/assets/qr_scan.h"
#include "app/wallet/pages/assets/receive_page.h"
#include "app/wallet/pages/assets/token_manager_page.h"
#include "app/wallet/pages/assets/token_selection_dialog.h"
#include "app/wallet/pages/home/home_controller.h"
#include "app/wallet/pages/home/my_assets/my_assets_controller.h"
#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/pages/host/wallet_routes.h"
#include "app/wallet/pages/manage/manage_routes.h"
#include "app/wallet/pages/system/wallet/pickers/wallet_pickers.h"
#include "app/wallet/pages/system/wallet/transfer/transfer_routes.h"
#include "app/wallet/pages/system/wallet_flows.h"
#include "app/wallet/services/browser/wallet_browser.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/utils/wallet_kit.h"

#include <QPointer>

namespace qv::wallet {

void installWalletAssetsHooks()
{
    // The management pages are shown without a completion: the account and
    // the node are read again at once (the controller also follows the
    // account's change events).
    if (!WalletAssetsHooks::openWalletDetail) {
        WalletAssetsHooks::openWalletDetail = [](QWidget *context, AccountAddressData account,
                                                 std::optional<NetworkData>,
                                                 std::optional<AddressBalanceData>) -> QCoro::Task<void> {
            showWalletDetailPage(context, WalletHost::of(context), account);
            co_return;
        };
    }
    if (!WalletAssetsHooks::openNodePage) {
        WalletAssetsHooks::openNodePage = [](QWidget *context, QString chainId,
                                             QString chainType) -> QCoro::Task<void> {
            showNodePage(context, WalletHost::of(context), chainId, chainType);
            co_return;
        };
    }
    if (!WalletAssetsHooks::openTransfer)
        WalletAssetsHooks::openTransfer = TransferRoutes::openTransfer;
    if (!WalletAssetsHooks::openHistory)
        WalletAssetsHooks::openHistory = TransferRoutes::openHistory;
    // The transfer page's token picker and receive page are these.
    if (!WalletTransferHooks::selectToken)
        WalletTransferHooks::selectToken = TokenSelectionDialog::show;
    if (!WalletTransferHooks::openReceive) {
        WalletTransferHooks::openReceive = [](QWidget *context, AccountAddressData account, NetworkData network) {
            pushWalletPage(context, new ReceivePage(WalletHost::of(context), std::move(network), std::move(account)));
        };
    }
    if (!QrScanner::isInstalled())
        QrScanner::install([](QWidget *context) { return scanQrCode(context); });
}

} // namespace qv::wallet

namespace qv::wallet::AssetsActions {

namespace {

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

QCoro::Task<void> send(QWidget *context, WalletHost *host, QString to)
{
    QPointer<QWidget> ctx(context);
    QPointer<WalletHost> guard(host);
    MyAssetsController *assets = assetsOf(host);
    if (!assets)
        co_return;
    const QList<AddressBalanceData> rows = assets->assets();
    const std::optional<AddressBalanceData> chosen = co_await TokenSelectionDialog::show(context, rows);
    if (!chosen || !ctx || !guard || !WalletAssetsHooks::openTransfer)
        co_return;
    const QVariant result = co_await WalletAssetsHooks::openTransfer(ctx, rows, *chosen, to);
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
    if (!accountOf(host))
        co_return;
    const std::optional<WalletAddMethod> method = co_await AddWalletDialog::show(context);
    if (!method || !ctx || !guard)
        co_return;
    MyAssetsController *assets = assetsOf(guard);
    const std::optional<NetworkData> network = assets ? assets->currentNetwork() : std::nullopt;
    if (!network)
        co_return;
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
    guard->data()->changeCurrentAccount(chosen->address, chosen->chainType, chosen->chainid);
    if (MyAssetsController *assets = assetsOf(guard))
        co_await assets->reloadData();
}

QCoro::Task<void> manageTokens(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    const std::optional<AccountAddressData> account = accountOf(host);
    if (!account)
        co_return;
    co_await TokenManagerPage::show(context, *account);
    if (MyAssetsController *assets = assetsOf(guard))
        co_await assets->updateCurrentAccount();
}

QCoro::Task<void> nodePage(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    MyAssetsController *assets = assetsOf(host);
    const std::optional<NetworkData> network = assets ? assets->currentNetwork() : std::nullopt;
    if (!network || !WalletAssetsHooks::openNodePage)
        co_return;
    co_await WalletAssetsHooks::openNodePage(context, network->chainid, network->chainType);
    if (MyAssetsController *again = assetsOf(guard))
        co_await again->testNodeSpeed();
}

QCoro::Task<void> walletDetail(QWidget *context, WalletHost *host)
{
    QPointer<WalletHost> guard(host);
    MyAssetsController *assets = assetsOf(host);
    const std::optional<AccountAddressData> account = accountOf(host);
    if (!account || !WalletAssetsHooks::openWalletDetail)
        co_return;
    co_await WalletAssetsHooks::openWalletDetail(context, *account, assets->currentNetwork(), assets->nativeAsset());
    if (MyAssetsController *again = assetsOf(guard))
        co_await again->updateCurrentAccount();
}

void history(QWidget *context, std::optional<AddressBalanceData> asset)
{
    if (WalletAssetsHooks::openHistory)
        WalletAssetsHooks::openHistory(context, std::move(asset));
}

void copyAddress(WalletHost *host, const QString &toast)
{
    const std::optional<AccountAddressData> account = accountOf(host);
    if (!account || !host->kit())
        return;
    host->kit()->copyHandler().copy(account->address, toast);
}

void openActionInBrowser(WalletHost *host, const WalletActionConfig &action, const QString &title)
{
    if (!action.isVisible() || !host || !host->homeController())
        return;
    if (WalletBrowser *browser = host->homeController()->dappBrowserController())
        browser->openUrl(action.url, title, false);
}

void openActionAsDapp(QWidget *context, const WalletActionConfig &action, const QString &id, const QString &name)
{
    const auto openWalletDapp = hooksOf<WalletDappHooks>(context).openWalletDapp;
    if (!action.isVisible() || !openWalletDapp)
        return;
    openWalletDapp(context, id, name, action.url);
}

} // namespace qv::wallet::AssetsActions
