#pragma once

// The page ad bridge of the wallet browser ("_5216adhandler_"): pages may ask
// for a splash, an interstitial or a rewarded video. The client has no
// advertising component: calls are read, logged and answered; nothing shows.

#include "app/web3/browser/provider_set.h"

namespace qv::web3 {

class AdHandler : public ProviderHandler
{
public:
    static constexpr const char *kHandlerName = "_5216adhandler_";

    explicit AdHandler(bool flag) : m_flag(flag) {}

    QString name() const override { return QString::fromLatin1(kHandlerName); }
    QString userScript() const override;
    void javaScriptHandler(webview::WebView &view, const webview::WebHandlerCall &call,
                           const webview::WebHandlerReply &reply, const WebViewTabData &tab) override;

    // The answer to the JSON text of the page's argument list: "false" while a
    // call is being handled, else "null". Logged as the ad bridge logs.
    QString handle(const QString &argsJson);

private:
    bool m_flag;
    bool m_busy = false;
};

} // namespace qv::web3
