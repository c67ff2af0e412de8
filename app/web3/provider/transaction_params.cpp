/*
 * Checks the fields of a page's transaction object that the wallet reads, before a sheet opens.
 * TransactionParams::read() goes through value, data and chainId in that order and stops at the
 * first bad one, giving its reason key. The number readers return nothing on bad input, so an
 * unreadable amount is not taken for zero.
 */
#include "app/web3/provider/transaction_params.h"

#include <algorithm>

namespace qv::web3 {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "0x" (or "0X") and then only hexadecimal digits, at least `least` of them.
// A plain scan: call data runs to hundreds of kilobytes.
bool isPrefixedHex(std::string_view text, std::size_t least)
{
    // The length test comes first, so the two prefix characters exist when they are read.
    if (text.size() < 2 + least || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    for (std::size_t i = 2; i < text.size(); ++i)
        if (!isHexDigit(text[i]))
            return false;
    return true;
}

} // namespace

bool isDataBytes(std::string_view text)
{
    // No data at all is said as "" by some pages' forms.
    if (text.empty())
        return true;
    // Two digits make a byte: "0xabcd" passes, "0xabc" does not, and a bare "0x" is zero bytes.
    return isPrefixedHex(text, 0) && text.size() % 2 == 0;
}

std::optional<wallet::BigInt> readQuantity(const Json &value)
{
    // Unsigned is tried first, as values above the signed 64-bit maximum would not fit the next
    // branch.
    if (value.is_number_unsigned())
        return wallet::BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return wallet::BigInt(value.get<std::int64_t>());
    if (!value.is_string())
        return std::nullopt;
    const std::string &text = value.get<std::string>();
    if (!isPrefixedHex(text, 1))
        return std::nullopt;
    return wallet::parseBigInt(json::qstr(text));
}

std::optional<wallet::BigInt> readWei(const Json &value)
{
    if (const auto quantity = readQuantity(value))
        return quantity;
    if (!value.is_string())
        return std::nullopt;
    const std::string &text = value.get<std::string>();
    // all_of() is true for an empty text, hence the separate test.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return wallet::parseBigInt(json::qstr(text));
}

std::optional<TransactionParams> TransactionParams::read(const Json &params, RefusalReason *error)
{
    auto refuse = [error](const char *key) -> std::optional<TransactionParams> {
        if (error)
            *error = RefusalReason{QLatin1String(key), {}};
        return std::nullopt;
    };
    if (!params.is_object())
        return refuse("web3.reason.txNotObject");
    // A JSON null counts as not given. contains() must come first, because indexing a const object
    // by a key it lacks is undefined.
    auto given = [&params](const char *key) { return params.contains(key) && !params[key].is_null(); };
    TransactionParams read;
    if (given("value")) {
        const auto value = readWei(params["value"]);
        if (!value)
            return refuse("web3.reason.txValue");
        read.value = *value;
    }
    // Data is only checked here; the result does not carry it.
    if (given("data")) {
        if (!params["data"].is_string() || !isDataBytes(params["data"].get<std::string>()))
            return refuse("web3.reason.txData");
    }
    if (given("chainId")) {
        read.chainId = readQuantity(params["chainId"]);
        if (!read.chainId)
            return refuse("web3.reason.txChainId");
    }
    return read;
}

} // namespace qv::web3
