/*
 * Ties C++ structs to SQLite tables through constexpr tuples of member pointers, column names and
 * constraint texts. The templates of WalletSql take such a record as `Row`, use its kTable as the
 * table name and leave the mapping of values to rowcodec. Changing a tuple entry therefore changes
 * the schema text and the reading of rows together. NOT NULL columns are plain members and
 * nullable ones are std::optional, which keeps NULL distinct from 0, false and an empty text. The
 * records hold values only and do no database work themselves.
 */
#pragma once

// The row records of the wallet database (schema version 3): one immutable
// record per table whose fields are the table's columns in column order. Each
// record's `fields` table names the SQL column, its declared type and its
// constraint text; the CREATE statements, the row reader, the JSON form and the
// partial rows (row_companion.h) are all made from it.

#include "app/wallet/storage/records/record_fields.h"

#include <QString>

#include <optional>

namespace qv::wallet {

// One column: the field (its wire name is the SQL column name) plus the
// declared type and constraint text of the CREATE statement.
template <class Owner, class T>
struct Column : Field<Owner, T>
{
    // Both texts are bare pointers, so what they point to must outlive the column; the string
    // literals and kIdConstraint used here last as long as the program.
    const char *sqlType = "TEXT";
    const char *constraint = "";
};

// Owner and T are deduced from the member pointer: &WalletData::sort gives Column<WalletData,
// qint64>. Nothing here checks sqlType against T, so the two must be kept in step by hand: qint64
// and bool go with INTEGER, QString with TEXT and double with REAL, optional or not.
template <class Owner, class T>
constexpr Column<Owner, T> column(const char *name, T Owner::*member, const char *sqlType, const char *constraint)
{
    // The inner braces fill the Field base in its own member order, the outer ones the two members
    // added by Column. Reordering the members of Field would break or shift this positional form.
    return {{name, member, -1, false}, sqlType, constraint};
}

using OptText = std::optional<QString>;
using OptInt = std::optional<qint64>;
using OptBool = std::optional<bool>;
using OptReal = std::optional<double>;

// SQLite accepts AUTOINCREMENT only on a column of type INTEGER. An insert that leaves id out gets
// the next number, starting at 1, and the number of a deleted row is not handed out again. An id
// of 0 is thus just the C++ start value, not one the database assigns.
inline constexpr const char *kIdConstraint = "NOT NULL PRIMARY KEY AUTOINCREMENT";

// One wallet. account_address and dapp_connect have a wallet_id column too, but no foreign key
// ties them to this table, so deleting a wallet row does not cascade to their rows.
struct WalletData
{
    static constexpr const char *kTable = "wallet";
    qint64 id = 0;
    QString walletId;
    QString name;
    qint64 accountIndex = 0;
    qint64 sort = 0;
    qint64 walletType = 0;
    bool isBackup = false;
    QString chainid;
    QString chainType;
    // An insert that leaves card_id out stores '' through the column default, while one that binds
    // NULL stores NULL, so a reader has to expect both forms.
    OptText cardId;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    // The initialiser is evaluated where it stands, so the tuple has to follow the members it
    // names. A new column needs both a member above and an entry here. CREATE TABLE IF NOT EXISTS
    // leaves an existing table as it is, so an older file does not gain the column from this list
    // alone.
    static constexpr auto fields = std::tuple{
        column("id", &WalletData::id, "INTEGER", kIdConstraint),
        column("wallet_id", &WalletData::walletId, "TEXT", "NOT NULL"),
        column("name", &WalletData::name, "TEXT", "NOT NULL"),
        column("account_index", &WalletData::accountIndex, "INTEGER", "NOT NULL DEFAULT 0"),
        column("sort", &WalletData::sort, "INTEGER", "NOT NULL DEFAULT 0"),
        column("wallet_type", &WalletData::walletType, "INTEGER", "NOT NULL"),
        column("is_backup", &WalletData::isBackup, "INTEGER", "NOT NULL"),
        column("chainid", &WalletData::chainid, "TEXT", "NOT NULL"),
        column("chain_type", &WalletData::chainType, "TEXT", "NOT NULL"),
        column("card_id", &WalletData::cardId, "TEXT", "DEFAULT ''"),
        column("created_at", &WalletData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &WalletData::updatedAt, "INTEGER", "NOT NULL"),
    };
    // Compares id and the times as well, so a row read again after its updated_at moved is unequal
    // to the earlier copy even if nothing else changed. `fields` is static and takes no part.
    bool operator==(const WalletData &) const = default;
};

// One address of an account on a chain. SQL compares the address column without regard to ASCII
// case, so 0xAb matches 0xab, while the defaulted operator== compares the QString exactly and
// finds the two different.
struct AccountAddressData
{
    static constexpr const char *kTable = "account_address";
    qint64 id = 0;
    QString accountId;
    QString name;
    QString address;
    qint64 accountIndex = 0;
    QString chainid;
    QString chainType;
    QString walletId;
    qint64 sort = 0;
    QString publicKey;
    qint64 type = 0;
    bool isBackup = false;
    // Has three states: NULL, false and true. Testing the optional itself only asks whether a
    // value is present, so `if (assetHidden)` also passes for a stored false; compare with true
    // instead.
    OptBool assetHidden;
    OptText cardId;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &AccountAddressData::id, "INTEGER", kIdConstraint),
        column("account_id", &AccountAddressData::accountId, "TEXT", "NOT NULL"),
        column("name", &AccountAddressData::name, "TEXT", "NOT NULL"),
        column("address", &AccountAddressData::address, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("account_index", &AccountAddressData::accountIndex, "INTEGER", "NOT NULL"),
        column("chainid", &AccountAddressData::chainid, "TEXT", "NOT NULL"),
        column("chain_type", &AccountAddressData::chainType, "TEXT", "NOT NULL"),
        column("wallet_id", &AccountAddressData::walletId, "TEXT", "NOT NULL"),
        column("sort", &AccountAddressData::sort, "INTEGER", "NOT NULL DEFAULT 0"),
        column("public_key", &AccountAddressData::publicKey, "TEXT", "NOT NULL"),
        column("type", &AccountAddressData::type, "INTEGER", "NOT NULL"),
        column("is_backup", &AccountAddressData::isBackup, "INTEGER", "NOT NULL"),
        column("asset_hidden", &AccountAddressData::assetHidden, "INTEGER", "DEFAULT FALSE"),
        column("card_id", &AccountAddressData::cardId, "TEXT", "DEFAULT ''"),
        column("created_at", &AccountAddressData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &AccountAddressData::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const AccountAddressData &) const = default;

    // The key-value store keeps the current account in this form.
    [[nodiscard]] Json toJson() const { return recordjson::toJson(*this); }
    // Expects the keys toJson() writes, which are the SQL column names, such as "account_id" for
    // accountId. Renaming a column therefore changes the stored JSON as well, and a value saved
    // under the old name no longer reaches its field.
    [[nodiscard]] static AccountAddressData fromJson(const Json &o)
    {
        return recordjson::fromJson<AccountAddressData>(o);
    }
};

// One network, described by chain_type and chainid. The column list declares no key besides id, so
// these constraints alone accept two rows for the same chain.
struct NetworkData
{
    static constexpr const char *kTable = "network";
    qint64 id = 0;
    QString rpcUrl;
    QString chainid;
    QString chainType;
    QString name;
    QString symbol;
    OptText browserUrl;
    QString chainLogo;
    QString coinLogo;
    // Required and without a column default: an insert that omits it fails, even though the C++
    // member starts at 0.
    qint64 decimals = 0;
    OptBool isEdited;
    OptInt showStatus;
    OptInt sort;
    OptBool isDel;
    OptText serverRpcs;
    // isCustomRPC() tests this value. NULL and the column default 0 both give false, because an
    // empty optional equals neither 1 nor 2.
    OptInt source;
    OptText aliasName;
    OptReal usdPrice;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &NetworkData::id, "INTEGER", kIdConstraint),
        column("rpc_url", &NetworkData::rpcUrl, "TEXT", "NOT NULL"),
        column("chainid", &NetworkData::chainid, "TEXT", "NOT NULL"),
        column("chain_type", &NetworkData::chainType, "TEXT", "NOT NULL"),
        column("name", &NetworkData::name, "TEXT", "NOT NULL"),
        column("symbol", &NetworkData::symbol, "TEXT", "NOT NULL"),
        column("browser_url", &NetworkData::browserUrl, "TEXT", "DEFAULT ''"),
        column("chain_logo", &NetworkData::chainLogo, "TEXT", "NOT NULL"),
        column("coin_logo", &NetworkData::coinLogo, "TEXT", "NOT NULL"),
        column("decimals", &NetworkData::decimals, "INTEGER", "NOT NULL"),
        column("is_edited", &NetworkData::isEdited, "INTEGER", "DEFAULT FALSE"),
        column("show_status", &NetworkData::showStatus, "INTEGER", "DEFAULT 0"),
        column("sort", &NetworkData::sort, "INTEGER", "DEFAULT 0"),
        column("is_del", &NetworkData::isDel, "INTEGER", "DEFAULT FALSE"),
        column("server_rpcs", &NetworkData::serverRpcs, "TEXT", "DEFAULT ''"),
        column("source", &NetworkData::source, "INTEGER", "DEFAULT 0"),
        column("alias_name", &NetworkData::aliasName, "TEXT", "DEFAULT ''"),
        column("usd_price", &NetworkData::usdPrice, "REAL", "DEFAULT 0"),
        column("created_at", &NetworkData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &NetworkData::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const NetworkData &) const = default;

