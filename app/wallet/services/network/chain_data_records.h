#pragma once

#include "app/core/json/json.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace qv::wallet {

// Records of the chain-data service, read leniently: a text field takes the
// value's text form (empty when missing or null), an integer field takes an
// integer, a truncated fraction or a decimal integer text (else 0).

// One node address of a chain.
struct RpcInfo
{
    QString uri;
    QString name;
    QString key; // when absent: name + "_rpc_" + uri

    static RpcInfo fromJson(const Json &json);
    Json toJson() const; // "uri", "name", "key"
    bool operator==(const RpcInfo &) const = default;
};

struct ChainData
{
    QString chainType;
    QString chainId;
    QString name;
    QString chainLogo;
    QString browser;
    QString symbol;
    QString coinLogo;
    QList<RpcInfo> rpcs;
    qint64 sort = 0;
    QString aliasName;
    QString rate; // see priceText()
    QString category;

    // Fails when the item cannot be read (not an object, or a "rpcs" that is
    // not a list of objects).
    static Result<ChainData> fromJson(const Json &json);
};

// A token of a chain's list (the service's token record; the database row of
// the token table is TokenData).
struct ChainTokenData
{
    QString address;
    QString symbol;
    QString logo;
    qint64 decimals = 0;
    QString name;
    bool isPin = false; // only the JSON value true
    QString rate;
    qint64 sort = 0;

    static Result<ChainTokenData> fromJson(const Json &json);
};

struct BalanceInfo
{
    QString balance; // in the token's smallest unit, as the service sends it
    QString symbol;
    QString tokenAddress;
    std::optional<QString> price;

    static BalanceInfo fromJson(const Json &json);
};

struct TransactionInfo
{
    QString hash;
    QString from;
    QString to;
    QString value;
    QString type; // "erc20" marks a token transfer
    QString blockNumber;
    QString blockTimestamp;
    QString tokenAddress;
    QString uniqueId;
    QString gasUsed;
    QString gasPrice;
    QString status;
    QString note;

    static TransactionInfo fromJson(const Json &json);
};

struct ChainResponse
{
    QList<ChainData> list;
    // A value that is not a list gives an empty list; bad items are skipped.
    static ChainResponse fromData(const Json &data);
};

struct TokenResponse
{
    QList<ChainTokenData> list;
    static TokenResponse fromData(const Json &data);
};

// Token address -> balance, in the answer's order.
struct BalanceResponse
{
    QList<QPair<QString, BalanceInfo>> entries;
    std::optional<BalanceInfo> value(const QString &tokenAddress) const;
    // Entries whose value is not an object are skipped.
    static BalanceResponse fromData(const Json &data);
};

struct TransactionListResponse
{
    QList<TransactionInfo> list;
    static TransactionListResponse fromData(const Json &data);
};

// The first of "rate", "usdPrice", "usd_price", "price" whose trimmed text reads
// as a number greater than 0, as that text; empty when none does.
QString priceText(const Json &json);
// The first present of "price", "usdPrice", "rate", as its trimmed text when it
// reads as a number greater than 0; none otherwise.
std::optional<QString> balancePrice(const Json &json);

} // namespace qv::wallet
