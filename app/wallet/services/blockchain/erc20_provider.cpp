/*
 * Asks an ERC-20 contract for a balance, its decimals and its symbol without sending a
 * transaction. A reader encodes its call data, hands it to call() for the request and the hex
 * decoding, then decodes the returned ABI bytes itself. A failure is logged at the step where it
 * happens, so a reader that gets none from call() returns without a second log entry.
 */
#include "app/wallet/services/blockchain/erc20_provider.h"

#include "app/wallet/services/chain/erc20_abi.h"
#include "platform/log.h"
#include "app/wallet/storage/keys/hex_codec.h"

namespace qv::wallet {

Erc20Provider Erc20Provider::fromNetwork(const NetworkData &network, const CustomRPCManager *custom,
                                         QString contract, RpcUrlResolver resolve)
{
    return Erc20Provider(MultiRPCProvider::fromNetwork(network, custom, std::move(resolve)), std::move(contract));
}

Erc20Provider Erc20Provider::fromProvider(std::shared_ptr<RpcService> service, QString contract)
{
    return Erc20Provider(std::move(service), std::move(contract));
}

QCoro::Task<std::optional<Bytes>> Erc20Provider::call(Bytes data, QString what)
{
    // With no "from" or "value" this is a plain read. The contract text goes out as given, unlike
    // the owner in balanceOf, which is parsed first.
    Json tx = Json::object();
    tx["to"] = m_contract.toStdString();
    tx["data"] = hex::encode(data, true).toStdString();
    const QString method = QStringLiteral("eth_call");
    Json params = Json::array({tx, "latest"});
    Result<Json> result = co_await m_rpc.call(method, std::move(params));
    if (!result) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("erc20 %1 failed").arg(what), result.error());
        co_return std::nullopt;
    }
    // A reply that arrived can still hold something other than hex, so this failure is logged
    // apart from a failed request.
    std::optional<Bytes> output = hex::decode(qv::json::toText(result.value()));
    if (!output)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("erc20 %1 failed").arg(what), QStringLiteral("the answer is not hex"));
    co_return output;
}

QCoro::Task<std::optional<BigInt>> Erc20Provider::balanceOf(QString owner)
{
    // The call data needs the owner as 20 raw bytes, so a malformed address ends here, before a
    // request is made.
    const std::optional<Address20> address = parseEthAddress(owner);
    if (!address) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("erc20 balanceOf failed"), QStringLiteral("invalid owner address"));
        co_return std::nullopt;
    }
    const QString what = QStringLiteral("balanceOf");
    const std::optional<Bytes> output = co_await call(erc20::balanceOfCall(*address), what);
    if (!output)
        co_return std::nullopt;
    const std::optional<BigInt> value = erc20::decodeUint256(*output);
    if (!value)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("erc20 balanceOf failed"), QStringLiteral("the output does not decode"));
    co_return value;
}

// The answer keeps the full uint256 width: 6 decimals arrive as a 32-byte word ending in 06. A
// caller that wants a small exponent has to check the range before narrowing it.
QCoro::Task<std::optional<BigInt>> Erc20Provider::decimals()
{
    const QString what = QStringLiteral("decimals");
    const std::optional<Bytes> output = co_await call(erc20::decimalsCall(), what);
    if (!output)
        co_return std::nullopt;
    const std::optional<BigInt> value = erc20::decodeUint256(*output);
    if (!value)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("erc20 decimals failed"), QStringLiteral("the output does not decode"));
    co_return value;
}

QCoro::Task<std::optional<QString>> Erc20Provider::symbol()
{
    const QString what = QStringLiteral("symbol");
    const std::optional<Bytes> output = co_await call(erc20::symbolCall(), what);
    if (!output)
        co_return std::nullopt;
    const std::optional<QString> value = erc20::decodeString(*output);
    if (!value)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("erc20 symbol failed"), QStringLiteral("the output does not decode"));
    co_return value;
}

} // namespace qv::wallet
