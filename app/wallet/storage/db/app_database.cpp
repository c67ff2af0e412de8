#include "app/wallet/storage/db/app_database.h"

#include "platform/log.h"
#include "platform/app_config.h"

#include <QDateTime>

namespace qv::wallet {

namespace {

qint64 appDatabaseNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The twelve indexes, in creation order.
const char *const kIndexStatements[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS uidx_wallet_chain ON wallet(wallet_id, chain_type, chainid);",
    "CREATE UNIQUE INDEX IF NOT EXISTS uidx_account_chain ON account_address(account_id, chain_type, chainid);",
    "CREATE INDEX IF NOT EXISTS idx_chain ON account_address(chain_type, chainid);",
    "CREATE UNIQUE INDEX IF NOT EXISTS uidx_chain ON network(chain_type, chainid);",
    "CREATE UNIQUE INDEX IF NOT EXISTS uidx_chain_address ON token(chain_type, chainid, address);",
    "CREATE INDEX IF NOT EXISTS idx_balance_chain ON address_balance(chain_type, chainid);",
    "CREATE INDEX IF NOT EXISTS idx_account_address ON address_balance(account_address);",
    "CREATE INDEX IF NOT EXISTS idx_token_address ON address_balance(token_address);",
    "CREATE INDEX IF NOT EXISTS idx_tx_chain ON transactions(chain_type, chainid);",
    "CREATE INDEX IF NOT EXISTS idx_from ON transactions(from_address);",
    "CREATE INDEX IF NOT EXISTS idx_to ON transactions(to_address);",
    "CREATE INDEX IF NOT EXISTS idx_timestamp ON transactions(timestamp);",
};

struct DefaultNetwork
{
    const char *chainid;
    const char *name;
    const char *symbol;
    const char *rpcSetting;
    const char *rpcDefault;
    const char *browserSetting; // null: no explorer set
    const char *browserDefault;
};

// The RPC and explorer addresses are settings; BNB Chain and Ethereum default
// to their public endpoints, the VELK Chain operator's addresses are unknown here.
const DefaultNetwork kDefaultNetworks[] = {
    {"56", "BNB Chain", "BNB", "wallet.network_56.rpc", "https://bsc-dataseed.bnbchain.org/", nullptr, nullptr},
    {"1", "Ethereum", "ETH", "wallet.network_1.rpc", "https://ethereum-rpc.publicnode.com/", nullptr, nullptr},
    {"5216", "VELK Chain", "VELK", "wallet.network_5216.rpc", "https://rpc.velk.unconfigured.invalid/",
     "wallet.network_5216.explorer", "https://explorer.velk.unconfigured.invalid"},
};

QString appDatabaseSetting(const char *key, const char *fallback)
{
    AppConfig &config = AppConfig::instance();
    const QString k = QString::fromLatin1(key);
    config.registerDefault(k, QString::fromLatin1(fallback));
    return config.text(k);
}

template <class Row>
QString datasText(const QList<Companion<Row>> &rows)
{
    QStringList parts;
    for (const auto &r : rows)
        parts << r.debugText();
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

} // namespace

void walletDbLogError(const QString &message)
{
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", message);
}

AppDatabase::~AppDatabase() = default;

bool AppDatabase::isNotADatabase(const QString &error)
{
    return error.contains(QLatin1String("file is not a database")) || error.contains(QLatin1String("SqliteException(26)"));
}

Result<std::unique_ptr<AppDatabase>> AppDatabase::open(const QString &path, const QByteArray &key)
{
    if (key.isEmpty())
        return fail(QStringLiteral("Database key is empty"));
    qv::sqlite::Database::Options options;
    options.sqlcipherKey = key;
    return openWith(path, options);
}

Result<std::unique_ptr<AppDatabase>> AppDatabase::openPlain(const QString &path)
{
    return openWith(path, qv::sqlite::Database::Options());
}

Result<std::unique_ptr<AppDatabase>> AppDatabase::openWith(const QString &path,
                                                           const qv::sqlite::Database::Options &options)
{
    qv::sqlite::Database db;
    // Cipher "sqlcipher", legacy 4 and the key are applied through the
    // library's calls, then the schema is read once: a wrong key or a file that
    // is no database fails here.
    if (!db.open(path, options)) {
        const QString error = db.lastError().isEmpty() ? QStringLiteral("cannot open database") : db.lastError();
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Database password verification failed: ") + error);
        return fail(error);
    }
    std::unique_ptr<AppDatabase> database(new AppDatabase(path, std::move(db)));
    if (Status s = database->setUp(); !s)
        return fail(s.error());
    if (Status s = database->migrate(); !s)
        return fail(s.error());
    return database;
}

Status AppDatabase::setUp()
{
    if (!m_db.exec("PRAGMA journal_mode = WAL;"))
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Failed to set WAL mode: ") + error());
    if (!m_db.exec("PRAGMA foreign_keys = ON;") || !m_db.exec("PRAGMA busy_timeout = 5000;"))
        return fail(error());
    // Every page read from the file is decrypted: a larger page cache keeps the
    // history pages decrypted once (32 MiB at most).
    if (!m_db.exec("PRAGMA cache_size = -32768;"))
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("cache size not set: ") + error());
    return {};
}

Status AppDatabase::migrate()
{
    // Every step can run twice without harm (IF NOT EXISTS, DROP IF EXISTS,
    // upserts), and the version is written last: a failed migration is simply
    // repeated in full at the next open.
    const int version = m_db.userVersion();
    const auto exec = [&](const std::string &sql) -> Status {
        return m_db.exec(sql) ? Status() : Status(fail(error()));
    };
    Status done;
    if (version == 0) {
        for (const std::string &sql :
             {rowcodec::createStatement<WalletData>(), rowcodec::createStatement<AccountAddressData>(),
              rowcodec::createStatement<NetworkData>(), rowcodec::createStatement<TokenData>(),
              rowcodec::createStatement<AddressBalanceData>(), rowcodec::createStatement<DappConnectData>(),
              rowcodec::createStatement<Transaction>(), rowcodec::createStatement<DappInfoData>(),
              rowcodec::createStatement<DappChainData>(), rowcodec::createStatement<SystemMessageData>()}) {
            if (done)
                done = exec(sql);
        }
    } else if (version != kSchemaVersion) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("MigrationStrategy from:%1 to:%2").arg(version).arg(kSchemaVersion));
        for (int step = version; step <= 2 && done; ++step) {
            if (step == 1) {
                for (const std::string &sql : {rowcodec::createStatement<DappInfoData>(),
                                               rowcodec::createStatement<SystemMessageData>(),
                                               rowcodec::createStatement<DappChainData>()}) {
                    if (done)
                        done = exec(sql);
                }
            } else if (step == 2) {
                done = exec("DROP TABLE IF EXISTS \"transactions\";");
                if (done)
                    done = exec(rowcodec::createStatement<Transaction>());
            }
        }
    }
    if (done)
        done = createIndex();
    if (done) {
        // A failure of the default networks is logged and does not fail the open.
        (void)defaultData();
    }
    if (done && version != kSchemaVersion && !m_db.setUserVersion(kSchemaVersion))
        done = fail(error());
    return done;
}

