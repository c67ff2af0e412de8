#pragma once

// The rules of the transfer page that need no widget: what the amount field
// admits, the red hint under the amount, the amount "All" writes, the value
// a fee estimate is made for, the fee tiers' titles and the countdown text.
//
// Every amount is compared and computed as an exact decimal (big integers of
// a fixed scale); floating point is used for nothing but the fee texts shown.

#include "app/wallet/services/blockchain/network_fee.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QString>

#include <array>
#include <optional>

namespace qv::wallet {

class AppLocalizations;

// One fee tier as offered to the user.
enum class NetworkFeeType { fast = 0, standard = 1, slow = 2 };

struct NetworkFeeOptionSpeed
{
    NetworkFeeOption option;
    NetworkFeeType type = NetworkFeeType::standard;

    // Two values are the same tier when their type is.
    bool sameTier(const NetworkFeeOptionSpeed &other) const { return type == other.type; }
};

// The three tiers in the order slow, standard, fast.
using NetworkFeeOptions = std::array<NetworkFeeOptionSpeed, 3>;
[[nodiscard]] NetworkFeeOptions feeOptionsOf(const NetworkFee &fee);

namespace TransferRules {

inline constexpr int kCountdownStart = 30;

// Digits with at most one point and at least one digit ("1.", ".5", "12.5"),
// or nothing. No other text is read as an amount: "1e3", "1,5", "1 000.5"
// are refused as they stand, never turned into another number.
[[nodiscard]] bool acceptsAmountText(const QString &text);

// The same, with at most `decimals` digits after the point: nothing below the
// asset's smallest unit can be sent (it would be sent as 0).
[[nodiscard]] bool acceptsAmountText(const QString &text, int decimals);

// Why `text` cannot be sent as an amount of an asset of `decimals`, in the
// user's words; empty when it can (or the field is empty).
[[nodiscard]] QString amountRefusal(const QString &text, int decimals, const AppLocalizations *l10n);

// The recipient as typed (surrounding white space ignored).
enum class Recipient {
    empty,            // nothing typed yet
    invalid,          // not an EVM address ("0x" and 40 hex digits)
    checksumMismatch, // an address whose mixed letter case is not its EIP-55 checksum
    valid,
};
[[nodiscard]] Recipient recipient(const QString &text);

// An exact decimal text, or none for anything else (signs, exponents,
// separators, letters, empty text).
[[nodiscard]] std::optional<BigInt> exactAmount(const QString &text);

enum class Hint { none, insufficientBalance, coinInsufficient };

struct HintInput
{
    bool feeChosen = false;
    BigInt maxFeeWei;                  // of the chosen tier
    QString amountText;                // as typed
    QString assetBalance;              // of the asset being sent (whole units)
    std::optional<QString> coinBalance; // of the chain coin row; none without one
    bool isNative = false;             // the asset is the chain coin
};
[[nodiscard]] Hint hint(const HintInput &in);
// The hint's text in `l10n` (empty for none).
[[nodiscard]] QString hintText(Hint hint, const AppLocalizations *l10n);

// The amount "All" writes: a token's balance as stored; for the chain coin
// the balance less the tier's maximum fee, or the whole balance when it does
// not cover that fee or no tier is chosen (plain decimal text).
[[nodiscard]] QString maxAmount(const AddressBalanceData &asset, const std::optional<BigInt> &maxFeeWei);

// The value (base units) a fee estimate is made for: the typed amount held to
// the asset's balance, or none while the field is empty.
[[nodiscard]] std::optional<BigInt> estimateValue(const QString &amountText, const QString &balance, int decimals);

// "Updating" (none), "Update" (0 or less) or "Update in n seconds".
[[nodiscard]] QString countdownText(std::optional<int> countdown, const AppLocalizations *l10n);

// "Fast", "Standard", "Slow" in `l10n`; empty without a table.
[[nodiscard]] QString feeTitle(NetworkFeeType type, const AppLocalizations *l10n);
// The Material icon of a tier.
[[nodiscard]] QString feeIcon(NetworkFeeType type);

// A wei amount in coin units with `digits` decimals (display).
[[nodiscard]] QString coinText(const BigInt &wei, int digits);
// A USD amount with `digits` decimals after "$", or empty for none.
[[nodiscard]] QString usdText(std::optional<double> usd, int digits);

} // namespace TransferRules

} // namespace qv::wallet
