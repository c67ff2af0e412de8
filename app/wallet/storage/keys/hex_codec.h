#pragma once

// Hexadecimal text of byte strings, as the wallet writes and reads it.

#include "app/wallet/storage/keys/secure_bytes.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace qv::wallet::hex {

// Lower-case digits, without "0x" unless `withPrefix`.
[[nodiscard]] QString encode(ByteView bytes, bool withPrefix = false);
[[nodiscard]] SecureBytes encodeSecure(ByteView bytes);

// Accepts an optional "0x"/"0X" prefix and either letter case; an odd number
// of digits or any other character gives none.
[[nodiscard]] std::optional<Bytes> decode(std::string_view text);
[[nodiscard]] std::optional<Bytes> decode(const QString &text);
[[nodiscard]] std::optional<SecureBytes> decodeSecure(std::string_view text);

} // namespace qv::wallet::hex
