/*
 * Joins one engine page to WebViewPort: port calls go to the page, and the page's signals and
 * overrides come back as the callbacks in m_events, where an empty callback is skipped. A handler
 * call travels from the bridge script through HandlerBridge::call() to handlerCalled; its answer
 * returns through replyToHandler() and is matched by call id in the page. The constructor sets up
 * the channel and scripts before anything is loaded, so the first document already has them.
 * Freezing is shared between setActive() and freezeWhenHidden() through m_wantFrozen.
 */
#include "app/webview/engine/engine_web_view.h"

#include "app/webview/engine/bridge_script.h"
#include "platform/log.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace qv::webview::engine {

namespace {

// Chromium's code of a load that a newer load or stop() cut short.
constexpr int kAbortedCode = -3;

class EnginePage : public QWebEnginePage
{
public:
    EnginePage(QWebEngineProfile *profile, EngineWebView *view) : QWebEnginePage(profile, view), m_view(view) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        const auto &cb = m_view->events().consoleMessage;
        if (!cb)
            return;
        // Levels other than warning and error are reported as ConsoleLog.
        int mapped = ConsoleLog;
        if (level == WarningMessageLevel)
            mapped = ConsoleWarning;
        else if (level == ErrorMessageLevel)
            mapped = ConsoleError;
        cb(mapped, message, line, source);
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Asked for subframes as well as the main frame; a false answer cancels the navigation,
        // and without a callback it goes ahead.
        const auto &cb = m_view->events().navigationRequested;
        return cb ? cb(url, isMainFrame) : true;
    }

    // An alert opens no dialog, and the page's script carries on.
    void javaScriptAlert(const QUrl &, const QString &) override {}

private:
    EngineWebView *m_view;
};

// Dropping the source and calling load() makes an element let go of its media, where pause() alone
// would keep it. The inner try lets the loop go on when one element throws. Only elements in the
// main document are found, not those inside frames.
QString mediaSilenceScript()
{
    return QStringLiteral(
        "(function(){try{document.querySelectorAll('video,audio').forEach(function(m){"
        "try{m.pause();m.muted=true;m.removeAttribute('src');m.load();}catch(e){}});"
        "if(window.speechSynthesis)window.speechSynthesis.cancel();}catch(e){}})();");
}

} // namespace

HandlerBridge::HandlerBridge(EngineWebView *view) : QObject(view), m_view(view) {}

// The page's script supplies claimedOrigin, so it serves only for the comparison; the callback
// gets the URL read from the view itself. A call that fails the comparison leaves its promise
// unsettled.
void HandlerBridge::call(const QString &name, const QString &argsJson, const QString &claimedOrigin,
                         const QString &callId)
{
    const QUrl pageUrl = m_view->url();
    const QString realOrigin = pageOriginOf(pageUrl);
    if (claimedOrigin != realOrigin) {
        // A call of a document that is no longer the one shown; nothing answers it.
        qv::log::write(qv::log::webview(), qv::log::Level::Debug, u"[WebView] ", QStringLiteral("handler call from a page that left: ") + name);
        return;
    }
    // With no callback set, the page is answered with null at once, so its promise does not wait
    // forever.
    if (const auto &cb = m_view->events().handlerCalled)
        cb(name, argsJson, pageUrl, callId);
    else
        emit replied(callId, QStringLiteral("null"));
}

EngineWebView::EngineWebView(QWebEngineProfile *profile, const WebViewOptions &options, QWidget *parent)
    : QWebEngineView(parent), m_options(options)
{
    auto *page = new EnginePage(profile, this);
    setPage(page);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, options.javaScriptCanOpenWindows);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, options.playbackRequiresGesture);
    // A failed load shows no engine error page; the owner learns of it through loadFailed and can
    // show its own message.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // A navigation must not pull the keyboard focus away from another widget, such as a text field
    // being typed in.
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);

    m_channel = new QWebChannel(this);
    m_bridge = new HandlerBridge(this);
    m_channel->registerObject(QStringLiteral("qvBridge"), m_bridge);
    // The channel has to be in the same script world as the bridge script, or that script would
    // not find qt.webChannelTransport.
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("qv-bridge"));
    bridge.setSourceCode(bridgeScript());
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    // Only the top document gets qvWebView; a frame inside it does not. The scripts added below
    // choose this for themselves through subFrames.
    bridge.setRunsOnSubFrames(false);
    page->scripts().insert(bridge);
    for (const UserScript &script : options.scripts) {
        QWebEngineScript s;
        s.setName(script.name);
        s.setSourceCode(script.source);
        s.setInjectionPoint(QWebEngineScript::DocumentCreation);
        s.setWorldId(QWebEngineScript::MainWorld);
        s.setRunsOnSubFrames(script.subFrames);
        page->scripts().insert(s);
    }
    wirePage();
    // Lets the page run as a visible one even while its widget is not shown; setActive() never
    // freezes such a page.
    if (options.pageAlwaysVisible)
        page->setVisible(true);
}

