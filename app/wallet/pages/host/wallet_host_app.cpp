/*
 * Hosts the wallet's navigator and lends this widget's dialogs, toasts and loading overlay to the
 * window's shared wallet core. install() runs as soon as the core's container exists, at
 * construction or on the bootstrap's ready signal, and uninstall() takes the layers back in the
 * destructor. The core gets plain pointers to objects owned here, so this pairing keeps it from
 * using them after they are gone.
 */
#include "app/wallet/pages/host/wallet_host_app.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_navigator.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/host/wallet_host_layers.h"
#include "app/wallet/pages/host/wallet_nav_pop_observer.h"
#include "app/wallet/pages/host/wallet_phone_stage.h"
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/wallet_container.h"

#include <QClipboard>
#include <QGuiApplication>

namespace qv::wallet {

WalletHostApp::WalletHostApp(WalletHost *host, QWidget *home, Options options, QWidget *parent)
    : QWidget(parent), m_host(host), m_options(options)
{
    setObjectName(QStringLiteral("wallet-host-app"));
    setProperty(WalletHost::kHostProperty, QVariant::fromValue<QObject *>(host));
    m_navigator = new AppNavigator(this);
    m_navigator->setObjectName(QStringLiteral("wallet-navigator"));
    if (options.phoneStage) {
        usePhoneStage(*m_navigator);
        m_observer = new WalletNavPopObserver(m_navigator, this);
    }
    if (home)
        m_navigator->setHome(home);
    m_toast = std::make_unique<WalletToasts>(this);
    m_loading = std::make_unique<WalletLoading>(this);
    m_prompt = std::make_unique<WalletPasswordPromptUi>(host);
    if (m_host) {
        m_host->setNavigator(m_navigator);
        // Connected before the direct call: a core that is already running is served at once, a
        // later one by the signal, and m_installed makes any further call do nothing.
        connect(&m_host->bootstrap(), &Web3WalletBootstrap::ready, this, &WalletHostApp::install);
        install();
    }
    ThemeLook::follow(this, [this] {
        // Checked at each call, as the kit may not exist yet or the host may be gone.
        if (m_host && m_host->kit())
            m_host->kit()->setL10n(walletStrings());
    });
}

// Runs before the members are destroyed, while the pointers compared in uninstall() are still
// valid.
WalletHostApp::~WalletHostApp()
{
    uninstall();
}

void WalletHostApp::install()
{
    WalletContainer *core = m_host ? m_host->container() : nullptr;
    if (!core || m_installed)
        return;
    m_installed = true;
    core->setDialogs(WalletDialogs{m_prompt.get(), m_loading.get()});
    m_host->toast().setToaster(m_toast.get());
    // Captures nothing of this widget, so the writer does not depend on its lifetime.
    m_host->copyHandler().setClipboardWriter(
        [](const QString &text) { QGuiApplication::clipboard()->setText(text); });
    core->kit().setL10n(walletStrings());
    // The connections are kept so that uninstall() can cut them; their lambdas hold plain pointers
    // into the host.
    if (ConfigService *config = core->config()) {
        NetworkUtil *network = &m_host->networkUtil();
        m_offline = connect(config, &ConfigService::requestRefusedOffline, this,
                            [network] { network->networkMessage(); });
    }
    if (DataService *data = core->dataService()) {
        DoToast *toast = &m_host->toast();
        m_optionsNotCleared = connect(data, &DataService::optionListNotCleared, this, [toast](const QString &error) {
            toast->baseToast(AppStrings::f(QStringLiteral("wallet.clearFailed"), {{QStringLiteral("error"), error}}));
        });
    }
}

// Withdraws only what is still this widget's own. If another app has since put its navigator,
// loading layer or toaster into the same host, the comparisons fail and that app's stay in place.
void WalletHostApp::uninstall()
{
    if (!m_host)
        return;
    // Stands before the m_installed check because the constructor sets the navigator even when no
    // core was there to install into.
    if (m_host->navigator() == m_navigator)
        m_host->setNavigator(nullptr);
    if (!m_installed)
        return;
    disconnect(m_offline);
    disconnect(m_optionsNotCleared);
    if (WalletContainer *core = m_host->container()) {
        if (core->dialogs().loading == m_loading.get())
            core->setDialogs(WalletDialogs{});
    }
    if (m_host->toast().toaster() == m_toast.get())
        m_host->toast().setToaster(nullptr);
    m_installed = false;
}

// The page kind matters: the pop observer counts page routes only.
void WalletHostApp::pushHomeMain()
{
    if (!m_host)
        return;
    const WalletRoutes &routes = m_host->routes();
    QWidget *page = m_options.desktopDashboard ? routes.assetsDashboard(*m_host) : routes.assetsPage(*m_host);
    m_navigator->pushRoute(page, AppNavigator::RouteKind::Page, QString::fromLatin1(WalletRoutes::kHomeMain));
}

// No layout manages the children, so the navigator is sized by hand, and the overlay is raised to
// stay above it.
void WalletHostApp::resizeEvent(QResizeEvent *)
{
    m_navigator->setGeometry(rect());
    if (m_loading->overlay()) {
        m_loading->overlay()->setGeometry(rect());
        m_loading->overlay()->raise();
    }
}

} // namespace qv::wallet
