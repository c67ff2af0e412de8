/*
 * Builds the HTML of demo DApps for a development server and supplies the ethers.js text that one
 * of them loads. Each page function holds a fixed body of markup and script and hands it to
 * page(), which wraps it in the shared document and style. The first-party page talks to its host
 * by posted JSON messages answered through a callback, while the web3 page talks to
 * window.ethereum. The web3 page asks for /ethers.umd.min.js on its own origin, so a server has to
 * answer that path with ethersScript() for the signature checks to work.
 */
#include "tools/devserver/dev_dapp_pages.h"

#include <QFile>

namespace DevDappPages {

namespace {

// Read as Latin-1 by page(), so keep it to ASCII. The pre rule keeps the line breaks that the
// scripts write through textContent and breaks anywhere, because signatures and hashes are long
// runs without a space. The disabled look is what the payment button shows while an order is open.
const char *kStyle =
    "<style>body{font-family:sans-serif;background:#0a0a0f;color:#f5f5fa;margin:0;padding:28px}"
    "h1{font-size:24px;margin:0 0 6px}p{color:#9c9cad;margin:0 0 18px}"
    "button{display:block;width:100%;margin:10px 0;padding:12px;border:0;border-radius:10px;"
    "background:#FE2C55;color:#fff;font-size:15px;cursor:pointer}button.alt{background:#2a2a35}"
    "button:disabled{opacity:.6;cursor:default}"
    "pre{white-space:pre-wrap;word-break:break-all;background:#15151d;border-radius:8px;padding:12px;"
    "font-size:12px;color:#c8c8d8;min-height:60px}</style>";

// The name and description are escaped because they are plain text placed into markup: "A<b" is
// shown as written and opens no tag. The body goes in as it is, since it carries the buttons and
// scripts, so pass fixed markup here and escape anything variable before it becomes part of a
// body.
QByteArray page(const QString &name, const QString &description, const char *body)
{
    // One arg() call with four values fills the markers in a single pass, and %1 is used for both
    // the title and the heading. With chained arg() calls, a "%3" inside a name or a body would be
    // taken for a marker and replaced by a later value.
    const QString html = QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>%2</head>"
                                        "<body><h1>%1</h1><p>%3</p>%4</body></html>")
                             .arg(name.toHtmlEscaped(), QString::fromLatin1(kStyle), description.toHtmlEscaped(),
                                  QString::fromUtf8(body));
    // Has to stay UTF-8 to agree with the charset the document declares.
    return html.toUtf8();
}

} // namespace

// A button click becomes a message such as {"id":"1","method":"getEnv","params":{}} posted to
// window._quorvexNative. The host answers by calling window.quorvex.__onNativeResult with the same
// id, then the data, then an error that is falsy on success. In a window without that bridge,
// call() shows an error and returns false, and the payment button relies on this to stay enabled
// when nothing was sent.
QByteArray firstPartyPage(const QString &name, const QString &description)
{
    // The callback is stored before the message is posted, so an answer finds it however early it
    // comes, and it is removed before it runs, so a second answer with the same id does nothing.
    // Each payment click makes a new order id from the clock, and the button stays disabled until
    // the answer so that one order is open at a time. For auth the page prints the lengths of the
    // code and the verifier, not their values. An existing window.quorvex object is kept and only
    // gains the callback.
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
    if (!window._quorvexNative) { show('error', 'no bridge in this window'); return false; }
    pending[id] = done;
    window._quorvexNative.postMessage(JSON.stringify({id: id, method: method, params: params || {}}));
    return true;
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
  var pay = document.getElementById('pay');
  pay.onclick = function () {
    var order = 'demo-' + Date.now();
    var asked = call('payment', {order_id: order, amount: '9.90', currency: 'USDT', subject: 'Demo order'},
                     function (data, err) {
      pay.disabled = false;
      pay.textContent = 'Pay 9.90 USDT';
      // The wallet sent the payment but did not learn how it ended: not a
      // failure to pay again after, the money may have been taken.
      if (err === 'payment_unknown') {
        show('payment: outcome not known yet', {order_id: order, note: 'The payment was sent, but whether it went ' +
             'through is not known yet: the money may already have been taken. Check this order before paying again.'});
        return;
      }
      report('payment')(data, err);
    });
    if (!asked) return;
    pay.disabled = true;
    pay.textContent = 'Payment under way...';
    show('payment under way', {order_id: order, note: 'Waiting for the wallet to answer.'});
  };
  document.getElementById('close').onclick = function () { call('close', {}, function () {}); };
})();
</script>)";
    return page(name, description, body);
}

