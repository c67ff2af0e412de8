#pragma once

// DApp windows and the wallet browser, composed for the windows:
// - the main window's launcher (catalogue DApps and outside links open in
//   DApp windows of their own through the window registry);
// - the page of a DApp window by its container: the web page with or
//   without the first-party bridge, or, for a web3 DApp, the window's wallet
//   app with the wallet browser (closing the browser closes the window);
// - the wallet browser of a window's wallet host, with the provider's request
//   sheets over the wallet app.
//
// Main thread.

#include "app/core/json/json.h"

#include <functional>

class DesktopWindows;
class QWidget;
class WindowContext;

namespace qv::wallet {
class WalletHost;
}

namespace DappWindows {

// Binds the window's DappApi to its session (product token, IM credentials).
void bindDappApi(WindowContext &window);

// Installs the main window's DApp launcher over `windows`.
void installLauncher(WindowContext &main, DesktopWindows &windows);
// A secondary window opens outside pages and the wallet's DApps through the
// main window's launcher.
void shareLauncher(WindowContext &window, const WindowContext &main);

// The root page of a DApp window for its arguments ({route: "dapp", dapp,
// untrusted_web}).
QWidget *buildPage(const Json &args, WindowContext &window);

// Gives the window's wallet host its wallet browser: the browser page pushed
// on the wallet app's navigator, the request sheets over it. `onBrowserPopped`
// runs whenever the browser page was closed. `newTabUrl`/`newTabTitle`: the
// page the tab grid's "+" opens in a new tab (empty: "+" closes the browser page).
void installWalletBrowser(WindowContext &window, qv::wallet::WalletHost &host, bool restoreCachedTabs,
                          std::function<void()> onBrowserPopped = {}, QString newTabUrl = {},
                          QString newTabTitle = {});

} // namespace DappWindows
