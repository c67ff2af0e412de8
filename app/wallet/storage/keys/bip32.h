#pragma once

// BIP-32 hierarchical derivation of secp256k1 private keys.

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::wallet::bip32 {

constexpr std::uint32_t kHardened = 0x80000000u;

struct ExtendedKey
{
    SecureBytes privateKey; // 32 bytes, big-endian, 0 < k < n
    SecureBytes chainCode;  // 32 bytes
};

// The master node of `seed` (16 to 64 bytes).
[[nodiscard]] Result<ExtendedKey> masterKey(ByteView seed);

// Child `index` of `parent` (index >= kHardened: hardened).
[[nodiscard]] Result<ExtendedKey> deriveChild(const ExtendedKey &parent, std::uint32_t index);

// "m/44'/60'/0'/0/7": the child indexes below the master ("'" or "h"/"H" marks hardened).
[[nodiscard]] std::optional<std::vector<std::uint32_t>> parsePath(const QString &path);

// The node at `path` below the master node of `seed`.
[[nodiscard]] Result<ExtendedKey> derivePath(ByteView seed, const QString &path);
[[nodiscard]] Result<ExtendedKey> derivePath(const ExtendedKey &from, const std::vector<std::uint32_t> &indexes);

} // namespace qv::wallet::bip32
