#pragma once

// Ethereum addresses: derived from a public key, in the EIP-55 mixed-case
// checksum form, and validated.

#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <array>
#include <optional>

namespace qv::wallet {

using Address20 = std::array<unsigned char, 20>;

// Address of a compressed (33) or uncompressed (65 byte) secp256k1 public key.
[[nodiscard]] Result<Address20> ethAddressOf(ByteView publicKey);

// "0x" + the 40 digits in EIP-55 letter case.
[[nodiscard]] QString toChecksumAddress(const Address20 &address);

// "0x" + 40 hex digits in any letter case (the EIP-55 case is not verified).
[[nodiscard]] std::optional<Address20> parseEthAddress(const QString &text);

// True when `text` is in EIP-55 form (all-lower or all-upper forms carry no checksum and count too).
[[nodiscard]] bool hasValidChecksum(const QString &text);

// The wallet's address check: "evm" decodes the address; any other chain type
// fails. Failures log "chainType: <type>, address: <masked> error: <error>",
// the input masked by maskedForLog().
[[nodiscard]] bool validateAddress(const QString &address, const QString &chainType);

// A text from outside as it may appear in a log line: up to 10 characters as
// they are, longer ones as their first 6 and last 4 characters and their length
// ("0x1234…cdef (42 chars)"), so a pasted key or phrase never reaches the log whole.
[[nodiscard]] QString maskedForLog(const QString &text);

} // namespace qv::wallet
