#pragma once

// The wallet database: one SQLCipher-4 encrypted SQLite file (schema version
// 3), its named queries and its writes. Every statement binds its parameters;
// the key goes to the library's key call, never into SQL text.
//
// Main thread. Statements run on the calling thread through one connection.
// Reads give Result<rows>; UPDATE/DELETE queries give the number of rows they
// changed; the writes give Status and log the wallet's error line on failure.

#include "app/core/sqlite/sqlite.h"
#include "app/wallet/storage/db/row_codec.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>

namespace qv::wallet {

// One error line of the wallet log (the database's failure reports).
void walletDbLogError(const QString &message);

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

    // --- account_address ---
    Result<QList<AccountAddressData>> findAccountByChain(const QString &chainType, const QString &chainid);
    Result<std::optional<AccountAddressData>> oneAccountByAddress(const QString &chainType, const QString &chainid,
                                                                  const QString &address);
    Result<QList<AccountAddressData>> findWalletsByChain(const QString &walletId, const QString &chainType,
                                                         const QString &chainid);
    Result<std::optional<AccountAddressData>> oneAccountLatest();
    Result<qint64> countWalletAccount();
    Result<qint64> findAccountCountByChain(const QString &chainType, const QString &chainid);
    Result<qint64> updateAccountWalletIdByChain(const QString &walletId, qint64 type, const QString &address,
                                                const QString &chainid, const QString &chainType);
    Result<qint64> updateAccountAssetHiddenByID(bool assetHidden, qint64 id);
    Result<QList<AccountAddressData>> findAccountAddressByAddress(const QString &address);
    Result<std::optional<AccountAddressData>> oneAccountMaxWalletIndex(const QString &chainType,
                                                                       const QString &chainid,
                                                                       const QString &walletId);
    Result<std::optional<AccountAddressData>> oneAccountByAccountID(const QString &chainType, const QString &chainid,
                                                                    const QString &accountId);
    Result<std::optional<AccountAddressData>> oneAccountChainIdLatest(const QString &chainid,
                                                                      const QString &chainType);
    Result<qint64> deleteAccountByID(qint64 id);
    Result<qint64> updateAccountBackupStatusByChain(const QString &walletId, const QString &chainType,
                                                    const QString &chainid);
    Result<qint64> updateAccountBackupStatusByID(qint64 id);
    Result<qint64> updateAccountNameByID(const QString &name, qint64 id);

    // --- wallet ---
    Result<std::optional<WalletData>> oneWalletByChain(const QString &walletId, const QString &chainType,
                                                       const QString &chainid);
    Result<qint64> deleteNotExistsWallet(const QString &walletId, const QString &chainType, const QString &chainid);

    // --- network ---
    Result<std::optional<NetworkData>> oneNetWorkByChain(const QString &chainType, const QString &chainid);
    Result<QList<NetworkData>> findNetWorkByChainType();
    Result<QList<NetworkData>> allNetWork();
    Result<QList<NetworkData>> findChainByAccountExists();
    Result<QList<NetworkData>> findChainShowDatas();
    Result<qint64> deleteNetWorkByChain(const QString &chainid);

    // --- token ---
    Result<QList<TokenData>> findTokenByChain(const QString &chainType, const QString &chainid);
    Result<std::optional<TokenData>> oneTokenByChainAddress(const QString &chainType, const QString &chainid,
                                                            const QString &tokenAddress);
    Result<QList<TokenData>> findTokenByisMain(const QString &chainType, const QString &chainid);
    Result<QList<FindTokenByChainAndBalanceResult>> findTokenByChainAndBalance(const QString &accountAddress,
                                                                               const QString &chainType,
                                                                               const QString &chainid);
    Result<qint64> updateTokenShowStatus(qint64 showStatus, const QString &chainType, const QString &chainid,
                                         const QString &tokenAddress);

