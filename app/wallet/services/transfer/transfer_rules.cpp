/*
 * Turns the texts of a transfer form into refusals, hints and amounts through free functions that
 * keep no state between calls. Typed amounts and balances are parsed to integers with 40 decimal
 * places, wei are lifted to that same scale, and results go back to decimal text or base units
 * only at the end. Localized texts come from the table passed in; a null table gives an empty
 * string.
 */
#include "app/wallet/services/transfer/transfer_rules.h"

#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/storage/keys/eth_address.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv::wallet {

namespace {

// Every comparison is made on integers of this many decimal places.
constexpr int kScale = 40;

std::optional<BigInt> scaled(const QString &text)
{
    return decimalToBigInt(text.trimmed(), kScale);
}

// Unreadable balances count as 0, so a comparison against one errs towards insufficient funds.
BigInt scaledOrZero(const QString &text)
{
    return scaled(text).value_or(BigInt(0));
}

// Wei already carry 18 decimals, so 22 more are added: 1 wei becomes 10^22. Without this, fees
// could not be compared with scaled balances.
BigInt weiScaled(const BigInt &wei)
{
    BigInt factor = 1;
    for (int i = 0; i < kScale - 18; ++i)
        factor *= 10;
    return wei * factor;
}

} // namespace

NetworkFeeOptions feeOptionsOf(const NetworkFee &fee)
{
    return {NetworkFeeOptionSpeed{fee.slow, NetworkFeeType::slow},
            NetworkFeeOptionSpeed{fee.standard, NetworkFeeType::standard},
            NetworkFeeOptionSpeed{fee.fast, NetworkFeeType::fast}};
}

namespace TransferRules {

bool acceptsAmountText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)?$"));
    // Only ASCII digits: \d would admit other scripts' digits.
    for (QChar c : text)
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    return pattern.match(text).hasMatch();
}

bool acceptsAmountText(const QString &text, int decimals)
{
    if (!acceptsAmountText(text))
        return false;
    // For "1.25" the point is at 1, leaving 4 - 1 - 1 = 2 digits after it. A negative `decimals`
    // is treated as 0, which still admits "1.".
    const qsizetype point = text.indexOf(u'.');
    return point < 0 || text.size() - point - 1 <= std::max(0, decimals);
}

QString amountRefusal(const QString &text, int decimals, const AppLocalizations *l10n)
{
    if (!l10n || acceptsAmountText(text, decimals))
        return QString();
    // Well-formed text that failed above can only have too many decimals: "1.234" with 2 decimals
    // lands here, "1,2" falls through to the other message.
    if (acceptsAmountText(text))
        return l10n->text(u"amount_too_many_decimals").replace(QStringLiteral("{count}"), QString::number(std::max(0, decimals)));
    return l10n->text(u"amount_not_decimal");
}

Recipient recipient(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Recipient::empty;
    // The format is tested first, so the checksum test sees only texts that parse as an address.
    if (!parseEthAddress(t))
        return Recipient::invalid;
    return hasValidChecksum(t) ? Recipient::valid : Recipient::checksumMismatch;
}

std::optional<BigInt> exactAmount(const QString &text)
{
    const QString t = text.trimmed();
    // A leading sign is refused here, before the parser sees it, so "+5" is no amount.
    if (t.isEmpty() || t.startsWith(u'-') || t.startsWith(u'+'))
        return std::nullopt;
    return scaled(t);
}

Hint hint(const HintInput &in)
{
    if (!in.feeChosen)
        return Hint::none;
    // Empty or unreadable text becomes 0 and gives no hint; amountRefusal() covers the unreadable
    // case.
    const BigInt amount = exactAmount(in.amountText).value_or(BigInt(0));
    if (amount == 0)
        return Hint::none;
    // Tested before the coin, so an amount above the asset's balance gets this hint even when the
    // fee is not covered either.
    if (amount > scaledOrZero(in.assetBalance))
        return Hint::insufficientBalance;
    const BigInt coin = in.coinBalance ? scaledOrZero(*in.coinBalance) : BigInt(0);
    const BigInt maxFee = weiScaled(in.maxFeeWei);
    if (coin == 0 || maxFee > coin)
        return Hint::coinInsufficient;
    // The chain coin pays both amount and fee: with a balance of 1, sending 0.99 at a fee of 0.02
    // needs 1.01 and is refused, although each part alone fits.
    if (in.isNative && coin < amount + maxFee)
        return Hint::coinInsufficient;
    return Hint::none;
}

QString hintText(Hint hint, const AppLocalizations *l10n)
{
    if (!l10n)
        return QString();
    switch (hint) {
    case Hint::none:
        return QString();
    case Hint::insufficientBalance:
        return l10n->text(u"insufficient_balance");
    case Hint::coinInsufficient:
        return l10n->text(u"chain_coin_insufficient");
    }
    return QString();
}

QString maxAmount(const AddressBalanceData &asset, const std::optional<BigInt> &maxFeeWei)
{
    if (asset.tokenAddress != u"native")
        return asset.balance;
    const BigInt balance = scaledOrZero(asset.balance);
    const BigInt fee = maxFeeWei ? weiScaled(*maxFeeWei) : BigInt(0);
    // A balance of 1 with a fee of 0.002 gives 0.998. The comparison keeps the result from going
    // negative.
    return bigIntToDecimal(balance < fee ? balance : balance - fee, kScale);
}

std::optional<BigInt> estimateValue(const QString &amountText, const QString &balance, int decimals)
{
    if (amountText.isEmpty())
        return std::nullopt;
    // Text that is present but unreadable is estimated as 0, unlike an empty field, which gives
    // none.
    BigInt amount = exactAmount(amountText).value_or(BigInt(0));
    const BigInt limit = scaledOrZero(balance);
    if (amount > limit)
        amount = limit;
    // Passing through decimal text changes the scale from 40 to `decimals`: 5 typed against a
    // balance of 2 with 6 decimals yields 2000000.
    return decimalToBigInt(bigIntToDecimal(amount, kScale), decimals);
}

QString countdownText(std::optional<int> countdown, const AppLocalizations *l10n)
{
    if (!l10n)
        return QString();
    // Must precede the dereference below, which needs a value.
    if (!countdown)
        return l10n->text(u"updating");
    if (*countdown <= 0)
        return l10n->text(u"update");
    return l10n->updateAfterSecondsTemplate(*countdown);
}

QString feeTitle(NetworkFeeType type, const AppLocalizations *l10n)
{
    if (!l10n)
        return QString();
    switch (type) {
    case NetworkFeeType::fast:
        return l10n->text(u"network_fee_fast");
    case NetworkFeeType::standard:
        return l10n->text(u"network_fee_standard");
    case NetworkFeeType::slow:
        return l10n->text(u"network_fee_slow");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString feeIcon(NetworkFeeType type)
{
    switch (type) {
    case NetworkFeeType::fast:
        return QStringLiteral("rocket_launch");
    case NetworkFeeType::standard:
        return QStringLiteral("directions_car");
    case NetworkFeeType::slow:
        return QStringLiteral("directions_walk");
    }
    return QString();
}

QString coinText(const BigInt &wei, int digits)
{
    return QString::number(bigIntToDecimal(wei, 18).toDouble(), 'f', digits);
}

QString usdText(std::optional<double> usd, int digits)
{
    if (!usd)
        return QString();
    return QStringLiteral("$") + QString::number(*usd, 'f', digits);
}

} // namespace TransferRules

} // namespace qv::wallet
