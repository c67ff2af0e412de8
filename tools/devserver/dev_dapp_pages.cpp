#include "tools/devserver/dev_dapp_pages.h"

namespace DevDappPages {

namespace {

const char *kStyle =
    "<style>body{font-family:sans-serif;background:#0a0a0f;color:#f5f5fa;margin:0;padding:28px}"
    "h1{font-size:24px;margin:0 0 6px}p{color:#9c9cad;margin:0 0 18px}"
    "button{display:block;width:100%;margin:10px 0;padding:12px;border:0;border-radius:10px;"
    "background:#FE2C55;color:#fff;font-size:15px;cursor:pointer}button.alt{background:#2a2a35}"
    "pre{white-space:pre-wrap;word-break:break-all;background:#15151d;border-radius:8px;padding:12px;"
    "font-size:12px;color:#c8c8d8;min-height:60px}</style>";

QByteArray page(const QString &name, const QString &description, const char *body)
{
    const QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>%2</head>"
                                        "<body><h1>%1</h1><p>%3</p>%4</body></html>")
                             .arg(name.toHtmlEscaped(), QString::fromLatin1(kStyle), description.toHtmlEscaped(),
                                  QString::fromUtf8(body));
    return html.toUtf8();
}

} // namespace

QByteArray firstPartyPage(const QString &name, const QString &description)
{
    static const char *body = R"(
<button id="env" class="alt">Read environment</button>
<button id="auth" class="alt">Sign in with Qv.Vuru</button>
<button id="pay">Pay 9.90 USDT</button>
<button id="close" class="alt">Close</button>
<pre id="out">Served by qv_devserver.</pre>
<script>
(function () {
  var pending = {}, next = 1;
  var out = document.getElementById('out');
  function show(label, value) { out.textContent = label + '\n' + JSON.stringify(value, null, 2); }
  window.quorvex = window.quorvex || {};
  window.quorvex.__onNativeResult = function (id, data, err) {
    var done = pending[id];
    delete pending[id];
    if (done) done(data, err);
  };
  function call(method, params, done) {
    var id = String(next++);
    pending[id] = done;
    if (!window._quorvexNative) { show('error', 'no bridge in this window'); return; }
    window._quorvexNative.postMessage(JSON.stringify({id: id, method: method, params: params || {}}));
  }
  function report(label) { return function (data, err) { show(err ? label + ' failed' : label, err || data); }; }
  document.getElementById('env').onclick = function () { call('getEnv', {}, report('getEnv')); };
  document.getElementById('auth').onclick = function () {
    call('auth', {scope: 'profile payment.create'}, function (data, err) {
      if (err) { show('auth failed', err); return; }
      show('auth: authorization code received', {code_length: data.code.length, state: data.state,
           scope: data.scope, redirect_uri: data.redirect_uri, verifier_length: data.code_verifier.length});
    });
  };
  document.getElementById('pay').onclick = function () {
    call('payment', {order_id: 'demo-' + Date.now(), amount: '9.90', currency: 'USDT', subject: 'Demo order'},
         report('payment'));
  };
  document.getElementById('close').onclick = function () { call('close', {}, function () {}); };
})();
</script>)";
    return page(name, description, body);
}

QByteArray web3Page(const QString &name, const QString &description)
{
    static const char *body = R"(
<button id="connect" class="alt">Connect wallet</button>
<button id="sign" class="alt">Sign "hello"</button>
<button id="send">Send 0.001 ETH to myself</button>
<pre id="out">Served by qv_devserver.</pre>
<script>
(function () {
  var out = document.getElementById('out');
  var account = null;
  function show(label, value) { out.textContent = label + '\n' + (typeof value === 'string' ? value : JSON.stringify(value, null, 2)); }
  function fail(label) { return function (e) { show(label + ' failed', (e && (e.code + ' ' + e.message)) || String(e)); }; }
  function provider() {
    if (!window.ethereum) { show('error', 'no wallet provider in this page'); return null; }
    return window.ethereum;
  }
  document.getElementById('connect').onclick = function () {
    var p = provider(); if (!p) return;
    p.request({method: 'eth_requestAccounts'}).then(function (accounts) {
      account = accounts[0];
      return p.request({method: 'eth_chainId'}).then(function (chain) { show('connected', {account: account, chainId: chain}); });
    }, fail('connect'));
  };
  document.getElementById('sign').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('sign', 'connect first'); return; }
    p.request({method: 'personal_sign', params: ['0x68656c6c6f', account]}).then(function (sig) { show('signature', sig); }, fail('sign'));
  };
  document.getElementById('send').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('send', 'connect first'); return; }
    p.request({method: 'eth_sendTransaction', params: [{from: account, to: account, value: '0x38d7ea4c68000'}]})
      .then(function (hash) { show('transaction sent', hash); }, fail('send'));
  };
})();
</script>)";
    return page(name, description, body);
}

} // namespace DevDappPages
