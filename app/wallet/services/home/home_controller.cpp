/*
 * Drives the home screen: the bottom tabs, deep links, visited DApps and the hooks given to the
 * DApp browser. onInit() subscribes to links and kit events, and onClose() lets go of the links. A
 * tab change updates the shared tab state, rebuilds the bar and fires events; the assets tab also
 * starts a delayed refresh. Links go through a debounced step before a browser is created on
 * demand. Work that can finish late holds a QPointer to the controller, since the controller may
 * be gone by then.
 */
#include "app/wallet/services/home/home_controller.h"

#include "app/wallet/services/browser/wallet_browser.h"
#include "app/wallet/services/data/chain_data_service.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/records/dapp_model_x.h"
#include "app/wallet/services/risk/dapp_favorite.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "platform/app_links.h"
#include "platform/log.h"

#include <QDateTime>
#include <QUrlQuery>

namespace qv::wallet {

namespace {

// One row of the tab table; reviewToo marks the tabs that stay visible in review mode.
struct TabSpec
{
    HomeTab page;
    const char *icon;
    const char *selectedIcon;
    const char *labelKey;
    bool reviewToo;
};

// The order here is the order on the bar. In review mode only the first and last rows remain, so
// index 1 then means profile instead of dappDiscovery.
constexpr TabSpec kTabs[] = {
    {HomeTab::myAssets, "icon_home.png", "icon_home_selected.png", "home", true},
    {HomeTab::dappDiscovery, "icon_discovery.png", "icon_discovery_selected.png", "discover", false},
    {HomeTab::activity, "icon_activity.png", "icon_activity_selected.png", "", false},
    {HomeTab::option, "points.png", "points_selected.png", "", false},
    {HomeTab::profile, "icon_profile.png", "icon_profile_selected.png", "me", true},
};

} // namespace

HomeController::HomeController(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_events(deps.kit ? &deps.kit->eventBus() : nullptr)
{
    // The clock must be set before the next line calls it.
    nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_lastConfigLoadMs = nowMs();
    // Each start of the timer leads to one refresh.
    m_assetsWorker.setSingleShot(true);
    connect(&m_assetsWorker, &QTimer::timeout, this, [this] {
        // The pointer is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](QPointer<HomeController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->assetsTabRefresh();
        }(this);
    });
}

HomeController::~HomeController() = default;

void HomeController::onInit()
{
    m_lastConfigLoadMs = nowMs();
    // Each window has a home controller; the links open in one of them only.
    if (AppLinks *links = m_deps.links; links && links->claim(this)) {
        // A link that arrived before this controller was listening is taken first, then later ones
        // come by signal.
        if (const std::optional<QString> first = links->takeInitialLink())
            resolveLink(*first);
        // Kept so that onClose() can cut exactly this connection.
        m_linkConnection = connect(links, &AppLinks::linkReceived, this, &HomeController::resolveLink);
    }
    loadBottomNavigation();
    m_events.listen<AppConfigChangedEvent>([this](const AppConfigChangedEvent &) { loadBottomNavigation(); });
    m_events.listen<DappSearchEvent>([this](const DappSearchEvent &e) { recordDappVisit(e); });
}

void HomeController::onClose()
{
    disconnect(m_linkConnection);
    if (m_deps.links)
        m_deps.links->release(this);
}

QList<BottomNavigationBarItemData> HomeController::navigationBarItemData() const
{
    QList<BottomNavigationBarItemData> items;
    for (const TabSpec &tab : kTabs) {
        // Hidden tabs are left out entirely, which shifts the positions of those after them.
        if (m_isReviewMode && !tab.reviewToo)
            continue;
        BottomNavigationBarItemData item;
        item.page = tab.page;
        item.icon = QStringLiteral("assets/images/home/")
                    + QLatin1String(m_currentTab == tab.page ? tab.selectedIcon : tab.icon);
        item.labelKey = QLatin1String(tab.labelKey);
        items.append(item);
    }
    return items;
}

void HomeController::loadBottomNavigation()
{
    // The flag must be updated before the items are built, as they depend on it. Without a config
    // service the full bar is shown.
    m_isReviewMode = m_deps.config ? m_deps.config->appConfig().isIosReview : false;
    m_items = navigationBarItemData();
    emit changed();
}

void HomeController::onBottomNavigationBarChange(int index)
{
    // The index is a position in the filtered bar, so it is resolved against the same filtered
    // list and not against kTabs.
    const QList<BottomNavigationBarItemData> items = navigationBarItemData();
    if (index < 0 || index >= items.size())
        return;
    m_currentIndex = index;
    const HomeTab target = items[index].page;
    // Tapping the current tab only notifies the view; no tab event or refresh follows.
    if (target == m_currentTab) {
        emit changed();
        return;
    }
    // Set before the rebuild, so the new tab gets its selected icon.
    m_currentTab = target;
    loadBottomNavigation();
    WalletKit *kit = m_deps.kit;
    kit->eventBus().fire(HomeTabChangeEvent{target});
    switch (target) {
    case HomeTab::myAssets:
        ++m_assetsTabTick;
        // loadBottomNavigation() has already emitted once, but before the tick was raised, so
        // listeners are told again.
        emit changed();
        // A running timer is left alone, so switching back and forth neither postpones the refresh
        // nor adds a second one.
        if (!m_assetsWorker.isActive())
            m_assetsWorker.start(assetsRefreshDelay);
        break;
    case HomeTab::activity:
        kit->throttle().throttle([kit] { kit->eventBus().fire(ActivityEvent{}); }, activityThrottle,
                                 QStringLiteral("user_item"));
        break;
    case HomeTab::option:
        kit->throttle().throttle([kit] { kit->eventBus().fire(OptionEvent{}); }, activityThrottle,
                                 QStringLiteral("user_item"));
        break;
    default:
        break;
    }
}

QCoro::Task<void> HomeController::assetsTabRefresh()
{
    QPointer<HomeController> self(this);
    if (ChainDataService *chains = m_deps.chainData) {
        // The chain list loads on its own and is not awaited, so a slow load does not hold up the
        // steps below.
        [](QPointer<ChainDataService> service) -> QCoro::Task<void> {
            if (service)
                co_await service->loadChainList();
        }(chains);
    }
    if (ConfigService *config = m_deps.config) {
        const bool stored = config->storage().appConfig().has_value();
        // Config is reloaded when none is stored or when the last load is older than
        // configStaleMs; otherwise this step is skipped.
        if (!stored || nowMs() - m_lastConfigLoadMs > configStaleMs) {
            co_await config->loadData();
            // The controller may have been destroyed during the load, so no member is touched
            // before this check.
            if (!self)
                co_return;
            // The age is counted from the end of the load, not from its start.
            m_lastConfigLoadMs = nowMs();
        }
    }
    // The balance event needs a current account; the final signal is emitted with or without one.
    if (m_deps.data) {
        if (const std::optional<AccountAddressData> &account = m_deps.data->currentAccount())
            m_deps.kit->eventBus().fire(
                AccountBalanceChangeEvent{account->chainType, account->chainid, account->address, true});
    }
    emit assetsTabRefreshed();
}

void HomeController::recordDappVisit(const DappSearchEvent &event)
{
    if (event.url.isEmpty() || !m_deps.data)
        return;
    AppDatabase &db = m_deps.data->database();
    auto found = db.dapps().findDappByUrl(event.url);
    // The lookup has three outcomes: an error is logged and ends here, a found row is updated, and
    // an empty result leads to a new row.
    if (!found) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("findDappByUrl fail. e:") + found.error());
        return;
    }
    if (found.value()) {
        // A known DApp only gets its search status and time refreshed; its stored name stays as it
        // is.
        if (auto updated = db.dapps().updateDappSearchStatus(true, nowMs(), found.value()->url); !updated)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("updateDappSearchStatus fail. e:") + updated.error());
        return;
    }
    DappModelX dapp;
    dapp.name = event.title;
    dapp.url = event.url;
    dapp.description = QString();
    ServerDataManager(db, &m_deps.kit->eventBus()).saveLocalDapps({dapp});
}

