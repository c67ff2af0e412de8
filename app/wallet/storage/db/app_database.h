#pragma once

// The wallet database: one SQLCipher-4 encrypted SQLite file (schema version
// 3): opening, keying and migrating it, and its tables by area (accounts,
// networks, tokens, balances, transactions, DApps), each a store over the one
// connection with its named queries and writes. Every statement binds its
// parameters; the key goes to the library's key call, never into SQL text.
//
// Main thread. Statements run on the calling thread through one connection.
// Reads give Result<rows>; UPDATE/DELETE queries give the number of rows they
// changed; the writes give Status and log the wallet's error line on failure.

#include "app/core/sqlite/sqlite.h"
#include "app/wallet/storage/db/account_store.h"
#include "app/wallet/storage/db/balance_store.h"
#include "app/wallet/storage/db/dapp_store.h"
#include "app/wallet/storage/db/network_store.h"
#include "app/wallet/storage/db/token_store.h"
#include "app/wallet/storage/db/transaction_store.h"
#include "app/wallet/storage/db/transfer_watch_store.h"
#include "app/wallet/storage/db/wallet_sql.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv::wallet {

class AppDatabase
{
public:
    static constexpr int kSchemaVersion = 3;
    // Names of the two indexes the schema leaves open.
    static constexpr const char *kBalanceChainIndex = "idx_balance_chain";
    static constexpr const char *kTransactionChainIndex = "idx_tx_chain";

    // Opens `path` with `key` (cipher "sqlcipher", legacy 4), sets the
    // connection up (WAL, foreign keys, busy timeout 5000 ms), migrates to
    // version 3, creates the indexes and writes the default networks. An empty
    // key fails with "Database key is empty". `plain` opens an unencrypted file
    // (benchmarks and tests only).
    [[nodiscard]] static Result<std::unique_ptr<AppDatabase>> open(const QString &path, const QByteArray &key);
    [[nodiscard]] static Result<std::unique_ptr<AppDatabase>> openPlain(const QString &path);

    // True for SQLite's "not a database" (code 26): a wrong key or a file that is no database.
    [[nodiscard]] static bool isNotADatabase(const QString &error);

    ~AppDatabase();
    Q_DISABLE_COPY(AppDatabase)

    const QString &path() const { return m_path; }
    qv::sqlite::Database &connection() { return m_db; }

    // The probe "SELECT count(*) AS _c0 FROM sqlite_master".
    [[nodiscard]] Result<qint64> dbConnect();
    // The twelve index statements; the default networks (upsert, rpc kept).
    [[nodiscard]] Status createIndex();
    [[nodiscard]] Status defaultData();

    // The tables by area, each over this connection.
    AccountStore &accounts() { return m_accounts; }
    NetworkStore &networks() { return m_networks; }
    TokenStore &tokens() { return m_tokens; }
    BalanceStore &balances() { return m_balances; }
    TransactionStore &transactions() { return m_transactions; }
    TransferWatchStore &transferWatch() { return m_transferWatch; }
    DappStore &dapps() { return m_dapps; }

    // --- generic writes of whole rows (each one transaction; failures log and roll back) ---
    template <class Row>
    Status insertOne(const Companion<Row> &row);
    template <class Row>
    Status batchInsert(const QList<Companion<Row>> &rows);

    // Every window of the process shares this object (one per file). A
    // window that added or removed accounts announces it; the others' listeners
    // are called (`origin` is the announcer, so a window can skip its own).
    using AccountsListener = std::function<void(const void *origin)>;
    int addAccountsListener(AccountsListener listener);
    void removeAccountsListener(int id);
    void announceAccountsChanged(const void *origin);

    // Runs `sql` with positional parameters and maps every row with `Row`'s
    // column table (tools and tests use it).
    template <class Row>
    Result<QList<Row>> select(const char *sql, const std::vector<SqlValue> &params)
    {
        return m_sql.select<Row>(sql, params);
    }

private:
    AppDatabase(QString path, qv::sqlite::Database db) : m_path(std::move(path)), m_db(std::move(db)) {}
    static Result<std::unique_ptr<AppDatabase>> openWith(const QString &path, const qv::sqlite::Database::Options &options);
    Status setUp();
    Status migrate();
    QString error() const { return m_db.lastError(); }

    QString m_path;
    qv::sqlite::Database m_db;
    WalletSql m_sql{m_db};
    AccountStore m_accounts{m_sql};
    NetworkStore m_networks{m_sql};
    TokenStore m_tokens{m_sql};
    BalanceStore m_balances{m_sql};
    TransactionStore m_transactions{m_sql};
    TransferWatchStore m_transferWatch{m_sql};
    DappStore m_dapps{m_sql};
    std::vector<std::pair<int, AccountsListener>> m_accountsListeners;
    int m_nextListener = 0;
};

// --- template definitions -------------------------------------------------------

template <class Row>
Status AppDatabase::insertOne(const Companion<Row> &row)
{
    return m_sql.inTransaction([&] { return m_sql.insertRow(row); },
                               QStringLiteral("insert one data fail. table:") + QLatin1String(Row::kTable)
                                   + QStringLiteral(" e:"));
}

template <class Row>
Status AppDatabase::batchInsert(const QList<Companion<Row>> &rows)
{
    return m_sql.inTransaction(
        [&]() -> Status {
            for (const Companion<Row> &row : rows) {
                if (Status done = m_sql.insertRow(row); !done)
                    return done;
            }
            return {};
        },
        QStringLiteral("batch insert datas fail. table:") + QLatin1String(Row::kTable) + QStringLiteral(" count:")
            + QString::number(rows.size()) + QStringLiteral(" err:"));
}

} // namespace qv::wallet
