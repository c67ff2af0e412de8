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

function load({ address = '0xAbC', rpc = [] } = {}) {
  const window = { TextEncoder };
  window.fetch = async (url, init) => {
    const body = JSON.parse(init.body);
    rpc.push({ url, body });
    return { json: async () => ({ jsonrpc: '2.0', id: body.id, result: '0x10' }) };
  };
  window.window = window;
  vm.runInNewContext(source, window);
  const requests = [];
  const core = window.quorOneWallet.core('CALLBACK', (r) => requests.push(r));
  const provider = window.quorOneWallet.ethereum({ chainId: '0x38', rpcUrl: 'http://node', address });
  core.registerProviders([provider]);
  return { core, provider, requests, rpc };
}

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
  const { core, provider, requests } = load();
  assert.deepEqual(plain(await provider.request({ method: 'eth_accounts' })), []);
  const seen = [];
  provider.on('accountsChanged', (a) => seen.push(a));
  const accounts = provider.request({ method: 'eth_requestAccounts' });
  core.sendResponse(requests[0].id, ['0xabc']);
  assert.deepEqual(plain(await accounts), ['0xabc']);
  assert.deepEqual(plain(await provider.request({ method: 'eth_accounts' })), ['0xabc']);
  assert.deepEqual(plain(seen), [['0xabc']]);
});

test('chain id and read-only calls are answered in the page', async () => {
  const { provider, requests, rpc } = load();
  assert.equal(await provider.request({ method: 'eth_chainId' }), '0x38');
  assert.equal(await provider.request({ method: 'net_version' }), '56');
  assert.equal(await provider.request({ method: 'eth_blockNumber' }), '0x10');
  assert.equal(requests.length, 0);
  assert.equal(rpc[0].url, 'http://node');
  assert.equal(rpc[0].body.method, 'eth_blockNumber');
});
