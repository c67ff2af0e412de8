#include "app/web3/provider/transaction_params.h"

#include <QRegularExpression>

namespace qv::web3 {

std::optional<wallet::BigInt> readQuantity(const Json &value)
{
    if (value.is_number_unsigned())
        return wallet::BigInt(value.get<std::uint64_t>());
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return wallet::BigInt(value.get<std::int64_t>());
    if (!value.is_string())
        return std::nullopt;
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9a-fA-F]+$"));
    const QString text = json::qstr(value.get<std::string>());
    if (!hex.match(text).hasMatch())
        return std::nullopt;
    return wallet::parseBigInt(text);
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
        static const QRegularExpression bytes(QStringLiteral("^0[xX]([0-9a-fA-F]{2})*$"));
        if (!params["data"].is_string() || !bytes.match(json::qstr(params["data"].get<std::string>())).hasMatch())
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
