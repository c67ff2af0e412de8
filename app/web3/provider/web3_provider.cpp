/*
 * Builds the JavaScript that puts the wallet's Ethereum provider into web pages, and passes the
 * calls of that provider on to the wallet. Web3Provider::load joins the core script, read from the
 * resources, with an init script made for the wallet's current chain and RPC URL, and gives both
 * to one handler. When a page calls, Web3Handler acknowledges at once and hands the arguments, the
 * origin and the tab to handleInjectedCall, whose answer comes back later as a script run in the
 * page. The core has to come before the init script, which looks for window.quorOneWallet.
 */
#include "app/web3/provider/web3_provider.h"

#include "app/core/json/json.h"
#include "app/web3/provider/injected_handle.h"
#include "app/web3/provider/provider_style.h"
#include "app/webview/web_view.h"
#include "platform/log.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>

namespace qv::web3 {

namespace {

// A public JSON-RPC node of the BNB Smart Chain test network: the RPC URL of
// pages while the wallet has no network.
const QString kFallbackRpcUrl = QStringLiteral("https://data-seed-prebsc-1-s1.bnbchain.org:8545");

// Draws the mark once, on the first call, and keeps the finished data URI for later calls. It
// becomes the icon in the provider's EIP-6963 announcement.
QString productIconDataUri()
{
    static const QString uri = [] {
        using namespace Web3Style::ProviderMark;
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kBlue));
        p.drawEllipse(kOuter);
        p.setBrush(Qt::white);
        p.drawEllipse(kInner);
        p.setBrush(QColor::fromRgba(kBlue));
        p.drawEllipse(kDot);
        // Ends the painting before the image is encoded, so that the PNG holds the finished
        // drawing.
        p.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    }();
    return uri;
}

// A JSON string is also a JavaScript string literal, quotes included. A value such as a"b becomes
// "a\"b", so a quote in a URL cannot end the literal early; this is why the placeholders in the
// template stand without quotes.
QString literal(const QString &text)
{
    return json::dumpText(Json(json::utf8(text)));
}

} // namespace

// Returns an empty text when the resource cannot be opened. The init script then finds no
// window.quorOneWallet, unless the page has one, logs an error and installs nothing.
QString providerCoreScript()
{
    QFile file(QStringLiteral(":/web3/provider/quor-min.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The script installs itself once per window, guarded by __walletProviderListenerAdded; a failure
// clears that flag, so a later run can try again. Requests go to the page's message handler when
// there is one, else through qvWebView.callHandler, while wallet_requestPermissions is answered in
// the page with code 4200.
QString generateWeb3WalletJS(const QString &address, const QString &chainId, const QString &rpcUrl)
{
    // Order matters in the template: base.ethereum is called as a factory before the provider
    // replaces it, and the uuid is set before the first announce, which reads it. Later
    // announcements repeat the same uuid, so a page sees one wallet and not several. setConfig
    // accepts an empty address, which clears it, but ignores an empty chain or URL.
    QString script = QStringLiteral(R"JS((function () {
  var uuid = function () {
    if (window.crypto && typeof window.crypto.randomUUID === 'function') return window.crypto.randomUUID();
    return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g, function (c) {
      var r = Math.random() * 16 | 0; return (c === 'x' ? r : (r & 0x3 | 0x8)).toString(16);
    });
  };
  if (typeof window.quorOneWallet === 'undefined') { console.error('[Qv.Vuru] quorOneWallet is not defined'); return; }
  var handlerName = '_qvlifewallethandle_';
  var info = { name: 'Qv.Vuru', rdns: 'org.qvlife.wallet', icon: @ICON@ };
  var config = { ethereum: { chainId: @CHAIN@, rpcUrl: @RPC@, address: @ADDRESS@, overwriteMetamask: true } };
  var strategy = 'CALLBACK';
  if (window.__walletProviderListenerAdded) return;
  window.__walletProviderListenerAdded = true;
  try {
    var base = window.quorOneWallet;
    var core = base.core(strategy, function (request) {
      if (request.name === 'wallet_requestPermissions') {
        console.log('wallet_requestPermissions not supported');
        core.sendError(request.id, { code: 4200, message: 'Method not supported', data: null });
        return;
      }
      var legacy = window[handlerName];
      if (legacy && typeof legacy.postMessage === 'function') { legacy.postMessage(JSON.stringify(request)); return; }
      if (window.qvWebView) window.qvWebView.callHandler(handlerName, request);
    });
    var provider = base.ethereum(config.ethereum);
    provider.emitChainChanged = function (id) {
      provider._applyChain(id || '1');
    };
    provider.setConfig = function (cfg) {
      var e = (cfg && cfg.ethereum) || {};
      if (e.rpcUrl) provider.setRPCUrl(e.rpcUrl);
      if (e.address !== undefined) provider.setAddress(e.address);
      if (e.chainId) provider._applyChain(e.chainId);
    };
    base.ethereum = provider;
    window.ethereum = provider;
    ['request', 'send', 'on', 'off'].forEach(function (m) { base[m] = provider[m].bind(provider); });
    window.quorOneWallet = new Proxy(base, {
      get: function (target, key) {
        if (key === 'chainId') return provider.getChainId.bind(provider);
        if (key === 'networkVersion') return provider.getNetworkVersion.bind(provider);
        if (key === 'address') return provider.getAddress.bind(provider);
        if (key === 'enable') return provider.enable.bind(provider);
        if (key === 'send') return provider.send.bind(provider);
        return target[key];
      }
    });
    var announce = function () {
      window.dispatchEvent(new CustomEvent('eip6963:announceProvider',
        { detail: Object.freeze({ info: Object.freeze(Object.assign({ uuid: announcement }, info)), provider: provider }) }));
    };
    var announcement = uuid();
    announce();
    window.addEventListener('eip6963:requestProvider', function () {
      console.log('[Qv.Vuru] eip6963:requestProvider 收到，重新 announce name=' + info.name + ' rdns=' + info.rdns);
      announce();
    });
    var a = config.ethereum.address;
    console.log('[Qv.Vuru] announce 完成 name=' + info.name + ' rdns=' + info.rdns + ' chainId=' + config.ethereum.chainId +
      ' address=' + (a ? a.slice(0, 6) + '…' : '(空)') + ' iconLength=' + info.icon.length);
    provider.sendResponse = core.sendResponse.bind(core);
    provider.sendError = core.sendError.bind(core);
    core.registerProviders([provider]);
    console.log('[Qv.Vuru] Provider initialized');
  } catch (e) {
    window.__walletProviderListenerAdded = false;
    console.error('[Qv.Vuru] Init failed', e && e.message, e && e.stack);
  }
})();)JS");
    script.replace(QStringLiteral("@ICON@"), literal(productIconDataUri()));
    script.replace(QStringLiteral("@CHAIN@"), literal(chainId));
    script.replace(QStringLiteral("@RPC@"), literal(rpcUrl));
    script.replace(QStringLiteral("@ADDRESS@"), literal(address));
    return script;
}

