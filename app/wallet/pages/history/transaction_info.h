#pragma once

// How one stored transaction row reads on the history and detail pages: its
// direction as seen from the current account, the title, the signed amount,
// the symbol and the time text; and the detail page's status, headline, rows
// and explorer. Texts come from the wallet strings of the UI language.

#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/blockchain_type.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace qv::wallet {

struct ParsedExplorer;

namespace TransactionInfoExtension {

// "native" and "erc20" rows by sender and recipient (lower-cased) against
// `account` (absent: the empty text); anything else is `other`.
[[nodiscard]] TransactionUIType transactionUIType(const Transaction &t, const QString &account);
// "Execute contract", "Send" or "Receive".
[[nodiscard]] QString typeName(TransactionUIType type);
// `isTransferOut` false: "Receive"; else the row's own type name.
[[nodiscard]] QString typeNameForTab(TransactionUIType type, std::optional<bool> isTransferOut);
// `amount` with one leading "+" or "-" removed.
[[nodiscard]] QString unsignedAmount(const Transaction &t);
[[nodiscard]] QString uiSymbol(const Transaction &t, TransactionUIType type);
[[nodiscard]] QString uiPrice(const Transaction &t, TransactionUIType type);
[[nodiscard]] QString priceForTab(const Transaction &t, TransactionUIType type, std::optional<bool> isTransferOut);
// "Confirming" for a pending row, else the time of its timestamp.
[[nodiscard]] QString time(const Transaction &t);

} // namespace TransactionInfoExtension

namespace TransactionDetailRules {

struct Status
{
    QString text;
    QColor color;
    QString icon; // Material icon name
};
// `notSent`: a failed row the chain will not mine (isNotSent), which says so.
[[nodiscard]] Status status(std::optional<qint64> status, TransactionUIType shown, bool notSent = false);

// "Execute contract" for `other`; else sign, amount and symbol.
[[nodiscard]] QString headline(const Transaction &t, TransactionUIType shown, const QString &account);

struct Row
{
    QString key; // object name suffix: network, sender, receiver, fee, hash, block, time, remark
    QString label;
    QString value;
    bool copyable = false;
    std::optional<QString> riskAddress;
};
[[nodiscard]] QList<Row> rows(const Transaction &t, const std::optional<NetworkData> &network);
// The fee and its unit ("Other" without a known coin symbol); empty without a fee.
[[nodiscard]] QString feeText(const Transaction &t, const std::optional<NetworkData> &network);
// The explorer of the network (or the chain's built-in one), or none.
[[nodiscard]] std::optional<ParsedExplorer> explorer(const std::optional<NetworkData> &network);

} // namespace TransactionDetailRules

} // namespace qv::wallet
