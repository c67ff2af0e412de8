#include "app/wallet/services/blockchain/network_fee.h"

namespace qv::wallet {

namespace {

double toCoin(const BigInt &wei)
{
    // Exact decimal text first, then one conversion to double.
    return bigIntToDecimal(wei, 18).toDouble();
}

} // namespace

BigInt GasOption::maxGasLimit() const
{
    return bigIntStrMul(gasLimit, QStringLiteral("1.8")).value_or(BigInt(0));
}

BigInt GasOption::maxFeeWei() const
{
    const BigInt perGas = mode == FeeMode::eip1559 ? maxFeePerGas.value_or(BigInt(0)) : gasPrice.value_or(BigInt(0));
    return perGas * maxGasLimit();
}

BigInt GasOption::effectiveGasPrice() const
{
    if (mode == FeeMode::eip1559)
        return baseFeePerGas.value_or(BigInt(0)) + maxPriorityFeePerGas.value_or(BigInt(0));
    return gasPrice.value_or(BigInt(0));
}

BigInt GasOption::estimatedFeeWei() const
{
    return effectiveGasPrice() * gasLimit;
}

double GasOption::maxFeeEth() const
{
    return toCoin(maxFeeWei());
}

double GasOption::estimatedFeeEth() const
{
    return toCoin(estimatedFeeWei());
}

std::optional<double> NetworkFeeOption::maxFeeUsd() const
{
    if (!usdPrice)
        return std::nullopt;
    return maxFeeEth() * *usdPrice;
}

std::optional<double> NetworkFeeOption::estimatedFeeUsd() const
{
    if (!usdPrice)
        return std::nullopt;
    return estimatedFeeEth() * *usdPrice;
}

NetworkFeeOption buildGasOption(const GasOption &gas, std::optional<QString> symbol, std::optional<double> usdPrice)
{
    return NetworkFeeOption{gas, usdPrice, std::move(symbol)};
}

GasOption buildEip1559GasOption(const BigInt &baseFee, const BigInt &gasLimit, const BigInt &tip)
{
    GasOption g;
    g.mode = FeeMode::eip1559;
    g.gasLimit = gasLimit;
    g.baseFeePerGas = baseFee;
    g.maxPriorityFeePerGas = tip;
    g.maxFeePerGas = bigIntStrMul(baseFee + tip, QStringLiteral("1.8")).value_or(BigInt(0));
    return g;
}

GasOption buildLegacyGasOption(const BigInt &gasLimit, const BigInt &gasPrice)
{
    GasOption g;
    g.mode = FeeMode::legacy;
    g.gasLimit = gasLimit;
    g.gasPrice = gasPrice;
    return g;
}

Eip1559TipEstimate eip1559TipsIgnoringEmptyBlocks(const BigInt &baseFee, const QList<double> &gasUsedRatio,
                                                  const QList<QList<BigInt>> &reward, const BigInt &gasPrice)
{
    const qsizetype n = std::min(gasUsedRatio.size(), reward.size());
    const BigInt floor = gasPrice > baseFee ? BigInt(gasPrice - baseFee) : BigInt(0);
    BigInt sums[3] = {0, 0, 0};
    qint64 counted = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!(gasUsedRatio.at(i) > 0) || reward.at(i).size() < 3)
            continue;
        ++counted;
        for (int k = 0; k < 3; ++k)
            sums[k] += reward.at(i).at(k);
    }
    BigInt tips[3];
    for (int k = 0; k < 3; ++k) {
        if (counted == 0) {
            tips[k] = floor;
            continue;
        }
        const BigInt mean = sums[k] / counted;
        tips[k] = mean < floor ? floor : mean;
    }
    return Eip1559TipEstimate{tips[0], tips[1], tips[2], baseFee};
}

} // namespace qv::wallet
