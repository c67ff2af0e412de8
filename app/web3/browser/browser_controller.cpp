/*
 * Keeps the ordered list of open tabs and the index of the current one, and turns requests to
 * open, select and close tabs into changes of that list, of the saved records and of the pushed
 * browser page. An address passes from openUrl through the URL check to addTab and
 * createWebViewTab; the load follows on a later turn of the event loop. The user agent is worked
 * out once in openUrl and handed to tabs made afterwards, so newTab depends on an earlier
 * successful openUrl. Deferred work holds QPointers, since a tab or the controller may go first.
 */
#include "app/web3/browser/browser_controller.h"

#include "app/wallet/services/l10n/wallet_localizations_delegate.h"
#include "app/web3/browser/ad_handler.h"
#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/web_view_tab.h"
#include "app/webview/web_engine_loader.h"
#include "app/webview/web_engine_port.h"
#include "app/wallet/services/browser/explorer_links.h"
#include "platform/log.h"

#include <QDebug>

#include <algorithm>
#include <QWidget>

namespace qv::web3 {

namespace {

std::optional<QString> engineUserAgent()
{
    webview::WebEngineBackend *backend = webview::WebEngineLoader::backend();
    // No backend gives no agent rather than an empty one, so openUrl fails and asks again on its
    // next call.
    if (!backend)
        return std::nullopt;
    return backend->defaultUserAgent();
}

} // namespace

BrowserController::BrowserController(ProviderSet *provider, PreferenceStore &preferences, BrowserCallbacks callbacks,
                                     QObject *parent)
    : QObject(parent), m_provider(provider), m_cache(preferences), m_callbacks(std::move(callbacks)),
      m_userAgentSource(engineUserAgent)
{
    // Each start() restarts the 500 ms wait, so a burst of changes gives one rebuild: requests at
    // 0, 200 and 400 ms emit once, at about 900 ms.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(500);
    connect(&m_debounce, &QTimer::timeout, this, &BrowserController::widgetUpdateRequested);
}

BrowserController::~BrowserController()
{
    // The list is emptied before the tabs are deleted. The callbacks' QPointer to this object is
    // still set at this point, so a callback during deletion must find no current tab instead of a
    // dying one.
    const auto tabs = m_tabs;
    m_tabs.clear();
    qDeleteAll(tabs);
}

QString BrowserController::text(const QString &key, const QString &fallback) const
{
    if (m_callbacks.text) {
        const QString t = m_callbacks.text(key);
        // Only a null text falls back; an empty but non-null one counts as an answer.
        if (!t.isNull())
            return t;
    }
    return fallback;
}

QString BrowserController::text(const QString &key) const
{
    return text(key, wallet::WalletLocalizationsDelegate::textInUiLanguage(key));
}

int BrowserController::currentTabIndex() const
{
    // Handled apart because the clamp below would get an upper bound of -1, under its lower bound.
    // Otherwise a stale index is pulled into range: 5 with three tabs gives 2.
    if (m_tabs.isEmpty())
        return 0;
    return std::clamp(m_currentIndex, 0, int(m_tabs.size()) - 1);
}

WebViewTab *BrowserController::currentTab() const
{
    return m_tabs.isEmpty() ? nullptr : m_tabs.at(currentTabIndex());
}

void BrowserController::afterNextFrame(std::function<void()> action)
{
    // The controller is the timer's context object, so the action is dropped if the controller is
    // destroyed first.
    QTimer::singleShot(0, this, std::move(action));
}

QCoro::Task<wallet::Status> BrowserController::openUrl(QString url, QString title, bool skipVerify)
{
    // The URL check below may suspend this coroutine for longer than the controller lives. The
    // strings are taken by value for the same reason.
    QPointer<BrowserController> guard(this);
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        co_return wallet::fail(QStringLiteral("invalid url: ") + parsed.errorString());
    if (parsed.scheme().isEmpty())
        url = QStringLiteral("https://") + url;

    if (!m_safariUserAgent) {
        const std::optional<QString> agent = m_userAgentSource ? m_userAgentSource() : std::nullopt;
        if (!agent)
            co_return wallet::fail(QStringLiteral("no default user agent"));
        m_safariUserAgent = wallet::toSafariUserAgent(*agent);
    }
    qv::log::write(qv::log::web3(), qv::log::Level::Debug, u"", QStringLiteral("userAgent: ") + *m_safariUserAgent);

    // An open tab is selected without a new check or search event. The match is on the exact
    // string, so a trailing slash makes a different address.
    for (WebViewTab *tab : std::as_const(m_tabs)) {
        if (tab->data().url == url) {
            selectTab(tab);
            co_return wallet::Status();
        }
    }
    if (!skipVerify) {
        // A missing check refuses the address instead of letting it through.
        if (!m_callbacks.onCheckUrl)
            co_return wallet::fail(QStringLiteral("no url check"));
        const bool allowed = co_await m_callbacks.onCheckUrl(QUrl(url));
        if (!guard)
            co_return wallet::fail(QStringLiteral("browser closed"));
        // A refusal is not an error: the caller gets the same status as for an opened tab.
        if (!allowed)
            co_return wallet::Status();
    }
    if (m_callbacks.onSearchEvent)
        m_callbacks.onSearchEvent(url, title, QString());
    addTab(url, title);
    co_return wallet::Status();
}

void BrowserController::addTab(const QString &url, const QString &title, std::optional<QString> cacheKey)
{
    // With the default limit of 6, the sixth tab is still made at size 5; the next request only
    // shows the grid with its notice.
    if (m_tabs.size() >= m_maxTabs) {
        showTabsView(true);
        return;
    }
    WebViewTabData record;
    record.url = url;
    record.title = title;
    record.order = 0;
    record.quickApp = false;
    record.cacheKey = std::move(cacheKey);
    WebViewTab *tab = createWebViewTab(std::move(record), false);
    // The index must move before pauseHiddenTabs, which resumes whatever currentTab() returns and
    // pauses the rest.
    m_currentIndex = int(m_tabs.indexOf(tab));
    pauseHiddenTabs();
    openBrowser();
    QPointer<WebViewTab> created(tab);
    afterNextFrame([created] {
        if (created)
            created->load();
    });
}

void BrowserController::setNewTabPage(QString url, QString title)
{
    m_newTabUrl = std::move(url);
    m_newTabTitle = std::move(title);
}

void BrowserController::newTab()
{
    if (m_newTabUrl.isEmpty() || !m_safariUserAgent) {
        closeBrowser();
        return;
    }
    // A second tab of an open address keeps a record of its own.
    QString key = m_newTabUrl;
    // With the plain address and "#tab2" taken, the loop settles on "#tab3"; a number freed by a
    // closed tab is used again. The suffix goes into the key only, not into the address that is
    // loaded.
    for (int n = 2; std::any_of(m_tabs.cbegin(), m_tabs.cend(),
                                [&key](const WebViewTab *tab) { return tab->data().cacheKey == key; });
         ++n)
        key = m_newTabUrl + QStringLiteral("#tab%1").arg(n);
    addTab(m_newTabUrl, m_newTabTitle, key);
}

WebViewTab *BrowserController::createWebViewTab(WebViewTabData record, bool restored)
{
    // The position replaces whatever order the record came with, so restored tabs are numbered
    // without gaps even when loadTabsFromCache skips a record.
    record.order = int(m_tabs.size());
    if (!record.cacheKey)
        record.cacheKey = record.url;
    // Copied out before the record is moved from. The update callback compares it with the current
    // tab's key, so a change in a background tab reports a search event but causes no rebuild.
    const QString createdKey = *record.cacheKey;
    WebViewTab::Setup setup;
    setup.provider = m_provider;
    setup.userAgent = m_safariUserAgent.value_or(QString());
    setup.restored = restored;
    QPointer<BrowserController> self(this);
    setup.onDataUpdated = [self, createdKey](const WebViewTabData &data) {
        if (!self)
            return;
        if (self->m_callbacks.onSearchEvent)
            self->m_callbacks.onSearchEvent(data.url, data.title.value_or(QString()), data.faviconUrl.value_or(QString()));
        WebViewTab *current = self->currentTab();
        if (current && current->data().storageKey() == createdKey)
            self->notifyWidgetUpdate();
    };
    setup.save = [self](const WebViewTabData &data) {
        if (self)
            self->m_cache.saveTab(data);
    };
    setup.remove = [self](const QString &key) {
        if (self)
            self->m_cache.deleteTab(key);
    };
    setup.text = m_callbacks.text;
    auto *tab = new WebViewTab(std::move(record), std::move(setup), this);
    m_tabs.append(tab);
    m_cache.saveTab(tab->data());
    emit tabsChanged();
    return tab;
}

void BrowserController::notifyWidgetUpdate()
{
    m_debounce.start();
}

void BrowserController::selectTab(WebViewTab *tab)
{
    // Compares pointers only, so a tab that has already gone is turned away without being touched.
    if (!m_tabs.contains(tab))
        return;
    // The old tab has to be paused before m_currentIndex changes, because currentTab() is derived
    // from it.
    WebViewTab *current = currentTab();
    if (current && current != tab)
        current->pause();
    m_currentIndex = int(m_tabs.indexOf(tab));
    tab->resume();
    openBrowser();
    QPointer<WebViewTab> selected(tab);
    afterNextFrame([selected] {
        if (selected)
            selected->load();
    });
}

QCoro::Task<void> BrowserController::closeTab(WebViewTab *tab)
{
    if (!m_tabs.contains(tab))
        co_return;
    const int closedIndex = int(m_tabs.indexOf(tab));
    tab->disposeKeepAlive();
    // Checked again in case disposing the tab led to its removal from the list.
    if (!m_tabs.contains(tab))
        co_return;
    m_tabs.removeOne(tab);
    tab->deleteFromDisk();
    tab->deleteLater();
    updateTabOrderAndSave();
    // Keeps the same tab current where possible. With A, B, C and C current, closing A moves the
    // index from 2 to 1, still C. Closing a current B leaves 1, now C; closing a current C falls
    // back to B.
    if (m_currentIndex > closedIndex)
        --m_currentIndex;
    else if (m_tabs.isEmpty())
        m_currentIndex = 0;
    else if (m_currentIndex >= m_tabs.size())
        m_currentIndex = int(m_tabs.size()) - 1;
    pauseHiddenTabs();
    emit tabsChanged();
    notifyWidgetUpdate();
}

// Only the current tab runs; the others are paused until selected.
void BrowserController::pauseHiddenTabs()
{
    WebViewTab *current = currentTab();
    for (WebViewTab *tab : std::as_const(m_tabs)) {
        if (tab == current)
            tab->resume();
        else if (!tab->isPaused())
            tab->pause();
    }
}

void BrowserController::updateTabOrderAndSave()
{
    // Stored order follows list position: after the middle of three tabs is closed, the last one's
    // order goes from 2 to 1.
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->data().order = i;
        m_cache.saveTab(m_tabs[i]->data());
    }
}

