#pragma once

// The web view of a browser tab with the provider installed: it waits until
// the provider set has loaded its scripts, then makes the web view with the
// set's document-start scripts, registers one handler per provider handler
// and evaluates the set's init script when the view is made and around every
// page load. A page that must not get the provider gets none of these.

#include "app/webview/web_engine_port.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace qv::webview {
class WebView;
}

namespace qv::web3 {

class ProviderSet;
struct WebViewTabData;

class Web3WebView : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        ProviderSet *provider = nullptr; // may be null: no provider
        std::function<WebViewTabData()> tabData;
        bool injectWeb3 = true;
        webview::WebViewOptions options;
        QUrl initialUrl;
        // Called with the web view once it exists, before its first load.
        std::function<void(webview::WebView *)> onCreated;
    };

    explicit Web3WebView(Setup setup, QWidget *parent = nullptr);
    ~Web3WebView() override;

    // Null until the provider set has loaded.
    webview::WebView *webView() const;

signals:
    // The web view exists (its first page is loading).
    void webViewCreated(webview::WebView *view);

private:
    void build();
    void initWeb3();

    Setup m_setup;
    QPointer<webview::WebView> m_webView;
    bool m_providerLoaded = false;
    bool m_initInProgress = false;
};

} // namespace qv::web3
