/*
 * Builds the table of functions through which wallet screens open one another, so a caller needs
 * the table and not the page classes. Entries either create a widget for a host or take a context
 * widget, find its host and show a page there. Some hand back a task that ends with the page's
 * result; others return without waiting for the page to close.
 */
#include "app/wallet/pages/base/wallet_routes.h"

#include "app/wallet/pages/assets/desktop_assets_dashboard.h"
#include "app/wallet/pages/assets/my_assets_page.h"
#include "app/wallet/pages/assets/receive_page.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/desktop_wallet_onboarding.h"
#include "app/wallet/pages/history/transaction_history_page.h"
#include "app/wallet/pages/networks/custom_network_pages.h"
#include "app/wallet/pages/networks/node_page.h"
#include "app/wallet/pages/qr/qr_scan_page.h"
#include "app/wallet/pages/risk/wallet_risk_check.h"
#include "app/wallet/pages/tokens/token_manager_page.h"
#include "app/wallet/pages/tokens/token_selection_dialog.h"
#include "app/wallet/pages/transfer/transfer_page.h"
#include "app/wallet/pages/wallets/wallet_detail_page.h"

#include <QPointer>

namespace qv::wallet {

namespace {

QCoro::Task<QVariant> openTransfer(QWidget *context, QList<AddressBalanceData> tokens, AddressBalanceData token,
                                   QString toAddress)
{
    // The page takes its dependencies from the host found above the context, so the context must
    // sit inside a wallet host.
    WalletHost *host = WalletHost::of(context);
    auto *page = new TransferPage(TransferPage::depsFor(host), std::move(tokens), std::move(token), toAddress);
    page->open();
    co_return co_await pushWalletPage(context, page);
}

void openHistory(QWidget *context, std::optional<AddressBalanceData> asset)
{
    WalletHost *host = WalletHost::of(context);
    auto *page = new TransactionHistoryPage(TransactionHistoryPage::depsFor(host), std::move(asset));
    // The lambda is a coroutine called on the spot, and its closure is gone once the statement
    // ends. The context and page are therefore passed as parameters, which are copied into the
    // coroutine frame, and not captured. The task is dropped, as the history page has no result to
    // hand on.
    [](QPointer<QWidget> ctx, TransactionHistoryPage *p) -> QCoro::Task<void> {
        co_await pushWalletPage(ctx.data(), p);
    }(context, page);
}

} // namespace

WalletRoutes standardWalletRoutes()
{
    WalletRoutes routes;
    routes.assetsDashboard = [](WalletHost &host) -> QWidget * { return new DesktopAssetsDashboard(&host); };
    routes.onboarding = [](WalletHost &host) -> QWidget * { return new DesktopWalletOnboarding(&host); };
    routes.assetsPage = [](WalletHost &host) -> QWidget * { return new MyAssetsPage(&host); };

    routes.openTransfer = openTransfer;
    routes.openHistory = openHistory;
    routes.selectToken = TokenSelectionDialog::show;
    routes.openTokenManager = TokenManagerPage::show;
    routes.openReceive = [](QWidget *context, AccountAddressData account, NetworkData network) {
        // The page's constructor takes the network before the account, the reverse of this entry's
        // parameters. The task is dropped, so the caller goes on while the page is open.
        pushWalletPage(context, new ReceivePage(WalletHost::of(context), std::move(network), std::move(account)));
    };

    // The management pages are shown without a completion: the account and
    // the node are read again at once (the assets controller also follows
    // the account's change events).
    routes.openWalletDetail = [](QWidget *context, AccountAddressData account) -> QCoro::Task<void> {
        WalletDetailPage::show(context, WalletHost::of(context), account);
        // Makes the lambda a coroutine whose task is already done when the caller gets it.
        co_return;
    };
    routes.openNodePage = [](QWidget *context, QString chainId, QString chainType) -> QCoro::Task<void> {
        NodePage::show(context, WalletHost::of(context), chainId, chainType);
        co_return;
    };
    routes.addCustomNetwork = [](QWidget *context) { return EvmCustomNetworkPage::show(context, nullptr); };

    routes.scanQrCode = [](QWidget *context) { return QRScanPage::show(context); };
    routes.checkAddressRisk = checkWalletAddressRisk;
    return routes;
}

} // namespace qv::wallet