void BrowserController::closeCurrentTab()
{
    // The task is not awaited: closeTab starts at once and has no suspension point, so m_tabs is
    // already up to date for the check below. A co_await added there would break this.
    if (WebViewTab *tab = currentTab())
        closeTab(tab);
    // No tab left to show: the browser page goes (a DApp window with it).
    if (m_tabs.isEmpty())
        closeBrowser();
}

QCoro::Task<void> BrowserController::closeAllTabs()
{
    // Works on a copy with the member already empty, so callbacks fired while the tabs go find no
    // current tab. The browser page is left as it is.
    const auto tabs = m_tabs;
    m_tabs.clear();
    m_currentIndex = 0;
    for (WebViewTab *tab : tabs) {
        tab->deleteFromDisk();
        tab->disposeKeepAlive();
        tab->deleteLater();
    }
    m_cache.clearAll();
    emit tabsChanged();
    co_return;
}

void BrowserController::openBrowser()
{
    // The choice of page is recorded even without a navigator.
    m_pages.select(BrowserPageIndex::browser);
    if (!m_pages.hasNavigator())
        return;
    emit widgetUpdateRequested();
    if (m_pages.isOpen() && m_tabs.isEmpty()) {
        closeBrowser();
        m_pages.refresh();
        return;
    }
    m_pages.show();
}

