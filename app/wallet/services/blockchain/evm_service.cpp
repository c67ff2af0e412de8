/*
 * Estimates what a transaction on an EVM chain will cost, as slow, standard and fast tiers. The
 * public entry points fill in missing addresses or build token call data and lead to getGasFee,
 * which asks the node for fee history, gas price and a gas estimate in turn. It then builds
 * EIP-1559 tiers when the next block has a base fee and legacy gas price tiers otherwise. The
 * results are finally wrapped with the coin symbol and USD price, which play no part in the
 * requests. A separate helper works out how high a fee can climb over repeated sends.
 */
#include "app/wallet/services/blockchain/evm_service.h"

#include "app/wallet/services/chain/amount.h"
#include "platform/log.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/hex_codec.h"

namespace qv::wallet {

namespace {

std::optional<QString> hexQuantity(const BigInt &value)
{
    return toHexQuantity(value);
}

// Folds two failures into one Result: a failed request keeps its own error, while a reply that is
// no number is reported under the method's name, such as "eth_gasPrice: not a quantity".
Result<BigInt> quantityResult(const Result<Json> &result, const char *what)
{
    if (!result)
        return fail(result.error());
    const auto n = JsonRpc::quantity(result.value());
    if (!n)
        return fail(QStringLiteral("%1: not a quantity").arg(QLatin1String(what)));
    return *n;
}

} // namespace

EvmService::EvmService(QString chainId, std::shared_ptr<RpcService> provider)
    : m_chainId(std::move(chainId)), m_erc20Abi(Erc20Abi::create()), m_provider(std::move(provider))
{
}

EvmService EvmService::fromNetwork(const NetworkData &network, const CustomRPCManager *custom, RpcUrlResolver resolve)
{
    return EvmService(network.chainid, MultiRPCProvider::fromNetwork(network, custom, std::move(resolve)));
}

std::optional<BigInt> EvmService::bigintChainID() const
{
    // The chain id is kept as text and parsed on each use, so none here means the network's id is
    // not a number.
    return parseBigInt(m_chainId.trimmed());
}

QCoro::Task<std::optional<NetworkFee>> EvmService::getNetworkFee(QString from, QString to,
                                                                 std::optional<QString> symbol,
                                                                 std::optional<double> usdPrice,
                                                                 std::optional<Bytes> data, BigInt value)
{
    Result<NetworkFee> fee = co_await getNetworkFeeOrError(std::move(from), std::move(to), std::move(symbol),
                                                           usdPrice, std::move(data), std::move(value));
    // The error text is dropped without logging because getNetworkFeeOrError has already logged
    // it.
    if (!fee)
        co_return std::nullopt;
    co_return std::move(fee).value();
}

QCoro::Task<Result<NetworkFee>> EvmService::getNetworkFeeOrError(QString from, QString to,
                                                                 std::optional<QString> symbol,
                                                                 std::optional<double> usdPrice,
                                                                 std::optional<Bytes> data, BigInt value)
{
    // Lets a fee be shown before the user has chosen an address. Only empty text is replaced; a
    // malformed address goes on and is refused by getGasFee.
    const QString placeholder = QString::fromLatin1(kPlaceholderAddress);
    if (from.isEmpty())
        from = placeholder;
    if (to.isEmpty())
        to = placeholder;
    Result<GasFee> tiers = co_await getGasFee(from, to, value, data);
    if (!tiers) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get gas fee error: ") + tiers.error());
        co_return fail(tiers.error());
    }
    co_return NetworkFee{buildGasOption(tiers->slow, symbol, usdPrice), buildGasOption(tiers->standard, symbol, usdPrice),
                         buildGasOption(tiers->fast, symbol, usdPrice)};
}

QCoro::Task<std::optional<NetworkFee>> EvmService::getErc20TransferNetworkFee(QString from,
                                                                              std::optional<QString> recipient,
                                                                              QString tokenContract,
                                                                              std::optional<QString> symbol,
                                                                              std::optional<double> usdPrice,
                                                                              std::optional<BigInt> amount)
{
    // A token transfer is a transaction to the contract, not to the recipient, who appears only
    // inside the call data. Sending 5 tokens to B therefore estimates "to" = contract, value 0 and
    // data transfer(B, 5 in base units). Only an absent recipient gets the placeholder, and an
    // absent amount is encoded as 0.
    const QString to = recipient.value_or(QString::fromLatin1(kPlaceholderAddress));
    const std::optional<Bytes> data = m_erc20Abi.transferData(to, amount.value_or(BigInt(0)));
    if (!data) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("get gas fee error: ") + QStringLiteral("cannot build the transfer call data"));
        co_return std::nullopt;
    }
    const BigInt zero = 0;
    co_return co_await getNetworkFee(std::move(from), tokenContract, std::move(symbol), usdPrice, data, zero);
}

