#include "app/wallet/pages/host/wallet_home_routes.h"

#include "app/wallet/pages/home/desktop/desktop_wallet_onboarding.h"
#include "app/wallet/pages/home/desktop/interim_assets_dashboard.h"
#include "app/wallet/pages/host/wallet_host.h"

namespace qv::wallet::WalletHomeRoutes {

QWidget *desktopAssetsDashboard(WalletHost &host)
{
    return new InterimAssetsDashboard(&host);
}

QWidget *desktopWalletOnboarding(WalletHost &host)
{
    return new DesktopWalletOnboarding(&host);
}

QWidget *myAssetsPage(WalletHost &host)
{
    return new InterimAssetsDashboard(&host);
}

} // namespace qv::wallet::WalletHomeRoutes
