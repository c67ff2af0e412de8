/*
 * Turns a stored transaction into what the history list and detail page print. The direction is
 * worked out from the account's address, and callers hand it on as `type` or `shown` to the other
 * functions, so one row can read differently from tab to tab. headline() takes its sign from that
 * argument but works the direction out again for the symbol. Nothing is kept between calls; a
 * result holds the texts of the moment it was made.
 */
#include "app/wallet/pages/history/transaction_info.h"

#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/browser/explorer_links.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/utils/timestamp_converter.h"
#include "app/wallet/storage/kv/number_format.h"

namespace qv::wallet {

namespace TransactionInfoExtension {

// The sender is tested before the recipient, so a transfer to oneself counts as `transfer`. With
// an empty `account` a row can match only through an empty address.
TransactionUIType transactionUIType(const Transaction &t, const QString &account)
{
    if (t.txType != u"native" && t.txType != u"erc20")
        return TransactionUIType::other;
    const QString me = account.toLower();
    if (t.fromAddress.toLower() == me)
        return TransactionUIType::transfer;
    if (t.toAddress.toLower() == me)
        return TransactionUIType::receive;
    return TransactionUIType::other;
}

QString typeName(TransactionUIType type)
{
    switch (type) {
    case TransactionUIType::other:
        return wt(u"execute_contract");
    case TransactionUIType::transfer:
        return wt(u"transfer_out");
    case TransactionUIType::receive:
        return wt(u"transfer_in");
    }
    return QString();
}

QString typeNameForTab(TransactionUIType type, std::optional<bool> isTransferOut)
{
    // An empty optional does not equal false, so both "no value" and true go on to the row's own
    // name.
    if (isTransferOut == false)
        return wt(u"transfer_in");
    return typeName(type);
}

QString unsignedAmount(const Transaction &t)
{
    // Works on a copy and drops one character at most: "-1.5" becomes "1.5", while "--1.5" keeps
    // its second minus.
    QString amount = t.amount;
    if (amount.startsWith(u'+') || amount.startsWith(u'-'))
        amount.remove(0, 1);
    return amount;
}

QString uiSymbol(const Transaction &t, TransactionUIType type)
{
    if (type == TransactionUIType::other)
        return QString();
    // An absent symbol does not equal "unknown", so it passes this test and falls back to the
    // transaction type, for example "erc20".
    if (t.symbol == QStringLiteral("unknown"))
        return wt(u"unknown_token");
    return t.symbol ? *t.symbol : t.txType;
}

QString uiPrice(const Transaction &t, TransactionUIType type)
{
    const QString amount = unsignedAmount(t);
    if (type == TransactionUIType::other)
        return QString();
    // The test is on the text after the sign is gone: "-0" arrives as "0" and is shown without a
    // sign.
    if (amount.isEmpty() || amount == u"0")
        return QStringLiteral("0");
    return (type == TransactionUIType::transfer ? QStringLiteral("-") : QStringLiteral("+")) + amount;
}

QString priceForTab(const Transaction &t, TransactionUIType type, std::optional<bool> isTransferOut)
{
    // A transfer to oneself of "5" gives "+5" here, where uiPrice() would give "-5" because its
    // type is `transfer`.
    if (isTransferOut == false)
        return QStringLiteral("+") + unsignedAmount(t);
    return uiPrice(t, type);
}

QString time(const Transaction &t)
{
    if (t.status == -1)
        return wt(u"confirming");
    // Held in a local so that the strings stay alive while the raw pointer is in use.
    const std::shared_ptr<const AppLocalizations> l10n = walletStrings();
    return TimestampConverter::smartConvert(QString::number(t.timestamp), l10n.get());
}

} // namespace TransactionInfoExtension

namespace TransactionDetailRules {

Status status(std::optional<qint64> status, TransactionUIType shown, bool notSent)
{
    if (status == -1)
        return {wt(u"confirming"), MobileTone::color(&MobileTone::warning), QStringLiteral("schedule")};
    // Must come before the general -2 case, which would catch it too. An absent status matches
    // neither -1 nor -2 and reaches the switch below.
    if (status == -2 && notSent)
        return {wt(u"transfer_not_sent_status"), MobileTone::color(&MobileTone::danger), QStringLiteral("cancel")};
    if (status == -2) {
        return {shown == TransactionUIType::receive ? wt(u"receive_failed_status") : wt(u"transfer_failed_status"),
                MobileTone::color(&MobileTone::danger), QStringLiteral("cancel")};
    }
    switch (shown) {
    case TransactionUIType::other:
        return {wt(u"success"), MobileTone::color(&MobileTone::success), QStringLiteral("check_circle")};
    case TransactionUIType::transfer:
        return {wt(u"transfer_success_status"), MobileTone::color(&MobileTone::success), QStringLiteral("check_circle")};
    case TransactionUIType::receive:
        return {wt(u"receive_success_status"), MobileTone::color(&MobileTone::success), QStringLiteral("check_circle")};
    }
    return {};
}

QString headline(const Transaction &t, TransactionUIType shown, const QString &account)
{
    if (shown == TransactionUIType::other)
        return wt(u"execute_contract");
    const QString sign = shown == TransactionUIType::receive ? QStringLiteral("+") : QStringLiteral("-");
    const QString symbol =
        TransactionInfoExtension::uiSymbol(t, TransactionInfoExtension::transactionUIType(t, account));
    // When the account is neither sender nor recipient the symbol is empty, and trimming turns "+5
    // " into "+5".
    return (sign + TransactionInfoExtension::unsignedAmount(t) + u' ' + symbol).trimmed();
}

QString feeText(const Transaction &t, const std::optional<NetworkData> &network)
{
    const QString fee = t.transactionFee.value_or(QString());
    if (fee.isEmpty())
        return QString();
    QString unit = network ? network->symbol : QString();
    if (unit.isEmpty() || unit == u"unknown")
        unit = QStringLiteral("Other");
    return fee + u' ' + unit;
}

QList<Row> rows(const Transaction &t, const std::optional<NetworkData> &network)
{
    QList<Row> out;
    if (network && !network->name.isEmpty())
        out.append({QStringLiteral("network"), wt(u"network_name"), network->name});
    out.append({QStringLiteral("sender"), wt(u"sender"), t.fromAddress, true, t.fromAddress});
    out.append({QStringLiteral("receiver"), wt(u"receiver"), t.toAddress, true, t.toAddress});
    const QString fee = feeText(t, network);
    if (!fee.isEmpty())
        out.append({QStringLiteral("fee"), wt(u"network_fee"), fee});
    out.append({QStringLiteral("hash"), wt(u"hash_value"), t.hash, true});
    // The parse only decides whether the row appears: "", "abc" and "0" add none. The value shown
    // is formatted from the stored text.
    bool numeric = false;
    const qint64 block = t.blockNumber.trimmed().toLongLong(&numeric);
    if (numeric && block > 0)
        out.append({QStringLiteral("block"), wt(u"block_number"), formatNumber(t.blockNumber)});
    // For a pending row time() returns the confirming text instead of a time, so the row is left
    // out.
    if (t.timestamp > 0 && t.status != -1)
        out.append({QStringLiteral("time"), wt(u"transaction_time"), TransactionInfoExtension::time(t)});
    const QString note = t.note.value_or(QString());
    if (!note.isEmpty())
        out.append({QStringLiteral("remark"), wt(u"remark"), hexDecodeUtf8(note)});
    return out;
}

std::optional<ParsedExplorer> explorer(const std::optional<NetworkData> &network)
{
    if (!network)
        return std::nullopt;
    return parseExplorerField(network->browserUrl, network->chainType, network->chainid);
}

} // namespace TransactionDetailRules

} // namespace qv::wallet
