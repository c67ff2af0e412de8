#pragma once

// One open tab of the wallet browser: its record, its load state and the view
// that shows it. The view (with its web view) is made once and kept while the
// tab exists, so switching tabs or rebuilding the browser never reloads a page.
// A restored tab shows a placeholder and loads only when it is selected or tapped.
//
// Main thread.

#include "app/web3/browser/web3_web_view.h"
#include "app/web3/browser/web_view_tab_data.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace qv::webview {
class WebView;
}

namespace qv::web3 {

class ProviderSet;
class WebViewTabView;

class WebViewTab : public QObject
{
    Q_OBJECT
public:
    enum class LoadState { idle = 0, loading = 1, loaded = 2 };

    struct Setup
    {
        ProviderSet *provider = nullptr;
        QString userAgent;
        bool restored = false;
        // Called with the record after every saveToDisk.
        std::function<void(const WebViewTabData &)> onDataUpdated;
        // Persists the record (the controller's cache).
        std::function<void(const WebViewTabData &)> save;
        std::function<void(const QString &cacheKey)> remove;
        // Wallet texts (the key's text; null for the built-in Chinese fallback).
        std::function<QString(const QString &key)> text;
    };

    WebViewTab(WebViewTabData data, Setup setup, QObject *parent = nullptr);
    ~WebViewTab() override;
    Q_DISABLE_COPY(WebViewTab)

    WebViewTabData &data() { return m_data; }
    const WebViewTabData &data() const { return m_data; }
    bool restored() const { return m_setup.restored; }
    LoadState loadState() const { return m_loadState; }
    double progress() const { return m_progress; }
    // The address the page shows now.
    const QUrl &currentUri() const { return m_uri; }

    // The tab's view, made on first use (it stays until the tab is closed).
    WebViewTabView *view();
    bool hasView() const { return !m_view.isNull(); }
    // The web view, once the page was loaded; null before.
    webview::WebView *webView() const;

    void load();
    // Debounced by 500 ms; a page still loading is not reloaded.
    void reload();
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    // Takes a JPEG (quality 10, given up after 1.5 s) and saves it; `done`
    // runs when finished either way.
    void updateScreenshot(std::function<void()> done = {});
    // A tab that lost the focus pauses its page (timers, scripts, media)
    // until it gets it back; the page also pauses while its window is
    // minimised or hidden.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    void deleteFromDisk();
    // Disposes the kept web view.
    void disposeKeepAlive();

    // "Unable to open page" while the error page shows, else the record's title.
    QString title() const;
    std::optional<QByteArray> screenshot() const { return m_data.screenshot(); }

    struct SaveFields
    {
        std::optional<QColor> bgColor;
        std::optional<QString> faviconUrl;
        std::optional<QByteArray> screenshot;
        std::optional<QString> title;
    };
    void saveToDisk(const SaveFields &fields);

    // Page events (the view forwards them; tests call them directly).
    void onWebViewCreated();
    void onLoadStart(const QUrl &url);
    void onProgressChanged(int percent);
    void onLoadStop(const QUrl &url);
    void onTitleChanged(const QString &title);
    void onReceivedError(const QUrl &url, int code, const QString &description);
    void onConsoleMessage(int level, const QString &message);
    void onRenderProcessTerminated();

    // A wallet text by key, else its fallback (by default the text of the
    // wallet table in the UI language).
    QString text(const QString &key, const QString &fallback) const;
    QString text(const QString &key) const;

    // What the tab's view builds its web3 web view with.
    Web3WebView::Setup web3Setup() const;
    // The view made its web view: the tab follows its events from now on.
    void attach(webview::WebView *view);

signals:
    void stateChanged();

private:
    void doReload();
    void extractAfterLoad();

    WebViewTabData m_data;
    Setup m_setup;
    QPointer<WebViewTabView> m_view;
    QPointer<webview::WebView> m_webView;
    QUrl m_uri;
    // The address whose load failed while its error page shows.
    QUrl m_failedUrl;
    double m_progress = 1.0;
    LoadState m_loadState = LoadState::idle;
    bool m_reloadAllowed = true;
    bool m_paused = false;
    QTimer m_reloadDebounce;
};

} // namespace qv::web3
