/*
 * Puts a port, made by the test factory or the engine, inside a widget; calls go down to it, and
 * its reports come up as signals, policy decisions or handler calls. The port is settled in the
 * constructor and may stay null, so the methods check it before use. Callbacks hold the view
 * through a QPointer, since answers can arrive after it is gone. Showing the view ties it to its
 * window: the run state follows that window, and its closing silences the page.
 */
#include "app/webview/web_view.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_icons.h"
#include "app/ui/empty_state.h"
#include "app/webview/web_engine_loader.h"
#include "platform/window_context.h"

#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace qv::webview {

namespace {

constexpr uint kIconWebUnavailable = 0xE238;

// The static is built on first use, so a factory can be set however early, and all views share it.
WebView::PortFactory &portFactory()
{
    static WebView::PortFactory factory;
    return factory;
}

} // namespace

void WebView::setPortFactory(PortFactory factory)
{
    portFactory() = std::move(factory);
}

WebView::WebView(const WebViewOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_runState(new WebViewRunState(this, [this](bool running) {
        // The run state is made before the port, and the port may never come.
        if (m_port)
            m_port->setActive(running);
    }))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A set factory wins even when it returns null: the engine is then not tried and the
    // unavailable page is shown.
    if (portFactory()) {
        m_port = portFactory()(options, this);
    } else if (WebEngineBackend *backend = WebEngineLoader::backend()) {
        m_port = backend->createView(options, this);
    }
    if (!m_port) {
        // No engine (it could not be loaded or started): the page says so
        // instead of staying blank.
        const QString reason = WebEngineLoader::errorString();
        EmptyStateOptions unavailable;
        unavailable.hint = [reason] {
            return reason.isEmpty() ? AppStrings::s(QStringLiteral("webview.unavailableHint"))
                                    : AppStrings::f(QStringLiteral("webview.unavailableReason"), {{QStringLiteral("reason"), reason}});
        };
        auto *state = new EmptyState(kIconWebUnavailable, [] { return AppStrings::s(QStringLiteral("webview.unavailable")); },
                                     unavailable);
        state->setObjectName(QStringLiteral("webview-unavailable"));
        layout->addWidget(state);
        return;
    }
    m_portWidget = m_port->widget();
    layout->addWidget(m_portWidget);

    QPointer<WebView> self(this);
    WebViewEvents events;
    events.loadStarted = [self](const QUrl &url) { if (self) emit self->loadStarted(url); };
    events.loadProgress = [self](int percent) { if (self) emit self->loadProgress(percent); };
    events.loadFinished = [self](const QUrl &url) { if (self) emit self->loadFinished(url); };
    events.loadFailed = [self](const QUrl &url, int code, const QString &description) {
        if (self)
            emit self->loadFailed(url, code, description);
    };
    events.titleChanged = [self](const QString &title) { if (self) emit self->titleChanged(title); };
    events.urlChanged = [self](const QUrl &url) { if (self) emit self->urlChanged(url); };
    events.iconUrlChanged = [self](const QUrl &url) { if (self) emit self->iconUrlChanged(url); };
    events.consoleMessage = [self](int level, const QString &message, int, const QString &) {
        if (self)
            emit self->consoleMessage(level, message);
    };
    // Without a policy every navigation goes ahead. The policy is read at each request, so one set
    // after construction still counts.
    events.navigationRequested = [self](const QUrl &url, bool mainFrame) {
        return !self || !self->m_navigationPolicy || self->m_navigationPolicy(url, mainFrame);
    };
    // The default is the reverse of the navigation one: with no policy the answer is false, and
    // the view opens the address in itself.
    events.newWindowRequested = [self](const QUrl &url) {
        return self && self->m_newWindowPolicy && self->m_newWindowPolicy(url);
    };
    events.closeRequested = [self] { if (self) emit self->closeRequested(); };
    events.renderProcessTerminated = [self] {
        if (!self)
            return;
        emit self->renderProcessTerminated();
        // A slot connected to the signal may have deleted the view or switched reloading off, so
        // everything is checked again after the emit.
        if (self && self->m_reloadOnCrash && self->m_port)
            self->m_port->reload();
    };
    events.handlerCalled = [self](const QString &name, const QString &argsJson, const QUrl &pageUrl,
                                  const QString &callId) {
        if (self)
            self->onHandlerCalled(name, argsJson, pageUrl, callId);
    };
    m_port->setEvents(std::move(events));
}

WebView::~WebView()
{
    // The port's widget is a child, deleted by the QWidget destructor after this class's members
    // are gone. Dropping the events first keeps a late report from reaching those members.
    if (m_port)
        m_port->setEvents({});
}

