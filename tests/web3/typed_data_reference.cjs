// Prints ethers.js's digest of each typed-data request of a JSON file
// ([[name, request], ...]), or REFUSED and its reason: where the digests of
// tst_typed_data's request table come from.
//   node tests/web3/typed_data_reference.cjs third_party/ethers/ethers.umd.min.js tests/web3/data/typed_data_requests.json
const { ethers } = require(require('path').resolve(process.argv[2]));
const cases = JSON.parse(require('fs').readFileSync(process.argv[3], 'utf8'));
for (const [name, request] of cases) {
  try {
    // The page's request minus its EIP712Domain type: ethers derives that from the domain.
    const types = Object.assign({}, request.types);
    delete types.EIP712Domain;
    console.log(`${name}: ${ethers.TypedDataEncoder.hash(request.domain, types, request.message)}`);
  } catch (e) {
    console.log(`${name}: REFUSED ${JSON.stringify(e.shortMessage || e.message)}`);
  }
}