QCoro::Task<Result<GasFee>> EvmService::getGasFee(QString from, QString to, BigInt value, std::optional<Bytes> data)
{
    // Addresses and chain id are checked before the first request, so bad input costs no network
    // traffic. The parsed chain id is not used further here.
    const std::optional<Address20> fromAddress = parseEthAddress(from);
    const std::optional<Address20> toAddress = parseEthAddress(to);
    if (!fromAddress || !toAddress)
        co_return fail(QStringLiteral("Invalid argument(s): invalid EVM address"));
    if (!bigintChainID())
        co_return fail(QStringLiteral("Invalid chain id: ") + m_chainId);
    JsonRpc rpc(m_provider);

    // 1. Fee history of the last 20 blocks.
    const QString historyMethod = QStringLiteral("eth_feeHistory");
    // 0x14 is 20 blocks. The three percentiles fix the column order of every reward row: slow,
    // standard, fast. Changing their number or order changes what each tier is built from.
    Json historyParams = Json::array({"0x14", "latest", Json::array({25.0, 50.0, 70.0})});
    Result<Json> history = co_await rpc.call(historyMethod, std::move(historyParams));
    if (!history)
        co_return fail(history.error());

    // 2. Gas price as the floor of the tips; its failure is not fatal.
    const QString priceMethod = QStringLiteral("eth_gasPrice");
    // Passed by copy and never moved from, because a later request in either fee mode uses it
    // again.
    Json noParams = Json::array();
    Result<Json> priceReply = co_await rpc.call(priceMethod, noParams);
    // Zero doubles as "unknown": it leaves the tips without a floor, and in legacy mode it
    // triggers a second request further down.
    BigInt gasPrice = 0;
    if (Result<BigInt> p = quantityResult(priceReply, "eth_gasPrice"))
        gasPrice = p.value();
    else
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("eth_gasPrice failed, skip fee floor: ") + p.error());

    // 3. Base fee of the next block and the tips.
    const Json &h = history.value();
    QList<BigInt> baseFees;
    QList<double> ratios;
    QList<QList<BigInt>> rewards;
    // Unreadable entries become 0 and a bad reward row becomes an empty list instead of being
    // skipped, so index i still means the same block in all three lists.
    if (const Json *b = qv::json::find(h, {"baseFeePerGas"}); b && b->is_array()) {
        for (const Json &v : *b)
            baseFees.append(JsonRpc::quantity(v).value_or(BigInt(0)));
    }
    if (const Json *r = qv::json::find(h, {"gasUsedRatio"}); r && r->is_array()) {
        for (const Json &v : *r)
            ratios.append(qv::json::toDouble(v));
    }
    if (const Json *r = qv::json::find(h, {"reward"}); r && r->is_array()) {
        for (const Json &row : *r) {
            QList<BigInt> values;
            if (row.is_array()) {
                for (const Json &v : row)
                    values.append(JsonRpc::quantity(v).value_or(BigInt(0)));
            }
            rewards.append(values);
        }
    }
    FeeMode mode = FeeMode::legacy;
    Eip1559TipEstimate tips;
    BigInt baseFee = 0;
    // For 20 blocks the node returns 21 base fees, the last being that of the block after the
    // newest. An empty list, or a last value of 0 or unreadable, keeps the legacy mode, and the
    // tips computed here then go unused.
    if (!baseFees.isEmpty()) {
        baseFee = baseFees.last();
        tips = eip1559TipsIgnoringEmptyBlocks(baseFee, ratios, rewards, gasPrice);
        if (baseFee > 0)
            mode = FeeMode::eip1559;
    }
    if (mode == FeeMode::eip1559) {
        // The history is held to what the node asks itself (its failure to
        // name a priority fee is not fatal).
        FeeBounds bounds;
        bounds.gasPrice = gasPrice;
        const QString tipMethod = QStringLiteral("eth_maxPriorityFeePerGas");
        Result<Json> tipReply = co_await rpc.call(tipMethod, noParams);
        if (Result<BigInt> t = quantityResult(tipReply, "eth_maxPriorityFeePerGas"))
            bounds.priorityFee = t.value();
        else
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("eth_maxPriorityFeePerGas failed: ") + t.error());
        const Eip1559TipEstimate bounded = bounds.apply(tips);
        // Logged only when the bounds changed something, so an ordinary estimate leaves no entry.
        if (bounded.baseFee != tips.baseFee || bounded.fast != tips.fast || bounded.standard != tips.standard
            || bounded.slow != tips.slow)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Info, u"[Wallet] ", QStringLiteral("fee history above what the node asks; tiers bounded (base fee %1 -> %2, "
                                     "fast tip %3 -> %4)")
                          .arg(toDecimalText(tips.baseFee), toDecimalText(bounded.baseFee),
                               toDecimalText(tips.fast), toDecimalText(bounded.fast)));
        tips = bounded;
        // The bounds may have lowered the base fee too, and the tiers below read this variable, so
        // it has to follow the bounded estimate.
        baseFee = tips.baseFee;
    }

    // 4. Gas estimate at "pending".
    Json call = Json::object();
    call["from"] = toChecksumAddress(*fromAddress).toStdString();
    call["to"] = toChecksumAddress(*toAddress).toStdString();
    call["value"] = hexQuantity(value).value_or(QStringLiteral("0x0")).toStdString();
    // Left out for a plain coin transfer, which needs 21000 gas when sent to an ordinary account.
    if (data && !data->empty())
        call["data"] = hex::encode(*data, true).toStdString();
    const QString estimateMethod = QStringLiteral("eth_estimateGas");
    Json estimateParams = Json::array({call, "pending"});
    Result<Json> estimateReply = co_await rpc.call(estimateMethod, std::move(estimateParams));
    // Unlike the gas price, a missing estimate ends the whole calculation, as every tier needs the
    // gas limit. Nodes also answer with an error when the transaction would revert, so this can
    // reflect the transaction and not the connection.
    Result<BigInt> gasLimit = quantityResult(estimateReply, "eth_estimateGas");
    if (!gasLimit)
        co_return fail(gasLimit.error());

    // 5. Legacy tiers: gas price, × 1.05, × 1.1.
    if (mode == FeeMode::legacy) {
        // Legacy tiers have nothing but the gas price to build on, so an unknown price is asked
        // for once more and this time a failure is fatal.
        if (gasPrice == 0) {
            Result<Json> again = co_await rpc.call(priceMethod, noParams);
            Result<BigInt> p = quantityResult(again, "eth_gasPrice");
            if (!p)
                co_return fail(p.error());
            gasPrice = p.value();
        }
        // At 20 gwei the tiers are 20, 21 and 22 gwei with the same gas limit. If a multiplication
        // fails, that tier falls back to the unraised price.
        const BigInt standard = multiplyBigIntWithDecimal(gasPrice, 1.05).value_or(gasPrice);
        const BigInt fast = multiplyBigIntWithDecimal(gasPrice, 1.1).value_or(gasPrice);
        co_return GasFee{buildLegacyGasOption(gasLimit.value(), gasPrice),
                         buildLegacyGasOption(gasLimit.value(), standard),
                         buildLegacyGasOption(gasLimit.value(), fast)};
    }
    // 6. EIP-1559 tiers: the 25th, 50th and 70th percentile tips.
    co_return GasFee{buildEip1559GasOption(baseFee, gasLimit.value(), tips.slow),
                     buildEip1559GasOption(baseFee, gasLimit.value(), tips.standard),
                     buildEip1559GasOption(baseFee, gasLimit.value(), tips.fast)};
}

// Gives the highest fee per the send limit, for checking funds against the worst case rather than
// the first try. The first attempt pays the fee unchanged, so the loop makes kMaxSendAttempts - 1
// raises of 12.5%, each on top of the last: with three attempts, 64 becomes 72 and then 81. A
// raise that cannot be computed leaves the fee as it was. The factor and the attempt limit must
// match what the sending code does.
BigInt EvmService::maxFeeAfterRaises(const GasOption &gas)
{
    BigInt fee = gas.maxFeeWei();
    for (int i = 1; i < kMaxSendAttempts; ++i)
        fee = bigIntStrMul(fee, QStringLiteral("1.125")).value_or(fee);
    return fee;
}

} // namespace qv::wallet