void WebView::onHandlerCalled(const QString &name, const QString &argsJson, const QUrl &pageUrl,
                              const QString &callId)
{
    QPointer<WebView> self(this);
    // Copies of the reply share this flag, so a handler that stores or passes on its reply still
    // answers the call only once.
    auto answered = std::make_shared<bool>(false);
    WebHandlerReply reply = [self, callId, answered](const QString &resultJson) {
        if (*answered || !self || !self->m_port)
            return;
        *answered = true;
        // Empty text is not valid JSON, so a handler with nothing to return may pass an empty
        // string and the page gets null.
        self->m_port->replyToHandler(callId, resultJson.isEmpty() ? QStringLiteral("null") : resultJson);
    };
    m_handlers.dispatch(name, argsJson, pageUrl, reply);
}

void WebView::load(const QUrl &url)
{
    if (m_port)
        m_port->load(url);
}

void WebView::loadHtml(const QString &html, const QUrl &baseUrl)
{
    if (m_port)
        m_port->loadHtml(html, baseUrl);
}

void WebView::reload()
{
    if (m_port)
        m_port->reload();
}

void WebView::stop()
{
    if (m_port)
        m_port->stop();
}

void WebView::goBack()
{
    if (m_port)
        m_port->goBack();
}

void WebView::goForward()
{
    if (m_port)
        m_port->goForward();
}

bool WebView::canGoBack() const
{
    return m_port && m_port->canGoBack();
}

bool WebView::canGoForward() const
{
    return m_port && m_port->canGoForward();
}

bool WebView::isLoading() const
{
    return m_port && m_port->isLoading();
}

QUrl WebView::url() const
{
    return m_port ? m_port->url() : QUrl();
}

QString WebView::title() const
{
    return m_port ? m_port->title() : QString();
}

void WebView::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    // Without a port `done` runs before this call returns, with an invalid QVariant, so the caller
    // is not left waiting.
    if (!m_port) {
        if (done)
            done(QVariant());
        return;
    }
    // An empty function goes to the port as it is; wrapped in the lambda below it would be called
    // and throw.
    if (!done) {
        m_port->runScript(script, {});
        return;
    }
    QPointer<WebView> self(this);
    m_port->runScript(script, [self, done = std::move(done)](const QVariant &value) {
        if (self)
            done(value);
    });
}

// The timer and the grab race, and whichever comes first sets `settled` and calls `done`. With a
// timeout of 500 ms and a picture after 700 ms, `done` gets empty bytes at 500 and the picture is
// dropped. `done` is called unchecked, so it must not be empty.
void WebView::screenshotJpeg(int quality, int timeoutMs, std::function<void(const QByteArray &)> done)
{
    auto settled = std::make_shared<bool>(false);
    auto finish = std::make_shared<std::function<void(const QByteArray &)>>(std::move(done));
    QPointer<WebView> self(this);
    // With the view as its context the timer dies with it, so `done` is not called once the view
    // is gone.
    QTimer::singleShot(timeoutMs, this, [settled, finish] {
        if (*settled)
            return;
        *settled = true;
        (*finish)(QByteArray());
    });
    // Settling here turns the timer already started into a no-op.
    if (!m_port) {
        *settled = true;
        (*finish)(QByteArray());
        return;
    }
    m_port->grabJpeg(quality, [self, settled, finish](const QByteArray &bytes) {
        if (*settled || !self)
            return;
        *settled = true;
        (*finish)(bytes);
    });
}

void WebView::setAudioMuted(bool muted)
{
    if (m_port)
        m_port->setAudioMuted(muted);
}

bool WebView::isAudioMuted() const
{
    return m_port && m_port->isAudioMuted();
}

void WebView::silence()
{
    if (m_port)
        m_port->silence();
}

void WebView::setNavigationPolicy(std::function<bool(const QUrl &, bool)> policy)
{
    m_navigationPolicy = std::move(policy);
}

void WebView::setNewWindowPolicy(std::function<bool(const QUrl &)> policy)
{
    m_newWindowPolicy = std::move(policy);
}

// The view may sit in another window each time it is shown, so its window is looked up here and
// not in the constructor.
void WebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindowClose();
    m_runState->watchWindow();
}

void WebView::watchWindowClose()
{
    if (m_watchingWindow)
        return;
    WindowContext *context = WindowContext::of(this);
    if (!context)
        return;
    // Set only once a context was found: a view shown before it has one tries again at its next
    // show, and later shows do not connect twice.
    m_watchingWindow = true;
    connect(context, &WindowContext::aboutToClose, this, &WebView::silence);
}

} // namespace qv::webview
