#pragma once

// The wallet's multi-tab browser of one window: the open tabs, the current
// one, the provider set every tab installs, the records of the tabs in the
// preference store and the browser page pushed on the wallet's navigator.
// One per window (the wallet home's, or the standalone one of a window
// without wallet home).
//
// Main thread.

#include "app/web3/browser/browser_pages.h"
#include "app/web3/browser/web_view_tab_cache.h"
#include "app/web3/browser/web_view_tab_data.h"
#include "app/wallet/services/browser/wallet_browser.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;
class QWidget;

namespace qv::web3 {

class ProviderSet;
class WebViewTab;

struct BrowserCallbacks
{
    // The URL check before a new tab (required unless every caller skips it).
    std::function<QCoro::Task<bool>(QUrl)> onCheckUrl;
    std::function<QCoro::Task<bool>(QString)> onCreateShortcut;
    std::function<void(QString)> onToast;
    std::function<QCoro::Task<bool>(WebViewTabData)> onFavorite;
    // The window's DappSearchEvent (url, title, favicon URL).
    std::function<void(QString, QString, QString)> onSearchEvent;
    // A wallet text by key; a null text when the wallet strings are not there.
    std::function<QString(const QString &)> text;
};

class BrowserController : public QObject, public wallet::WalletBrowser
{
    Q_OBJECT
public:
    static constexpr int kDefaultMaxTabs = 6;

    BrowserController(ProviderSet *provider, PreferenceStore &preferences, BrowserCallbacks callbacks,
                      QObject *parent = nullptr);
    ~BrowserController() override;
    Q_DISABLE_COPY(BrowserController)

    ProviderSet *provider() const { return m_provider; }
    const BrowserCallbacks &callbacks() const { return m_callbacks; }

    // The browser page and the navigator it is pushed on.
    BrowserPages &pages() { return m_pages; }

    // Where the default user agent comes from (the web engine's, by default).
    void setDefaultUserAgentSource(std::function<std::optional<QString>()> source)
    {
        m_userAgentSource = std::move(source);
    }
    // The agent of every tab's web view; none until the first openUrl.
    const std::optional<QString> &safariUserAgent() const { return m_safariUserAgent; }

    // Opens `url` in the browser: selects an open tab of that address, else
    // (after the check unless `skipVerify`) makes a new tab. Fails when the
    // address does not parse or the user agent cannot be known.
    QCoro::Task<wallet::Status> openUrl(QString url, QString title, bool skipVerify) override;
    void selectTab(WebViewTab *tab);
    QCoro::Task<void> closeTab(WebViewTab *tab);
    // Closes the current tab; the last one closes the browser page too.
    void closeCurrentTab();
    QCoro::Task<void> closeAllTabs();
    void openBrowser();
    void showTabsView(bool showLimitHint = false);
    void closeBrowser();
    // The tab grid's "+": a new tab of the window's own page where there is one
    // (a DApp window has no page of DApps to go back to), else the browser
    // page is popped so that the user is back where DApps are opened.
    void newTab();
    void setNewTabPage(QString url, QString title);
    QCoro::Task<void> loadTabsFromCache();
    void injectAdInterface();
    QCoro::Task<void> discardTabsAfterBrowserPopped();

    int currentTabIndex() const;
    WebViewTab *currentTab() const;
    QList<WebViewTab *> webViewTabs() const { return m_tabs; }
    int maxTabs() const { return m_maxTabs; }
    bool showRefresh() const { return m_showRefresh; }
    void setShowRefresh(bool show) { m_showRefresh = show; }

    // A wallet text by key, else its fallback (by default the text of the
    // wallet table in the UI language).
    QString text(const QString &key, const QString &fallback) const;
    QString text(const QString &key) const;
    WebViewTabCache &cache() { return m_cache; }

signals:
    // The browser view should rebuild (debounced refresh and direct updates).
    void widgetUpdateRequested();
    // The list of tabs changed.
    void tabsChanged();

private:
    WebViewTab *createWebViewTab(WebViewTabData record, bool restored);
    // A new current tab for `url` (the grid with its notice at the tab limit).
    void addTab(const QString &url, const QString &title, std::optional<QString> cacheKey = std::nullopt);
    void notifyWidgetUpdate();
    void updateTabOrderAndSave();
    void pauseHiddenTabs();
    void afterNextFrame(std::function<void()> action);

    ProviderSet *m_provider;
    WebViewTabCache m_cache;
    BrowserCallbacks m_callbacks;
    std::function<std::optional<QString>()> m_userAgentSource;
    std::optional<QString> m_safariUserAgent;
    QList<WebViewTab *> m_tabs;
    int m_currentIndex = 0;
    QTimer m_debounce;
    int m_maxTabs = kDefaultMaxTabs;
    bool m_showRefresh = true;
    bool m_adInjected = false;
    QString m_newTabUrl;
    QString m_newTabTitle;
    // Last: its page goes before the rest of the browser.
    BrowserPages m_pages;
};

} // namespace qv::web3