Result<qint64> AppDatabase::dbConnect()
{
    return selectCount("SELECT count(*) AS _c0 FROM sqlite_master", {});
}

Status AppDatabase::createIndex()
{
    for (const char *sql : kIndexStatements) {
        if (!m_db.exec(sql))
            return fail(error());
    }
    return {};
}

Status AppDatabase::defaultData()
{
    const qint64 now = appDatabaseNowMs();
    QList<NetworkCompanion> rows;
    for (const DefaultNetwork &n : kDefaultNetworks) {
        NetworkCompanion c;
        c.set(&NetworkData::rpcUrl, appDatabaseSetting(n.rpcSetting, n.rpcDefault))
            .set(&NetworkData::chainid, QString::fromLatin1(n.chainid))
            .set(&NetworkData::chainType, QStringLiteral("evm"))
            .set(&NetworkData::name, QString::fromLatin1(n.name))
            .set(&NetworkData::symbol, QString::fromLatin1(n.symbol))
            .set(&NetworkData::chainLogo, QString())
            .set(&NetworkData::coinLogo, QString())
            .set(&NetworkData::decimals, qint64(18))
            .set(&NetworkData::showStatus, qint64(1))
            .set(&NetworkData::source, qint64(0))
            .set(&NetworkData::createdAt, now)
            .set(&NetworkData::updatedAt, now);
        if (n.browserSetting)
            c.set(&NetworkData::browserUrl, appDatabaseSetting(n.browserSetting, n.browserDefault));
        rows.append(c);
    }
    return batchInsertUpdateNetworkDatas(rows, false);
}

// --- statement helpers -------------------------------------------------------------

Status AppDatabase::run(const std::string &sql, const std::vector<SqlValue> &params)
{
    qv::sqlite::Statement s = m_db.prepare(sql);
    if (!s.isValid())
        return fail(error());
    for (std::size_t i = 0; i < params.size(); ++i)
        rowcodec::bindValue(s, int(i) + 1, params[i]);
    if (!s.exec())
        return fail(error());
    return {};
}

Result<qint64> AppDatabase::selectCount(const char *sql, const std::vector<SqlValue> &params)
{
    qv::sqlite::Statement s = m_db.prepare(sql);
    if (!s.isValid())
        return fail(error());
    for (std::size_t i = 0; i < params.size(); ++i)
        rowcodec::bindValue(s, int(i) + 1, params[i]);
    const auto step = s.step();
    if (step == qv::sqlite::Statement::Step::Error)
        return fail(error());
    return step == qv::sqlite::Statement::Step::Row ? s.columnInt(0) : qint64(0);
}

Result<qint64> AppDatabase::change(const char *sql, const std::vector<SqlValue> &params)
{
    if (Status s = run(sql, params); !s)
        return fail(s.error());
    return qint64(m_db.changes());
}

