#pragma once

// Recursive-length prefix encoding of Ethereum (byte strings, unsigned integers, lists).

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/storage/keys/secure_bytes.h"

#include <optional>
#include <vector>

namespace qv::wallet::rlp {

[[nodiscard]] Bytes encodeBytes(ByteView bytes);
// Big-endian without leading zeros (0 is the empty string); none for a negative value.
[[nodiscard]] std::optional<Bytes> encodeUint(const BigInt &value);
// `items` are already encoded.
[[nodiscard]] Bytes encodeList(const std::vector<Bytes> &items);

// Minimal big-endian bytes of a non-negative integer (empty for 0).
[[nodiscard]] Bytes uintBytes(const BigInt &value);

} // namespace qv::wallet::rlp
