#pragma once

// Recoverable secp256k1 signatures of 32-byte digests (RFC 6979 nonces, low s,
// checked before they are returned) and EIP-191 personal messages.

#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <array>

namespace qv::wallet {

struct RecoverableSignature
{
    std::array<unsigned char, 32> r{};
    std::array<unsigned char, 32> s{};
    int recoveryId = 0; // 0 or 1
};

// 65 bytes: r (32, big-endian), s (32, big-endian), v = 27 + recovery id.
using Signature65 = std::array<unsigned char, 65>;

// Signs `digest` itself (exactly 32 bytes, not hashed again).
[[nodiscard]] Result<RecoverableSignature> signRecoverable(const CorePrivateKey &key, ByteView digest);
[[nodiscard]] Result<Signature65> signDigest(const CorePrivateKey &key, ByteView digest);

// Keccak-256 of "\x19Ethereum Signed Message:\n" + decimal byte length + message.
[[nodiscard]] Hash32 personalMessageHash(ByteView message);
[[nodiscard]] Result<Signature65> signPersonalMessage(const CorePrivateKey &key, ByteView message);

// The signer of a 65-byte signature (v 27/28 or 0/1) over `digest`; a high s fails.
[[nodiscard]] Result<PublicKey65> recoverPublicKey(ByteView digest, ByteView signature);
[[nodiscard]] Result<QString> recoverAddress(ByteView digest, ByteView signature);

} // namespace qv::wallet