// The first script runs before ethers.js is loaded and records on the body element whether a
// wallet was there at that moment. Its listener is removed right after the request is dispatched,
// so an announcement that comes later is not counted. Connect has to come first, because the other
// buttons use the account it stores and otherwise just say so. Without ethers.js, connecting,
// sending, deploying, approving, the plain signature and the large request still work through the
// bare provider; the other typed-data buttons say that they need ethers.js.
QByteArray web3Page(const QString &name, const QString &description)
{
    // ethers.js v6 from the DApp's own origin (ethersScript()), as DApps in the
    // wild use it; without it the page asks window.ethereum directly. Each
    // answer is checked on the page: signatures are recovered with ethers and
    // compared with the account, a transaction waits for its receipt.
    static const char *body = R"(
<script>
// A page that looks for its wallet as soon as it starts: window.ethereum, and
// an EIP-6963 announcement answering its request at once.
(function () {
  var found = [];
  var take = function (e) { found.push(e.detail && e.detail.info && e.detail.info.rdns); };
  window.addEventListener('eip6963:announceProvider', take);
  window.dispatchEvent(new Event('eip6963:requestProvider'));
  window.removeEventListener('eip6963:announceProvider', take);
  document.body.setAttribute('data-wallet-at-start', window.ethereum ? 'yes' : 'no');
  document.body.setAttribute('data-announced-at-start', found.join(','));
})();
</script>
<script src="/ethers.umd.min.js"></script>
<button id="connect" class="alt">Connect wallet</button>
<button id="sign" class="alt">Sign "hello"</button>
<button id="typed" class="alt">Sign typed data (Ether Mail)</button>
<button id="mailv4" class="alt">Sign a V4 mail (types with an unused Group)</button>
<button id="order" class="alt">Sign an order (no EIP712Domain type)</button>
<button id="badDomain" class="alt">Sign with an int256 chainId below zero</button>
<button id="large" class="alt">Sign typed data of 99,000 struct types</button>
<button id="send">Send 0.001 ETH to myself</button>
<button id="deploy" class="alt">Deploy a contract</button>
<input id="token" placeholder="Token contract address, from scripts/deploy-dev-token" style="width:100%;box-sizing:border-box;padding:10px;border-radius:10px;border:1px solid #444;background:#1b1b22;color:#fff">
<button id="approve" class="alt">Approve 7 of that token</button>
<pre id="out">Served by qv_devserver.</pre>
<script>
(function () {
  var out = document.getElementById('out');
  var account = null;
  var hasEthers = typeof ethers !== 'undefined';
  var mail = {
    domain: {name: 'Ether Mail', version: '1', chainId: 31337, verifyingContract: '0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC'},
    types: {
      Person: [{name: 'name', type: 'string'}, {name: 'wallet', type: 'address'}],
      Mail: [{name: 'from', type: 'Person'}, {name: 'to', type: 'Person'}, {name: 'contents', type: 'string'}]
    },
    value: {
      from: {name: 'Cow', wallet: '0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826'},
      to: {name: 'Bob', wallet: '0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB'},
      contents: 'Hello, Bob!'
    }
  };
  out.textContent += hasEthers ? ' ethers ' + ethers.version : ' (no ethers.js: the bare provider)';
  function show(label, value) { out.textContent = label + '\n' + (typeof value === 'string' ? value : JSON.stringify(value, null, 2)); }
  // The wallet's own code (4001 refused, 4100 not allowed) under ethers' wrapping.
  function fail(label) {
    return function (e) {
      var inner = (e && (e.error || (e.info && e.info.error))) || {};
      var code = inner.code !== undefined ? inner.code : (e && e.code);
      show(label + ' failed', code + ' ' + ((inner.message || (e && e.message)) || String(e)));
    };
  }
  function provider() {
    if (!window.ethereum) { show('error', 'no wallet provider in this page'); return null; }
    return window.ethereum;
  }
  function same(a, b) { return String(a).toLowerCase() === String(b).toLowerCase(); }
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
    if (!hasEthers) {
      p.request({method: 'personal_sign', params: ['0x68656c6c6f', account]}).then(function (sig) { show('signature', sig); }, fail('sign'));
      return;
    }
    new ethers.BrowserProvider(p).getSigner(account).then(function (signer) { return signer.signMessage('hello'); }).then(function (sig) {
      show('signature', sig + '\nrecovered by ethers: ' + (same(ethers.verifyMessage('hello', sig), account) ? 'the account' : 'another address'));
    }, fail('sign'));
  };
  document.getElementById('typed').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('typed data', 'connect first'); return; }
    if (!hasEthers) { show('typed data', 'needs ethers.js'); return; }
    new ethers.BrowserProvider(p).getSigner(account).then(function (signer) {
      return signer.signTypedData(mail.domain, mail.types, mail.value);
    }).then(function (sig) {
      var signer = ethers.verifyTypedData(mail.domain, mail.types, mail.value, sig);
      show('typed data signature', sig + '\nrecovered by ethers: ' + (same(signer, account) ? 'the account' : 'another address'));
    }, fail('typed data'));
  };
  // Typed data as DApps send it through eth_signTypedData_v4: the V4 mail
  // with a Group type it does not use, and an order without an EIP712Domain
  // type. ethers checks the signature over the types the primary type uses.
  var mailV4 = {
    types: {
      EIP712Domain: [{name: 'name', type: 'string'}, {name: 'version', type: 'string'},
                     {name: 'chainId', type: 'uint256'}, {name: 'verifyingContract', type: 'address'}],
      Person: [{name: 'name', type: 'string'}, {name: 'wallets', type: 'address[]'}],
      Mail: [{name: 'from', type: 'Person'}, {name: 'to', type: 'Person[]'}, {name: 'contents', type: 'string'}],
      Group: [{name: 'name', type: 'string'}, {name: 'members', type: 'Person[]'}]
    },
    primaryType: 'Mail',
    domain: {name: 'Ether Mail', version: '1', chainId: 31337, verifyingContract: '0xCcCCccccCCCCcCCCCCCcCcCccCcCCCcCcccccccC'},
    message: {
      from: {name: 'Cow', wallets: ['0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826', '0xDeaDbeefdEAdbeefdEadbEEFdeadbeEFdEaDbeeF']},
      to: [{name: 'Bob', wallets: ['0xbBbBBBBbbBBBbbbBbbBbbbbBBbBbbbbBbBbbBBbB', '0xB0BdaBea57B0BDABeA57b0bdABEA57b0BDabEa57']}],
      contents: 'Hello, Bob!'
    }
  };
  var order = {
    types: {Order: [{name: 'maker', type: 'address'}, {name: 'tokenId', type: 'uint256'}, {name: 'price', type: 'uint256'},
                    {name: 'expiry', type: 'uint64'}, {name: 'nonce', type: 'uint256'}]},
    primaryType: 'Order',
    domain: {name: 'Order Book', version: '1.5', chainId: 31337, verifyingContract: '0x00000000000000ADc04C56Bf30aC9d3c0aAF14dC'},
    message: {maker: null, tokenId: '42', price: '1000000000000000000', expiry: 1999999999, nonce: 0}
  };
  function signRequest(label, request) {
    var p = provider(); if (!p) return;
    if (!account) { show(label, 'connect first'); return; }
    if (!hasEthers) { show(label, 'needs ethers.js'); return; }
    if (request.message.maker === null) request.message.maker = account;
    p.request({method: 'eth_signTypedData_v4', params: [account, JSON.stringify(request)]}).then(function (sig) {
      var types = {};
      Object.keys(request.types).forEach(function (k) { if (k !== 'EIP712Domain' && k !== 'Group') types[k] = request.types[k]; });
      var signer = ethers.verifyTypedData(request.domain, types, request.message, sig);
      show(label + ' signature', sig + '\nrecovered by ethers: ' + (same(signer, account) ? 'the account' : 'another address'));
    }, fail(label));
  }
  document.getElementById('mailv4').onclick = function () { signRequest('V4 mail', mailV4); };
  document.getElementById('order').onclick = function () { signRequest('order', order); };
  // A domain that ethers.js refuses: the wallet refuses it before any sheet.
  document.getElementById('badDomain').onclick = function () {
    signRequest('negative chainId', {
      types: {EIP712Domain: [{name: 'chainId', type: 'int256'}], Ping: [{name: 'n', type: 'uint8'}]},
      primaryType: 'Ping', domain: {chainId: -1}, message: {n: 1}
    });
  };
  // A request of megabytes: the wallet says how far it got preparing it,
  // and its Cancel answers the page at once.
  document.getElementById('large').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('large typed data', 'connect first'); return; }
    var types = {EIP712Domain: [{name: 'name', type: 'string'}, {name: 'chainId', type: 'uint256'}]};
    var top = [], message = {};
    for (var i = 0; i < 99000; ++i) {
      types['F' + i] = [{name: 'v', type: 'uint8'}];
      top.push({name: 'f' + i, type: 'F' + i});
      message['f' + i] = {v: i % 256};
    }
    types.Flat = top;
    var text = JSON.stringify({types: types, primaryType: 'Flat', domain: {name: 'Large', chainId: 31337}, message: message});
    show('large typed data', (text.length / 1e6).toFixed(1) + ' MB sent, waiting for the wallet');
    p.request({method: 'eth_signTypedData_v4', params: [account, text]})
      .then(function (sig) { show('large typed data signature', sig); }, fail('large typed data'));
  };
  document.getElementById('send').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('send', 'connect first'); return; }
    if (!hasEthers) {
      p.request({method: 'eth_sendTransaction', params: [{from: account, to: account, value: '0x38d7ea4c68000'}]})
        .then(function (hash) { show('transaction sent', hash); }, fail('send'));
      return;
    }
    new ethers.BrowserProvider(p).getSigner(account).then(function (signer) {
      return signer.sendTransaction({to: account, value: ethers.parseEther('0.001')});
    }).then(function (tx) {
      show('transaction sent', tx.hash + '\nwaiting for its receipt');
      return tx.wait().then(function (receipt) {
        show('transaction sent', tx.hash + '\nmined in block ' + receipt.blockNumber + ', status ' + receipt.status);
      });
    }).catch(fail('send'));
  };
  // approve(spender, 7 whole tokens) in the token's own decimals, read from
  // the contract through the page's provider; the spender is the account.
  document.getElementById('approve').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('approve', 'connect first'); return; }
    var token = document.getElementById('token').value.trim();
    if (!/^0x[0-9a-fA-F]{40}$/.test(token)) { show('approve', 'enter the token contract address first'); return; }
    p.request({method: 'eth_call', params: [{to: token, data: '0x313ce567'}, 'latest']}).then(function (answer) {
      var decimals = BigInt(answer);
      var amount = (7n * 10n ** decimals).toString(16).padStart(64, '0');
      var spender = account.toLowerCase().replace(/^0x/, '').padStart(64, '0');
      return p.request({method: 'eth_sendTransaction', params: [{from: account, to: token, data: '0x095ea7b3' + spender + amount}]})
        .then(function (hash) { show('approval sent', hash + '\n7 tokens of ' + decimals + ' decimals'); });
    }).catch(fail('approve'));
  };
  // A deployment (a transaction without "to"): what the wallet answers.
  document.getElementById('deploy').onclick = function () {
    var p = provider(); if (!p) return;
    if (!account) { show('deploy', 'connect first'); return; }
    p.request({method: 'eth_sendTransaction', params: [{from: account,
      data: '0x6080604052348015600f57600080fd5b50603f80601d6000396000f3fe'}]})
      .then(function (hash) { show('deployment sent', hash); }, fail('deploy'));
  };
})();
</script>)";
    // Before ethers checks a signature, signRequest() drops EIP712Domain, which ethers derives
    // itself, and Group, because an unused type leaves ethers two candidates for the primary type.
    // The bare send passes 0x38d7ea4c68000 wei, which is 0.001 ETH. Approve reads the decimals
    // first: with 6 of them, 7 tokens are 7000000, or 6acfc0 in hex, padded to 64 digits. The call
    // data is then the 4-byte selector and two 32-byte words, spender and amount. The large
    // request keeps its values in uint8 with i % 256, so field 300 holds 44.
    return page(name, description, body);
}

// Gives an empty array when the library cannot be read. Served as it is, that makes an empty
// script: the name ethers stays undefined in the page, which then notes the missing library and
// uses the bare provider where it can.
QByteArray ethersScript()
{
    // The file is read on the first call and kept for the life of the process. A failed read is
    // kept too, so after adding or replacing the library the server has to be restarted.
    // Initialization of a local static runs once even if several threads arrive together.
    static const QByteArray script = [] {
        // The build has to define this macro as a quoted string, since QStringLiteral accepts
        // nothing but a literal. The path is therefore fixed when the server is compiled.
        QFile file(QStringLiteral(QV_DEVSERVER_ETHERS_JS));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Returning by value is cheap, as QByteArray shares its data until someone changes a copy.
    return script;
}

} // namespace DevDappPages
