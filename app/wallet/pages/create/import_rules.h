#pragma once

// The input rules of the import pages.

#include <QString>

#include <optional>

namespace qv::wallet::ImportRules {

inline constexpr int kMaxWords = 12;
inline constexpr int kMaxNameLength = 20;

// Whether an edit of the phrase field to `text` is taken: no line break, no
// leading blank, no two blanks in a row, at most 12 words.
[[nodiscard]] bool acceptsPhraseEdit(const QString &text);
// Non-empty pieces of the trimmed text split on runs of white space.
[[nodiscard]] int wordCount(const QString &text);
// Every word, lower-cased, is in the BIP-39 English list (no checksum check).
[[nodiscard]] bool validateMnemonicWithOnChain(const QString &text);
// The phrase card's error key, or none ("mnemonic_invalid").
[[nodiscard]] std::optional<QString> mnemonicError(const QString &text);
// A whole phrase of listed words whose BIP-39 checksum does not match its
// words (a mistyped or misplaced word): it is not imported.
[[nodiscard]] bool checksumFails(const QString &text);
// The phrase import may start.
[[nodiscard]] bool phraseInputsValid(const QString &phrase, const QString &name);
// The key (hex, "0x" optional) decodes to a valid secp256k1 private key.
[[nodiscard]] bool isValidPrivateKey(const QString &text);
[[nodiscard]] bool keyInputsValid(const QString &key, const QString &name);
// Default names: phrase import symbol-count, key import symbol-(count + 1).
[[nodiscard]] QString defaultPhraseName(const QString &symbol, qint64 accountsOnNetwork);
[[nodiscard]] QString defaultKeyName(const QString &symbol, qint64 accountsOnNetwork);

} // namespace qv::wallet::ImportRules
