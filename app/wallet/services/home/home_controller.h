#pragma once

// The long-lived controller of the wallet home: the home's tabs (the desktop
// draws no tab bar, but the tab model drives the events below and brings the
// home back to its first tab when a flow ends), the wallet browser with the
// wallet's host callbacks, "dapp" deep links (only the last link of a burst
// opens, deepLinkDelay after it arrived), DApp visits recorded in dapp_info,
// and the refresh assetsRefreshDelay (1.3 s) after the assets tab is selected:
// the chain list, the remote configuration when none is stored or it is older
// than configStaleMs, and a balance event for the current account.
//
// One per window, registered by the Assets tab gate after MyAssetsController.
// Main thread.

#include "app/wallet/services/events/event_manager.h"
#include "app/wallet/services/events/wallet_events.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class AppLinks;

namespace qv::wallet {

class ChainDataService;
class ConfigService;
class DataService;
class WalletBrowser;
class WalletKit;

// One entry of the tab list (icon paths under assets/images/home/).
struct BottomNavigationBarItemData
{
    HomeTab page = HomeTab::myAssets;
    QString icon;       // as shown (the selected variant for the selected tab)
    QString labelKey;   // wallet string key; empty: no label
};

// What the wallet gives the browser it hosts.
struct WalletBrowserHooks
{
    std::function<bool(const QString &url)> onCreateShortcut;
    std::function<bool(const QString &tabUrl)> onFavorite;
    std::function<QCoro::Task<bool>(QUrl url)> onCheckUrl;
};

class HomeController : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        WalletKit *kit = nullptr;             // required: bus, throttle, debounce
        DataService *data = nullptr;          // required
        ConfigService *config = nullptr;      // required
        ChainDataService *chainData = nullptr; // may be null
        AppLinks *links = nullptr;            // deep links; null: none
        // Makes the window's wallet browser; null or returning null: no browser.
        std::function<WalletBrowser *()> makeBrowser;
        // The address check of the browser (the risk check); unset: allowed.
        std::function<QCoro::Task<bool>(QString text)> checkAddressRisk;
    };

    explicit HomeController(Deps deps, QObject *parent = nullptr);
    ~HomeController() override;
    Q_DISABLE_COPY(HomeController)

    void onInit();
    void onClose();

    HomeTab currentTab() const { return m_currentTab; }
    int currentIndex() const { return m_currentIndex; }
    bool isReviewMode() const { return m_isReviewMode; }
    int assetsTabTick() const { return m_assetsTabTick; }
    qint64 lastConfigLoadMs() const { return m_lastConfigLoadMs; }
    const QList<BottomNavigationBarItemData> &navigationBarItems() const { return m_items; }

    // The tab list for the current review flag and tab, built anew.
    QList<BottomNavigationBarItemData> navigationBarItemData() const;
    void onBottomNavigationBarChange(int index);

    // The wallet browser (made on first use); null while none can be made.
    WalletBrowser *dappBrowserController();
    WalletBrowserHooks browserHooks();

    // A link from the operating system (launch or a later start).
    void resolveLink(const QString &link);

    // Scaled by tests.
    std::chrono::milliseconds assetsRefreshDelay{1300};
    std::chrono::milliseconds deepLinkDelay{2000};
    std::chrono::milliseconds activityThrottle{1000};
    qint64 configStaleMs = 5000;
    std::function<qint64()> nowMs;

signals:
    void changed();
    // The assets-tab refresh ran (tests).
    void assetsTabRefreshed();
    // A "dapp" link came in with `url` (its "url" parameter, possibly empty);
    // the wallet screens say "open <url>".
    void dappLinkArrived(const QString &url);
    // A "dapp" link was handed to the browser (tests).
    void deepLinkOpened(const QString &url);

private:
    void loadBottomNavigation();
    void recordDappVisit(const DappSearchEvent &event);
    QCoro::Task<void> assetsTabRefresh();
    void openDeepLink(const QString &link);

    Deps m_deps;
    EventManager m_events;
    HomeTab m_currentTab = HomeTab::myAssets;
    int m_currentIndex = 0;
    bool m_isReviewMode = false;
    int m_assetsTabTick = 0;
    qint64 m_lastConfigLoadMs = 0;
    QList<BottomNavigationBarItemData> m_items;
    QTimer m_assetsWorker;
    WalletBrowser *m_browser = nullptr;
    QMetaObject::Connection m_linkConnection;
};

} // namespace qv::wallet
