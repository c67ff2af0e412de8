/*
 * Holds the state of one browser tab and turns web view events into changes of that state. view()
 * makes the widget, which takes web3Setup() and passes its web view to attach(); from then on the
 * page's signals arrive in the on... methods. These update the load state, progress or address and
 * emit stateChanged, while changes to the record's page details go through saveToDisk(). A
 * finished load also starts a chain of asynchronous steps that collect a screenshot, the
 * background colour and a favicon. Those callbacks can outlive the tab or its web view, so they
 * check guarded pointers first.
 */
#include "app/web3/browser/web_view_tab.h"

#include "app/ui/app_icons.h"
#include "app/ui/page_tones.h"
#include "app/wallet/services/l10n/wallet_localizations_delegate.h"
#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/tab_page_rules.h"
#include "app/web3/browser/web_view_tab_view.h"
#include "app/webview/web_view.h"
#include "app/wallet/services/browser/explorer_links.h"
#include "platform/log.h"

#include <QDebug>
#include <QBuffer>

namespace qv::web3 {

WebViewTab::WebViewTab(WebViewTabData data, Setup setup, QObject *parent)
    : QObject(parent), m_data(std::move(data)), m_setup(std::move(setup))
{
    m_uri = QUrl(m_data.url);
    // A restored tab stays idle until load() is called. A new one starts as loading, so its view
    // builds the web view as soon as the view itself is made.
    if (!m_setup.restored)
        m_loadState = LoadState::loading;
    // Single shot: start() on a running timer restarts it, so a burst of reload() calls ends in
    // one doReload().
    m_reloadDebounce.setSingleShot(true);
    m_reloadDebounce.setInterval(500);
    connect(&m_reloadDebounce, &QTimer::timeout, this, &WebViewTab::doReload);
}

WebViewTab::~WebViewTab()
{
    disposeKeepAlive();
}

WebViewTabView *WebViewTab::view()
{
    if (!m_view)
        m_view = new WebViewTabView(this);
    return m_view;
}

webview::WebView *WebViewTab::webView() const
{
    return m_webView;
}

// The web view sits inside the view's widget tree, so deleting the view deletes it too; it is
// silenced first while it still exists. Calling this again does nothing more, and a later view()
// would make a fresh widget.
void WebViewTab::disposeKeepAlive()
{
    if (m_view) {
        if (m_webView)
            m_webView->silence();
        delete m_view.data();
    }
    m_webView = nullptr;
}

QString WebViewTab::text(const QString &key, const QString &fallback) const
{
    if (m_setup.text) {
        const QString t = m_setup.text(key);
        // Only a null text means the key is unknown; an empty but non-null text is returned as it
        // is.
        if (!t.isNull())
            return t;
    }
    return fallback;
}

QString WebViewTab::text(const QString &key) const
{
    return text(key, wallet::WalletLocalizationsDelegate::textInUiLanguage(key));
}

Web3WebView::Setup WebViewTab::web3Setup() const
{
    Web3WebView::Setup setup;
    setup.provider = m_setup.provider;
    QPointer<const WebViewTab> self(this);
    // Yields a copy of the current record at each call, or an empty record once the tab is gone.
    setup.tabData = [self] { return self ? self->m_data : WebViewTabData{}; };
    // Decided once per tab, from the address it was opened with.
    setup.injectWeb3 = !wallet::shouldSkipWeb3Inject(m_data.url);
    setup.options.profile.name = QStringLiteral("browser");
    setup.options.profile.userAgent = m_setup.userAgent.isEmpty() ? tab_rules::kFallbackUserAgent : m_setup.userAgent;
    setup.options.profile.blockedUrlPatterns = {tab_rules::contentBlockerPattern()};
    setup.options.javaScriptCanOpenWindows = true;
    setup.options.playbackRequiresGesture = true;
    setup.initialUrl = QUrl(m_data.url);
    return setup;
}

// Runs from the onCreated hook, before the first load, so the connections below catch that load's
// events from its start.
void WebViewTab::attach(webview::WebView *view)
{
    m_webView = view;
    // The tab reloads a crashed page itself in onRenderProcessTerminated().
    view->setReloadOnCrash(false);
    // Returning false refuses the navigation; an empty address is refused before its scheme is
    // looked at.
    view->setNavigationPolicy([](const QUrl &url, bool) {
        return !url.isEmpty() && tab_rules::isAllowedScheme(url.scheme());
    });
    view->setNewWindowPolicy([](const QUrl &url) { return tab_rules::newWindowHandled(url); });
    connect(view, &webview::WebView::loadStarted, this, &WebViewTab::onLoadStart);
    // Address changes share the load-start handler, so m_uri also follows a change that comes
    // without a new load.
    connect(view, &webview::WebView::urlChanged, this, &WebViewTab::onLoadStart);
    connect(view, &webview::WebView::loadProgress, this, &WebViewTab::onProgressChanged);
    connect(view, &webview::WebView::loadFinished, this, &WebViewTab::onLoadStop);
    connect(view, &webview::WebView::titleChanged, this, &WebViewTab::onTitleChanged);
    connect(view, &webview::WebView::iconUrlChanged, this, [this](const QUrl &url) {
        saveToDisk({.faviconUrl = url.toString()});
    });
    connect(view, &webview::WebView::loadFailed, this, &WebViewTab::onReceivedError);
    connect(view, &webview::WebView::consoleMessage, this, &WebViewTab::onConsoleMessage);
    connect(view, &webview::WebView::renderProcessTerminated, this, &WebViewTab::onRenderProcessTerminated);
    view->runState()->setPausedWithWindow(true);
    // pause() may have been called before a web view existed and then only set m_paused; that
    // state is applied here.
    view->runState()->setActive(!m_paused);
    onWebViewCreated();
}

void WebViewTab::pause()
{
    m_paused = true;
    if (m_webView)
        m_webView->runState()->setActive(false);
}

void WebViewTab::resume()
{
    m_paused = false;
    if (m_webView)
        m_webView->runState()->setActive(true);
}

// Only moves an idle tab to loading; the view answers stateChanged by building the web view, which
// loads the address. On a tab already loading or loaded it does nothing.
void WebViewTab::load()
{
    if (m_loadState != LoadState::idle)
        return;
    m_loadState = LoadState::loading;
    emit stateChanged();
}

void WebViewTab::reload()
{
    // Each call restarts the 500 ms wait: calls at 0, 200 and 400 ms give one doReload() at about
    // 900 ms.
    m_reloadDebounce.start();
}

// Reloads at most once per 300 ms. A request that arrives during that lock, or while the page is
// still loading, is dropped and not queued.
void WebViewTab::doReload()
{
    if (!m_reloadAllowed)
        return;
    m_reloadAllowed = false;
    if (m_webView && m_progress >= 1.0 && !m_webView->isLoading()) {
        // After a failed load the error page shows: the address is tried again.
        if (m_failedUrl.isValid())
            m_webView->load(m_failedUrl);
        else
            m_webView->reload();
    }
    QPointer<WebViewTab> self(this);
    QTimer::singleShot(300, this, [self] {
        if (self)
            self->m_reloadAllowed = true;
    });
}

bool WebViewTab::canGoBack() const
{
    return m_webView && m_webView->canGoBack();
}

bool WebViewTab::canGoForward() const
{
    return m_webView && m_webView->canGoForward();
}

void WebViewTab::goBack()
{
    if (m_webView)
        m_webView->goBack();
}

void WebViewTab::goForward()
{
    if (m_webView)
        m_webView->goForward();
}

// Without a web view `done` runs at once, inside this call. Otherwise it runs after the capture,
// even if the capture is empty or the tab has gone, so callers must guard what they touch in it.
void WebViewTab::updateScreenshot(std::function<void()> done)
{
    if (!m_webView) {
        if (done)
            done();
        return;
    }
    QPointer<WebViewTab> self(this);
    m_webView->screenshotJpeg(10, 1500, [self, done = std::move(done)](const QByteArray &jpeg) {
        if (self && !jpeg.isEmpty())
            self->saveToDisk({.screenshot = jpeg});
        if (done)
            done();
    });
}

void WebViewTab::deleteFromDisk()
{
    if (m_setup.remove)
        m_setup.remove(m_data.storageKey());
}

QString WebViewTab::title() const
{
    if (m_data.isLoadError)
        return text(QStringLiteral("webpage_cannot_open"));
    return m_data.title.value_or(QString());
}

// Merges the set fields into the record, then persists it, reports it and emits stateChanged, even
// if no value differs. The title also drives the error flag: after "News", the marker title sets
// isLoadError and drops the body colour but leaves "News" in the record, and the next non-empty
// title clears the flag.
void WebViewTab::saveToDisk(const SaveFields &fields)
{
    if (fields.title && *fields.title == tab_rules::kLoadErrorTitle) {
        m_data.isLoadError = true;
        m_data.bodyColor.reset();
    } else if (fields.title && !fields.title->isEmpty()) {
        m_data.isLoadError = false;
    }
    if (fields.faviconUrl)
        m_data.faviconUrl = *fields.faviconUrl;
    // The error page's marker title is not kept as the page's title.
    if (fields.title && !fields.title->isEmpty() && *fields.title != tab_rules::kLoadErrorTitle)
        m_data.title = *fields.title;
    if (fields.screenshot)
        m_data.setScreenshot(*fields.screenshot);
    if (fields.bgColor)
        m_data.setBodyColor(*fields.bgColor);
    if (m_setup.save)
        m_setup.save(m_data);
    if (m_setup.onDataUpdated)
        m_setup.onDataUpdated(m_data);
    emit stateChanged();
}

void WebViewTab::onWebViewCreated()
{
    m_loadState = LoadState::loading;
    emit stateChanged();
}

void WebViewTab::onLoadStart(const QUrl &url)
{
    // Load starts, address changes and load stops can all report the same address; only a
    // different one emits.
    if (url.isValid() && url.toString() != m_uri.toString()) {
        m_uri = url;
        emit stateChanged();
    }
}

void WebViewTab::onProgressChanged(int percent)
{
    const double progress = percent / 100.0;
    // Equal percentages divide to the same double, so the exact comparison is enough to drop
    // repeats: 45 gives 0.45 each time.
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit stateChanged();
}

void WebViewTab::onLoadStop(const QUrl &url)
{
    // The error page is loaded as about:blank; any other page loaded well.
    if (url.isValid() && url.scheme() != u"about")
        m_failedUrl.clear();
    m_loadState = LoadState::loaded;
    // Set here because doReload() and the view's progress line both take 1.0 as finished, and a
    // last progress event of 100 need not have come.
    m_progress = 1.0;
    onLoadStart(url);
    emit stateChanged();
    extractAfterLoad();
}

// Each step starts from the callback of the one before. The screenshot step runs its callback even
// when the capture fails, so the colour and favicon steps are still tried.
void WebViewTab::extractAfterLoad()
{
    QPointer<WebViewTab> self(this);
    updateScreenshot([self] {
        if (!self || !self->m_webView)
            return;
        self->m_webView->runScript(tab_rules::backgroundColorScript(), [self](const QVariant &value) {
            if (!self || !self->m_webView)
                return;
            // The local error page records no background colour.
            if (value.typeId() == QMetaType::QString && !self->m_data.isLoadError) {
                if (const auto color = tab_rules::parseColor(value.toString()))
                    self->saveToDisk({.bgColor = *color});
            }
            // A record that already has icon bytes or an icon address keeps them; the script runs
            // only when both are absent.
            if (self->m_data.favicon() || self->m_data.faviconUrl)
                return;
            self->m_webView->runScript(tab_rules::faviconScript(), [self](const QVariant &href) {
                if (!self)
                    return;
                // The script gives null when the page has no icon link, so a result that is not
                // text counts as none. The fallback is /favicon.ico at the page's origin; a page
                // without a host, such as about:blank, gets none.
                QString favicon = href.typeId() == QMetaType::QString ? href.toString() : QString();
                if (favicon.isEmpty() && self->m_uri.isValid() && !self->m_uri.host().isEmpty())
                    favicon = webview::pageOriginOf(self->m_uri) + QStringLiteral("/favicon.ico");
                if (!favicon.isEmpty())
                    self->saveToDisk({.faviconUrl = favicon});
            });
        });
    });
}

void WebViewTab::onTitleChanged(const QString &title)
{
    // An empty title is ignored, so the record keeps its last one.
    if (!title.isEmpty())
        saveToDisk({.title = title});
}

void WebViewTab::onReceivedError(const QUrl &url, int code, const QString &reason)
{
    qv::log::write(qv::log::web3(), qv::log::Level::Debug, u"[WebViewTab] ",
                   QStringLiteral("load error %1 %2 %3").arg(QString::number(code), reason, url.host()));
    if (!m_webView)
        return;
    // Set before the error page loads, so doReload() can retry it. The error page's own
    // about:blank stop does not clear it in onLoadStop(). If the failing address is invalid or an
    // about: one, the address the tab was opened with stands in.
    m_failedUrl = url.isValid() && url.scheme() != u"about" ? url : QUrl(m_data.url);
    // The empty-state picture, drawn from the icon font.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    AppIcons::pixmap(0xE4F0, 167, QColor::fromRgba(BrowserTone::errorIcon())).save(&buffer, "PNG");
    const QString host = QUrl(m_data.url).host();
    const QString heading = text(QStringLiteral("webpage_cannot_open"));
    QString description = text(QStringLiteral("webpage_load_failed_host"));
    description.replace(QStringLiteral("{host}"), host);
    m_webView->loadHtml(tab_rules::errorPageHtml(heading, description, png), QUrl(QStringLiteral("about:blank")));
}

void WebViewTab::onConsoleMessage(int level, const QString &message)
{
    if (const auto line = tab_rules::consoleLogLine(level, m_uri.host(), message))
        qv::log::write(qv::log::web3(), qv::log::Level::Debug, u"", *line);
}

void WebViewTab::onRenderProcessTerminated()
{
    qv::log::warning(qv::log::web3(), u"[WebViewTab] ", QStringLiteral("WebContent 进程被回收，重载: ") + m_uri.host());
    // Goes straight to the web view, past the debounce and the lock of doReload().
    if (m_webView)
        m_webView->reload();
}

} // namespace qv::web3