    // A network the user added (1) or one the chain list marks as custom (2).
    [[nodiscard]] bool isCustomRPC() const { return source == 1 || source == 2; }
};

// One token of a chain. Only the address ignores ASCII case in SQL; chain_type and chainid compare
// exactly, so 'evm' does not match 'EVM'.
struct TokenData
{
    static constexpr const char *kTable = "token";
    qint64 id = 0;
    QString address;
    QString chainid;
    QString chainType;
    QString name;
    QString symbol;
    qint64 decimals = 0;
    QString coinLogo;
    // In SQL, `show_status = 0` does not match a NULL, but it does match a row whose insert left
    // the column out, since the default stores 0.
    OptInt showStatus;
    OptInt sort;
    OptInt source;
    OptBool isEdited;
    OptBool isDel;
    OptBool isMain;
    OptReal usdPrice;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &TokenData::id, "INTEGER", kIdConstraint),
        column("address", &TokenData::address, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("chainid", &TokenData::chainid, "TEXT", "NOT NULL"),
        column("chain_type", &TokenData::chainType, "TEXT", "NOT NULL"),
        column("name", &TokenData::name, "TEXT", "NOT NULL"),
        column("symbol", &TokenData::symbol, "TEXT", "NOT NULL"),
        column("decimals", &TokenData::decimals, "INTEGER", "NOT NULL"),
        column("coin_logo", &TokenData::coinLogo, "TEXT", "NOT NULL"),
        column("show_status", &TokenData::showStatus, "INTEGER", "DEFAULT 0"),
        column("sort", &TokenData::sort, "INTEGER", "DEFAULT 0"),
        column("source", &TokenData::source, "INTEGER", "DEFAULT 0"),
        column("is_edited", &TokenData::isEdited, "INTEGER", "DEFAULT FALSE"),
        column("is_del", &TokenData::isDel, "INTEGER", "DEFAULT FALSE"),
        column("is_main", &TokenData::isMain, "INTEGER", "DEFAULT FALSE"),
        column("usd_price", &TokenData::usdPrice, "REAL", "DEFAULT 0"),
        column("created_at", &TokenData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &TokenData::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const TokenData &) const = default;
};

