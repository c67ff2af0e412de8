#pragma once

// BIP-39 recovery phrases with the English word list: generation from secure
// entropy, checksum validation and the seed (PBKDF2-HMAC-SHA512, 2048 rounds).
// The word list is compiled into the program from the verified list that the
// setup script installs.

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv::wallet::bip39 {

// The 2048 English words in list order; empty when the compiled-in list is damaged.
[[nodiscard]] const std::vector<std::string_view> &englishWords();
// Index of `word` in the list, or none.
[[nodiscard]] std::optional<int> wordIndex(std::string_view word);

// Words of `entropy` (16, 20, 24, 28 or 32 bytes) joined by single spaces.
[[nodiscard]] Result<SecureBytes> entropyToMnemonic(ByteView entropy);

// A new 12-word phrase from 128 bits of secure entropy.
[[nodiscard]] Result<SecureBytes> generateMnemonic();

// True when `words` (single spaces, lower case) are 12 to 24 listed words whose
// checksum bits match their entropy.
[[nodiscard]] bool validateMnemonic(std::string_view words);

// The 64-byte seed of `words` and `passphrase` (both NFKD-normalised, as BIP-39 says).
[[nodiscard]] Result<SecureBytes> mnemonicToSeed(std::string_view words, std::string_view passphrase = {});

} // namespace qv::wallet::bip39
