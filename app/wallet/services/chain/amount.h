#pragma once

// Exact amount arithmetic: chain amounts are big integers of the smallest
// unit; decimal amounts and factors are decimal texts, never floating point.

#include <QString>

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>

namespace qv::wallet {

using BigInt = boost::multiprecision::cpp_int;

// Decimal digits with an optional "-" (at most 78 digits after leading zeros),
// or "0x" + at most 128 hex digits; none otherwise.
[[nodiscard]] std::optional<BigInt> parseBigInt(const QString &text);
[[nodiscard]] QString toDecimalText(const BigInt &value);
// JSON-RPC quantity: "0x" + lower-case hex without leading zeros ("0x0" for 0); none for negatives.
[[nodiscard]] std::optional<QString> toHexQuantity(const BigInt &value);

// value / 10^decimals as exact decimal text without trailing fraction zeros
// (bigIntToDecimal(1234567, 6) is "1.234567"; 1000000 is "1"). `decimals` is
// taken within -255..255.
[[nodiscard]] QString bigIntToDecimal(const BigInt &value, int decimals);

// The decimal text × 10^decimals, extra fraction digits dropped (toward zero).
// Accepts an optional sign, digits and an optional "." fraction ("1.5", ".5", "2.");
// anything else (empty text, exponents, letters, separators, more than 78
// integer digits after leading zeros or 4096 fraction digits) gives none.
[[nodiscard]] std::optional<BigInt> decimalToBigInt(const QString &text, int decimals);

// value × the decimal text `factor`, truncated toward zero; none when `factor` is not decimal.
[[nodiscard]] std::optional<BigInt> bigIntStrMul(const BigInt &value, const QString &factor);

// value × the shortest decimal text of `factor` (1.05 counts as exactly 1.05),
// truncated toward zero; none for NaN or infinity.
[[nodiscard]] std::optional<BigInt> multiplyBigIntWithDecimal(const BigInt &value, double factor);

} // namespace qv::wallet
