#pragma once

// The values of typed data as ethers.js reads them, for the typed-data
// encoder: integers (JSON numbers in the exact range, JavaScript's BigInt
// text), bytes in hexadecimal, texts in the order JavaScript sorts them.
// A value it refuses throws Refused with the reason.

#include "app/core/json/json.h"
#include "app/wallet/services/chain/amount.h"
#include "app/web3/provider/refusal_reason.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::web3::typed_values {

using Buffer = std::vector<unsigned char>;
using Digest = std::array<unsigned char, 32>;
using wallet::BigInt;

// Refuses the request with the reason of the string tables' `key`.
[[noreturn]] void bad(const char *key, AppStrings::Values values = {});

Digest keccak(const Buffer &data);
void append(Buffer &out, const Digest &d);

// Bytes of hexadecimal text, "0x" or not.
Buffer hexBytes(const QString &text);

// The value of a digit in `radix`, or -1.
int digitValue(char c, int radix);

// An integer as ethers.js reads it: a JSON number in the exact range of a
// page's numbers, or JavaScript's BigInt text with an optional leading "-".
BigInt integerOf(const Json &v);

// "0x" followed by whole bytes in hexadecimal (the only text form of bytes).
Buffer strictHexBytes(const Json &v, std::string_view type);

// `bytes` big-endian bytes of the two's complement of `value`.
Buffer integerBytes(BigInt value, int bytes, bool isSigned);

// The key JavaScript sorts a text by: its UTF-16 code units.
std::u16string utf16Key(std::string_view s);

// The text of `v`; refused with the reason `key` when it is none.
const std::string &stringOf(const Json &v, const char *key);

// Digits of an array length or a type width as ethers.js writes them back: no
// leading zeros, at most `maxDigits`.
std::optional<int> plainNumber(std::string_view digits, std::size_t maxDigits);

} // namespace qv::web3::typed_values
