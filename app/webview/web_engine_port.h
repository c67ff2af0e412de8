#pragma once

// The seam between the application and the web engine module. The module
// (qv_webengine, built from webview/engine/) holds every Qt WebEngine type and
// is loaded by WebEngineLoader the first time a web view is made, so a start of
// the program never maps the engine's libraries. Both sides compile this header:
// it holds only abstract classes and plain Qt value types, nothing that needs a
// symbol of the application library.
//
// Main thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace qv::webview {

// The program's own pages (the room page of calls and rooms) are served from
// its resources under this scheme: "qvapp://<folder>/<file>" is the resource
// ":/webapp/<folder>/<file>". The scheme counts as secure (camera and
// microphone may be asked for) and as local (web pages cannot load it).
inline constexpr char kAppScheme[] = "qvapp";

// The origin of `url` as a page sees it (location.origin): scheme, host and a
// port other than the scheme's default for http(s), "qvapp://<folder>" for the
// program's own pages, "file://" for files and "null" for anything else.
inline QString pageOriginOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return QStringLiteral("file://");
    if (scheme == QLatin1String(kAppScheme))
        return url.host().isEmpty() ? QStringLiteral("null") : scheme + QStringLiteral("://") + url.host().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QStringLiteral("null");
    QString origin = scheme + QStringLiteral("://") + url.host().toLower();
    const int port = url.port();
    if (port >= 0 && port != (scheme == QLatin1String("https") ? 443 : 80))
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

// Raised whenever a type or a member below changes.
inline constexpr int kWebEnginePortVersion = 2;

// A script run at document creation in the page's own script world.
struct UserScript
{
    QString name;
    QString source;
    bool subFrames = false; // also into every sub-frame document
};

// The engine profile a view runs in: cookies, storage and the user agent are
// per profile. Views asking for one name share it; the first view of a name
// fixes its user agent and blocked patterns.
struct WebProfileOptions
{
    QString name;                   // empty: a private in-memory profile of its own
    QString userAgent;              // empty: the engine's default
    QStringList blockedUrlPatterns; // regular expressions; a matching request is blocked
};

struct WebViewOptions
{
    WebProfileOptions profile;
    bool javaScriptCanOpenWindows = true;
    bool playbackRequiresGesture = true;
    // The page counts as shown even while its view is not (its timers, media and
    // animation frames run at full rate), for pages that work without a view.
    bool pageAlwaysVisible = false;
    // Camera and microphone requests of the program's own pages (kAppScheme) are
    // granted, those of any other origin denied. Off: nobody is granted them.
    bool grantMediaToAppPages = false;
    std::vector<UserScript> scripts;
};

// Console levels as the pages' callers number them: log 1, warning 2, error 3.
enum ConsoleLevel { ConsoleLog = 1, ConsoleWarning = 2, ConsoleError = 3 };

// What a view reports. Every member may be empty.
struct WebViewEvents
{
    std::function<void(const QUrl &url)> loadStarted;
    std::function<void(int percent)> loadProgress;
    std::function<void(const QUrl &url)> loadFinished;
    // A main-frame load failed (not aborted by a new load).
    std::function<void(const QUrl &url, int code, const QString &description)> loadFailed;
    std::function<void(const QString &title)> titleChanged;
    std::function<void(const QUrl &url)> urlChanged;
    std::function<void(const QUrl &url)> iconUrlChanged;
    std::function<void(int level, const QString &message, int line, const QString &source)> consoleMessage;
    // A navigation of the main frame or a sub-frame; false cancels it.
    std::function<bool(const QUrl &url, bool mainFrame)> navigationRequested;
    // The page asks for a new window; true: handled here (nothing opens),
    // false: the view opens it in itself.
    std::function<bool(const QUrl &url)> newWindowRequested;
    std::function<void()> closeRequested;
    std::function<void()> renderProcessTerminated;
    // The page called a named handler. `origin` is the origin of the page's main
    // frame as the engine knows it; the call is reported only when the page's
    // own claim of its origin agrees (a page that navigated away meanwhile is
    // dropped). `argsJson` is the JSON text of the argument list.
    std::function<void(const QString &name, const QString &argsJson, const QUrl &pageUrl, const QString &callId)>
        handlerCalled;
};

// One embedded web view. The widget owns the port: deleting widget() ends both.
class WebViewPort
{
public:
    virtual ~WebViewPort() = default;

    virtual QWidget *widget() = 0;
    virtual void setEvents(WebViewEvents events) = 0;

    virtual void load(const QUrl &url) = 0;
    virtual void loadHtml(const QString &html, const QUrl &baseUrl) = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual bool isLoading() const = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;

    // Evaluates `script` in the page's main world; `done` gets its value.
    virtual void runScript(const QString &script, std::function<void(const QVariant &)> done) = 0;
    // Answers the handler call `callId` with the JSON text `resultJson`.
    virtual void replyToHandler(const QString &callId, const QString &resultJson) = 0;
    // A JPEG of what the view shows; empty bytes when it could not be taken.
    virtual void grabJpeg(int quality, std::function<void(const QByteArray &)> done) = 0;

    // Pauses (freezes timers and scripts of a hidden page) or resumes the page.
    virtual void setActive(bool active) = 0;
    virtual void setAudioMuted(bool muted) = 0;
    virtual bool isAudioMuted() const = 0;
    // Stops loading, pauses and mutes every media element and leaves the page
    // for about:blank.
    virtual void silence() = 0;
};

class WebEngineBackend
{
public:
    virtual ~WebEngineBackend() = default;

    virtual int portVersion() const = 0;
    // The engine's own user agent text.
    virtual QString defaultUserAgent() const = 0;
    // A new view, a child of `parent` (may be null).
    virtual WebViewPort *createView(const WebViewOptions &options, QWidget *parent) = 0;
};

} // namespace qv::webview

// The module's one entry point.
using QvWebEngineBackendEntry = qv::webview::WebEngineBackend *(*)();
#define QV_WEB_ENGINE_ENTRY "qv_web_engine_backend"
