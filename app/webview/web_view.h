#pragma once

// The one embedded web view of the program: the wallet browser's tabs, DApp
// windows, the terms page and the call room page are all made of it.
//
// Making the first WebView loads the web engine (WebEngineLoader); nothing
// earlier does. The page may call named handlers through
// window.qvWebView.callHandler(name, ...args); each handler is registered per
// view, may be bound to one origin, and learns the origin of the calling page
// from the engine, never from the page. A page that calls a name that is not
// registered here, or that is not of the handler's origin, reaches nothing
// and its promise settles with null.
//
// When the window that holds the view closes, the view stops and mutes its page.
//
// Main thread.

#include "app/webview/web_engine_port.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace qv::webview {

struct WebHandlerCall
{
    QString name;
    QString argsJson; // JSON text of the page's argument list
    QUrl pageUrl;     // the calling page's main-frame URL, as the engine reports it
    QString origin;   // its origin: scheme://host[:port], "file://" or "null"
};

// Answers one handler call with JSON text (at most once; later calls and calls
// after the view is gone do nothing).
using WebHandlerReply = std::function<void(const QString &resultJson)>;
using WebHandler = std::function<void(const WebHandlerCall &call, const WebHandlerReply &reply)>;

class WebView : public QWidget
{
    Q_OBJECT
public:
    explicit WebView(const WebViewOptions &options, QWidget *parent = nullptr);
    ~WebView() override;
    Q_DISABLE_COPY(WebView)

    // False when the web engine could not be loaded: the view then stays empty.
    bool isReady() const { return m_port != nullptr; }

    // Registers `handler` under `name` (a second registration replaces the
    // first). With `requiredOrigin`, only pages of that origin reach it.
    void addHandler(const QString &name, WebHandler handler, const QString &requiredOrigin = {});
    void removeHandler(const QString &name);
    bool hasHandler(const QString &name) const { return m_handlers.contains(name); }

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

    // Pauses the page (its timers, scripts and media freeze once it is not
    // shown) or resumes it.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // When on, the page is also paused while the view's window is minimised
    // or hidden, and resumed when it is shown again.
    void setPausedWithWindow(bool on);
    // Whether the page runs now (active, and its window shown when followed).
    bool isRunning() const { return m_applied; }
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Registered
    {
        WebHandler handler;
        QString requiredOrigin;
    };

    void onHandlerCalled(const QString &name, const QString &argsJson, const QUrl &pageUrl, const QString &callId);
    void watchWindowClose();
    void watchWindowState();
    void applyActive();

    WebViewPort *m_port = nullptr;
    QPointer<QWidget> m_portWidget;
    QHash<QString, Registered> m_handlers;
    std::function<bool(const QUrl &, bool)> m_navigationPolicy;
    std::function<bool(const QUrl &)> m_newWindowPolicy;
    bool m_reloadOnCrash = true;
    bool m_watchingWindow = false;
    bool m_active = true;
    bool m_followWindow = false;
    bool m_windowShown = true;
    bool m_applied = true;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace qv::webview