void Web3Handler::javaScriptHandler(webview::WebView &view, const webview::WebHandlerCall &call,
                                    const webview::WebHandlerReply &reply, const WebViewTabData &tab)
{
    // Answers the bridge call right away with null; the real result reaches the page through
    // `evaluate`.
    reply(QStringLiteral("null"));
    // The answer may come after the tab was closed. The QPointer is then null and the script is
    // dropped.
    QPointer<webview::WebView> target(&view);
    auto evaluate = [target](const QString &script) {
        if (target)
            target->runScript(script, [](const QVariant &value) {
                qv::log::debugLine(qv::log::web3(), u"", QStringLiteral("do result:") + value.toString());
            });
    };
    // The origin comes from the web view's call and not from the arguments, which the page writes
    // itself.
    handleInjectedCall(m_wallet, call.argsJson, PageRequester{call.origin, tab}, evaluate);
}

QString Web3Provider::web3JaveScript() const
{
    // Chain and URL fall back independently: an empty one is replaced and the other keeps the
    // wallet's value.
    QString chain = m_wallet.chainId();
    if (chain.isEmpty())
        chain = QStringLiteral("0x38");
    QString rpc = m_wallet.rpcUrl();
    if (rpc.isEmpty())
        rpc = kFallbackRpcUrl;
    // The script runs in every page, connected or not, and a page can re-run
    // it against objects of its own: it never carries the address. A page
    // learns it from eth_requestAccounts once the user connected its origin.
    return generateWeb3WalletJS(QString(), chain, rpc);
}

// Reads the core script once but builds the init script on each call, so calling it again picks up
// a changed chain or RPC URL. `done` is called before load returns, with an empty text, and must
// hold a function.
void Web3Provider::load(std::function<void(const QString &)> done)
{
    if (!m_coreLoaded) {
        m_coreScript = providerCoreScript();
        // Set whether or not the resource could be read, so an empty core script is not read
        // again.
        m_coreLoaded = true;
    }
    m_initScript = web3JaveScript();
    // One handler for the set's life: tabs made earlier keep calling it.
    if (!m_handler)
        m_handler = std::make_unique<Web3Handler>(m_wallet, m_coreScript + m_initScript);
    else
        m_handler->setSource(m_coreScript + m_initScript);
    done({});
}

// The pointers still belong to this object and must not outlive it. Before the first load the list
// holds only the extra handlers; afterwards the wallet's own handler comes first.
QList<ProviderHandler *> Web3Provider::handlers() const
{
    QList<ProviderHandler *> list;
    if (m_handler)
        list << m_handler.get();
    for (const auto &h : m_extra)
        list << h.get();
    return list;
}

} // namespace qv::web3
