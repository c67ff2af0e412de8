#pragma once

#include <QString>

#include <optional>

// Installation ids and the amount formatters of the wallet screens.
namespace qv::wallet {

// A new random version-4 UUID in its 36-character form.
QString uuid();

// Shortens a decimal text: keeps the leading zeros of the fraction plus
// `decimal` further digits (cut, never rounded) and drops trailing zeros.
// "0.000012345" -> "0.00001234", "1.0000012" stays, "2.000" -> "2"; a text
// without "." is unchanged.
QString formatBalanceFinal(const QString &value, int decimal = 4);

// The decimal text of `value` with at most 4 fractional digits, rounded, no
// grouping ("0.####"); the empty text gives "0". None when `value` is not a
// decimal number.
std::optional<QString> getNumFormat(const QString &value);

// `text` grouped by thousands with at most 3 fractional digits ("#,##0.###"),
// in groups of three in every locale (the locale gives the symbols); text that
// is not a number shows as "0".
QString formatNumber(const QString &text);

} // namespace qv::wallet