    // --- address_balance ---
    Result<QList<AddressBalanceData>> findBalanceByChainCoin(const QString &chainType, const QString &chainid,
                                                             const QStringList &accountAddresses);
    Result<QList<AddressBalanceData>> findBalanceByChainAddress(const QString &chainType, const QString &chainid,
                                                                const QString &accountAddress);
    Result<qint64> deleteBalanceByChainAndToken(const QString &chainType, const QString &chainid,
                                                const QString &accountAddress, const QString &tokenAddress);
    Result<qint64> deleteBalanceByChainAddress(const QString &chainType, const QString &chainid,
                                               const QString &accountAddress);

    // --- transactions (newest first) ---
    Result<QList<Transaction>> findPendingTransaction(const QString &chainType, const QString &chainid,
                                                      const QString &fromAddress);
    Result<QList<Transaction>> findOtherTransaction(const QString &chainType, const QString &chainid,
                                                    const QString &fromAddress, qint64 limit, qint64 offset);
    Result<QList<Transaction>> findTransactionByChainTo(const QString &chainType, const QString &chainid,
                                                        const QString &toAddress, const std::optional<QString> &symbol,
                                                        qint64 limit, qint64 offset);
    Result<QList<Transaction>> findTransactionByChainFrom(const QString &chainType, const QString &chainid,
                                                          const QString &fromAddress,
                                                          const std::optional<QString> &symbol, qint64 limit,
                                                          qint64 offset);
    Result<QList<Transaction>> findTransactionByChainAddress(const QString &chainType, const QString &chainid,
                                                             const QString &address,
                                                             const std::optional<QString> &symbol,
                                                             bool includeOthers, qint64 limit, qint64 offset);

    // --- dapp_info ---
    Result<QList<DappInfoData>> findAllDapps();
    Result<std::optional<DappInfoData>> findDappByUrl(const QString &url);
    Result<qint64> updateDapp(bool isFavorite, const QString &url);
    Result<qint64> updateDappSearchStatus(bool isSearched, qint64 updatedAt, const QString &url);

    // --- writes (each one transaction; failures log and roll back) ---
    template <class Row>
    Status insertOne(const Companion<Row> &row);
    template <class Row>
    Status batchInsert(const QList<Companion<Row>> &rows);
    Status insertFirstWalletFromMnemonicForChain(const WalletCompanion &wallet, const AccountAddressCompanion &account);
    Status deleteAccount(const AccountAddressData &account);
    Status batchInsertUpdateNetworkDatas(const QList<NetworkCompanion> &rows, bool isUpdateRpc = false);
    Status batchInsertUpdateTokenDatas(const QList<TokenCompanion> &rows);
    Status batchInsertUpdateDappDatas(const QList<DappInfoCompanion> &rows);
    Status batchInsertUpdateTransactionsDatas(const QList<TransactionsCompanion> &rows);

    // --- synchronisation (app_database_sync.cpp) ---
    // One balance of a fetched answer: the row of `uniqKey` gets `balance` and
    // `symbol`, and `usdPrice` when given. Rows that do not exist are skipped.
    struct BalanceUpdate
    {
        QString uniqKey;
        QString balance;
        QString symbol;
        std::optional<double> usdPrice;
    };
    // All updates in one transaction.
    Status updateAddressBalances(const QList<BalanceUpdate> &updates);
    // Deletes the transactions of the chain whose lower-case hash is in
    // `hashes`, whose lower-case uniq_key is not in `keepKeys`, and whose type
    // is not "erc20" or whose lower-case hash is in `erc20Hashes` (all sets in
    // lower case). Returns the number of rows deleted.
    Result<qint64> deleteTransactionDuplicates(const QString &chainType, const QString &chainid,
                                               const QStringList &hashes, const QStringList &keepKeys,
                                               const QStringList &erc20Hashes);

    // Runs `sql` with positional parameters and maps every row with `Row`'s
    // column table (the building block of the named queries; tools use it too).
    template <class Row>
    Result<QList<Row>> select(const char *sql, const std::vector<SqlValue> &params);

private:
    AppDatabase(QString path, qv::sqlite::Database db) : m_path(std::move(path)), m_db(std::move(db)) {}
    static Result<std::unique_ptr<AppDatabase>> openWith(const QString &path, const qv::sqlite::Database::Options &options);
    Status setUp();
    Status migrate();

