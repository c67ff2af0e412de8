// Prints ethers.js's digest of each typed-data request of a JSON file
// ([[name, request], ...]), or REFUSED and its reason: where the digests of
// tst_typed_data's request table come from.
//   node tests/web3/typed_data_reference.cjs third_party/ethers/ethers.umd.min.js tests/web3/data/typed_data_requests.json
// A wallet signs what the request's primary type reaches: ethers is given
// those types only (it refuses any other), and the domain's fields that the
// request's EIP712Domain type declares. A declared EIP712Domain must be the
// one ethers builds from those fields, else the request is refused.
const { ethers } = require(require('path').resolve(process.argv[2]));
const cases = JSON.parse(require('fs').readFileSync(process.argv[3], 'utf8'));

function reached(types, primary) {
  const out = {};
  const queue = [primary];
  while (queue.length) {
    const name = queue.shift();
    if (name === 'EIP712Domain' || out[name] || !Array.isArray(types[name])) continue;
    out[name] = types[name];
    for (const field of types[name]) {
      const base = String(field && field.type).match(/^([^\x5b]*)/)[1];
      if (Object.prototype.hasOwnProperty.call(types, base)) queue.push(base);
    }
  }
  return out;
}

for (const [name, request] of cases) {
  try {
    const types = reached(request.types, request.primaryType);
    let domain = request.domain;
    const declared = request.types.EIP712Domain;
    if (declared) {
      domain = {};
      for (const field of declared) if (field.name in request.domain) domain[field.name] = request.domain[field.name];
      for (const key in request.domain) {
        if (request.domain[key] != null && !(key in domain)) ethers.TypedDataEncoder.hashDomain({ [key]: request.domain[key] });
      }
    }
    const digest = ethers.TypedDataEncoder.hash(domain, types, request.message);
    if (declared) {
      const built = ethers.TypedDataEncoder.getPayload(domain, types, request.message).types.EIP712Domain;
      if (JSON.stringify(built) !== JSON.stringify(declared.map(({ name, type }) => ({ name, type }))))
        throw new Error(`the declared EIP712Domain is not ${JSON.stringify(built)}`);
    }
    console.log(`${name}: ${digest}`);
  } catch (e) {
    console.log(`${name}: REFUSED ${JSON.stringify(e.shortMessage || e.message)}`);
  }
}