void BrowserController::showTabsView(bool showLimitHint)
{
    m_pages.select(BrowserPageIndex::tabs);
    if (!m_pages.hasNavigator())
        return;
    m_pages.show();
    if (!showLimitHint)
        return;
    QPointer<BrowserController> self(this);
    afterNextFrame([self] {
        if (!self || !self->m_callbacks.onToast)
            return;
        self->m_callbacks.onToast(self->text(QStringLiteral("max_tabs_reached")));
    });
}

void BrowserController::closeBrowser()
{
    m_pages.close();
}

QCoro::Task<void> BrowserController::loadTabsFromCache()
{
    const auto old = m_tabs;
    m_tabs.clear();
    qDeleteAll(old);
    m_currentIndex = 0;
    // Must come before the tabs are made, since they take their handlers from the provider set.
    injectAdInterface();
    const QList<WebViewTabData> records = m_cache.getAllTabs();
    for (const WebViewTabData &record : records) {
        if (record.url.isEmpty())
            continue;
        createWebViewTab(record, true);
    }
    notifyWidgetUpdate();
    co_return;
}

void BrowserController::injectAdInterface()
{
    if (!m_provider)
        return;
    // One ad bridge per provider set: every tab made afterwards installs it.
    if (m_adInjected)
        return;
    // Stays set for the controller's life, so loading the tabs again does not add a second
    // handler.
    m_adInjected = true;
    m_provider->addExtraHandler(std::make_unique<AdHandler>(false));
}

QCoro::Task<void> BrowserController::discardTabsAfterBrowserPopped()
{
    // Unlike loadTabsFromCache, which drops the tab objects but reads their records back, this
    // removes the stored tabs too.
    const auto tabs = m_tabs;
    m_tabs.clear();
    m_currentIndex = 0;
    for (WebViewTab *tab : tabs) {
        tab->deleteFromDisk();
        tab->deleteLater();
    }
    emit tabsChanged();
    co_return;
}

} // namespace qv::web3
