#include "app/web3/provider/transaction_params.h"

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
    return isPrefixedHex(text, 0) && text.size() % 2 == 0;
}

std::optional<wallet::BigInt> readQuantity(const Json &value)
{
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

std::optional<TransactionParams> TransactionParams::read(const Json &params, QString *error)
{
    auto refuse = [error](const QString &reason) -> std::optional<TransactionParams> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!params.is_object())
        return refuse(QStringLiteral("the transaction is not an object"));
    auto given = [&params](const char *key) { return params.contains(key) && !params[key].is_null(); };
    TransactionParams read;
    std::optional<wallet::BigInt> type;
    for (const char *key : {"value", "gas", "gasLimit", "gasPrice", "maxFeePerGas", "maxPriorityFeePerGas", "nonce",
                            "type", "chainId"}) {
        if (!given(key))
            continue;
        const auto quantity = readQuantity(params[key]);
        if (!quantity)
            return refuse(QStringLiteral("%1 is not a hexadecimal quantity").arg(QLatin1String(key)));
        if (qstrcmp(key, "gasPrice") == 0)
            read.gasPrice = quantity;
        else if (qstrcmp(key, "type") == 0)
            type = quantity;
        else if (qstrcmp(key, "chainId") == 0)
            read.chainId = quantity;
    }
    if (given("data")) {
        if (!params["data"].is_string() || !isDataBytes(params["data"].get<std::string>()))
            return refuse(QStringLiteral("data is not hexadecimal bytes"));
    }
    const bool dynamicFees = given("maxFeePerGas") || given("maxPriorityFeePerGas");
    if (type && *type != 0 && *type != 2)
        return refuse(QStringLiteral("transaction type %1 is not supported").arg(QString::fromStdString(type->str())));
    read.legacy = type ? *type == 0 : read.gasPrice.has_value();
    if (read.legacy && dynamicFees)
        return refuse(QStringLiteral("a legacy transaction has no maxFeePerGas or maxPriorityFeePerGas"));
    if (!read.legacy && read.gasPrice)
        return refuse(QStringLiteral("gasPrice is not a fee of an EIP-1559 transaction"));
    return read;
}

} // namespace qv::web3
