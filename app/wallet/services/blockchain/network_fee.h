#pragma once

// Fee tiers of an EVM transaction: one tier's gas settings (legacy gas price or
// EIP-1559 fees, with the gas estimate), the tier as shown (coin and USD
// amounts), and the EIP-1559 tip estimate from a fee history.

#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/chain/evm_transaction.h"

#include <QList>
#include <QString>

#include <optional>

namespace qv::wallet {

struct GasOption
{
    FeeMode mode = FeeMode::legacy;
    BigInt gasLimit; // the node's estimate
    std::optional<BigInt> maxPriorityFeePerGas; // EIP-1559
    std::optional<BigInt> baseFeePerGas;        // EIP-1559
    std::optional<BigInt> maxFeePerGas;         // EIP-1559
    std::optional<BigInt> gasPrice;             // legacy

    // The gas limit put into the transaction: the estimate × 1.8, truncated.
    [[nodiscard]] BigInt maxGasLimit() const;
    // (maxFeePerGas, or gasPrice for legacy; absent counts as 0) × maxGasLimit.
    [[nodiscard]] BigInt maxFeeWei() const;
    // baseFeePerGas + maxPriorityFeePerGas, or gasPrice for legacy.
    [[nodiscard]] BigInt effectiveGasPrice() const;
    // effectiveGasPrice × gasLimit (the plain estimate).
    [[nodiscard]] BigInt estimatedFeeWei() const;
    // The wei values / 10^18 as floating-point coin amounts (display only).
    [[nodiscard]] double maxFeeEth() const;
    [[nodiscard]] double estimatedFeeEth() const;

    bool operator==(const GasOption &) const = default;
};

struct NetworkFeeOption
{
    GasOption gas;
    std::optional<double> usdPrice; // of one chain coin
    std::optional<QString> symbol;  // of the chain coin

    [[nodiscard]] double maxFeeEth() const { return gas.maxFeeEth(); }
    [[nodiscard]] double estimatedFeeEth() const { return gas.estimatedFeeEth(); }
    [[nodiscard]] std::optional<double> maxFeeUsd() const;
    [[nodiscard]] std::optional<double> estimatedFeeUsd() const;
};

struct NetworkFee
{
    NetworkFeeOption slow;
    NetworkFeeOption standard;
    NetworkFeeOption fast;
};

struct GasFee
{
    GasOption slow;
    GasOption standard;
    GasOption fast;
};

struct Eip1559TipEstimate
{
    BigInt slow;     // 25th percentile
    BigInt standard; // 50th
    BigInt fast;     // 70th
    BigInt baseFee;
};

[[nodiscard]] NetworkFeeOption buildGasOption(const GasOption &gas, std::optional<QString> symbol,
                                              std::optional<double> usdPrice);
// maxFeePerGas = (baseFee + tip) × 1.8, truncated.
[[nodiscard]] GasOption buildEip1559GasOption(const BigInt &baseFee, const BigInt &gasLimit, const BigInt &tip);
[[nodiscard]] GasOption buildLegacyGasOption(const BigInt &gasLimit, const BigInt &gasPrice);

// The tips of the 25th, 50th and 70th percentile as the medians over the
// blocks with gas used (ratio > 0) and at least 3 rewards (the mean of the two
// middle values, truncated, for an even count), never below the floor
// gasPrice − baseFee (0 when the gas price is not above the base fee); the
// floor itself when no block counts. A median, not a mean: one block of
// outsized tips (or the wallet's own over-paying transactions on a quiet
// chain) does not carry the estimate.
[[nodiscard]] Eip1559TipEstimate eip1559TipsIgnoringEmptyBlocks(const BigInt &baseFee,
                                                                const QList<double> &gasUsedRatio,
                                                                const QList<QList<BigInt>> &reward,
                                                                const BigInt &gasPrice);

// Upper bounds of the fee tiers against what the node itself asks, so that a
// fee history that is wrong (or inflated on purpose) cannot make a transfer
// cost a fortune: the base fee is held to at most kBaseFeeCap × the node's gas
// price, and every tip to at most kTipCap × the node's own tip, which is the
// larger of its priority fee (eth_maxPriorityFeePerGas) and gas price − base
// fee. A reference of 0 (unknown) leaves that value unbounded.
struct FeeBounds
{
    static constexpr int kBaseFeeCap = 2;
    static constexpr int kTipCap = 3;

    BigInt gasPrice;    // eth_gasPrice, 0 when unknown
    BigInt priorityFee; // eth_maxPriorityFeePerGas, 0 when unknown

    [[nodiscard]] Eip1559TipEstimate apply(Eip1559TipEstimate estimate) const;
};

} // namespace qv::wallet
