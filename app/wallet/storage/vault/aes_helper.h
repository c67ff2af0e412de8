#pragma once

// The vault envelope of every encrypted secret:
//   Base64(salt) "." Base64(nonce) "." Base64(ciphertext + tag)
// salt 16 random bytes, nonce 12 random bytes, key = PBKDF2-HMAC-SHA256(UTF-8
// password, salt, 10,000 rounds, 32 bytes), AES-256-GCM with a 128-bit tag and
// no additional data. Keys are derived anew for every call and never cached.

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <optional>

namespace qv::wallet {

class AesHelper
{
public:
    static constexpr int kSaltBytes = 16;
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;
    static constexpr int kIterations = 10000;

    // Fails only when the random generator or the cipher fails.
    [[nodiscard]] static Result<QString> encrypt(const QString &text, const QString &password);
    // Fails for a malformed envelope, bad Base64, a wrong password or a damaged
    // envelope (tag mismatch); each logs "data decrypt error".
    [[nodiscard]] static Result<QString> decrypt(const QString &envelope, const QString &password);

    // The same on secret bytes (UTF-8 plaintext and password).
    [[nodiscard]] static Result<QString> encryptBytes(ByteView plaintext, ByteView password);
    [[nodiscard]] static Result<SecureBytes> decryptBytes(const QString &envelope, ByteView password);
};

} // namespace qv::wallet
