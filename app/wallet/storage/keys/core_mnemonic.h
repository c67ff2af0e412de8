#pragma once

// A recovery phrase and its BIP-39 seed (empty passphrase). Immutable.

#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <string_view>

namespace qv::wallet {

class CoreMnemonic
{
public:
    // Computes the seed; the words are not validated here (the import page does that).
    [[nodiscard]] static Result<CoreMnemonic> importWords(std::string_view words);

    [[nodiscard]] std::string_view words() const { return textOf(m_words); }
    [[nodiscard]] const SecureBytes &seed() const { return m_seed; }

    // SHA-256 of the UTF-8 words, and its lower-case hex form (the wallet id).
    [[nodiscard]] Hash32 hash() const;
    [[nodiscard]] QString walletId() const;

    // The key of the BIP-32 node at `path` below the master node of the seed.
    [[nodiscard]] Result<CorePrivateKey> derivePrivateKey(const QString &path) const;

private:
    CoreMnemonic(SecureBytes words, SecureBytes seed) : m_words(std::move(words)), m_seed(std::move(seed)) {}
    SecureBytes m_words;
    SecureBytes m_seed;
};

} // namespace qv::wallet