EngineWebView::~EngineWebView()
{
    *m_alive = false;
    // Every connection made in wirePage() has this object as its context, so deleting it cuts them
    // all in one step.
    delete m_pageLink;
    m_events = {};
}

// Turns the page's signals into callbacks and keeps m_loading up to date. A new connection should
// also use m_pageLink as its context, otherwise it would stay live during destruction.
void EngineWebView::wirePage()
{
    QWebEnginePage *p = page();
    m_pageLink = new QObject(this);
    // The requested URL is reported because url() may still name the previous page at this point.
    connect(p, &QWebEnginePage::loadStarted, m_pageLink, [this] {
        m_loading = true;
        if (m_events.loadStarted)
            m_events.loadStarted(page()->requestedUrl());
    });
    connect(p, &QWebEnginePage::loadProgress, m_pageLink, [this](int percent) {
        if (m_events.loadProgress)
            m_events.loadProgress(percent);
    });
    connect(p, &QWebEnginePage::loadingChanged, m_pageLink, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        // The start was already reported by the loadStarted connection above; handling it here
        // would report it twice.
        case QWebEngineLoadingInfo::LoadStartedStatus:
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            if (m_events.loadFinished)
                m_events.loadFinished(info.url());
            return;
        // A stopped load clears the loading state without a finished or failed event, so an owner
        // must not wait for one of those after each start.
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_loading = false;
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            // Leaving a page while it loads ends that load with -3, which is no error to show. The
            // domain is compared too, since a code has its meaning only within its domain.
            if (info.errorCode() == kAbortedCode && info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain)
                return;
            if (m_events.loadFailed)
                m_events.loadFailed(info.url(), info.errorCode(), info.errorString());
            return;
        }
    });
    connect(p, &QWebEnginePage::visibleChanged, m_pageLink, [this](bool visible) { freezeWhenHidden(visible); });
    connect(p, &QWebEnginePage::titleChanged, m_pageLink, [this](const QString &title) {
        if (m_events.titleChanged)
            m_events.titleChanged(title);
    });
    connect(p, &QWebEnginePage::urlChanged, m_pageLink, [this](const QUrl &url) {
        if (m_events.urlChanged)
            m_events.urlChanged(url);
    });
    connect(p, &QWebEnginePage::iconUrlChanged, m_pageLink, [this](const QUrl &url) {
        // An empty icon URL is dropped, so the owner keeps the last icon until a new one arrives.
        if (m_events.iconUrlChanged && !url.isEmpty())
            m_events.iconUrlChanged(url);
    });
    connect(p, &QWebEnginePage::windowCloseRequested, m_pageLink, [this] {
        if (m_events.closeRequested)
            m_events.closeRequested();
    });
    connect(p, &QWebEnginePage::renderProcessTerminated, m_pageLink,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // A normal exit of the render process is not reported; a crash or a kill is, and
                // it also ends the current load, for which no finish may follow.
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                m_loading = false;
                if (m_events.renderProcessTerminated)
                    m_events.renderProcessTerminated();
            });
    connect(p, &QWebEnginePage::featurePermissionRequested, m_pageLink,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                // With the option off, no answer is given here. With it on, each request is
                // answered: a microphone request from the view's own page is granted, while a
                // location request from the same page is denied.
                if (!m_options.grantMediaToAppPages)
                    return;
                const bool media = feature == QWebEnginePage::MediaAudioCapture
                                   || feature == QWebEnginePage::MediaVideoCapture
                                   || feature == QWebEnginePage::MediaAudioVideoCapture;
                // Only the program's own page of this view, never a page it navigated to.
                const bool own = origin.scheme().compare(QLatin1String(kAppScheme), Qt::CaseInsensitive) == 0
                                 && pageOriginOf(origin) == pageOriginOf(page()->url());
                page()->setFeaturePermission(origin, feature,
                                             media && own ? QWebEnginePage::PermissionGrantedByUser
                                                          : QWebEnginePage::PermissionDeniedByUser);
            });
    connect(p, &QWebEnginePage::newWindowRequested, m_pageLink, [this](QWebEngineNewWindowRequest &request) {
        const QUrl url = request.requestedUrl();
        // A true answer means the owner has dealt with the URL. Otherwise the link opens in this
        // view, replacing the current page, and no separate window is made.
        const bool handled = m_events.newWindowRequested ? m_events.newWindowRequested(url) : false;
        if (!handled && url.isValid())
            page()->load(url);
    });
}

void EngineWebView::load(const QUrl &url)
{
    page()->load(url);
}

