/*
 * Keeps one view's handlers in a hash by name. A page's call goes through dispatch(), which works
 * out the caller's origin from its URL and either runs the matching handler or replies null
 * itself.
 */
#include "app/webview/web_handlers.h"

#include "app/webview/web_engine_port.h"
#include "platform/log.h"

namespace qv::webview {

void WebHandlers::add(const QString &name, WebHandler handler, const QString &requiredOrigin)
{
    m_handlers.insert(name, Registered{std::move(handler), requiredOrigin});
}

void WebHandlers::remove(const QString &name)
{
    m_handlers.remove(name);
}

void WebHandlers::dispatch(const QString &name, const QString &argsJson, const QUrl &pageUrl,
                           const WebHandlerReply &reply) const
{
    const QString origin = pageOriginOf(pageUrl);
    const auto it = m_handlers.constFind(name);
    // An empty requiredOrigin admits any page. Otherwise the texts must be equal, so an https
    // origin registered with :443 never matches: pageOriginOf leaves default ports out.
    if (it == m_handlers.constEnd() || (!it->requiredOrigin.isEmpty() && it->requiredOrigin != origin)) {
        qv::log::write(qv::log::webview(), qv::log::Level::Debug, u"[WebView] ", QStringLiteral("no handler %1 for %2").arg(name, origin));
        reply(QStringLiteral("null"));
        return;
    }
    const WebHandler handler = it->handler; // the handler may remove itself
    handler(WebHandlerCall{name, argsJson, pageUrl, origin}, reply);
}

} // namespace qv::webview
