#pragma once

// Hashes, MACs, key stretching and secure random bytes of the wallet, on
// OpenSSL and Qt (Keccak-256 with the original padding, not SHA3-256).

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <array>
#include <cstddef>

namespace qv::wallet {

using Hash32 = std::array<unsigned char, 32>;

[[nodiscard]] Hash32 sha256(ByteView data);
[[nodiscard]] Hash32 keccak256(ByteView data);

// Lower-case hexadecimal SHA-256 of the UTF-8 bytes of `text`.
[[nodiscard]] QString hash256(const QString &text);
[[nodiscard]] QString hash256(ByteView utf8);

[[nodiscard]] Result<SecureBytes> hmacSha512(ByteView key, ByteView data);

[[nodiscard]] Result<SecureBytes> pbkdf2HmacSha512(ByteView password, ByteView salt, int iterations, std::size_t length);
[[nodiscard]] Result<SecureBytes> pbkdf2HmacSha256(ByteView password, ByteView salt, int iterations, std::size_t length);

// `count` bytes from the operating system's secure generator (OpenSSL's private DRBG).
[[nodiscard]] Result<SecureBytes> secureRandomBytes(std::size_t count);

} // namespace qv::wallet
