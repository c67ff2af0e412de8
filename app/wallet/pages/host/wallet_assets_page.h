#pragma once

// The Assets tab of the main window: the window's wallet app with the phone
// stage, whose home is the wallet gate.

class QWidget;
class WindowContext;

namespace qv::wallet {

class WalletHost;

// The window's wallet host, made on first use with the window's secret store
// and sign-in gate.
WalletHost &walletHostFor(WindowContext &window);

// The Assets tab's page.
QWidget *createWalletAssetsPage(WalletHost *host, QWidget *parent = nullptr);

} // namespace qv::wallet
