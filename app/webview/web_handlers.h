#pragma once

// The named handlers a web view's page may call through
// window.qvWebView.callHandler(name, ...args). Each is registered per view and
// may be bound to one origin; the origin of the calling page comes from the
// engine, never from the page. A call of a name that is not registered, or
// from a page not of the handler's origin, reaches nothing and is answered null.
//
// Main thread.

#include <QHash>
#include <QString>
#include <QUrl>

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

class WebHandlers
{
public:
    // Registers `handler` under `name` (a second registration replaces the
    // first). With `requiredOrigin`, only pages of that origin reach it.
    void add(const QString &name, WebHandler handler, const QString &requiredOrigin = {});
    void remove(const QString &name);
    bool contains(const QString &name) const { return m_handlers.contains(name); }

    // Hands a page's call of `name` to its handler, or answers it null.
    void dispatch(const QString &name, const QString &argsJson, const QUrl &pageUrl,
                  const WebHandlerReply &reply) const;

private:
    struct Registered
    {
        WebHandler handler;
        QString requiredOrigin;
    };

    QHash<QString, Registered> m_handlers;
};

} // namespace qv::webview
