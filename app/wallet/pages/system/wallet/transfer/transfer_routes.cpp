/*
 * Opens the transfer and history pages from any wallet widget: each function finds the host of the
 * context, builds the page with that host's dependencies and pushes it. The transfer hands the
 * route's result back, while the history has none to give.
 */
#include "app/wallet/pages/system/wallet/transfer/transfer_routes.h"

#include "app/wallet/pages/home/transaction/transaction_history_page.h"
#include "app/wallet/pages/host/wallet_host.h"
#include "app/wallet/pages/host/wallet_routes.h"
#include "app/wallet/pages/system/wallet/transfer/transfer_page.h"

#include <QPointer>

namespace qv::wallet::TransferRoutes {

QCoro::Task<QVariant> openTransfer(QWidget *context, QList<AddressBalanceData> tokens, AddressBalanceData token,
                                   QString toAddress)
{
    WalletHost *host = WalletHost::of(context);
    auto *page = new TransferPage(TransferPage::depsFor(host), std::move(tokens), std::move(token), toAddress);
    page->open();
    co_return co_await pushWalletPage(context, page);
}

void openHistory(QWidget *context, std::optional<AddressBalanceData> asset)
{
    WalletHost *host = WalletHost::of(context);
    auto *page = new TransactionHistoryPage(TransactionHistoryPage::depsFor(host), std::move(asset));
    // The lambda captures nothing because its temporary object is gone after this statement; the
    // parameters live on in the coroutine's frame.
    [](QPointer<QWidget> ctx, TransactionHistoryPage *p) -> QCoro::Task<void> {
        co_await pushWalletPage(ctx.data(), p);
    }(context, page);
}

} // namespace qv::wallet::TransferRoutes