// The base URL resolves relative links in the text and becomes the page's address, which also
// decides the origin that handler calls are compared with.
void EngineWebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    page()->setHtml(html, baseUrl);
}

void EngineWebView::reload()
{
    page()->triggerAction(QWebEnginePage::Reload);
}

void EngineWebView::stop()
{
    page()->triggerAction(QWebEnginePage::Stop);
}

void EngineWebView::goBack()
{
    page()->triggerAction(QWebEnginePage::Back);
}

void EngineWebView::goForward()
{
    page()->triggerAction(QWebEnginePage::Forward);
}

bool EngineWebView::canGoBack() const
{
    return page()->action(QWebEnginePage::Back)->isEnabled();
}

bool EngineWebView::canGoForward() const
{
    return page()->action(QWebEnginePage::Forward)->isEnabled();
}

QUrl EngineWebView::url() const
{
    return page()->url();
}

QString EngineWebView::title() const
{
    return page()->title();
}

// The callback may never run: it is dropped when the view is being destroyed or is already gone,
// so callers must not leave cleanup to it alone.
void EngineWebView::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    if (!done) {
        page()->runJavaScript(script, QWebEngineScript::MainWorld);
        return;
    }
    page()->runJavaScript(script, QWebEngineScript::MainWorld,
                          [alive = std::weak_ptr<bool>(m_alive), done = std::move(done)](const QVariant &v) {
                              const std::shared_ptr<bool> live = alive.lock();
                              if (live && *live)
                                  done(v);
                          });
}

// The JSON must be valid, since the page turns unreadable text into null. An id the page does not
// know, or has already settled, is ignored there.
void EngineWebView::replyToHandler(const QString &callId, const QString &resultJson)
{
    emit m_bridge->replied(callId, resultJson);
}

// The picture is taken on the next turn of the event loop, so the callback never runs inside this
// call. A hidden or empty view, or a failed grab, gives empty bytes. If the view is deleted first,
// the timer goes with it and the callback is not called.
void EngineWebView::grabJpeg(int quality, std::function<void(const QByteArray &)> done)
{
    QPointer<EngineWebView> guard(this);
    QTimer::singleShot(0, this, [guard, quality, done = std::move(done)] {
        QByteArray bytes;
        if (guard && guard->isVisible() && guard->width() > 0 && guard->height() > 0) {
            const QImage image = guard->grab().toImage();
            if (!image.isNull()) {
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                // JPEG has no transparency, so the image is first brought to a format without an
                // alpha channel.
                image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", quality);
            }
        }
        done(bytes);
    });
}

// For a tab still on screen, setActive(false) only records the wish in m_wantFrozen, and the page
// freezes once the tab is hidden. If setActive(true) comes in between, the wish is cleared and
// hiding the tab leaves the page running.
void EngineWebView::setActive(bool active)
{
    QWebEnginePage *p = page();
    m_wantFrozen = !active && !m_options.pageAlwaysVisible;
    if (!m_wantFrozen) {
        if (p->lifecycleState() != QWebEnginePage::LifecycleState::Active)
            p->setLifecycleState(QWebEnginePage::LifecycleState::Active);
        // A page hidden for a minimised window is shown with it again.
        if (!p->isVisible() && isVisible() && !window()->isMinimized())
            p->setVisible(true);
        return;
    }
    // A page that is shown cannot be frozen: one in a minimised window counts
    // as hidden; one still shown (a tab about to be hidden) freezes as soon as
    // it is hidden (freezeWhenHidden).
    if (p->isVisible() && window()->isMinimized())
        p->setVisible(false);
    if (!p->isVisible())
        p->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

// Runs on each visibility change of the page. A page that is no longer active is left in its
// state.
void EngineWebView::freezeWhenHidden(bool visible)
{
    if (!visible && m_wantFrozen && page()->lifecycleState() == QWebEnginePage::LifecycleState::Active)
        page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
}

void EngineWebView::setAudioMuted(bool muted)
{
    page()->setAudioMuted(muted);
}

bool EngineWebView::isAudioMuted() const
{
    return page()->isAudioMuted();
}

// Ends all activity of the page and leaves it blank. It stays muted until setAudioMuted(false) is
// called.
void EngineWebView::silence()
{
    QWebEnginePage *p = page();
    // A frozen page runs no scripts, so it is woken before the silencing script is sent; clearing
    // the flag keeps a later hide from freezing it again.
    m_wantFrozen = false;
    p->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    p->triggerAction(QWebEnginePage::Stop);
    p->runJavaScript(mediaSilenceScript(), QWebEngineScript::MainWorld);
    // The script runs asynchronously and does not reach media in frames; muting the whole page
    // covers both until the blank page takes over.
    p->setAudioMuted(true);
    p->load(QUrl(QStringLiteral("about:blank")));
}

} // namespace qv::webview::engine
