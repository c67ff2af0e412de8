/*
 * Computes the fee figures of an EVM transaction from gas settings and turns a fee history into
 * tips for three speeds. A tip estimate passes through the median step and can then be capped by
 * the bounds; the builders put a base fee and a tip, or a gas price, into one option. The option's
 * methods derive amounts on demand: a ceiling with a 1.8 margin on both gas and price, and a plain
 * estimate without it. Arithmetic stays in integer wei until the last step, where amounts become
 * doubles for coin and USD.
 */
#include "app/wallet/services/blockchain/network_fee.h"

#include <algorithm>
#include <vector>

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
    // An estimate of 21000 gives 37800. A product that cannot be computed becomes 0.
    return bigIntStrMul(gasLimit, QStringLiteral("1.8")).value_or(BigInt(0));
}

BigInt GasOption::maxFeeWei() const
{
    // With EIP-1559 the 1.8 margin counts twice here, once inside maxFeePerGas and once in the gas
    // limit.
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
    // No price means no USD amount, which keeps an unknown price distinct from a fee of 0.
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
    // A base fee of 10 and a tip of 2 give 12 × 1.8 = 21.6, stored as 21.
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
    // The two lists may differ in length; entries without a counterpart are ignored.
    const qsizetype n = std::min(gasUsedRatio.size(), reward.size());
    const BigInt floor = gasPrice > baseFee ? BigInt(gasPrice - baseFee) : BigInt(0);
    std::vector<BigInt> columns[3];
    for (qsizetype i = 0; i < n; ++i) {
        // Written as a negated comparison so that a NaN ratio is skipped too.
        if (!(gasUsedRatio.at(i) > 0) || reward.at(i).size() < 3)
            continue;
        for (int k = 0; k < 3; ++k)
            columns[k].push_back(reward.at(i).at(k));
    }
    BigInt tips[3];
    for (int k = 0; k < 3; ++k) {
        std::vector<BigInt> &values = columns[k];
        if (values.empty()) {
            tips[k] = floor;
            continue;
        }
        // The median needs sorted values: 10, 1, 3, 2 become 1, 2, 3, 10, and (2 + 3) / 2 gives 2.
        std::sort(values.begin(), values.end());
        const size_t mid = values.size() / 2;
        const BigInt median = values.size() % 2 == 1 ? values[mid] : BigInt((values[mid - 1] + values[mid]) / 2);
        tips[k] = median < floor ? floor : median;
    }
    return Eip1559TipEstimate{tips[0], tips[1], tips[2], baseFee};
}

Eip1559TipEstimate FeeBounds::apply(Eip1559TipEstimate estimate) const
{
    if (gasPrice > 0) {
        // The base fee is capped first because the tip reference below is measured from the capped
        // value.
        const BigInt baseCap = gasPrice * kBaseFeeCap;
        if (estimate.baseFee > baseCap)
            estimate.baseFee = baseCap;
    }
    const BigInt aboveBase = gasPrice > estimate.baseFee ? BigInt(gasPrice - estimate.baseFee) : BigInt(0);
    // With gas price 30, base fee 20 and priority fee 2 the reference is 10, so tips are held to
    // 30.
    BigInt nodeTip = std::max(priorityFee, aboveBase);
    if (nodeTip == 0)
        nodeTip = gasPrice; // no better reference: the whole price the node asks
    if (nodeTip > 0) {
        const BigInt tipCap = nodeTip * kTipCap;
        for (BigInt *tip : {&estimate.slow, &estimate.standard, &estimate.fast}) {
            if (*tip > tipCap)
                *tip = tipCap;
        }
    }
    return estimate;
}

} // namespace qv::wallet
