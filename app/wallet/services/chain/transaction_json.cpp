/*
 * Reads a JSON object into an EvmTransaction, refusing anything ambiguous instead of guessing.
 * Unknown keys are rejected first, then the numbers are collected by name, the fee fields present
 * decide the mode, and the address and data are decoded last. Upper limits such as 2^256 are not
 * checked here; signingPayload() does that when the transaction is used.
 */
#include "app/wallet/services/chain/transaction_json.h"

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/eth_address.h"
#include "app/wallet/storage/keys/hex_codec.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

namespace qv::wallet {

namespace {

// An integer field: a JSON integer, or a decimal or "0x" text.
Result<std::optional<BigInt>> bigField(const Json &object, const char *name)
{
    const auto it = object.find(name);
    // Missing and null both succeed with an empty optional, so the caller decides which fields are
    // required.
    if (it == object.end() || it->is_null())
        return std::optional<BigInt>();
    std::optional<BigInt> value;
    // The unsigned test comes first because is_number_integer() is true for unsigned numbers as
    // well, and 2^63 or more does not fit in an int64.
    if (it->is_number_unsigned())
        value = BigInt(it->get<std::uint64_t>());
    else if (it->is_number_integer())
        value = BigInt(it->get<std::int64_t>());
    else if (it->is_string())
        value = parseBigInt(QString::fromStdString(it->get<std::string>()).trimmed());
    // Fractions, booleans and text that does not parse leave `value` empty and end up here with
    // the negatives.
    if (!value || *value < 0)
        return fail(QStringLiteral("field \"%1\" must be a non-negative integer (number, decimal or 0x text)")
                        .arg(QLatin1String(name)));
    return value;
}

} // namespace

Result<EvmTransaction> transactionFromJson(const QString &jsonText)
{
    const auto object = qv::json::parseObject(jsonText);
    if (!object)
        return fail(QStringLiteral("the transaction is not a JSON object"));
    static const char *const known[] = {"chainId", "nonce", "gasPrice", "maxFeePerGas", "maxPriorityFeePerGas",
                                        "gasLimit", "to", "value", "data"};
    for (const auto &item : object->items()) {
        // The match is exact and case-sensitive, so a misspelt "gasprice" is reported by name
        // rather than silently ignored.
        if (std::none_of(std::begin(known), std::end(known), [&](const char *k) { return item.key() == k; }))
            return fail(QStringLiteral("unknown transaction field \"%1\"").arg(QString::fromStdString(item.key())));
    }

    std::map<std::string, std::optional<BigInt>> numbers;
    for (const char *name : {"chainId", "nonce", "gasPrice", "maxFeePerGas", "maxPriorityFeePerGas", "gasLimit", "value"}) {
        auto field = bigField(*object, name);
        if (!field)
            return fail(field.error());
        // Absent fields get an empty entry too, so the lookups below tell "not given" from a given
        // 0.
        numbers[name] = field.value();
    }
    for (const char *name : {"chainId", "nonce", "gasLimit"}) {
        if (!numbers[name])
            return fail(QStringLiteral("field \"%1\" is required").arg(QLatin1String(name)));
    }

    EvmTransaction tx;
    tx.chainId = *numbers["chainId"];
    tx.nonce = *numbers["nonce"];
    tx.gasLimit = *numbers["gasLimit"];
    // "value" is optional and means 0 when left out, unlike the three required fields above.
    tx.value = numbers["value"].value_or(0);
    const bool legacy = numbers["gasPrice"].has_value();
    const bool eip1559 = numbers["maxFeePerGas"] || numbers["maxPriorityFeePerGas"];
    // Equal means that both fee styles were given, or neither. A lone maxFeePerGas passes this
    // test, because it does select EIP-1559, and is caught below for its missing partner.
    if (legacy == eip1559)
        return fail(QStringLiteral("give either gasPrice, or maxFeePerGas and maxPriorityFeePerGas"));
    if (legacy) {
        tx.mode = FeeMode::legacy;
        tx.gasPrice = numbers["gasPrice"];
    } else {
        if (!numbers["maxFeePerGas"] || !numbers["maxPriorityFeePerGas"])
            return fail(QStringLiteral("an EIP-1559 transaction needs both maxFeePerGas and maxPriorityFeePerGas"));
        tx.mode = FeeMode::eip1559;
        tx.maxFeePerGas = numbers["maxFeePerGas"];
        tx.maxPriorityFeePerGas = numbers["maxPriorityFeePerGas"];
    }

    const QString to = qv::json::text(*object, {"to"});
    // An empty text leaves `to` unset, which the encoder treats as contract creation.
    if (!to.isEmpty()) {
        const auto address = parseEthAddress(to);
        if (!address)
            return fail(QStringLiteral("field \"to\" must be 0x and 40 hex digits"));
        if (!hasValidChecksum(to))
            return fail(QStringLiteral("field \"to\" has a wrong EIP-55 checksum"));
        tx.to = address;
    }
    const QString data = qv::json::text(*object, {"data"});
    // A bare "0x" means no data and skips the decoder, leaving tx.data empty.
    if (!data.isEmpty() && data != QLatin1String("0x")) {
        const auto bytes = hex::decode(data);
        if (!bytes)
            return fail(QStringLiteral("field \"data\" must be hex"));
        tx.data = *bytes;
    }
    return tx;
}

} // namespace qv::wallet
