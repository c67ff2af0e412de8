/*
 * Ties together the wallet parts of one window and hands them out to its screens. The service
 * getters read through the bootstrap's container on each call, so they give null until a start has
 * made it. registerControllers() builds the two controllers from those services and does nothing
 * before the core has started. of() and walletRoutes() lead from a widget to its host and the
 * host's route table.
 */
#include "app/wallet/pages/base/wallet_host.h"

#include "app/ui/app_navigator.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/services/home/home_controller.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/utils/throttle_util.h"
#include "app/wallet/services/wallet_container.h"
#include "platform/app_links.h"
#include "platform/window_context.h"

#include <QVariant>

namespace qv::wallet {

// The copy handler starts without a clipboard writer, so copies only log an error until the UI
// installs one. m_bootstrap also has this host as its QObject parent; the unique_ptr deletes it
// first, which takes it off the child list.
WalletHost::WalletHost(Deps deps, QObject *parent)
    : QObject(parent),
      m_throttle(std::make_unique<ThrottleUtil>()),
      m_copyHandler(*m_throttle, m_toast, {}),
      m_networkUtil(*m_throttle, m_toast),
      m_bootstrap(std::make_unique<Web3WalletBootstrap>(std::move(deps), this)),
      m_routes(std::make_unique<WalletRoutes>(standardWalletRoutes()))
{
}

WalletHost::~WalletHost()
{
    // The controllers go before the services they use.
    m_home.reset();
    m_assets.reset();
}

WalletHost *WalletHost::of(const QWidget *widget)
{
    // Starts at the widget itself, so the nearest ancestor that names a host wins over the
    // window's host.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *host = qobject_cast<WalletHost *>(w->property(kHostProperty).value<QObject *>()))
            return host;
    if (WindowContext *window = WindowContext::of(widget))
        return window->find<WalletHost>();
    return nullptr;
}

WalletContainer *WalletHost::container() const
{
    return m_bootstrap->container();
}

DataService *WalletHost::data() const
{
    return container() ? container()->dataService() : nullptr;
}

ConfigService *WalletHost::config() const
{
    return container() ? container()->config() : nullptr;
}

ChainDataService *WalletHost::chainData() const
{
    return container() ? container()->chainDataService() : nullptr;
}

WalletKit *WalletHost::kit() const
{
    return container() ? &container()->kit() : nullptr;
}

void WalletHost::registerControllers()
{
    WalletContainer *core = container();
    if (!core || !core->isStarted())
        return;
    if (!m_assets) {
        MyAssetsController::Deps deps;
        deps.data = core->dataService();
        deps.config = core->config();
        deps.auth = &core->auth();
        deps.bus = &core->kit().eventBus();
        m_assets = std::make_unique<MyAssetsController>(deps);
        m_assets->onInit();
    }
    if (!m_home) {
        HomeController::Deps deps;
        deps.kit = &core->kit();
        deps.data = core->dataService();
        deps.config = core->config();
        deps.chainData = core->chainDataService();
        deps.links = &AppLinks::instance();
        // The callbacks below check this QPointer, so a call after the host is gone does not touch
        // it.
        QPointer<WalletHost> self(this);
        deps.makeBrowser = [self]() -> WalletBrowser * {
            return self && self->browserFactory ? self->browserFactory(*self) : nullptr;
        };
        deps.checkAddressRisk = [self](QString text) -> QCoro::Task<bool> {
            if (!self || !self->routes().checkAddressRisk)
                co_return true;
            co_return co_await self->routes().checkAddressRisk(nullptr, self.data(), std::move(text));
        };
        m_home = std::make_unique<HomeController>(std::move(deps));
        connect(m_home.get(), &HomeController::dappLinkArrived, this, [this](const QString &url) {
            m_toast.baseToast(QStringLiteral("open ") + url);
        });
        m_home->onInit();
    }
    // Sent on each call that finds the core started, even when both controllers already existed.
    emit controllersRegistered();
}

const WalletRoutes &walletRoutes(const QWidget *context, const WalletHost *host)
{
    // Static because a reference to it is returned; its entries are empty functions, to be tested
    // before a call.
    static const WalletRoutes unset;
    if (!host)
        host = WalletHost::of(context);
    return host ? host->routes() : unset;
}

void WalletHost::setNavigator(AppNavigator *navigator)
{
    m_navigator = navigator;
    emit navigatorChanged();
}

} // namespace qv::wallet
