#pragma once

// One secp256k1 private key, used as an Ethereum key.

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <array>
#include <string_view>

namespace qv::wallet {

using PublicKey33 = std::array<unsigned char, 33>;
using PublicKey65 = std::array<unsigned char, 65>;

class CorePrivateKey
{
public:
    // 32 raw bytes; zero or not below the group order fails.
    [[nodiscard]] static Result<CorePrivateKey> importPrivateKey(ByteView bytes);
    // 64 hex digits, with or without "0x".
    [[nodiscard]] static Result<CorePrivateKey> fromHex(std::string_view text);

    [[nodiscard]] const SecureBytes &exportPrivateKey() const { return m_key; }
    // 64 lower-case hex digits without "0x" (the form the vault stores).
    [[nodiscard]] SecureBytes hex() const;

    [[nodiscard]] Result<PublicKey33> publicKey() const;
    [[nodiscard]] Result<PublicKey65> uncompressedPublicKey() const;

private:
    explicit CorePrivateKey(SecureBytes key) : m_key(std::move(key)) {}
    SecureBytes m_key;
};

} // namespace qv::wallet
