/*
 * Holds one private key and computes its hex form and public keys on demand. fromHex only decodes
 * and passes the bytes to importPrivateKey, where size and range are checked before a key object
 * is made.
 */
#include "app/wallet/storage/keys/core_private_key.h"

#include "app/wallet/storage/keys/hex_codec.h"
#include "app/wallet/storage/keys/secp256k1_context.h"

#include <secp256k1.h>

namespace qv::wallet {

namespace {

// N and flags must agree: 33 with the compressed form, 65 with the uncompressed one. The library
// takes N as the buffer's capacity.
template <std::size_t N>
Result<std::array<unsigned char, N>> serialise(const SecureBytes &key, unsigned int flags)
{
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    secp256k1_pubkey pub;
    if (secp256k1_ec_pubkey_create(ctx, &pub, key.data()) != 1)
        return fail(QStringLiteral("invalid private key"));
    std::array<unsigned char, N> out{};
    size_t length = N;
    secp256k1_ec_pubkey_serialize(ctx, out.data(), &length, &pub, flags);
    return out;
}

} // namespace

Result<CorePrivateKey> CorePrivateKey::importPrivateKey(ByteView bytes)
{
    const secp256k1_context *ctx = secpContext();
    if (!ctx)
        return fail(QStringLiteral("secp256k1 unavailable"));
    // Must come before the range check, which reads 32 bytes whatever the view's size.
    if (bytes.size() != 32)
        return fail(QStringLiteral("a private key is 32 bytes"));
    if (secp256k1_ec_seckey_verify(ctx, bytes.data()) != 1)
        return fail(QStringLiteral("private key out of range"));
    return CorePrivateKey(secureCopy(bytes));
}

Result<CorePrivateKey> CorePrivateKey::fromHex(std::string_view text)
{
    const auto bytes = hex::decodeSecure(text);
    if (!bytes)
        return fail(QStringLiteral("private key is not hexadecimal"));
    // A wrong digit count is caught here: 62 digits decode to 31 bytes and fail the size check.
    return importPrivateKey(*bytes);
}

SecureBytes CorePrivateKey::hex() const
{
    return hex::encodeSecure(m_key);
}

Result<PublicKey33> CorePrivateKey::publicKey() const
{
    return serialise<33>(m_key, SECP256K1_EC_COMPRESSED);
}

Result<PublicKey65> CorePrivateKey::uncompressedPublicKey() const
{
    return serialise<65>(m_key, SECP256K1_EC_UNCOMPRESSED);
}

} // namespace qv::wallet
