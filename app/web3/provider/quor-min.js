// The provider core of the wallet browser's pages: an EIP-1193 Ethereum
// provider whose wallet requests leave the page through one callback and are
// settled by the wallet's sendResponse / sendError calls. Read-only JSON-RPC
// calls go to the configured node.
(function () {
  'use strict';
  if (window.quorOneWallet) return;

  function rpcError(code, message, data) {
    var e = new Error(message);
    e.code = code;
    if (data !== undefined) e.data = data;
    return e;
  }

  function toError(error) {
    if (error && typeof error === 'object' && typeof error.code === 'number')
      return rpcError(error.code, String(error.message || 'Error'), error.data === null ? undefined : error.data);
    return rpcError(-32603, typeof error === 'string' ? error : 'Internal error');
  }

  function core(strategy, callback) {
    var pending = {};
    var seq = 0;
    var providers = [];
    return {
      strategy: strategy,
      request: function (name, params, network) {
        return new Promise(function (resolve, reject) {
          var id = ++seq;
          pending[id] = { resolve: resolve, reject: reject };
          try {
            callback({ id: id, name: name, params: params, network: network });
          } catch (e) {
            delete pending[id];
            reject(toError(String(e && e.message || e)));
          }
        });
      },
      sendResponse: function (id, result) {
        var p = pending[id];
        if (!p) return;
        delete pending[id];
        p.resolve(result);
      },
      sendError: function (id, error) {
        var p = pending[id];
        if (!p) return;
        delete pending[id];
        p.reject(toError(error));
      },
      registerProviders: function (list) {
        providers = list.slice();
        providers.forEach(function (p) { p._core = this; }, this);
        // A new document learns the wallet's chain and its connection at once.
        // It was told nothing before, so nothing changed for it: no
        // chainChanged or accountsChanged (a page that reloads on them, as
        // many do, would reload for ever).
        providers.forEach(function (p) { if (typeof p._sync === 'function') p._sync(true); });
      }
    };
  }

  function hexOfText(text) {
    var bytes = new TextEncoder().encode(String(text));
    var out = '0x';
    for (var i = 0; i < bytes.length; i++) out += ('0' + bytes[i].toString(16)).slice(-2);
    return out;
  }

  function ethereum(config) {
    var listeners = {};
    var state = {
      chainId: '0x1',
      rpcUrl: config.rpcUrl || '',
      // The wallet's address reaches the page only once it approved the page.
      walletAddress: config.address || '',
      connected: false,
      // Whether the page was given an answer from this state (its chain or
      // accounts): from then on a difference the wallet reports is a change.
      told: false,
      rpcSeq: 0
    };
    var provider = {
      isMetaMask: !!config.overwriteMetamask,
      isQvVuru: true,
      _core: null,
      on: function (event, fn) { (listeners[event] = listeners[event] || []).push(fn); return provider; },
      off: function (event, fn) {
        listeners[event] = (listeners[event] || []).filter(function (f) { return f !== fn; });
        return provider;
      },
      removeListener: function (event, fn) { return provider.off(event, fn); },
      emit: function (event) {
        var args = Array.prototype.slice.call(arguments, 1);
        (listeners[event] || []).slice().forEach(function (fn) { try { fn.apply(null, args); } catch (e) {} });
        return true;
      },
      setChainId: function (id) { state.chainId = chainHex(id) || state.chainId; },
      getChainId: function () { return state.chainId; },
      getNetworkVersion: function () { return String(parseInt(state.chainId, 16)); },
      setAddress: function (address) {
        var before = provider.getAddress();
        state.walletAddress = address || '';
        var after = provider.getAddress();
        if (state.connected && before !== after) provider.emit('accountsChanged', after ? [after] : []);
      },
      getAddress: function () { return state.connected ? (state.walletAddress || '').toLowerCase() : ''; },
      setRPCUrl: function (url) { state.rpcUrl = url; },
      isConnected: function () { return true; },
      enable: function () { return provider.request({ method: 'eth_requestAccounts' }); },
      request: function (args) {
        if (!args || typeof args.method !== 'string')
          return Promise.reject(rpcError(-32600, 'Invalid request'));
        return dispatch(args.method, Array.isArray(args.params) ? args.params : (args.params === undefined ? [] : [args.params]));
      },
      send: function (methodOrPayload, paramsOrCallback) {
        if (typeof methodOrPayload === 'string')
          return provider.request({ method: methodOrPayload, params: paramsOrCallback });
        var payload = methodOrPayload;
        var done = function (error, result) {
          var reply = { id: payload.id, jsonrpc: '2.0' };
          if (error) reply.error = { code: error.code, message: error.message }; else reply.result = result;
          if (typeof paramsOrCallback === 'function') paramsOrCallback(error || null, reply);
        };
        var p = provider.request(payload);
        if (typeof paramsOrCallback === 'function') { p.then(function (r) { done(null, r); }, function (e) { done(e); }); return undefined; }
        return p;
      },
      sendAsync: function (payload, callback) { return provider.send(payload, callback); }
    };

    // A chain id in the one form pages compare: "0x" + lower-case hex.
    function chainHex(id) {
      var n = typeof id === 'number' ? id : parseInt(String(id), String(id).toLowerCase().indexOf('0x') === 0 ? 16 : 10);
      return isFinite(n) && n > 0 ? '0x' + n.toString(16) : '';
    }

    // Moves to chain `id`; chainChanged once, only when it really changed
    // (and not while `quiet` before the page was told anything).
    function applyChain(id, quiet) {
      var hex = chainHex(id);
      if (!hex || hex === state.chainId) return false;
      state.chainId = hex;
      if (quiet && !state.told) return true;
      provider.emit('chainChanged', hex);
      provider.emit('networkChanged', parseInt(hex, 16));
      return true;
    }

    // The accounts the wallet gives this origin: connected with them, or not
    // connected at all; accountsChanged when that changed.
    function applyAccounts(accounts, quiet) {
      var before = provider.getAddress();
      var first = Array.isArray(accounts) && typeof accounts[0] === 'string' ? accounts[0] : '';
      state.connected = !!first;
      state.walletAddress = first;
      var after = provider.getAddress();
      if (before !== after && !(quiet && !state.told)) provider.emit('accountsChanged', after ? [after] : []);
    }

    // An answer that comes from the state: later differences are changes.
    function told(value) {
      state.told = true;
      return value;
    }

    // The wallet's state for this page (its chain now, that chain's node and
    // this origin's connection): what eth_accounts and eth_chainId answer and
    // where reads go, so that a page reloaded, opened again or left open
    // while the wallet changed network never answers from a state of its
    // own. `quiet`: the document's first look, which changes nothing it was
    // told.
    function sync(quiet) {
      return ask('walletState', {}).then(function (s) {
        if (s && typeof s === 'object') {
          if (typeof s.rpcUrl === 'string' && s.rpcUrl) state.rpcUrl = s.rpcUrl;
          applyChain(s.chainId, quiet);
          applyAccounts(s.accounts, quiet);
        }
        return state;
      }, function () { return state; });
    }
    provider._sync = sync;
    provider._applyChain = applyChain;

    function ask(name, params) {
      if (!provider._core) return Promise.reject(rpcError(-32603, 'Provider not ready'));
      return provider._core.request(name, params, 'ethereum');
    }

    // A read of the chain, sent to the node of the wallet's chain as it is
    // now: the same chain eth_chainId answers and transactions are signed for.
    function rpc(method, params) {
      return sync().then(function () { return send(method, params); });
    }

    function send(method, params) {
      if (!state.rpcUrl) return Promise.reject(unsupported());
      return fetch(state.rpcUrl, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ jsonrpc: '2.0', id: ++state.rpcSeq, method: method, params: params })
      }).then(function (r) { return r.json(); }).then(function (reply) {
        if (reply.error) {
          // A method the node does not know is one this provider does not support.
          if (reply.error.code === -32601) throw unsupported();
          throw rpcError(reply.error.code || -32603, reply.error.message || 'RPC error', reply.error.data);
        }
        return reply.result;
      });
    }

    function unsupported() { return rpcError(4200, 'The Provider does not support the requested method'); }

    function connected(accounts) {
      applyAccounts(accounts);
      return accounts;
    }

    function accountList() { return provider.getAddress() ? [provider.getAddress()] : []; }

    function typedDataText(value) { return typeof value === 'string' ? value : JSON.stringify(value); }

    function dispatch(method, params) {
      switch (method) {
      case 'eth_requestAccounts':
        return ask('requestAccounts', {}).then(connected);
      case 'eth_accounts':
        return sync().then(accountList).then(told);
      case 'eth_coinbase':
        return sync().then(function () { return told(provider.getAddress() || null); });
      case 'eth_chainId':
        return sync().then(function () { return told(state.chainId); });
      case 'net_version':
        return sync().then(function () { return told(provider.getNetworkVersion()); });
      case 'personal_sign': {
        // [data, address]; some pages send them the other way round.
        var data = params[0], address = params[1];
        if (typeof data === 'string' && /^0x[0-9a-fA-F]{40}$/.test(data) && !(typeof address === 'string' && /^0x[0-9a-fA-F]{40}$/.test(address))) {
          var t = data; data = address; address = t;
        }
        if (typeof data === 'string' && !/^0x([0-9a-fA-F]{2})*$/.test(data)) data = hexOfText(data);
        return ask('signPersonalMessage', { data: data, address: address, originalMethod: 'personal_sign' });
      }
      case 'eth_sign':
        return ask('signMessage', { data: params[1], address: params[0], isEthSign: true, originalMethod: 'eth_sign' });
      case 'eth_signTypedData':
      case 'eth_signTypedData_v1': {
        var list = Array.isArray(params[0]) ? params[0] : params[1];
        var who = Array.isArray(params[0]) ? params[1] : params[0];
        return ask('signTypedMessage', { data: '0x', address: who, raw: JSON.stringify(list), version: 'V1', originalMethod: 'eth_signTypedData' });
      }
      case 'eth_signTypedData_v3':
      case 'eth_signTypedData_v4': {
        var text = typedDataText(params[1]);
        return ask('signTypedMessage', {
          data: text, address: params[0], raw: text, version: method === 'eth_signTypedData_v3' ? 'V3' : 'V4',
          originalMethod: method
        });
      }
      case 'eth_sendTransaction':
        return ask('signTransaction', params[0] || null);
      case 'personal_ecRecover':
        return ask('ecRecover', { message: params[0], signature: params[1] });
      case 'wallet_addEthereumChain':
        return ask('addEthereumChain', params[0] || null);
      case 'wallet_switchEthereumChain':
        return ask('switchEthereumChain', params[0] || null);
      case 'wallet_requestPermissions':
        return ask('wallet_requestPermissions', params[0] || {});
      case 'eth_sendRawTransaction':
        return rpc(method, params);
      default:
        // Wallet methods this wallet does not offer (signing a transaction
        // without sending it, permissions, watched assets, other namespaces)
        // never reach the node.
        if (/^(wallet_|personal_|eth_sign|eth_subscribe|eth_unsubscribe|snap_|metamask_)/.test(method))
          return Promise.reject(unsupported());
        return rpc(method, params);
      }
    }

    state.chainId = chainHex(config.chainId) || '0x1';
    return provider;
  }

  window.quorOneWallet = { core: core, ethereum: ethereum };
})();