// The balance of one token at one account address. uniq_key is the only unique column besides id
// and ignores ASCII case: a second plain insert whose key differs only in case fails, while an
// upsert with uniq_key as its target updates the first row.
struct AddressBalanceData
{
    static constexpr const char *kTable = "address_balance";
    qint64 id = 0;
    QString uniqKey;
    QString accountId;
    QString accountAddress;
    QString tokenAddress;
    QString chainid;
    QString chainType;
    // Text has room for whole numbers beyond qint64: 10 units at 18 decimals are 10^19, above the
    // limit of about 9.22 * 10^18. SQL compares text by character, so '9' sorts after '10' unless
    // the query converts it.
    QString balance;
    QString symbol;
    OptReal usdPrice;
    qint64 decimals = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &AddressBalanceData::id, "INTEGER", kIdConstraint),
        column("uniq_key", &AddressBalanceData::uniqKey, "TEXT", "NOT NULL COLLATE NOCASE UNIQUE"),
        column("account_id", &AddressBalanceData::accountId, "TEXT", "NOT NULL"),
        column("account_address", &AddressBalanceData::accountAddress, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("token_address", &AddressBalanceData::tokenAddress, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("chainid", &AddressBalanceData::chainid, "TEXT", "NOT NULL"),
        column("chain_type", &AddressBalanceData::chainType, "TEXT", "NOT NULL"),
        column("balance", &AddressBalanceData::balance, "TEXT", "NOT NULL DEFAULT '0'"),
        column("symbol", &AddressBalanceData::symbol, "TEXT", "NOT NULL DEFAULT ''"),
        column("usd_price", &AddressBalanceData::usdPrice, "REAL", "DEFAULT 0"),
        column("decimals", &AddressBalanceData::decimals, "INTEGER", "NOT NULL"),
        column("created_at", &AddressBalanceData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &AddressBalanceData::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const AddressBalanceData &) const = default;
};

// A dapp connection. wallet_id is UNIQUE, so a wallet has at most one row here and a connection to
// another url has to replace or update that row. wallet_address has no NOCASE and compares with
// case, unlike the address columns of the account and balance tables.
struct DappConnectData
{
    static constexpr const char *kTable = "dapp_connect";
    qint64 id = 0;
    QString walletId;
    QString url;
    OptText iconUrl;
    OptText name;
    QString chainid;
    QString chainType;
    QString walletAddress;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &DappConnectData::id, "INTEGER", kIdConstraint),
        column("wallet_id", &DappConnectData::walletId, "TEXT", "NOT NULL UNIQUE"),
        column("url", &DappConnectData::url, "TEXT", "NOT NULL"),
        column("icon_url", &DappConnectData::iconUrl, "TEXT", ""),
        column("name", &DappConnectData::name, "TEXT", ""),
        column("chainid", &DappConnectData::chainid, "TEXT", "NOT NULL"),
        column("chain_type", &DappConnectData::chainType, "TEXT", "NOT NULL"),
        column("wallet_address", &DappConnectData::walletAddress, "TEXT", "NOT NULL"),
        column("created_at", &DappConnectData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &DappConnectData::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const DappConnectData &) const = default;
};

