/*
 * Signs 32-byte digests with a wallet key and finds the signer of a given signature.
 * signPersonalMessage hashes its message and passes the digest to signDigest, which packs the
 * result of signRecoverable into 65 bytes. In the other direction recoverAddress builds on
 * recoverPublicKey, which accepts that same layout. Both directions verify with libsecp256k1
 * before returning, and failures come back as error results.
 */
#include "app/wallet/services/chain/evm_signer.h"

#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/secp256k1_context.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <string>

namespace qv::wallet {

Result<RecoverableSignature> signRecoverable(const CorePrivateKey &key, ByteView digest)
{
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    // The library takes a bare pointer and reads 32 bytes from it, so the size has to be checked
    // here.
    if (digest.size() != 32)
        return fail(QStringLiteral("digest must be 32 bytes, got %1").arg(digest.size()));
    const SecureBytes &secret = key.exportPrivateKey();

    secp256k1_ecdsa_recoverable_signature sig;
    // Default nonce function: RFC 6979; libsecp256k1 always returns the low-s form.
    if (secp256k1_ecdsa_sign_recoverable(ctx, &sig, digest.data(), secret.data(), nullptr, nullptr) != 1)
        return fail(QStringLiteral("signing failed"));

    // Check before handing it out: the plain signature verifies under our key.
    secp256k1_ecdsa_signature plain;
    secp256k1_pubkey pub;
    // secp256k1_ecdsa_verify takes only the plain form, hence the conversion, and the public key
    // is derived afresh from the secret. A bad result ends as an error here and does not reach the
    // caller.
    if (secp256k1_ecdsa_recoverable_signature_convert(ctx, &plain, &sig) != 1
        || secp256k1_ec_pubkey_create(ctx, &pub, secret.data()) != 1
        || secp256k1_ecdsa_verify(ctx, &plain, digest.data(), &pub) != 1)
        return fail(QStringLiteral("signature verification failed"));

    RecoverableSignature out;
    // The compact form is r then s, 32 big-endian bytes each; the recovery id is returned
    // separately.
    unsigned char compact[64];
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact, &out.recoveryId, &sig);
    std::copy(compact, compact + 32, out.r.begin());
    std::copy(compact + 32, compact + 64, out.s.begin());
    return out;
}

Result<Signature65> signDigest(const CorePrivateKey &key, ByteView digest)
{
    auto sig = signRecoverable(key, digest);
    if (!sig)
        return fail(sig.error());
    Signature65 out{};
    std::copy(sig->r.begin(), sig->r.end(), out.begin());
    std::copy(sig->s.begin(), sig->s.end(), out.begin() + 32);
    // Recovery id 1 becomes 28, which recoverPublicKey turns back into 1.
    out[64] = static_cast<unsigned char>(27 + sig->recoveryId);
    return out;
}

Hash32 personalMessageHash(ByteView message)
{
    // The literal is split after \x19 because "E" is a hex digit and would be read as part of the
    // escape. The length counts bytes, not characters: "hello" adds "5".
    const std::string prefix = "\x19" "Ethereum Signed Message:\n" + std::to_string(message.size());
    Bytes data(prefix.begin(), prefix.end());
    data.insert(data.end(), message.begin(), message.end());
    return keccak256(data);
}

Result<Signature65> signPersonalMessage(const CorePrivateKey &key, ByteView message)
{
    const Hash32 digest = personalMessageHash(message);
    return signDigest(key, digest);
}

// Expects the digest that was signed, not the message; for a personal message that is the result
// of personalMessageHash.
Result<PublicKey65> recoverPublicKey(ByteView digest, ByteView signature)
{
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    if (digest.size() != 32 || signature.size() != 65)
        return fail(QStringLiteral("digest must be 32 bytes and signature 65 bytes"));
    int recid = signature[64];
    // Maps 27 and 28 to 0 and 1 and leaves a plain 0 or 1 alone. Other values fail the next check:
    // 29 becomes 2, and 37 becomes 10.
    if (recid >= 27)
        recid -= 27;
    if (recid < 0 || recid > 1)
        return fail(QStringLiteral("invalid recovery id"));

    secp256k1_ecdsa_recoverable_signature sig;
    secp256k1_ecdsa_signature plain;
    // Parsing reads the first 64 bytes, r and s, and fails when either is not below the group
    // order.
    if (secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &sig, signature.data(), recid) != 1
        || secp256k1_ecdsa_recoverable_signature_convert(ctx, &plain, &sig) != 1)
        return fail(QStringLiteral("malformed signature"));
    // Only the low-s form is accepted (EIP-2), as secp256k1_ecdsa_verify does.
    secp256k1_ecdsa_signature normalised;
    // A return of 1 means that s was high and had to be changed. Only this answer matters; the
    // normalised copy is not used further.
    if (secp256k1_ecdsa_signature_normalize(ctx, &normalised, &plain) == 1)
        return fail(QStringLiteral("signature s value is not low"));

    secp256k1_pubkey pub;
    if (secp256k1_ecdsa_recover(ctx, &pub, &sig, digest.data()) != 1
        || secp256k1_ecdsa_verify(ctx, &plain, digest.data(), &pub) != 1)
        return fail(QStringLiteral("signature does not recover a key"));
    PublicKey65 out{};
    // Passed in as the buffer's capacity and set to the bytes written: 65 for the uncompressed
    // form, a 0x04 byte and two 32-byte coordinates.
    size_t length = out.size();
    secp256k1_ec_pubkey_serialize(ctx, out.data(), &length, &pub, SECP256K1_EC_UNCOMPRESSED);
    return out;
}

// Gives the checksummed text form, so a comparison with an address in another letter case has to
// ignore case.
Result<QString> recoverAddress(ByteView digest, ByteView signature)
{
    auto pub = recoverPublicKey(digest, signature);
    if (!pub)
        return fail(pub.error());
    auto address = ethAddressOf(pub.value());
    if (!address)
        return fail(address.error());
    return toChecksumAddress(address.value());
}

} // namespace qv::wallet
