/*
 * Delays creating the web view until the provider set's load callback has run, then wires the set
 * into it. The constructor leads to build(), which creates the view, runs initWeb3() once, hands
 * the view to onCreated and only then starts the first load. Later load starts and finishes bring
 * control back to initWeb3().
 */
#include "app/web3/browser/web3_web_view.h"

#include "app/web3/browser/provider_set.h"
#include "app/web3/browser/web_view_tab_data.h"
#include "app/webview/web_view.h"
#include "platform/log.h"

#include <QDebug>
#include <QVBoxLayout>

namespace qv::web3 {

Web3WebView::Web3WebView(Setup setup, QWidget *parent) : QWidget(parent), m_setup(std::move(setup))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a provider there is nothing to wait for, so webView() is already set when the
    // constructor returns.
    if (!m_setup.provider) {
        m_providerLoaded = true;
        build();
        return;
    }
    // The callback may run after this widget is gone, so it holds a guarded pointer. A load error
    // is logged but still leads to build(): the page opens either way.
    QPointer<Web3WebView> self(this);
    m_setup.provider->load([self](const QString &error) {
        if (!error.isEmpty())
            qv::log::warning(qv::log::web3(), u"Web3 load error: ", error);
        if (!self)
            return;
        self->m_providerLoaded = true;
        self->build();
    });
}

webview::WebView *Web3WebView::webView() const
{
    return m_webView;
}

Web3WebView::~Web3WebView()
{
    if (m_webView)
        m_webView->handlers().remove(QStringLiteral("_qvlifewallethandle_"));
}

void Web3WebView::build()
{
    if (m_webView)
        return;
    webview::WebViewOptions options = m_setup.options;
    // The scripts must be in the options before the view is constructed from them. With injectWeb3
    // false the view still waits for the provider's load but gets no scripts.
    if (m_setup.injectWeb3 && m_setup.provider) {
        for (const webview::UserScript &script : m_setup.provider->userScripts())
            options.scripts.push_back(script);
    }
    m_webView = new webview::WebView(options, this);
    layout()->addWidget(m_webView);
    connect(m_webView, &webview::WebView::loadStarted, this, [this] { initWeb3(); });
    connect(m_webView, &webview::WebView::loadFinished, this, [this] { initWeb3(); });
    initWeb3();
    // The owner connects its signals and policies here, so this has to stay ahead of load() or it
    // could miss the first page's events.
    if (m_setup.onCreated)
        m_setup.onCreated(m_webView);
    emit webViewCreated(m_webView);
    if (m_setup.initialUrl.isValid())
        m_webView->load(m_setup.initialUrl);
}

void Web3WebView::initWeb3()
{
    if (!m_setup.injectWeb3 || !m_setup.provider || !m_webView || m_initInProgress)
        return;
    m_initInProgress = true;
    for (ProviderHandler *handler : m_setup.provider->handlers()) {
        const QString name = handler->name();
        // This runs again around each load, so a name already registered is skipped; the init
        // script below is evaluated again each time.
        if (m_webView->handlers().contains(name))
            continue;
        QPointer<webview::WebView> view = m_webView;
        auto tabData = m_setup.tabData;
        m_webView->handlers().add(name, [view, handler, tabData](const webview::WebHandlerCall &call,
                                                             const webview::WebHandlerReply &reply) {
            if (!view)
                return;
            // The tab data is fetched when the call arrives, not at registration, so the handler
            // gets the record as it stands then.
            handler->javaScriptHandler(*view, call, reply, tabData ? tabData() : WebViewTabData{});
        });
    }
    qv::log::write(qv::log::web3(), qv::log::Level::Debug, u"", QStringLiteral("Loading init js ============"));
    const QString init = m_setup.provider->initScript();
    if (!init.isEmpty())
        m_webView->runScript(init);
    qv::log::write(qv::log::web3(), qv::log::Level::Debug, u"", QStringLiteral("Web3 init success ============"));
    m_initInProgress = false;
}

} // namespace qv::web3
