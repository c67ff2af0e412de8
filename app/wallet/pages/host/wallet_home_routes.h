#pragma once

// The pages the wallet host shows in its home: the desktop dashboard (a
// wallet exists), the desktop onboarding (none yet) and the phone-style
// assets page of the "/home_main" route in DApp windows.

class QWidget;

namespace qv::wallet {

class WalletHost;

namespace WalletHomeRoutes {
inline constexpr const char *kHomeMain = "/home_main";

QWidget *desktopAssetsDashboard(WalletHost &host);
QWidget *desktopWalletOnboarding(WalletHost &host);
QWidget *myAssetsPage(WalletHost &host);
} // namespace WalletHomeRoutes

} // namespace qv::wallet