    template <class Row>
    Result<std::optional<Row>> selectOne(const char *sql, const std::vector<SqlValue> &params);
    Result<qint64> selectCount(const char *sql, const std::vector<SqlValue> &params);
    Result<qint64> change(const char *sql, const std::vector<SqlValue> &params);
    Status run(const std::string &sql, const std::vector<SqlValue> &params);
    template <class Row>
    Status insertRow(const Companion<Row> &row);
    template <class Row>
    Status upsertRow(const Companion<Row> &row, const char *target, std::initializer_list<const char *> updateSet);
    QString error() const { return m_db.lastError(); }

    QString m_path;
    qv::sqlite::Database m_db;
};

// --- template definitions -------------------------------------------------------

template <class Row>
Result<QList<Row>> AppDatabase::select(const char *sql, const std::vector<SqlValue> &params)
{
    qv::sqlite::Statement s = m_db.prepare(sql);
    if (!s.isValid())
        return fail(error());
    for (std::size_t i = 0; i < params.size(); ++i)
        rowcodec::bindValue(s, int(i) + 1, params[i]);
    const QHash<QString, int> columns = rowcodec::columnIndex(s);
    QList<Row> rows;
    qv::sqlite::Statement::Step step;
    while ((step = s.step()) == qv::sqlite::Statement::Step::Row)
        rows.append(rowcodec::readRow<Row>(s, columns));
    if (step == qv::sqlite::Statement::Step::Error)
        return fail(error());
    return rows;
}

template <class Row>
Result<std::optional<Row>> AppDatabase::selectOne(const char *sql, const std::vector<SqlValue> &params)
{
    auto rows = select<Row>(sql, params);
    if (!rows)
        return fail(rows.error());
    if (rows.value().isEmpty())
        return std::optional<Row>();
    return std::optional<Row>(rows.value().constFirst());
}

template <class Row>
Status AppDatabase::insertRow(const Companion<Row> &row)
{
    const QStringList missing = row.missingRequired();
    if (!missing.isEmpty())
        return fail(QStringLiteral("missing required fields: ") + missing.join(QStringLiteral(", ")));
    std::string columns;
    std::string marks;
    std::vector<SqlValue> params;
    for (const auto &[name, v] : row.values()) {
        if (!params.empty()) {
            columns += ", ";
            marks += ", ";
        }
        columns += std::string("\"") + name + "\"";
        params.push_back(v);
        marks += "?" + std::to_string(params.size());
    }
    const std::string sql = params.empty()
                                ? std::string("INSERT INTO \"") + Row::kTable + "\" DEFAULT VALUES"
                                : std::string("INSERT INTO \"") + Row::kTable + "\" (" + columns + ") VALUES (" + marks + ")";
    return run(sql, params);
}

template <class Row>
Status AppDatabase::insertOne(const Companion<Row> &row)
{
    qv::sqlite::Transaction tx(m_db);
    Status done = tx.isActive() ? insertRow(row) : Status(fail(error()));
    if (done && !tx.commit())
        done = fail(error());
    if (!done)
        walletDbLogError(QStringLiteral("insert one data fail. table:") + QLatin1String(Row::kTable) + QStringLiteral(" e:")
                 + done.error());
    return done;
}

template <class Row>
Status AppDatabase::batchInsert(const QList<Companion<Row>> &rows)
{
    qv::sqlite::Transaction tx(m_db);
    Status done = tx.isActive() ? Status() : Status(fail(error()));
    for (const Companion<Row> &row : rows) {
        if (!done)
            break;
        done = insertRow(row);
    }
    if (done && !tx.commit())
        done = fail(error());
    if (!done)
        walletDbLogError(QStringLiteral("batch insert datas fail. table:") + QLatin1String(Row::kTable)
                 + QStringLiteral(" count:") + QString::number(rows.size()) + QStringLiteral(" err:") + done.error());
    return done;
}

} // namespace qv::wallet
