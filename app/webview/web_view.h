#pragma once

// The one embedded web view of the program: the wallet browser's tabs, DApp
// windows, the terms page and the call room page are all made of it.
//
// Making the first WebView loads the web engine (WebEngineLoader); nothing
// earlier does. The page may call named handlers through
// window.qvWebView.callHandler(name, ...args), registered on the view's
// handlers (WebHandlers); whether the page runs is its run state
// (WebViewRunState).
//
// When the window that holds the view closes, the view stops and mutes its page.
//
// Main thread.

#include "app/webview/web_engine_port.h"
#include "app/webview/web_handlers.h"
#include "app/webview/web_view_run_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace qv::webview {

class WebView : public QWidget
{
    Q_OBJECT
public:
    explicit WebView(const WebViewOptions &options, QWidget *parent = nullptr);
    ~WebView() override;
    Q_DISABLE_COPY(WebView)

    // False when the web engine could not be loaded: the view then stays empty.
    bool isReady() const { return m_port != nullptr; }

    // What the page may call (a page's promise of a name not here settles with null).
    WebHandlers &handlers() { return m_handlers; }
    const WebHandlers &handlers() const { return m_handlers; }

    void load(const QUrl &url);
    void loadHtml(const QString &html, const QUrl &baseUrl = {});
    void reload();
    void stop();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const;
    QUrl url() const;
    QString title() const;

    // Evaluates `script` in the page; `done` (when given) gets its value unless
    // the view is gone first.
    void runScript(const QString &script, std::function<void(const QVariant &)> done = {});
    // A JPEG of the view at `quality`; `done` gets empty bytes when none came
    // within `timeoutMs` or the view is hidden.
    void screenshotJpeg(int quality, int timeoutMs, std::function<void(const QByteArray &)> done);

    // Pauses and resumes the page, alone or with its window.
    WebViewRunState *runState() const { return m_runState; }
    void setAudioMuted(bool muted);
    bool isAudioMuted() const;
    // Stops the page, pauses and mutes its media and leaves it for about:blank.
    void silence();

    // Decides navigations (main frame and sub-frames): false cancels. Default: allow.
    void setNavigationPolicy(std::function<bool(const QUrl &url, bool mainFrame)> policy);
    // Decides window.open and target links: true means handled (nothing opens);
    // false lets the view open the address in itself. Default: false.
    void setNewWindowPolicy(std::function<bool(const QUrl &url)> policy);
    // A page whose renderer died is reloaded (default on).
    void setReloadOnCrash(bool reload) { m_reloadOnCrash = reload; }

    // Tests: makes every later view with `factory` instead of the engine
    // (null restores the engine).
    using PortFactory = std::function<WebViewPort *(const WebViewOptions &, QWidget *parent)>;
    static void setPortFactory(PortFactory factory);

signals:
    void loadStarted(const QUrl &url);
    void loadProgress(int percent);
    void loadFinished(const QUrl &url);
    void loadFailed(const QUrl &url, int code, const QString &description);
    void titleChanged(const QString &title);
    void urlChanged(const QUrl &url);
    void iconUrlChanged(const QUrl &url);
    // `level`: log 1, warning 2, error 3.
    void consoleMessage(int level, const QString &message);
    void closeRequested();
    void renderProcessTerminated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onHandlerCalled(const QString &name, const QString &argsJson, const QUrl &pageUrl, const QString &callId);
    void watchWindowClose();

    WebViewRunState *m_runState;
    WebViewPort *m_port = nullptr;
    QPointer<QWidget> m_portWidget;
    WebHandlers m_handlers;
    std::function<bool(const QUrl &, bool)> m_navigationPolicy;
    std::function<bool(const QUrl &)> m_newWindowPolicy;
    bool m_reloadOnCrash = true;
    bool m_watchingWindow = false;
};

} // namespace qv::webview
