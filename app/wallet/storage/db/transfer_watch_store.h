#pragma once

// What the history's pending check keeps about each transfer it is still
// watching (table "transfer_watch"): the nonce the transfer was signed with,
// since when no node of its network knows it, and when it was settled as not
// sent. One row per chain and hash; a row goes once the transfer is settled
// for good. Kept beside "transactions" so that table and its rows stay as they
// are; created on every open (IF NOT EXISTS), so files of schema version 3
// gain it without a version change and older builds simply ignore it.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

struct TransferWatch
{
    static constexpr const char *kTable = "transfer_watch";
    qint64 id = 0;
    QString chainType;
    QString chainid;
    QString hash; // lower case
    OptInt nonce;
    OptInt unknownSince; // ms: first answer of the nodes that none of them knows it
    OptInt notSentAt;    // ms: settled as not sent
    qint64 updatedAt = 0;

    static constexpr auto fields = std::tuple{
        column("id", &TransferWatch::id, "INTEGER", kIdConstraint),
        column("chain_type", &TransferWatch::chainType, "TEXT", "NOT NULL"),
        column("chainid", &TransferWatch::chainid, "TEXT", "NOT NULL"),
        column("hash", &TransferWatch::hash, "TEXT", "NOT NULL COLLATE NOCASE"),
        column("nonce", &TransferWatch::nonce, "INTEGER", ""),
        column("unknown_since", &TransferWatch::unknownSince, "INTEGER", ""),
        column("not_sent_at", &TransferWatch::notSentAt, "INTEGER", ""),
        column("updated_at", &TransferWatch::updatedAt, "INTEGER", "NOT NULL"),
    };
    bool operator==(const TransferWatch &) const = default;
};

class TransferWatchStore
{
public:
    explicit TransferWatchStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(TransferWatchStore)

    // The table and its unique index (chain, hash); both IF NOT EXISTS.
    [[nodiscard]] static QList<std::string> createStatements();

    // The rows of a chain.
    Result<QList<TransferWatch>> findByChain(const QString &chainType, const QString &chainid);
    // Writes the row of (chain, hash) as given (inserted or replaced).
    Status save(const TransferWatch &row);
    Status remove(const QString &chainType, const QString &chainid, const QString &hash);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
