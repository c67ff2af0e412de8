// The provider core script of the wallet browser's pages: the EIP-1193 methods
// it turns into wallet requests, the answers settling them by id, and the
// read-only calls it sends to the node itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(process.env.QV_PROVIDER_CORE, 'utf8');
// Values made in the page's own context, compared by their JSON.
const plain = (v) => JSON.parse(JSON.stringify(v));

// `wallet` is the wallet's side of "walletState" (its chain now, that chain's
// node and the accounts of this origin), answered as the host does; the other
// requests are collected for the test to answer. The node answers '0x10', or
// `nodeError` when set.
function load({ address = '0xAbC', rpc = [], chainId = '0x38', wallet = { chainId: '0x38', accounts: [] },
  nodeError = null } = {}) {
  const window = { TextEncoder };
  window.fetch = async (url, init) => {
    const body = JSON.parse(init.body);
    rpc.push({ url, body });
    const reply = nodeError ? { error: nodeError } : { result: '0x10' };
    return { json: async () => ({ jsonrpc: '2.0', id: body.id, ...reply }) };
  };
  window.window = window;
  vm.runInNewContext(source, window);
  const requests = [];
  const states = [];
  let core = null;
  core = window.quorOneWallet.core('CALLBACK', (r) => {
    if (r.name !== 'walletState') { requests.push(r); return; }
    states.push(r);
    const answer = { chainId: wallet.chainId, accounts: wallet.accounts.slice() };
    if (wallet.rpcUrl) answer.rpcUrl = wallet.rpcUrl;
    setTimeout(() => core.sendResponse(r.id, answer), 0);
  });
  const provider = window.quorOneWallet.ethereum({ chainId, rpcUrl: 'http://node', address });
  const events = [];
  for (const name of ['chainChanged', 'accountsChanged'])
    provider.on(name, (v) => events.push([name, plain(v)]));
  core.registerProviders([provider]);
  return { core, provider, requests, rpc, wallet, states, events };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

const cases = [
  ['eth_requestAccounts', [], 'requestAccounts', {}],
  ['personal_sign', ['0x68656c6c6f', '0xabc'], 'signPersonalMessage',
    { data: '0x68656c6c6f', address: '0xabc', originalMethod: 'personal_sign' }],
  ['personal_sign', ['hello', '0xabc'], 'signPersonalMessage',
    { data: '0x68656c6c6f', address: '0xabc', originalMethod: 'personal_sign' }],
  ['eth_sign', ['0xabc', '0x1234'], 'signMessage',
    { data: '0x1234', address: '0xabc', isEthSign: true, originalMethod: 'eth_sign' }],
  ['eth_signTypedData_v4', ['0xabc', { a: 1 }], 'signTypedMessage',
    { data: '{"a":1}', address: '0xabc', raw: '{"a":1}', version: 'V4', originalMethod: 'eth_signTypedData_v4' }],
  ['eth_sendTransaction', [{ to: '0x1', value: '0x1' }], 'signTransaction', { to: '0x1', value: '0x1' }],
  ['wallet_switchEthereumChain', [{ chainId: '0x89' }], 'switchEthereumChain', { chainId: '0x89' }],
  ['personal_ecRecover', ['0x68', '0xsig'], 'ecRecover', { message: '0x68', signature: '0xsig' }],
];

for (const [method, params, name, expected] of cases) {
  test(`${method} becomes ${name}`, async () => {
    const { core, provider, requests } = load();
    const answer = provider.request({ method, params });
    assert.equal(requests.length, 1);
    const r = requests[0];
    assert.equal(r.name, name);
    assert.equal(r.network, 'ethereum');
    assert.deepEqual(plain(r.params), expected);
    core.sendResponse(r.id, 'ok-' + r.id);
    assert.equal(await answer, 'ok-' + r.id);
  });
}

test('errors reject with their code and message; other ids stay open', async () => {
  const { core, provider, requests } = load();
  const first = provider.request({ method: 'eth_requestAccounts' });
  const second = provider.request({ method: 'personal_sign', params: ['0x00', '0xabc'] });
  core.sendError(requests[1].id, { message: 'User rejected the request', code: 4001, data: null });
  await assert.rejects(second, (e) => e.code === 4001 && e.message === 'User rejected the request');
  core.sendError(requests[0].id, 'Exception: boom');
  await assert.rejects(first, (e) => e.code === -32603 && e.message === 'Exception: boom');
});

test('the address reaches the page only after it connected', async () => {
  const { core, provider, requests, wallet, events } = load();
  assert.deepEqual(plain(await provider.request({ method: 'eth_accounts' })), []);
  const accounts = provider.request({ method: 'eth_requestAccounts' });
  wallet.accounts = ['0xabc'];
  core.sendResponse(requests[0].id, ['0xabc']);
  assert.deepEqual(plain(await accounts), ['0xabc']);
  assert.deepEqual(plain(await provider.request({ method: 'eth_accounts' })), ['0xabc']);
  assert.deepEqual(events, [['accountsChanged', ['0xabc']]]);
});

test('read-only calls go to the node', async () => {
  const { provider, requests, rpc } = load();
  assert.equal(await provider.request({ method: 'eth_blockNumber' }), '0x10');
  assert.equal(requests.length, 0);
  assert.equal(rpc[0].url, 'http://node');
  assert.equal(rpc[0].body.method, 'eth_blockNumber');
});

// What a page is told of its connection and chain: EIP-1193's eth_accounts
// (the connected account or none), eth_chainId / net_version (the wallet's
// chain now, lower-case hex). A new document's first look at the wallet is no
// change to it: no events, even when its injected chain was stale.
const stateCases = [
  // name, injected chain, wallet then, method, answer, events
  ['a connected origin after a reload', '0x7a69', { chainId: '0x7a69', accounts: ['0xabc'] },
    'eth_accounts', ['0xabc'], []],
  ['an origin that is not connected', '0x7a69', { chainId: '0x7a69', accounts: [] }, 'eth_accounts', [], []],
  ['eth_coinbase of a connected origin', '0x7a69', { chainId: '0x7a69', accounts: ['0xabc'] },
    'eth_coinbase', '0xabc', []],
  ['the wallet moved on after the browser opened', '0x38', { chainId: '0x7a69', accounts: [] },
    'eth_chainId', '0x7a69', []],
  ['net_version of that chain', '0x38', { chainId: '0x7a69', accounts: [] }, 'net_version', '31337', []],
  ['an upper-case chain id at injection', '0x7A6A', { chainId: '0x7a6a', accounts: [] }, 'eth_chainId', '0x7a6a', []],
  ['an upper-case chain id from the wallet', '0x7a6a', { chainId: '0x7A6A', accounts: [] }, 'eth_chainId', '0x7a6a', []],
];

for (const [name, chainId, wallet, method, answer, events] of stateCases) {
  test(`state: ${name}`, async () => {
    const loaded = load({ chainId, wallet });
    assert.equal(loaded.provider.getChainId(), chainId.toLowerCase());
    assert.deepEqual(plain(await loaded.provider.request({ method })), answer);
    await settle();
    assert.deepEqual(loaded.events, events);
    assert.equal(loaded.requests.length, 0);
  });
}

// A page that reloads on chainChanged or accountsChanged (as EIP-1193 pages
// are told to) reloads once per change, not for ever: the reloaded document's
// stale injected chain and its connection are taken without an event.
test('a new document asks for the wallet state at once and takes it quietly', async () => {
  const { provider, states, events } = load({ chainId: '0x38', wallet: { chainId: '0x89', accounts: ['0xabc'] } });
  assert.equal(states.length, 1);
  await settle();
  assert.equal(provider.getChainId(), '0x89');
  assert.deepEqual(plain(await provider.request({ method: 'eth_accounts' })), ['0xabc']);
  assert.deepEqual(events, []);
});

test('a switched chain is announced once, however often it is told', async () => {
  const { provider, events } = load();
  await settle();
  provider._applyChain('0x7a69');
  provider._applyChain('31337');
  provider.emitChainChanged = undefined;
  assert.deepEqual(events, [['chainChanged', '0x7a69']]);
  assert.equal(await provider.request({ method: 'eth_chainId' }), '0x38');
  assert.deepEqual(events, [['chainChanged', '0x7a69'], ['chainChanged', '0x38']]);
});

test('a connection that ends is told to the page', async () => {
  const { provider, wallet, events } = load({ wallet: { chainId: '0x38', accounts: ['0xabc'] } });
  await settle();
  wallet.accounts = [];
  assert.deepEqual(plain(await provider.request({ method: 'eth_accounts' })), []);
  assert.deepEqual(events, [['accountsChanged', []]]);
});

// One chain for reading and signing: every read goes to the node of the
// wallet's chain as it is at that moment, so a page left open while the
// wallet changed network reads the new chain at once, and is told once.
test('reads follow the wallet to another chain', async () => {
  const { provider, rpc, wallet, events } = load({ wallet: { chainId: '0x7a69', rpcUrl: 'http://node-a', accounts: [] } });
  await settle();
  assert.equal(await provider.request({ method: 'eth_chainId' }), '0x7a69');
  assert.equal(await provider.request({ method: 'eth_blockNumber' }), '0x10');
  wallet.chainId = '0x7a6a';
  wallet.rpcUrl = 'http://node-b';
  assert.equal(await provider.request({ method: 'eth_getTransactionReceipt', params: ['0xabc'] }), '0x10');
  assert.deepEqual(rpc.map((r) => r.url), ['http://node-a', 'http://node-b']);
  assert.equal(rpc[1].body.method, 'eth_getTransactionReceipt');
  assert.deepEqual(events, [['chainChanged', '0x7a6a']]);
  assert.equal(await provider.request({ method: 'eth_chainId' }), '0x7a6a');
});

// A read sent before the document's first look at the wallet already goes
// to the wallet's node, not to the one the page was opened with.
test('the first read goes to the current node', async () => {
  const { provider, rpc } = load({ wallet: { chainId: '0x7a6a', rpcUrl: 'http://node-b', accounts: [] } });
  await provider.request({ method: 'eth_call', params: [{ to: '0x1', data: '0x' }, 'latest'] });
  assert.equal(rpc[0].url, 'http://node-b');
});

// EIP-1193's 4200 for what the wallet does not offer, without asking the
// wallet or the node; a method the node does not know is one too.
for (const method of ['eth_signTransaction', 'wallet_watchAsset', 'wallet_getPermissions', 'eth_subscribe']) {
  test(`${method} is not supported`, async () => {
    const { provider, requests, rpc } = load();
    await assert.rejects(provider.request({ method, params: [{}] }), (e) => e.code === 4200);
    assert.equal(requests.length, 0);
    assert.equal(rpc.length, 0);
  });
}

test('a method the node does not know is not supported', async () => {
  const { provider } = load({ nodeError: { code: -32601, message: 'Method not found' } });
  await assert.rejects(provider.request({ method: 'debug_traceCall', params: [] }), (e) => e.code === 4200);
});

test('other node errors keep their code', async () => {
  const { provider } = load({ nodeError: { code: 3, message: 'execution reverted: no', data: '0x08' } });
  await assert.rejects(provider.request({ method: 'eth_call', params: [] }),
    (e) => e.code === 3 && e.message === 'execution reverted: no' && e.data === '0x08');
});