template <class Row>
Status AppDatabase::upsertRow(const Companion<Row> &row, const char *target,
                              std::initializer_list<const char *> updateSet)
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
    std::string assignments;
    for (const char *name : updateSet) {
        if (!row.has(name))
            continue;
        assignments += std::string("\"") + name + "\" = excluded.\"" + name + "\", ";
    }
    params.push_back(appDatabaseNowMs());
    assignments += "\"updated_at\" = ?" + std::to_string(params.size());
    const std::string sql = std::string("INSERT INTO \"") + Row::kTable + "\" (" + columns + ") VALUES (" + marks
                            + ") ON CONFLICT(" + target + ") DO UPDATE SET " + assignments;
    return run(sql, params);
}

// --- multi-statement writes -------------------------------------------------------

Status AppDatabase::insertFirstWalletFromMnemonicForChain(const WalletCompanion &wallet,
                                                          const AccountAddressCompanion &account)
{
    qv::sqlite::Transaction tx(m_db);
    Status done = tx.isActive() ? insertRow(wallet) : Status(fail(error()));
    if (done)
        done = insertRow(account);
    if (done && !tx.commit())
        done = fail(error());
    if (!done)
        walletDbLogError(QStringLiteral("insert wallet data fail. err:") + done.error());
    return done;
}

Status AppDatabase::deleteAccount(const AccountAddressData &account)
{
    qv::sqlite::Transaction tx(m_db);
    Status done = tx.isActive() ? Status() : Status(fail(error()));
    const auto step = [&](const Result<qint64> &r) {
        if (done && !r)
            done = fail(r.error());
    };
    if (done)
        step(deleteAccountByID(account.id));
    if (done && !account.walletId.isEmpty())
        step(deleteNotExistsWallet(account.walletId, account.chainType, account.chainid));
    if (done)
        step(deleteBalanceByChainAddress(account.chainType, account.chainid, account.address));
    if (done && !tx.commit())
        done = fail(error());
    if (!done)
        walletDbLogError(QStringLiteral("delete account fail. err:") + done.error() + QStringLiteral(" data:")
                         + rowcodec::debugText(account, "AccountAddressData"));
    return done;
}

namespace {

template <class Row, class Upsert>
Status upsertBatch(qv::sqlite::Database &db, const QList<Companion<Row>> &rows, Upsert &&upsert,
                   const QString &errorLine)
{
    qv::sqlite::Transaction tx(db);
    Status done = tx.isActive() ? Status() : Status(fail(db.lastError()));
    for (const Companion<Row> &row : rows) {
        if (!done)
            break;
        done = upsert(row);
    }
    if (done && !tx.commit())
        done = fail(db.lastError());
    if (!done)
        walletDbLogError(errorLine + done.error() + QStringLiteral(" datas:") + datasText(rows));
    return done;
}

} // namespace

Status AppDatabase::batchInsertUpdateNetworkDatas(const QList<NetworkCompanion> &rows, bool isUpdateRpc)
{
    return upsertBatch(
        m_db, rows,
        [&](const NetworkCompanion &row) {
            if (isUpdateRpc)
                return upsertRow(row, "chain_type, chainid",
                                 {"name", "symbol", "browser_url", "chain_logo", "coin_logo", "sort", "server_rpcs",
                                  "source", "alias_name", "usd_price", "rpc_url"});
            return upsertRow(row, "chain_type, chainid",
                             {"name", "symbol", "browser_url", "chain_logo", "coin_logo", "sort", "server_rpcs",
                              "source", "alias_name", "usd_price"});
        },
        QStringLiteral("batch insert network datas fail. err:"));
}

Status AppDatabase::batchInsertUpdateTokenDatas(const QList<TokenCompanion> &rows)
{
    return upsertBatch(
        m_db, rows,
        [&](const TokenCompanion &row) {
            return upsertRow(row, "chain_type, chainid, address",
                             {"name", "symbol", "decimals", "coin_logo", "sort", "is_main", "usd_price"});
        },
        QStringLiteral("batch insert token datas fail. err:"));
}

Status AppDatabase::batchInsertUpdateDappDatas(const QList<DappInfoCompanion> &rows)
{
    return upsertBatch(
        m_db, rows,
        [&](const DappInfoCompanion &row) {
            return upsertRow(row, "url",
                             {"url", "name", "category", "sort", "logo", "describe", "is_hot", "hot_sort",
                              "is_favorite"});
        },
        QStringLiteral("batch insert dapps datas fail. err:"));
}

Status AppDatabase::batchInsertUpdateTransactionsDatas(const QList<TransactionsCompanion> &rows)
{
    return upsertBatch(
        m_db, rows,
        [&](const TransactionsCompanion &row) {
            return upsertRow(row, "uniq_key",
                             {"block_number", "amount", "symbol", "note", "status", "timestamp", "transaction_fee"});
        },
        QStringLiteral("batch insert transactions datas fail. err:"));
}

} // namespace qv::wallet