void HomeController::resolveLink(const QString &link)
{
    QPointer<HomeController> self(this);
    // All links share one debounce key, whatever their content. The callback runs later, hence the
    // guarded pointer.
    m_deps.kit->debouncer().run(
        [self, link] {
            if (self)
                self->openDeepLink(link);
        },
        deepLinkDelay, QStringLiteral("open_url"));
}

void HomeController::openDeepLink(const QString &link)
{
    const QUrl uri(link);
    // Links with another scheme are ignored without a signal.
    if (uri.scheme() != QLatin1String("dapp"))
        return;
    const QUrlQuery query(uri);
    const bool present = query.hasQueryItem(QStringLiteral("url"));
    // Percent escapes are decoded, so "%3A%2F%2F" in the parameter becomes "://".
    const QString url = query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    // Emitted for each dapp link, even when the url parameter is missing or empty; deepLinkOpened
    // follows only for a non-empty one.
    emit dappLinkArrived(url);
    if (!present || url.isEmpty())
        return;
    emit deepLinkOpened(url);
    if (WalletBrowser *browser = dappBrowserController()) {
        [](WalletBrowser *b, QString u, QPointer<HomeController> self) -> QCoro::Task<void> {
            if (!self)
                co_return;
            const Status opened = co_await b->openUrl(u, QString(), true);
            if (!opened)
                qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("open deep link fail: ") + opened.error());
        }(browser, url, this);
    }
}

WalletBrowser *HomeController::dappBrowserController()
{
    // The browser is created on first need and then reused. Without a factory the result is null,
    // and callers must check for it.
    if (!m_browser && m_deps.makeBrowser)
        m_browser = m_deps.makeBrowser();
    return m_browser;
}

WalletBrowserHooks HomeController::browserHooks()
{
    WalletBrowserHooks hooks;
    hooks.onCreateShortcut = [](const QString &) { return false; };
    // The hooks capture no pointer to this controller, so they stay usable after it is gone; the
    // data service is held through a QPointer and checked on each call.
    QPointer<DataService> data = m_deps.data;
    hooks.onFavorite = [data](const QString &tabUrl) {
        const QUrl uri(tabUrl);
        QString origin = uri.scheme() + QStringLiteral("://") + uri.host();
        // QUrl::port() gives -1 when the URL names no port. A tab on port 8443 gets ":8443"
        // appended, and path and query are dropped in any case.
        if (uri.port() >= 0)
            origin += u':' + QString::number(uri.port());
        if (!data)
            return false;
        // True only once stored: where no row has the origin, a new one is kept.
        const Status stored = DappFavorite::favoriteOrigin(&data->database(), origin, std::nullopt);
        if (!stored)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("updateDapp fail. e:") + stored.error());
        return stored.ok();
    };
    std::function<QCoro::Task<bool>(QString)> check = m_deps.checkAddressRisk;
    hooks.onCheckUrl = [check](QUrl url) -> QCoro::Task<bool> {
        // The callable is copied into the coroutine's frame, because the closure holding check may
        // be destroyed while the call is suspended.
        const std::function<QCoro::Task<bool>(QString)> risk = check;
        // With no risk check configured, the answer is true for each URL.
        if (!risk)
            co_return true;
        co_return co_await risk(url.toString());
    };
    return hooks;
}

} // namespace qv::wallet
