/*
 * Forwards calls from other wallet screens to the page classes that do the work, so callers need
 * just the narrow header. The functions returning a task are not coroutines themselves: they hand
 * back the page's own task for the caller to await.
 */
#include "app/wallet/pages/manage/manage_routes.h"

#include "app/wallet/pages/manage/details/wallet_detail_page.h"
#include "app/wallet/pages/manage/network/custom_network_pages.h"
#include "app/wallet/pages/manage/nodes/node_page.h"
#include "app/wallet/pages/manage/qr/qr_scan_page.h"
#include "app/wallet/pages/system/wallet/network/select_wallet_network_dialog.h"

namespace qv::wallet {

void showWalletDetailPage(QWidget *context, WalletHost *host, const AccountAddressData &account)
{
    WalletDetailPage::show(context, host, account);
}

void showNodePage(QWidget *context, WalletHost *host, const QString &chainId, const QString &chainType)
{
    NodePage::show(context, host, chainId, chainType);
}

QCoro::Task<std::optional<QString>> scanQrCode(QWidget *context)
{
    return QRScanPage::show(context);
}

QCoro::Task<bool> showCustomNetworkPage(QWidget *context, WalletHost *host, std::optional<NetworkData> info,
                                        bool isEdit)
{
    return EvmCustomNetworkPage::show(context, host, std::move(info), isEdit);
}

// A hook that is already set is kept, so a repeated call changes nothing.
void installWalletManageHooks()
{
    // The network list's "add custom network" opens the custom network page.
    if (!SelectWalletNetworkDialog::addCustomNetwork) {
        SelectWalletNetworkDialog::addCustomNetwork = [](QWidget *context) {
            // No host is at hand here, so null is passed and the page finds it from the context;
            // without network data it opens as an empty form for adding.
            return EvmCustomNetworkPage::show(context, nullptr);
        };
    }
}

} // namespace qv::wallet
