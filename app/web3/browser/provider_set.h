#pragma once

// What a browser tab installs into its page: the provider set of the wallet
// browser (the injected Ethereum provider and any extra bridges such as the
// ad bridge). The tab's web3 web view asks it for its document-start scripts,
// registers its handlers and evaluates its init script.

#include "app/webview/web_engine_port.h"
#include "app/webview/web_view.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace qv::web3 {

struct WebViewTabData;

// One named page -> native handler of a provider set.
class ProviderHandler
{
public:
    virtual ~ProviderHandler() = default;
    virtual QString name() const = 0;
    // Its document-start script; empty for none.
    virtual QString userScript() const = 0;
    // A page call; `tab` is the tab's record at the time of the call.
    virtual void javaScriptHandler(webview::WebView &view, const webview::WebHandlerCall &call,
                                   const webview::WebHandlerReply &reply, const WebViewTabData &tab) = 0;
};

class ProviderSet
{
public:
    virtual ~ProviderSet() = default;

    // Loads the set's scripts; `done` runs when it finished (also on failure,
    // with the error text, which is logged).
    virtual void load(std::function<void(const QString &error)> done) = 0;
    // The script evaluated in the page at creation and around every load.
    virtual QString initScript() const = 0;
    // The handlers, the provider's own first.
    virtual QList<ProviderHandler *> handlers() const = 0;
    // Adds an extra handler (kept by the set).
    virtual void addExtraHandler(std::unique_ptr<ProviderHandler> handler) = 0;

    // The distinct document-start scripts of all handlers.
    std::vector<webview::UserScript> userScripts() const
    {
        std::vector<webview::UserScript> scripts;
        QStringList seen;
        for (ProviderHandler *handler : handlers()) {
            const QString source = handler->userScript();
            if (source.isEmpty() || seen.contains(source))
                continue;
            seen << source;
            scripts.push_back(webview::UserScript{handler->name(), source, false});
        }
        return scripts;
    }
};

// A set with no provider: extra handlers only (pages get no wallet).
class PlainProviderSet : public ProviderSet
{
public:
    void load(std::function<void(const QString &)> done) override { done({}); }
    QString initScript() const override { return {}; }
    QList<ProviderHandler *> handlers() const override
    {
        QList<ProviderHandler *> list;
        for (const auto &h : m_extra)
            list << h.get();
        return list;
    }
    void addExtraHandler(std::unique_ptr<ProviderHandler> handler) override { m_extra.push_back(std::move(handler)); }

private:
    std::vector<std::unique_ptr<ProviderHandler>> m_extra;
};

} // namespace qv::web3