// One transaction of the history. uniq_key is UNIQUE but nullable, and SQLite treats NULLs as
// distinct, so many rows without a key can coexist. hash compares with case here, while
// transfer_watch holds it in lower case, so matching rows of the two tables has to fold the case
// first.
struct Transaction
{
    static constexpr const char *kTable = "transactions";
    qint64 id = 0;
    OptText uniqKey;
    QString hash;
    QString fromAddress;
    QString toAddress;
    QString txType;
    QString chainType;
    QString chainid;
    OptBool amountNoconverted;
    QString blockNumber;
    QString amount;
    OptBool isSend;
    OptText symbol;
    OptText contractAddress;
    OptText confirmed;
    OptText note;
    OptInt status;
    qint64 timestamp = 0;
    OptText transactionFee;
    // This column and the next keep camel case in SQL too: queries must say utxoInputs and
    // utxoOutputs, not utxo_inputs.
    OptText utxoInputs;
    OptText utxoOutputs;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &Transaction::id, "INTEGER", kIdConstraint),
        column("uniq_key", &Transaction::uniqKey, "TEXT", "COLLATE NOCASE UNIQUE"),
        column("hash", &Transaction::hash, "TEXT", "NOT NULL"),
        column("from_address", &Transaction::fromAddress, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("to_address", &Transaction::toAddress, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("tx_type", &Transaction::txType, "TEXT", "NOT NULL"),
        column("chain_type", &Transaction::chainType, "TEXT", "NOT NULL"),
        column("chainid", &Transaction::chainid, "TEXT", "NOT NULL"),
        column("amount_noconverted", &Transaction::amountNoconverted, "INTEGER", "DEFAULT FALSE"),
        column("block_number", &Transaction::blockNumber, "TEXT", "NOT NULL"),
        column("amount", &Transaction::amount, "TEXT", "NOT NULL DEFAULT '0'"),
        column("is_send", &Transaction::isSend, "INTEGER", "DEFAULT FALSE"),
        column("symbol", &Transaction::symbol, "TEXT", "DEFAULT ''"),
        column("contract_address", &Transaction::contractAddress, "TEXT", "COLLATE NOCASE DEFAULT ''"),
        column("confirmed", &Transaction::confirmed, "TEXT", "DEFAULT ''"),
        column("note", &Transaction::note, "TEXT", "DEFAULT ''"),
        column("status", &Transaction::status, "INTEGER", "DEFAULT 0"),
        column("timestamp", &Transaction::timestamp, "INTEGER", "NOT NULL"),
        column("transaction_fee", &Transaction::transactionFee, "TEXT", "DEFAULT ''"),
        column("utxoInputs", &Transaction::utxoInputs, "TEXT", "DEFAULT ''"),
        column("utxoOutputs", &Transaction::utxoOutputs, "TEXT", "DEFAULT ''"),
        column("created_at", &Transaction::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &Transaction::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const Transaction &) const = default;
};

// A sent transfer the chain will not mine (dropped from the nodes' pools, or
// its nonce taken by another transaction) is stored failed (status -2) with
// this text in `confirmed`, a column nothing else writes.
inline constexpr QLatin1StringView kNotSentMark{"not_sent"};
// Both tests are needed: a row with status -2 and an empty `confirmed` is failed but not marked as
// not sent. NULL in either column gives false, since an empty optional equals no value. The text
// must match exactly, case included.
[[nodiscard]] inline bool isNotSent(const Transaction &t)
{
    return t.status == -2 && t.confirmed == kNotSentMark;
}

// One entry of the dapp list. dapp_chain refers to url as its parent key, which SQLite accepts
// only while url stays UNIQUE. Being NOCASE too, urls that differ only in ASCII case count as the
// same entry.
struct DappInfoData
{
    static constexpr const char *kTable = "dapp_info";
    qint64 id = 0;
    QString url;
    QString name;
    OptText category;
    OptInt sort;
    OptText logo;
    OptText describe;
    OptText chains;
    OptBool isChecked;
    OptBool isHot;
    OptInt hotSort;
    // On a conflict, upsertRow() assigns a column only if it is in the update list and set in the
    // partial row. Leaving is_favorite out of either keeps the stored value while the rest is
    // refreshed.
    OptBool isFavorite;
    OptBool isSearched;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &DappInfoData::id, "INTEGER", kIdConstraint),
        column("url", &DappInfoData::url, "TEXT", "NOT NULL COLLATE NOCASE UNIQUE"),
        column("name", &DappInfoData::name, "TEXT", "NOT NULL"),
        column("category", &DappInfoData::category, "TEXT", "DEFAULT ''"),
        column("sort", &DappInfoData::sort, "INTEGER", "DEFAULT 0"),
        column("logo", &DappInfoData::logo, "TEXT", "DEFAULT ''"),
        column("describe", &DappInfoData::describe, "TEXT", "DEFAULT ''"),
        column("chains", &DappInfoData::chains, "TEXT", "DEFAULT ''"),
        column("is_checked", &DappInfoData::isChecked, "INTEGER", "DEFAULT FALSE"),
        column("is_hot", &DappInfoData::isHot, "INTEGER", "DEFAULT FALSE"),
        column("hot_sort", &DappInfoData::hotSort, "INTEGER", "DEFAULT 0"),
        column("is_favorite", &DappInfoData::isFavorite, "INTEGER", "DEFAULT FALSE"),
        column("is_searched", &DappInfoData::isSearched, "INTEGER", "DEFAULT FALSE"),
        column("created_at", &DappInfoData::createdAt, "INTEGER", "NOT NULL"),
        column("updated_at", &DappInfoData::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const DappInfoData &) const = default;
};

