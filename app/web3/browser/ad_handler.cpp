/*
 * Injects a page script that offers four ad calls and answers each of them without showing
 * anything. The script turns a call into one object carrying its method name and sends it through
 * the web view's handler channel; javaScriptHandler passes the argument list to handle, which
 * checks the fields, logs them and returns the reply text. Bad input takes the same way out as a
 * handled call: an exception inside handle is logged and answered with "null".
 */
#include "app/web3/browser/ad_handler.h"

#include "app/core/json/json.h"
#include "platform/log.h"

#include <QDebug>

namespace qv::web3 {

namespace {

// Throws when the field is missing or not a string, which handle turns into a logged "null"
// answer. An empty string passes, and initAd relies on that: its script sends posId as ''.
QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw std::runtime_error(std::string("missing ") + key);
    return json::qstr(it->get<std::string>());
}

// A missing or null field becomes the text "null", used only in the log line; a number or object
// there still throws.
QString optionalText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QStringLiteral("null");
    if (!it->is_string())
        throw std::runtime_error(std::string("bad ") + key);
    return json::qstr(it->get<std::string>());
}

} // namespace

QString AdHandler::userScript() const
{
    // A second injection into the same page leaves the first object in place. The method is merged
    // last, so a "method" field in the page's own params cannot replace it. Without the web view
    // channel the call resolves to null, so the page can still chain on the promise.
    return QStringLiteral(R"JS((function () {
  if (window._5216adhandler_) return;
  function call(method, params) {
    var msg = Object.assign({}, params || {}, { method: method });
    return window.qvWebView ? window.qvWebView.callHandler('_5216adhandler_', msg) : Promise.resolve(null);
  }
  window._5216adhandler_ = {
    initAd: function (appId) { return call('initAd', { appId: appId, posId: '' }); },
    showSplashAd: function (p) { return call('showSplashAd', p); },
    showInterstitialAd: function (p) { return call('showInterstitialAd', p); },
    showRewardVideoAd: function (p) { return call('showRewardVideoAd', p); }
  };
})();)JS");
}

void AdHandler::javaScriptHandler(webview::WebView &, const webview::WebHandlerCall &call,
                                  const webview::WebHandlerReply &reply, const WebViewTabData &)
{
    reply(handle(call.argsJson));
}

QString AdHandler::handle(const QString &argsJson)
{
    const auto args = json::parse(argsJson);
    // Only the first argument counts. Text that does not parse, a non-array or an empty array
    // becomes JSON null, which is logged and then rejected as "not an object".
    const Json first = args && args->is_array() && !args->empty() ? (*args)[0] : Json(nullptr);
    qv::log::entry(qv::log::web3(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("adcallback ") + json::dumpText(first));
    try {
        if (!first.is_object())
            throw std::runtime_error("argument is not an object");
        const QString appId = requiredText(first, "appId");
        const QString posId = requiredText(first, "posId");
        const QString method = requiredText(first, "method");
        const QString userId = optionalText(first, "userId");
        const QString customData = optionalText(first, "customData");
        qv::log::entry(qv::log::web3(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("广告 SDK 已移除，忽略 initAd appId=") + appId);
        if (m_busy)
            return QStringLiteral("false");
        if (method == QLatin1String("showSplashAd") || method == QLatin1String("showInterstitialAd")) {
            m_busy = true;
            qv::log::entry(qv::log::web3(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("广告 SDK 已移除，忽略 %1 posId=").arg(method) + posId);
        } else if (method == QLatin1String("showRewardVideoAd")) {
            m_busy = true;
            qv::log::entry(qv::log::web3(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("广告 SDK 已移除，忽略 showRewardVideoAd posId=") + posId
                              + QStringLiteral(" userId=") + userId + QStringLiteral(" customData=") + customData);
        } else {
            qv::log::entry(qv::log::web3(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("未知的广告方法: ") + method);
        }
        m_busy = false;
        return QStringLiteral("null");
    } catch (const std::exception &e) {
        qv::log::write(qv::log::web3(), qv::log::Level::Debug, u"AdHandler: ", QString::fromUtf8(e.what()));
        // The flag is cleared here as well, since otherwise an exception after it was set would
        // make later calls answer "false".
        m_busy = false;
        return QStringLiteral("null");
    }
}

} // namespace qv::web3
