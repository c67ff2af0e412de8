/*
 * Thin factories for the wallet's home pages: each call makes a new page bound to the given host
 * and returns it without a parent, so the caller has to place it in a widget tree.
 */
#include "app/wallet/pages/host/wallet_home_routes.h"

#include "app/wallet/pages/assets/desktop_assets_dashboard.h"
#include "app/wallet/pages/assets/my_assets_page.h"
#include "app/wallet/pages/home/desktop/desktop_wallet_onboarding.h"
#include "app/wallet/pages/host/wallet_host.h"

namespace qv::wallet::WalletHomeRoutes {

QWidget *desktopAssetsDashboard(WalletHost &host)
{
    return new DesktopAssetsDashboard(&host);
}

QWidget *desktopWalletOnboarding(WalletHost &host)
{
    return new DesktopWalletOnboarding(&host);
}

QWidget *myAssetsPage(WalletHost &host)
{
    return new MyAssetsPage(&host);
}

} // namespace qv::wallet::WalletHomeRoutes