// One chain of a dapp; several rows may share a dapp_url. The cascade from dapp_info, and the
// check that the parent row exists, work only on a connection with SQLite's foreign_keys setting
// on. The table has no updated_at column, which upsertRow() always assigns, so that helper cannot
// write these rows.
struct DappChainData
{
    static constexpr const char *kTable = "dapp_chain";
    qint64 id = 0;
    QString dappUrl;
    OptText chainType;
    // The SQL name is chain_id here, while the other tables with such a column spell it chainid.
    OptText chainId;

    static constexpr auto fields = std::tuple{
        column("id", &DappChainData::id, "INTEGER", kIdConstraint),
        column("dapp_url", &DappChainData::dappUrl, "TEXT", "NOT NULL REFERENCES dapp_info(url)ON DELETE CASCADE"),
        column("chain_type", &DappChainData::chainType, "TEXT", "DEFAULT ''"),
        column("chain_id", &DappChainData::chainId, "TEXT", "DEFAULT ''"),
    };
    bool operator==(const DappChainData &) const = default;
};

// One message, identified by data_id: a plain insert of the same data_id twice fails. With no
// updated_at column, this table cannot go through upsertRow() either.
struct SystemMessageData
{
    static constexpr const char *kTable = "system_message";
    qint64 id = 0;
    QString dataId;
    QString title;
    QString content;
    qint64 publishTime = 0;
    QString url;
    // Starts as 0 when an insert leaves it out. A statement that refreshes a known message should
    // not assign it, or a read message would turn unread.
    bool isRead = false;

    static constexpr auto fields = std::tuple{
        column("id", &SystemMessageData::id, "INTEGER", kIdConstraint),
        column("data_id", &SystemMessageData::dataId, "TEXT", "NOT NULL UNIQUE"),
        column("title", &SystemMessageData::title, "TEXT", "NOT NULL"),
        column("content", &SystemMessageData::content, "TEXT", "NOT NULL"),
        column("publish_time", &SystemMessageData::publishTime, "INTEGER", "NOT NULL"),
        column("url", &SystemMessageData::url, "TEXT", "NOT NULL DEFAULT ''"),
        column("is_read", &SystemMessageData::isRead, "INTEGER", "NOT NULL DEFAULT FALSE"),
    };
    bool operator==(const SystemMessageData &) const = default;
};

// A shown token of a chain and whether the account has a balance row for it.
struct FindTokenByChainAndBalanceResult
{
    // Only this part has a kTable and `fields`; the pair itself has neither, so it cannot serve as
    // the `Row` of insertRow() or upsertRow().
    TokenData token;
    qint64 hasBalance = 0;
    bool operator==(const FindTokenByChainAndBalanceResult &) const = default;
};

} // namespace qv::wallet
