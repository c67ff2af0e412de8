#pragma once

// The wallet screens' side of one window: the start-up (Web3WalletBootstrap),
// the controllers the Assets tab gate registers for the window's life
// (MyAssetsController, then HomeController), the nested navigator through
// which wallet code outside a page reaches the screens, the toasts and
// notices of its screens, and the dialogs and loading overlay installed into
// the wallet core.
//
// One per window (the window context keeps it); pages find it with of().
// Main thread.

#include "app/core/json/json.h"
#include "app/ui/app_navigator.h"
#include "app/wallet/pages/base/copy_handler.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/pages/base/network_util.h"
#include "app/wallet/pages/base/web3_wallet_bootstrap.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QUrl;
class QWidget;

class AppNavigator;

namespace qv::wallet {

class ChainDataService;
class ConfigService;
class DataService;
class HomeController;
class MyAssetsController;
class QrScanSource;
class ThrottleUtil;
class WalletBrowser;
class WalletContainer;
class WalletKit;
class WalletDialogs;
struct WalletRoutes;

class WalletHost : public QObject
{
    Q_OBJECT
public:
    using Deps = Web3WalletBootstrap::Deps;

    explicit WalletHost(Deps deps, QObject *parent = nullptr);
    ~WalletHost() override;
    Q_DISABLE_COPY(WalletHost)

    // The dynamic property by which a wallet app widget names its host
    // (a QObject * to this).
    static constexpr const char *kHostProperty = "qvWalletHost";

    // The host of the wallet app that holds `widget`, else of its window; null when none.
    static WalletHost *of(const QWidget *widget);

    Web3WalletBootstrap &bootstrap() { return *m_bootstrap; }
    // Null until the start made them.
    WalletContainer *container() const;
    DataService *data() const;
    ConfigService *config() const;
    ChainDataService *chainData() const;
    WalletKit *kit() const;

    // What the wallet's screens tell the user: the toast (its toaster is
    // installed by WalletHostApp), the copy with its "copied" toast (the
    // clipboard likewise) and the throttled offline notice.
    DoToast &toast() { return m_toast; }
    CopyHandler &copyHandler() { return m_copyHandler; }
    NetworkUtil &networkUtil() { return m_networkUtil; }

    // The Assets tab gate's step after a successful start: makes the assets
    // controller, then the home controller, once for the window's life.
    void registerControllers();
    MyAssetsController *assetsController() const { return m_assets.get(); }
    HomeController *homeController() const { return m_home.get(); }

    // The nested navigator of the window's wallet app (set by WalletHostApp).
    AppNavigator *navigator() const { return m_navigator; }
    void setNavigator(AppNavigator *navigator);

    // The wallet browser of the window (the web3 browser installs its maker);
    // null while none can be made.
    std::function<WalletBrowser *(WalletHost &)> browserFactory;
    // A plain titled web page for documents (the terms of service), made on
    // the web-view layer; its back button calls `back`. Null while none can
    // be made.
    std::function<QWidget *(const QString &title, const QUrl &url, std::function<void()> back)> webPageFactory;
    // The ways between the wallet flows of this window (standardWalletRoutes
    // unless replaced).
    WalletRoutes &routes() { return *m_routes; }
    const WalletRoutes &routes() const { return *m_routes; }

    // Where the QR scanner page takes its pictures from (unset: the default
    // camera); tests and shots give a still picture.
    std::function<std::unique_ptr<QrScanSource>()> qrScanSource;

signals:
    void navigatorChanged();
    void controllersRegistered();

private:
    const std::unique_ptr<ThrottleUtil> m_throttle;
    DoToast m_toast;
    CopyHandler m_copyHandler; // uses m_throttle and m_toast
    NetworkUtil m_networkUtil; // uses m_throttle and m_toast
    std::unique_ptr<Web3WalletBootstrap> m_bootstrap;
    std::unique_ptr<WalletRoutes> m_routes;
    // In creation order: the home controller uses the assets controller.
    std::unique_ptr<MyAssetsController> m_assets;
    std::unique_ptr<HomeController> m_home;
    QPointer<AppNavigator> m_navigator;
};

} // namespace qv::wallet
