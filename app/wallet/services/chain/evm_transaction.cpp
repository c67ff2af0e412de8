/*
 * Encodes an EVM transaction into the bytes to sign, signs their hash and builds the raw signed
 * form. The range checks and shared encoding sit in fields(); signingPayload() adds what the mode
 * needs, signingHash() hashes that, and signTransaction() signs the hash, then encodes the fields
 * again and appends the signature. Both passes read the same unchanged transaction, so the signed
 * form carries the values that were hashed. Errors pass up as failed Results, and the key is not
 * used until the checks have passed.
 */
#include "app/wallet/services/chain/evm_transaction.h"

#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/chain/rlp.h"
#include "app/wallet/storage/keys/hex_codec.h"

namespace qv::wallet {

namespace {


// Exclusive upper bound, built once on first use: 2^256 - 1 passes and 2^256 fails.
const BigInt &uint256Limit()
{
    static const BigInt limit = BigInt(1) << 256;
    return limit;
}

const BigInt &uint64Limit()
{
    static const BigInt limit = BigInt(1) << 64;
    return limit;
}

// The RLP fields shared by the payload and the signed form (without signature).
Result<std::vector<Bytes>> fields(const EvmTransaction &tx)
{
    auto inRange = [](const BigInt &v, const BigInt &limit) { return v >= 0 && v < limit; };
    if (!inRange(tx.chainId, uint64Limit()) || tx.chainId == 0)
        return fail(QStringLiteral("chain id out of range"));
    if (!inRange(tx.nonce, uint64Limit()) || !inRange(tx.gasLimit, uint64Limit()))
        return fail(QStringLiteral("nonce or gas limit out of range"));
    if (!inRange(tx.value, uint256Limit()))
        return fail(QStringLiteral("value out of range"));

    // encodeUint() gives none only for a negative value, so the dereference relies on a range
    // check before each use.
    auto uintField = [](const BigInt &v) { return *rlp::encodeUint(v); };
    // Contract creation still fills the slot with an empty string (0x80); dropping it would shift
    // the later fields.
    const Bytes to = tx.to ? rlp::encodeBytes(*tx.to) : rlp::encodeBytes({});
    const Bytes data = rlp::encodeBytes(tx.data);

    std::vector<Bytes> out;
    if (tx.mode == FeeMode::legacy) {
        if (!tx.gasPrice)
            return fail(QStringLiteral("a legacy transaction needs gasPrice"));
        if (!inRange(*tx.gasPrice, uint256Limit()))
            return fail(QStringLiteral("gasPrice out of range"));
        // The order is part of the format. The chain id is not among these fields, because legacy
        // mode adds it differently for signing and for the signed form.
        out = {uintField(tx.nonce), uintField(*tx.gasPrice), uintField(tx.gasLimit), to, uintField(tx.value), data};
    } else {
        if (!tx.maxPriorityFeePerGas || !tx.maxFeePerGas)
            return fail(QStringLiteral("an EIP-1559 transaction needs maxPriorityFeePerGas and maxFeePerGas"));
        if (!inRange(*tx.maxPriorityFeePerGas, uint256Limit()) || !inRange(*tx.maxFeePerGas, uint256Limit()))
            return fail(QStringLiteral("fee out of range"));
        // The closing empty list is the EIP-1559 access list, encoded as 0xc0.
        out = {uintField(tx.chainId), uintField(tx.nonce), uintField(*tx.maxPriorityFeePerGas),
               uintField(*tx.maxFeePerGas), uintField(tx.gasLimit), to, uintField(tx.value), data,
               rlp::encodeList({})};
    }
    return out;
}

// The type byte stands before the list and is not an RLP item, so it is added after encodeList()
// and is not counted in the list length.
Bytes typed(const Bytes &body)
{
    Bytes out(body.size() + 1);
    out[0] = 0x02;
    std::copy(body.begin(), body.end(), out.begin() + 1);
    return out;
}

// Going through an integer drops leading zero bytes, which RLP integers must not have: a value
// starting 00 7f is encoded from 7f on, one byte shorter.
Bytes intBytes(const std::array<unsigned char, 32> &big)
{
    BigInt v;
    import_bits(v, big.begin(), big.end(), 8, true);
    return *rlp::encodeUint(v);
}

} // namespace

QString SignedTransaction::rawHex() const
{
    return hex::encode(raw, true);
}

QString SignedTransaction::hashHex() const
{
    return hex::encode(hash, true);
}

Result<Bytes> signingPayload(const EvmTransaction &tx)
{
    auto list = fields(tx);
    if (!list)
        return fail(list.error());
    if (tx.mode == FeeMode::eip1559)
        return typed(rlp::encodeList(list.value()));
    std::vector<Bytes> items = std::move(list).value();
    // EIP-155 puts the chain id and two zeros where the signature will go, which ties the
    // signature to one chain. An empty string encodes as 0x80, just like the integer 0.
    items.push_back(*rlp::encodeUint(tx.chainId));
    items.push_back(rlp::encodeBytes({}));
    items.push_back(rlp::encodeBytes({}));
    return rlp::encodeList(items);
}

Result<Hash32> signingHash(const EvmTransaction &tx)
{
    auto payload = signingPayload(tx);
    if (!payload)
        return fail(payload.error());
    return keccak256(payload.value());
}

Result<SignedTransaction> signTransaction(const EvmTransaction &tx, const CorePrivateKey &key)
{
    auto digest = signingHash(tx);
    if (!digest)
        return fail(digest.error());
    auto sig = signRecoverable(key, digest.value());
    if (!sig)
        return fail(sig.error());

    // This call cannot fail, since signingHash() has already passed the same transaction through
    // fields().
    std::vector<Bytes> items = std::move(fields(tx)).value();
    // On chain 1, recovery id 0 gives v = 37 and recovery id 1 gives v = 38. EIP-1559 carries the
    // chain id as a field, so the bare 0 or 1 is enough there.
    if (tx.mode == FeeMode::legacy)
        items.push_back(*rlp::encodeUint(tx.chainId * 2 + 35 + sig->recoveryId)); // EIP-155 v
    else
        items.push_back(*rlp::encodeUint(sig->recoveryId)); // y parity
    items.push_back(intBytes(sig->r));
    items.push_back(intBytes(sig->s));

    SignedTransaction out;
    out.raw = rlp::encodeList(items);
    if (tx.mode == FeeMode::eip1559)
        out.raw = typed(out.raw);
    // Must follow typed(), because the transaction hash covers the type byte too.
    out.hash = keccak256(out.raw);
    return out;
}

} // namespace qv::wallet
