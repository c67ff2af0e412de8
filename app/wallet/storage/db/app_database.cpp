#include "app/wallet/storage/db/app_database.h"

#include "platform/log.h"
#include "platform/app_config.h"


namespace qv::wallet {

namespace {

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

// A built-in network row. Its addresses are given as pairs of a setting name and the default for
// that setting, so they can be changed by configuration; the other texts are fixed.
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
    // The default is registered before the read, so that the lookup has the fallback to return
    // when the setting has no value.
    config.registerDefault(k, QString::fromLatin1(fallback));
    return config.text(k);
}

} // namespace

AppDatabase::~AppDatabase() = default;

int AppDatabase::addAccountsListener(AccountsListener listener)
{
    // Ids count upwards and are not given out again after a removal, so a stale id cannot remove
    // someone else's listener.
    const int id = ++m_nextListener;
    m_accountsListeners.emplace_back(id, std::move(listener));
    return id;
}

void AppDatabase::removeAccountsListener(int id)
{
    // An id that is not in the list changes nothing, so removing twice is harmless.
    std::erase_if(m_accountsListeners, [id](const auto &entry) { return entry.first == id; });
}

void AppDatabase::announceAccountsChanged(const void *origin)
{
    // A listener may add or remove listeners while it runs.
    const auto listeners = m_accountsListeners;
    // The loop runs over the copy: a listener removed during this round is still called in it, and
    // one added is first called in the next.
    for (const auto &entry : listeners)
        if (entry.second)
            entry.second(origin);
}

// The two spellings belong to one SQLite error, SQLITE_NOTADB with code 26. An encrypted file
// opened with a wrong key reports it too, so a match does not prove that the file is damaged.
bool AppDatabase::isNotADatabase(const QString &error)
{
    return error.contains(QLatin1String("file is not a database")) || error.contains(QLatin1String("SqliteException(26)"));
}

Result<std::unique_ptr<AppDatabase>> AppDatabase::open(const QString &path, const QByteArray &key)
{
    // Refused before the file is touched; openPlain is the way to open a database without a key.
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
        // The error text is passed on without the log's prefix, so a caller can hand it to
        // isNotADatabase.
        return fail(error);
    }
    // From here the object owns the connection, so each early return below destroys both together.
    std::unique_ptr<AppDatabase> database(new AppDatabase(path, std::move(db)));
    if (Status s = database->setUp(); !s)
        return fail(s.error());
    if (Status s = database->migrate(); !s)
        return fail(s.error());
    return database;
}

Status AppDatabase::setUp()
{
    // A failure is only logged, because the database also works in another journal mode.
    if (!m_db.exec("PRAGMA journal_mode = WAL;"))
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Failed to set WAL mode: ") + error());
    // Both settings belong to the connection and are not stored in the file, so each open has to
    // repeat them. With the timeout, a locked database is retried for up to 5000 ms before the
    // statement fails.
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
    // Carries the first failure through the whole migration: later steps test it before they run,
    // so that error is the one returned.
    Status done;
    // SQLite reports version 0 for a file whose version was never set. The ten tables are then
    // created in their current form, and the upgrade steps are not needed.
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
        // Steps build on one another: from version 1 both run, from version 2 only the second.
        for (int step = version; step <= 2 && done; ++step) {
            if (step == 1) {
                for (const std::string &sql : {rowcodec::createStatement<DappInfoData>(),
                                               rowcodec::createStatement<SystemMessageData>(),
                                               rowcodec::createStatement<DappChainData>()}) {
                    if (done)
                        done = exec(sql);
                }
            } else if (step == 2) {
                // The table is rebuilt instead of altered, so the transaction rows stored so far
                // are lost in this step.
                done = exec("DROP TABLE IF EXISTS \"transactions\";");
                if (done)
                    done = exec(rowcodec::createStatement<Transaction>());
            }
        }
    }
    // Has to follow the table work: an index needs its table, and the DROP TABLE of step 2 also
    // removed the four indexes on transactions.
    if (done)
        done = createIndex();
    // The pending check's table beside the schema's ten, on every open.
    for (const std::string &sql : TransferWatchStore::createStatements()) {
        if (done)
            done = exec(sql);
    }
    if (done) {
        // A failure of the default networks is logged and does not fail the open.
        (void)defaultData();
    }
    // Skipped when the file already has the current version, so an ordinary open does not write it
    // again.
    if (done && version != kSchemaVersion && !m_db.setUserVersion(kSchemaVersion))
        done = fail(error());
    return done;
}

// Querying sqlite_master makes SQLite read the schema, so success shows that the connection
// answers. The number counts schema objects, indexes included, and is not a count of connections.
Result<qint64> AppDatabase::dbConnect()
{
    return m_sql.selectCount("SELECT count(*) AS _c0 FROM sqlite_master", {});
}

Status AppDatabase::createIndex()
{
    // Stops at the first failure. A unique index cannot be built over rows that already contain
    // duplicates, and such an error makes the whole open fail.
    for (const char *sql : kIndexStatements) {
        if (!m_db.exec(sql))
            return fail(error());
    }
    return {};
}

Status AppDatabase::defaultData()
{
    // Taken once, so the rows of this batch all carry the same creation and update time.
    const qint64 now = walletsql::nowMs();
    QList<NetworkCompanion> rows;
    for (const DefaultNetwork &n : kDefaultNetworks) {
        NetworkCompanion c;
        // The settings are read again on each successful migration pass, which means at each open,
        // so a changed RPC address is passed on at the next one.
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
        // Chains 56 and 1 have no explorer setting, so their browserUrl is left unset instead of
        // being set to an empty text; 5216 gets one.
        if (n.browserSetting)
            c.set(&NetworkData::browserUrl, appDatabaseSetting(n.browserSetting, n.browserDefault));
        rows.append(c);
    }
    return m_networks.batchInsertUpdateNetworkDatas(rows, false);
}

} // namespace qv::wallet
