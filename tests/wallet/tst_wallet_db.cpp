// The wallet database: golden schema, encryption, open and recovery,
// migrations, named queries and the upsert keep rules.

#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/services/data/wallet_db_open.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"

#include "testutil/test_main.h"
#include "wallet/fake_secret_store.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace tst_wallet_db {

using namespace qv::wallet;

namespace {

// Holds both kinds of quote, so a key pasted unescaped into SQL text would break the statement.
// openNew() and the raw file in migrations() share it, which is what lets AppDatabase open a file
// that the raw database wrote.
const QByteArray kKey = QByteArrayLiteral("k'ey with \"quotes\" and ' more");

// The schema as SQLite keeps it in sqlite_master (type, name, sql), in creation order.
const QList<QStringList> kGoldenSchema = {
    {"table", "wallet",
     "CREATE TABLE \"wallet\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"wallet_id\" TEXT NOT NULL, "
     "\"name\" TEXT NOT NULL, \"account_index\" INTEGER NOT NULL DEFAULT 0, \"sort\" INTEGER NOT NULL DEFAULT 0, "
     "\"wallet_type\" INTEGER NOT NULL, \"is_backup\" INTEGER NOT NULL, \"chainid\" TEXT NOT NULL, \"chain_type\" "
     "TEXT NOT NULL, \"card_id\" TEXT DEFAULT '', \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL)"},
    {"table", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
    {"table", "account_address",
     "CREATE TABLE \"account_address\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"account_id\" TEXT NOT "
     "NULL, \"name\" TEXT NOT NULL, \"address\" TEXT NOT NULL COLLATE NOCASE, \"account_index\" INTEGER NOT NULL, "
     "\"chainid\" TEXT NOT NULL, \"chain_type\" TEXT NOT NULL, \"wallet_id\" TEXT NOT NULL, \"sort\" INTEGER NOT "
     "NULL DEFAULT 0, \"public_key\" TEXT NOT NULL, \"type\" INTEGER NOT NULL, \"is_backup\" INTEGER NOT NULL, "
     "\"asset_hidden\" INTEGER DEFAULT FALSE, \"card_id\" TEXT DEFAULT '', \"created_at\" INTEGER NOT NULL, "
     "\"updated_at\" INTEGER NOT NULL)"},
    {"table", "network",
     "CREATE TABLE \"network\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"rpc_url\" TEXT NOT NULL, "
     "\"chainid\" TEXT NOT NULL, \"chain_type\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"symbol\" TEXT NOT NULL, "
     "\"browser_url\" TEXT DEFAULT '', \"chain_logo\" TEXT NOT NULL, \"coin_logo\" TEXT NOT NULL, \"decimals\" "
     "INTEGER NOT NULL, \"is_edited\" INTEGER DEFAULT FALSE, \"show_status\" INTEGER DEFAULT 0, \"sort\" INTEGER "
     "DEFAULT 0, \"is_del\" INTEGER DEFAULT FALSE, \"server_rpcs\" TEXT DEFAULT '', \"source\" INTEGER DEFAULT 0, "
     "\"alias_name\" TEXT DEFAULT '', \"usd_price\" REAL DEFAULT 0, \"created_at\" INTEGER NOT NULL, \"updated_at\" "
     "INTEGER NOT NULL)"},
    {"table", "token",
     "CREATE TABLE \"token\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"address\" TEXT NOT NULL COLLATE "
     "NOCASE, \"chainid\" TEXT NOT NULL, \"chain_type\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"symbol\" TEXT NOT "
     "NULL, \"decimals\" INTEGER NOT NULL, \"coin_logo\" TEXT NOT NULL, \"show_status\" INTEGER DEFAULT 0, \"sort\" "
     "INTEGER DEFAULT 0, \"source\" INTEGER DEFAULT 0, \"is_edited\" INTEGER DEFAULT FALSE, \"is_del\" INTEGER "
     "DEFAULT FALSE, \"is_main\" INTEGER DEFAULT FALSE, \"usd_price\" REAL DEFAULT 0, \"created_at\" INTEGER NOT "
     "NULL, \"updated_at\" INTEGER NOT NULL)"},
    {"table", "address_balance",
     "CREATE TABLE \"address_balance\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uniq_key\" TEXT NOT "
     "NULL COLLATE NOCASE UNIQUE, \"account_id\" TEXT NOT NULL, \"account_address\" TEXT NOT NULL COLLATE NOCASE, "
     "\"token_address\" TEXT NOT NULL COLLATE NOCASE, \"chainid\" TEXT NOT NULL, \"chain_type\" TEXT NOT NULL, "
     "\"balance\" TEXT NOT NULL DEFAULT '0', \"symbol\" TEXT NOT NULL DEFAULT '', \"usd_price\" REAL DEFAULT 0, "
     "\"decimals\" INTEGER NOT NULL, \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL)"},
    {"index", "sqlite_autoindex_address_balance_1", ""},
    {"table", "dapp_connect",
     "CREATE TABLE \"dapp_connect\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"wallet_id\" TEXT NOT NULL "
     "UNIQUE, \"url\" TEXT NOT NULL, \"icon_url\" TEXT, \"name\" TEXT, \"chainid\" TEXT NOT NULL, \"chain_type\" TEXT "
     "NOT NULL, \"wallet_address\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL)"},
    {"index", "sqlite_autoindex_dapp_connect_1", ""},
    {"table", "transactions",
     "CREATE TABLE \"transactions\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uniq_key\" TEXT COLLATE "
     "NOCASE UNIQUE, \"hash\" TEXT NOT NULL, \"from_address\" TEXT NOT NULL COLLATE NOCASE, \"to_address\" TEXT NOT "
     "NULL COLLATE NOCASE, \"tx_type\" TEXT NOT NULL, \"chain_type\" TEXT NOT NULL, \"chainid\" TEXT NOT NULL, "
     "\"amount_noconverted\" INTEGER DEFAULT FALSE, \"block_number\" TEXT NOT NULL, \"amount\" TEXT NOT NULL DEFAULT "
     "'0', \"is_send\" INTEGER DEFAULT FALSE, \"symbol\" TEXT DEFAULT '', \"contract_address\" TEXT COLLATE NOCASE "
     "DEFAULT '', \"confirmed\" TEXT DEFAULT '', \"note\" TEXT DEFAULT '', \"status\" INTEGER DEFAULT 0, "
     "\"timestamp\" INTEGER NOT NULL, \"transaction_fee\" TEXT DEFAULT '', \"utxoInputs\" TEXT DEFAULT '', "
     "\"utxoOutputs\" TEXT DEFAULT '', \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL)"},
    {"index", "sqlite_autoindex_transactions_1", ""},
    {"table", "dapp_info",
     "CREATE TABLE \"dapp_info\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"url\" TEXT NOT NULL COLLATE "
     "NOCASE UNIQUE, \"name\" TEXT NOT NULL, \"category\" TEXT DEFAULT '', \"sort\" INTEGER DEFAULT 0, \"logo\" TEXT "
     "DEFAULT '', \"describe\" TEXT DEFAULT '', \"chains\" TEXT DEFAULT '', \"is_checked\" INTEGER DEFAULT FALSE, "
     "\"is_hot\" INTEGER DEFAULT FALSE, \"hot_sort\" INTEGER DEFAULT 0, \"is_favorite\" INTEGER DEFAULT FALSE, "
     "\"is_searched\" INTEGER DEFAULT FALSE, \"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL)"},
    {"index", "sqlite_autoindex_dapp_info_1", ""},
    {"table", "dapp_chain",
     "CREATE TABLE \"dapp_chain\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"dapp_url\" TEXT NOT NULL "
     "REFERENCES dapp_info(url)ON DELETE CASCADE, \"chain_type\" TEXT DEFAULT '', \"chain_id\" TEXT DEFAULT '')"},
    {"table", "system_message",
     "CREATE TABLE \"system_message\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"data_id\" TEXT NOT NULL "
     "UNIQUE, \"title\" TEXT NOT NULL, \"content\" TEXT NOT NULL, \"publish_time\" INTEGER NOT NULL, \"url\" TEXT NOT "
     "NULL DEFAULT '', \"is_read\" INTEGER NOT NULL DEFAULT FALSE)"},
    {"index", "sqlite_autoindex_system_message_1", ""},
    {"index", "uidx_wallet_chain", "CREATE UNIQUE INDEX uidx_wallet_chain ON wallet(wallet_id, chain_type, chainid)"},
    {"index", "uidx_account_chain",
     "CREATE UNIQUE INDEX uidx_account_chain ON account_address(account_id, chain_type, chainid)"},
    {"index", "idx_chain", "CREATE INDEX idx_chain ON account_address(chain_type, chainid)"},
    {"index", "uidx_chain", "CREATE UNIQUE INDEX uidx_chain ON network(chain_type, chainid)"},
    {"index", "uidx_chain_address", "CREATE UNIQUE INDEX uidx_chain_address ON token(chain_type, chainid, address)"},
    {"index", "idx_balance_chain", "CREATE INDEX idx_balance_chain ON address_balance(chain_type, chainid)"},
    {"index", "idx_account_address", "CREATE INDEX idx_account_address ON address_balance(account_address)"},
    {"index", "idx_token_address", "CREATE INDEX idx_token_address ON address_balance(token_address)"},
    {"index", "idx_tx_chain", "CREATE INDEX idx_tx_chain ON transactions(chain_type, chainid)"},
    {"index", "idx_from", "CREATE INDEX idx_from ON transactions(from_address)"},
    {"index", "idx_to", "CREATE INDEX idx_to ON transactions(to_address)"},
    {"index", "idx_timestamp", "CREATE INDEX idx_timestamp ON transactions(timestamp)"},
    // Beside the ten tables: what the history's pending check keeps of the
    // transfers it watches (on every open, also of an older file).
    {"table", "transfer_watch",
     "CREATE TABLE \"transfer_watch\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"chain_type\" TEXT NOT "
     "NULL, \"chainid\" TEXT NOT NULL, \"hash\" TEXT NOT NULL COLLATE NOCASE, \"nonce\" INTEGER, \"unknown_since\" "
     "INTEGER, \"not_sent_at\" INTEGER, \"updated_at\" INTEGER NOT NULL)"},
    {"index", "uidx_transfer_watch",
     "CREATE UNIQUE INDEX uidx_transfer_watch ON transfer_watch(chain_type, chainid, hash)"},
};

// Reads the live schema in the same shape as kGoldenSchema. Ordering by rowid gives creation
// order, so the comparison also catches a table or index that is created at another point. SQLite
// keeps no SQL text for its automatic indexes; those rows compare as an empty string.
QList<QStringList> schemaOf(AppDatabase &db)
{
    QList<QStringList> out;
    auto s = db.connection().prepare("SELECT type, name, sql FROM sqlite_master ORDER BY rowid");
    // Anything other than a row ends the loop, so a failed step shows up as a list that is too
    // short and not as an error of its own.
    while (s.step() == qv::sqlite::Statement::Step::Row)
        out.append({s.columnText(0), s.columnText(1), s.columnText(2)});
    return out;
}

// Builds a complete account row and turns it into the companion that insertOne() takes. The chain
// type is fixed to evm, so callers vary only the chain id. Fields not set here, such as the card
// id and the hidden flag, keep the defaults of the row type.
AccountAddressCompanion account(const QString &id, const QString &address, const QString &chainid,
                                const QString &walletId, qint64 index)
{
    AccountAddressData a;
    a.accountId = id;
    a.name = QStringLiteral("Account ") + id;
    a.address = address;
    a.accountIndex = index;
    a.chainid = chainid;
    a.chainType = QStringLiteral("evm");
    a.walletId = walletId;
    // The time follows the account index and not the insert order: index 3 gives 1003, index 0
    // gives 1000. accountQueries() depends on this to tell the latest inserted row from the one
    // with the latest time.
    a.createdAt = a.updatedAt = 1000 + index;
    return AccountAddressCompanion::fromRow(a);
}

// Builds a token on chain 56 with 18 decimals. Callers choose what the token tests look at: the
// spelling of the address, the sort value and whether the token is shown (1, the default) or
// hidden (0).
TokenCompanion token(const QString &address, const QString &symbol, qint64 sort, qint64 showStatus = 1)
{
    TokenData t;
    t.address = address;
    t.chainid = QStringLiteral("56");
    t.chainType = QStringLiteral("evm");
    t.name = symbol + QStringLiteral(" token");
    t.symbol = symbol;
    t.decimals = 18;
    t.coinLogo = QStringLiteral("logo");
    t.showStatus = showStatus;
    t.sort = sort;
    t.createdAt = t.updatedAt = 1;
    return TokenCompanion::fromRow(t);
}

// Builds a history row on chain 56. Without a key, uniq_key is NULL, and a UNIQUE column accepts
// many NULLs, so such rows never meet in an upsert. A status of -1 marks a pending record.
TransactionsCompanion tx(const std::optional<QString> &key, const QString &from, const QString &to,
                         const QString &type, const QString &symbol, qint64 time, qint64 status = 0)
{
    Transaction t;
    t.uniqKey = key;
    // The hash is derived from the time, so time 1 gives "0xh1". Rows with different times
    // therefore have different hashes, and upsertKeepRules() can tell which of two rows a stored
    // hash came from.
    t.hash = QStringLiteral("0xh") + QString::number(time);
    t.fromAddress = from;
    t.toAddress = to;
    t.txType = type;
    t.chainType = QStringLiteral("evm");
    t.chainid = QStringLiteral("56");
    t.blockNumber = QStringLiteral("100");
    t.amount = QStringLiteral("1");
    t.symbol = symbol;
    t.status = status;
    t.timestamp = time;
    t.createdAt = t.updatedAt = time;
    return TransactionsCompanion::fromRow(t);
}

// Returns at most n bytes from the start of the file, fewer if it is shorter, and an empty array
// if it cannot be opened.
QByteArray head(const QString &path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Every byte of every file under `dir`.
QByteArray allFileBytes(const QString &dir)
{
    // Hidden files and subfolders are included, so side files and anything stored deeper in the
    // folder are searched too. The contents are joined into one array for a single search.
    QByteArray out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out += f.readAll();
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own, except init(), which it calls before each
// of them, and migrations_data(), which supplies rows. The tests share only the folder, so none
// may count on a file that another one left behind.
class TestWalletDb : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and removes the folder at the end. Between tests init()
    // empties it, and the path stays the same.
    QTemporaryDir m_dir;
    QString path(const QString &name = QStringLiteral("w.sqlite")) const { return m_dir.filePath(name); }
    // Opens the file with kKey, creating it if it is missing; despite the name it also opens an
    // existing file, which is how migrations() gets an old one upgraded. On failure it prints the
    // reason and returns null, so callers check the pointer before using it.
    std::unique_ptr<AppDatabase> openNew(const QString &name = QStringLiteral("w.sqlite"))
    {
        auto db = AppDatabase::open(path(name), kKey);
        if (!db)
            qWarning() << db.error();
        // The result owns the database through a unique_ptr, which can only be moved out. The
        // caller then holds the sole owner, and the database closes when that pointer goes out of
        // scope.
        return db ? std::move(db).value() : nullptr;
    }

private slots:
    // Runs before each test and before each row of migrations(), so the default file name can be
    // used again and always starts out missing.
    void init()
    {
        // removeRecursively() deletes the folder itself along with its contents, so it has to be
        // created again before a database can be placed in it.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // A new file: golden schema, version 3, the three default networks.
    void newFileSchema()
    {
        auto db = openNew();
        QVERIFY(db);
        // The comparison is exact in text and order. A changed default, a moved column or a new
        // index fails here, and then kGoldenSchema has to change together with the table
        // definition.
        QCOMPARE(schemaOf(*db), kGoldenSchema);
        QCOMPARE(db->connection().userVersion(), 3);
        // dbConnect() reports the number of entries in sqlite_master, automatic indexes and
        // sqlite_sequence included. With the list above that is 30.
        QCOMPARE(db->dbConnect().value(), qint64(kGoldenSchema.size()));
        const auto networks = db->networks().allNetWork().value();
        QCOMPARE(networks.size(), 3);
        QCOMPARE(networks[0].chainid, QStringLiteral("56"));
        QCOMPARE(networks[2].name, QStringLiteral("VELK Chain"));
        QVERIFY(networks[2].browserUrl.has_value() && !networks[2].browserUrl->isEmpty());
        // The value is present but empty, which differs from nullopt: this network names no
        // browser, and the column has '' as its default where it could have had NULL.
        QCOMPARE(networks[0].browserUrl, std::optional<QString>(QString())); // table default
        // The column default is 0, so a default network that reads back as 1 was written with its
        // status set.
        QCOMPARE(networks[1].showStatus, std::optional<qint64>(1));
        QVERIFY(!networks[0].isCustomRPC());
    }

    // Encrypted with standard SQLCipher 4 settings; the key (with quotes) never
    // needs SQL text of ours; a wrong key fails as "not a database".
    void encryptedSqlcipher4()
    {
        {
            // The inner block closes the database before the file is read from outside and opened
            // by a second connection.
            auto db = openNew();
            QVERIFY(db);
        }
        // The SQLite header is 16 bytes long and ends in a NUL. The explicit length keeps that
        // NUL; without it the array would stop at 15 bytes and could never equal what head()
        // returns for a plain file.
        QVERIFY(head(path(), 16) != QByteArray("SQLite format 3\0", 16));
        QVERIFY(!WalletDbOpener::looksPlainSqlite(path()));

        // A fresh connection with only the key and SQLCipher 4's own settings.
        sqlite3 *raw = nullptr;
        // sqlite3_open() succeeds even on an encrypted file because it does not read the contents
        // yet. That leaves room to set the cipher and the key before the first read.
        QCOMPARE(sqlite3_open(path().toUtf8().constData(), &raw), SQLITE_OK);
        QByteArray quoted = kKey;
        // Inside a single-quoted SQL string only the single quote needs escaping, by doubling it:
        // k'ey becomes k''ey. The double quotes in the key can stay as they are.
        quoted.replace('\'', "''");
        // The cipher settings come before the key, because the key is applied with the settings in
        // force at that moment.
        const QByteArray setup = "PRAGMA cipher = 'sqlcipher'; PRAGMA legacy = 4; PRAGMA legacy_page_size = 4096; "
                                 "PRAGMA kdf_iter = 256000; PRAGMA kdf_algorithm = 2; PRAGMA hmac_algorithm = 2; "
                                 "PRAGMA key = '" + quoted + "';";
        QCOMPARE(sqlite3_exec(raw, setup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        // Preparing this statement makes SQLite load the schema, which needs a decrypted first
        // page. It therefore fails if the key or one of the settings above does not match how
        // AppDatabase wrote the file.
        QCOMPARE(sqlite3_prepare_v2(raw, "SELECT count(*) FROM network", -1, &stmt, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        // The three default networks, read back without any code of AppDatabase.
        QCOMPARE(sqlite3_column_int(stmt, 0), 3);
        // The statement has to go first: sqlite3_close() refuses to close a connection that still
        // has an open statement, and the file would stay in use for the opens below.
        sqlite3_finalize(stmt);
        sqlite3_close(raw);

        // The file exists and is valid, so only the key can be the cause of this failure. Recovery
        // must be able to tell this case from other errors, which is why the error text is
        // classified by isNotADatabase().
        const auto wrong = AppDatabase::open(path(), QByteArrayLiteral("other"));
        QVERIFY(!wrong);
        QVERIFY2(AppDatabase::isNotADatabase(wrong.error()), qPrintable(wrong.error()));
        // An empty key is turned down with a fixed message of its own, even though the file is
        // there.
        QCOMPARE(AppDatabase::open(path(), QByteArray()).error(), QStringLiteral("Database key is empty"));
    }

    // Qt Test finds this function by the _data suffix, calls it once and then runs migrations()
    // once for each row. The number is the user version that the old file claims to have.
    void migrations_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("v1") << 1;
        QTest::newRow("v2") << 2;
        QTest::newRow("v3") << 3;
    }

    // Older files gain their tables; version 2 loses its history; version 3 keeps everything.
    void migrations()
    {
        QFETCH(int, version);
        {
            // The old file is built through the low-level database class, so no migration or
            // default data touches it. The block closes it before AppDatabase opens the same path.
            qv::sqlite::Database raw;
            QVERIFY(raw.open(path(), kKey));
            for (const std::string &sql :
                 {rowcodec::createStatement<WalletData>(), rowcodec::createStatement<AccountAddressData>(),
                  rowcodec::createStatement<NetworkData>(), rowcodec::createStatement<TokenData>(),
                  rowcodec::createStatement<AddressBalanceData>(), rowcodec::createStatement<DappConnectData>(),
                  rowcodec::createStatement<Transaction>()})
                QVERIFY(raw.exec(sql));
            // Version 1 has no DApp or system message tables, so opening such a file has to create
            // all three of them. From version 2 on they exist already and must not be created
            // twice.
            if (version >= 2) {
                QVERIFY(raw.exec(rowcodec::createStatement<DappInfoData>()));
                QVERIFY(raw.exec(rowcodec::createStatement<SystemMessageData>()));
                QVERIFY(raw.exec(rowcodec::createStatement<DappChainData>()));
            }
            // One history row from address 'a', with the columns that have defaults left out.
            // Whether the query below still finds it tells if the table was kept or recreated.
            QVERIFY(raw.exec("INSERT INTO transactions (hash, from_address, to_address, tx_type, chain_type, chainid, "
                             "block_number, timestamp, created_at, updated_at) VALUES ('0x1', 'a', 'b', 'native', "
                             "'evm', '56', '1', 1, 1, 1)"));
            // A known network whose rpc the user chose and hid.
            QVERIFY(raw.exec("INSERT INTO network (rpc_url, chainid, chain_type, name, symbol, chain_logo, coin_logo, "
                             "decimals, show_status, created_at, updated_at) VALUES ('https://mine/', '56', 'evm', "
                             "'old', 'OLD', 'l', 'l', 8, 0, 1, 1)"));
            // The stored user version is what marks the file as old. Without it the file would
            // look like version 0, whatever tables it holds.
            QVERIFY(raw.setUserVersion(version));
        }
        // The same path and key as above, so this opens and upgrades the file just built.
        auto db = openNew();
        QVERIFY(db);
        QCOMPARE(db->connection().userVersion(), 3);
        // Only the number of entries is compared, because the order differs from a new file: the
        // block above creates system_message before dapp_chain, the golden list has them the other
        // way round. transfer_watch is missing from all three old files, so the open must add it
        // each time.
        QCOMPARE(schemaOf(*db).size(), kGoldenSchema.size());
        // For version 1 this also shows that the new DApp table can be queried. No version gets
        // default DApps.
        QCOMPARE(db->dapps().findAllDapps().value().size(), 0);
        const qint64 history = db->transactions().findTransactionByChainFrom(QStringLiteral("evm"), QStringLiteral("56"),
                                                              QStringLiteral("a"), std::nullopt, 10, 0)
                                   .value()
                                   .size();
        QCOMPARE(history, version == 3 ? 1 : 0); // the step from 2 to 3 recreates the history
        // The row must exist, or dereferencing the empty optional is undefined. It is the row
        // inserted above, merged with the default network for chain 56.
        const NetworkData bnb = *db->networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("56")).value();
        QCOMPARE(bnb.rpcUrl, QStringLiteral("https://mine/"));
        // The merge is partial. The rpc URL, the 8 decimals and the hidden status survive from the
        // old row, while the name changes from "old" to "BNB Chain" and the logo from "l" to
        // empty. upsertKeepRules() checks the same split for a direct upsert.
        QCOMPARE(bnb.decimals, qint64(8));
        QCOMPARE(bnb.showStatus, std::optional<qint64>(0));
        QCOMPARE(bnb.name, QStringLiteral("BNB Chain"));
        QCOMPARE(bnb.chainLogo, QString());
    }

    // The named queries on a small fixture.
    void accountQueries()
    {
        auto db = openNew();
        QVERIFY(db);
        WalletData w;
        w.walletId = QStringLiteral("w1");
        w.walletType = 0;
        w.chainid = QStringLiteral("56");
        w.chainType = QStringLiteral("evm");
        w.createdAt = w.updatedAt = 1;
        // Writes the wallet row and its first account in one call. The wallet row is needed by the
        // delete checks at the end of this test.
        QVERIFY(db->accounts().insertFirstWalletFromMnemonicForChain(WalletCompanion::fromRow(w),
                                                          account("a1", "0xAbC1", "56", "w1", 0)));
        // The fixture is then a1 (index 0) and a2 (index 3) in wallet w1 on chain 56, and a3 with
        // no wallet on chain 1. In a new file they get the row ids 1, 2 and 3, which the updates
        // by id below rely on.
        QVERIFY(db->insertOne(account("a2", "0xdef2", "56", "w1", 3)));
        QVERIFY(db->insertOne(account("a3", "0x3333", "1", "", 0)));
        // The same account twice on a chain: refused, nothing written.
        QVERIFY(!db->insertOne(account("a2", "0xdef2", "56", "w1", 3)));
        // A missing required field: refused before any statement.
        AccountAddressCompanion partial;
        // A companion carries only the fields that were set. Here that is the name alone, while
        // columns such as account_id are NOT NULL and have no default.
        partial.set(&AccountAddressData::name, QStringLiteral("x"));
        QVERIFY(!db->insertOne(partial));
        // An empty batch is a success that writes nothing, so callers need no check of their own
        // for an empty list.
        QVERIFY(db->batchInsert(QList<AccountAddressCompanion>{}));

        // Still three: neither the duplicate nor the partial row left anything behind.
        QCOMPARE(db->accounts().countWalletAccount().value(), qint64(3));
        QCOMPARE(db->accounts().findAccountCountByChain(QStringLiteral("evm"), QStringLiteral("56")).value(), qint64(2));
        QCOMPARE(db->accounts().oneAccountByAddress(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xabc1"))
                     .value()
                     ->accountId,
                 QStringLiteral("a1")); // address case does not matter
        QCOMPARE(db->accounts().findAccountAddressByAddress(QStringLiteral("0XABC1")).value().size(), 1);
        // Both accounts of w1 are candidates; a2 wins with index 3 over 0.
        QCOMPARE(db->accounts().oneAccountMaxWalletIndex(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("w1"))
                     .value()
                     ->accountId,
                 QStringLiteral("a2"));
        // Latest means inserted last, not created last: a3 has the creation time 1000 and a2 has
        // 1003, yet a3 is expected.
        QCOMPARE(db->accounts().oneAccountLatest().value()->accountId, QStringLiteral("a3"));
        // Latest of the chain, else latest of any chain.
        QCOMPARE(db->accounts().oneAccountChainIdLatest(QStringLiteral("56"), QStringLiteral("evm")).value()->accountId,
                 QStringLiteral("a2"));
        // No account is on chain 137, so the search falls back to all chains and finds a3. On
        // chain 56 above, a2 is found although a3 is newer.
        QCOMPARE(db->accounts().oneAccountChainIdLatest(QStringLiteral("137"), QStringLiteral("evm")).value()->accountId,
                 QStringLiteral("a3"));
        // The accounts sit on chains 56 and 1, so two of the three default networks are returned.
        // Two accounts on chain 56 do not make it appear twice.
        QCOMPARE(db->networks().findChainByAccountExists().value().size(), 2);
        // The update methods return the number of rows they changed, so 1 shows that the id
        // matched. Row 1 is a1, the first insert into a new file.
        QCOMPARE(db->accounts().updateAccountNameByID(QStringLiteral("Main"), 1).value(), qint64(1));
        // Changes a1 and a2. a3 is left alone because both its wallet and its chain differ.
        QCOMPARE(db->accounts().updateAccountBackupStatusByChain(QStringLiteral("w1"), QStringLiteral("evm"),
                                                      QStringLiteral("56"))
                     .value(),
                 qint64(2));
        QCOMPARE(db->accounts().updateAccountAssetHiddenByID(true, 1).value(), qint64(1));
        const AccountAddressData first =
            *db->accounts().oneAccountByAccountID(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("a1")).value();
        QCOMPARE(first.name, QStringLiteral("Main"));
        QVERIFY(first.isBackup);
        QCOMPARE(first.assetHidden, std::optional<bool>(true));
        // account() sets no card id, yet the stored value reads back as an empty string and not as
        // nullopt.
        QCOMPARE(first.cardId, std::optional<QString>(QString()));
        // The JSON form round-trips; equal rows hash alike.
        QCOMPARE(AccountAddressData::fromJson(first.toJson()), first);
        QCOMPARE(qHash(AccountAddressData::fromJson(first.toJson())), qHash(first));
        // The two equal rows collapse into one entry. The copy differs only in its name and must
        // count as a second entry, so equality has to take the name into account and not just the
        // ids.
        QSet<AccountAddressData> distinct{first, first};
        AccountAddressData renamed = first;
        renamed.name += u'!';
        distinct.insert(renamed);
        QCOMPARE(distinct.size(), 2);
        // Fixes the order of the JSON fields, which begins with the row id.
        QCOMPARE(QString::fromStdString(first.toJson().begin().key()), QStringLiteral("id"));

        // The wallet row goes with its last account on the chain.
        QVERIFY(db->accounts().deleteAccount(first));
        // a2 still uses w1 on this chain, so the wallet row must survive the first delete. The
        // returned optional is the check: it is empty once the row is gone.
        QVERIFY(db->accounts().oneWalletByChain(QStringLiteral("w1"), QStringLiteral("evm"), QStringLiteral("56")).value());
        // Read the account before deleting it, since deleteAccount() takes the whole row and not
        // an id.
        const AccountAddressData second =
            *db->accounts().oneAccountByAccountID(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("a2")).value();
        QVERIFY(db->accounts().deleteAccount(second));
        QVERIFY(!db->accounts().oneWalletByChain(QStringLiteral("w1"), QStringLiteral("evm"), QStringLiteral("56")).value());
    }

    void tokenAndBalanceQueries()
    {
        auto db = openNew();
        QVERIFY(db);
        // Three tokens on chain 56 with the sort values 10, 5 and 1. The last one has status 0 and
        // is the hidden one. The mixed case of 0xToKeN is there for the lookups below.
        QVERIFY(db->tokens().batchInsertUpdateTokenDatas({token("native", "BNB", 10), token("0xToKeN", "USDT", 5),
                                                 token("0xhidden", "HID", 1, 0)}));
        AddressBalanceData b;
        b.uniqKey = QStringLiteral("evm_56_0xacc_native");
        b.accountId = QStringLiteral("a1");
        b.accountAddress = QStringLiteral("0xAcc");
        b.tokenAddress = QStringLiteral("native");
        b.chainid = QStringLiteral("56");
        b.chainType = QStringLiteral("evm");
        b.decimals = 18;
        b.createdAt = b.updatedAt = 1;
        // Only the native token gets a balance row, so the listing below has one token with a
        // balance and one without. The row belongs to 0xAcc, which the queries spell differently.
        QVERIFY(db->insertOne(AddressBalanceCompanion::fromRow(b)));
        b.uniqKey = QStringLiteral("EVM_56_0XACC_NATIVE"); // same key in other case
        // uniq_key is UNIQUE with NOCASE, so the upper-case key collides with the stored one.
        // insertOne() is a plain insert and reports this as a failure, where an upsert would
        // update the row.
        QVERIFY(!db->insertOne(AddressBalanceCompanion::fromRow(b)));

        const auto listed = db->tokens().findTokenByChainAndBalance(QStringLiteral("0xacc"), QStringLiteral("evm"),
                                                           QStringLiteral("56"))
                                .value();
        QCOMPARE(listed.size(), 2); // the hidden token is not listed
        // BNB comes first; it has both the balance and the higher sort value. Its hasBalance is 1
        // although the balance row above sets no amount.
        QCOMPARE(listed[0].token.symbol, QStringLiteral("BNB"));
        QCOMPARE(listed[0].hasBalance, qint64(1));
        QCOMPARE(listed[1].hasBalance, qint64(0));

        // Several account addresses can be asked for at once. 0xother matches nothing and 0xACC
        // matches the stored 0xAcc, which leaves one row.
        QCOMPARE(db->balances().findBalanceByChainCoin(QStringLiteral("evm"), QStringLiteral("56"),
                                            {QStringLiteral("0xother"), QStringLiteral("0xACC")})
                     .value()
                     .size(),
                 1);
        // An empty address list gives an empty result and not an error, nor does it mean every
        // address.
        QVERIFY(db->balances().findBalanceByChainCoin(QStringLiteral("evm"), QStringLiteral("56"), {}).value().isEmpty());
        QCOMPARE(db->tokens().oneTokenByChainAddress(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xtoken"))
                     .value()
                     ->symbol,
                 QStringLiteral("USDT"));
        // The address is matched without regard to case in updates as well: 0xTOKEN finds the
        // stored 0xToKeN, and one row changes.
        QCOMPARE(db->tokens().updateTokenShowStatus(0, QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xTOKEN"))
                     .value(),
                 qint64(1));
        // Both the account and the token address differ in case from the stored row, and it is
        // still deleted.
        QCOMPARE(db->balances().deleteBalanceByChainAndToken(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xacc"),
                                                  QStringLiteral("NATIVE"))
                     .value(),
                 qint64(1));
    }

    void historyQueries()
    {
        auto db = openNew();
        QVERIFY(db);
        // Seen from 0xme: one BNB transfer sent, one USDT transfer received, one approve call and
        // two pending transfers with no key. The pending ones spell the symbol in lower case, and
        // the addresses vary in case on purpose.
        QVERIFY(db->transactions().batchInsertUpdateTransactionsDatas(
            {tx(QStringLiteral("k1"), "0xMe", "0xYou", "native", "BNB", 10),
             tx(QStringLiteral("k2"), "0xYou", "0xme", "erc20", "USDT", 20),
             tx(QStringLiteral("k3"), "0xme", "0xDapp", "approve", "USDT", 30),
             tx(std::nullopt, "0xme", "0xYou", "erc20", "usdt", 40, -1),
             tx(std::nullopt, "0xme", "0xYou", "erc20", "usdt", 50, -1)}));
        // This query matches the address on either side, so the received transfer counts as well.
        // All five rows also prove that the two without a key were not merged into one.
        const auto all = db->transactions().findTransactionByChainAddress(QStringLiteral("evm"), QStringLiteral("56"),
                                                           QStringLiteral("0xME"), std::nullopt, false, 10, 0)
                             .value();
        QCOMPARE(all.size(), 5);
        QCOMPARE(all.first().timestamp, qint64(50)); // newest first
        // The rows at times 20 and 30 match. The two pending ones are stored as "usdt" and are
        // left out, unlike addresses, where case is ignored.
        QCOMPARE(db->transactions().findTransactionByChainAddress(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"),
                                                   QStringLiteral("USDT"), false, 10, 0)
                     .value()
                     .size(),
                 2); // symbol is case-sensitive
        // The flag adds contract calls of other symbols to the result. Here the approve call
        // already matches by its symbol and must not be listed twice, so the count does not grow.
        QCOMPARE(db->transactions().findTransactionByChainAddress(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"),
                                                   QStringLiteral("USDT"), true, 10, 0)
                     .value()
                     .size(),
                 2); // the approve call is USDT already
        // The same flag with another symbol: the BNB transfer at time 10 matches by symbol, and
        // the approve call at time 30 is added although its symbol is USDT. The USDT transfer at
        // time 20 stays out.
        QCOMPARE(db->transactions().findTransactionByChainAddress(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"),
                                                   QStringLiteral("BNB"), true, 10, 0)
                     .value()
                     .size(),
                 2); // BNB plus the contract call
        // 0xme sent four rows, but the approve call is not a transfer, which leaves three. The
        // empty symbol works like nullopt and filters nothing, or no row would match. Skipping one
        // of three leaves two, which just fills the page.
        QCOMPARE(db->transactions().findTransactionByChainFrom(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"),
                                                QString(), 2, 1)
                     .value()
                     .size(),
                 2); // page of 2 from offset 1 of three transfers
        // Only the USDT transfer at time 20 goes to 0xme.
        QCOMPARE(db->transactions().findTransactionByChainTo(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"),
                                              std::nullopt, 10, 0)
                     .value()
                     .size(),
                 1);
        // Other means neither a native nor a token transfer: of the five rows just the approve
        // call is left.
        QCOMPARE(db->transactions().findOtherTransaction(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"), 10, 0)
                     .value()
                     .size(),
                 1);
        QCOMPARE(db->transactions().findPendingTransaction(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"))
                     .value()
                     .size(),
                 2); // integer -1 matches the text '-1'; null keys never conflict
        // An offset past the last row gives an empty page and not an error, so a caller that pages
        // on simply gets nothing more.
        QVERIFY(db->transactions().findTransactionByChainFrom(QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xme"),
                                               std::nullopt, 10, 99)
                    .value()
                    .isEmpty());
    }

    // What each upsert keeps from the stored row.
    void upsertKeepRules()
    {
        auto db = openNew();
        QVERIFY(db);
        // Network: the user's rpc stays unless asked; logos and names follow the incoming row.
        NetworkCompanion net;
        // The row has the chain type and chain id of a default network, so it meets the stored row
        // on the unique index uidx_chain. The other values are chosen so that it shows for each
        // checked column which side won.
        net.set(&NetworkData::rpcUrl, QStringLiteral("https://new/"))
            .set(&NetworkData::chainid, QStringLiteral("56"))
            .set(&NetworkData::chainType, QStringLiteral("evm"))
            .set(&NetworkData::name, QStringLiteral("BSC"))
            .set(&NetworkData::symbol, QStringLiteral("BNB"))
            .set(&NetworkData::chainLogo, QString())
            .set(&NetworkData::coinLogo, QStringLiteral("c"))
            .set(&NetworkData::decimals, qint64(9))
            .set(&NetworkData::createdAt, qint64(5))
            .set(&NetworkData::updatedAt, qint64(5));
        // The stored row is read before the upsert, so the kept values are compared with what was
        // there and not with constants repeated in the test.
        const NetworkData before = *db->networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("56")).value();
        QVERIFY(db->networks().batchInsertUpdateNetworkDatas({net}));
        NetworkData after = *db->networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("56")).value();
        QCOMPARE(after.rpcUrl, before.rpcUrl);
        // The incoming 9 is ignored, so the decimals of a known network cannot be changed this
        // way. For a token the opposite holds, as the check further down shows.
        QCOMPARE(after.decimals, before.decimals);
        QCOMPARE(after.createdAt, before.createdAt);
        QCOMPARE(after.name, QStringLiteral("BSC"));
        QCOMPARE(after.coinLogo, QStringLiteral("c"));
        // The second argument asks for the rpc URL to be replaced as well. The same row is sent
        // again, so the flag is the only difference from the first call.
        QVERIFY(db->networks().batchInsertUpdateNetworkDatas({net}, true));
        QCOMPARE(db->networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("56")).value()->rpcUrl,
                 QStringLiteral("https://new/"));

        // Token: a hidden token stays hidden; an address in other case is the same token.
        QVERIFY(db->tokens().batchInsertUpdateTokenDatas({token("0xAAA", "A", 1, 1)}));
        // Hides the token the way a user would. The next upsert brings status 1 and must not undo
        // this.
        QCOMPARE(db->tokens().updateTokenShowStatus(0, QStringLiteral("evm"), QStringLiteral("56"), QStringLiteral("0xaaa"))
                     .value(),
                 qint64(1));
        // Every checked field differs from the stored row: symbol A2, 6 decimals, status 1 and the
        // address in lower case. As the address column ignores case, this is still a conflict and
        // not a second token.
        TokenCompanion renamed = token("0xaaa", "A2", 7, 1);
        renamed.set(&TokenData::decimals, qint64(6));
        QVERIFY(db->tokens().batchInsertUpdateTokenDatas({renamed}));
        const auto tokens = db->tokens().findTokenByChain(QStringLiteral("evm"), QStringLiteral("56")).value();
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens[0].symbol, QStringLiteral("A2"));
        QCOMPARE(tokens[0].decimals, qint64(6));
        // Status 0 stays although 1 came in, while the symbol and the decimals took the incoming
        // values.
        QCOMPARE(tokens[0].showStatus, std::optional<qint64>(0));
        // The first spelling of the address stays. For a DApp URL the rule is the other way round.
        QCOMPARE(tokens[0].address, QStringLiteral("0xAAA"));

        // DApp: the incoming URL spelling is stored; searched and checked marks stay.
        DappInfoCompanion dapp;
        dapp.set(&DappInfoData::url, QStringLiteral("https://d.example"))
            .set(&DappInfoData::name, QStringLiteral("D"))
            .set(&DappInfoData::createdAt, qint64(1))
            .set(&DappInfoData::updatedAt, qint64(1));
        QVERIFY(db->dapps().batchInsertUpdateDappDatas({dapp}));
        // Sets the mark that the next upsert has to leave alone. The URL is in capitals, and the
        // single changed row shows that it is matched without regard to case.
        QCOMPARE(db->dapps().updateDappSearchStatus(true, 9, QStringLiteral("HTTPS://D.EXAMPLE")).value(), qint64(1));
        // The same companion is used again. Setting a field a second time replaces its value, and
        // the two times set before go along unchanged. The URL differs from the stored one only in
        // the capital D.
        dapp.set(&DappInfoData::url, QStringLiteral("https://D.example")).set(&DappInfoData::name, QStringLiteral("D2"));
        QVERIFY(db->dapps().batchInsertUpdateDappDatas({dapp}));
        const auto dapps = db->dapps().findAllDapps().value();
        QCOMPARE(dapps.size(), 1);
        QCOMPARE(dapps[0].url, QStringLiteral("https://D.example"));
        QCOMPARE(dapps[0].isSearched, std::optional<bool>(true));
        // One changed row means that this update finds the DApp by a URL in yet another spelling.
        QCOMPARE(db->dapps().updateDapp(true, QStringLiteral("https://d.EXAMPLE")).value(), qint64(1));

        // Deleting a DApp removes its chains.
        QVERIFY(db->connection().exec("INSERT INTO dapp_chain (dapp_url) VALUES ('https://D.example')"));
        // The chain row goes through ON DELETE CASCADE. SQLite obeys that only on a connection
        // with foreign keys switched on, which is normally off by default, so this also checks how
        // AppDatabase sets up its connection.
        QVERIFY(db->connection().exec("DELETE FROM dapp_info"));
        QCOMPARE(db->select<DappChainData>("SELECT * FROM dapp_chain", {}).value().size(), 0);

        // Transaction: a pending record settles, keeping its hash and addresses.
        QVERIFY(db->transactions().batchInsertUpdateTransactionsDatas({tx(QStringLiteral("K"), "0xa", "0xb", "native", "BNB", 1, -1)}));
        // Key k meets the stored K because uniq_key ignores case. The sender, receiver, type and
        // time all differ from the pending record.
        TransactionsCompanion settled = tx(QStringLiteral("k"), "0xc", "0xd", "erc20", "BNB", 2, 0);
        // tx() would derive 0xh2 from the time; this sets a value that has no link to it. The
        // stored 0xh1 has to survive either way.
        settled.set(&Transaction::hash, QStringLiteral("0xother"));
        QVERIFY(db->transactions().batchInsertUpdateTransactionsDatas({settled}));
        const auto rows = db->select<Transaction>("SELECT * FROM transactions", {}).value();
        QCOMPARE(rows.size(), 1);
        // The status goes from -1 to 0 and the time from 1 to 2, both from the incoming row. The
        // sender 0xa and the hash 0xh1 stay from the pending one.
        QCOMPARE(rows[0].status, std::optional<qint64>(0));
        QCOMPARE(rows[0].fromAddress, QStringLiteral("0xa"));
        QCOMPARE(rows[0].hash, QStringLiteral("0xh1"));
        QCOMPARE(rows[0].timestamp, qint64(2));
    }

    // Open with recovery through the vault: new file, wrong key, leftover plain file.
    void openAndRecover()
    {
        qv::test::FakeSecretStore secrets;
        SecureStorageImpl vault(m_dir.path(), secrets);
        // A secret that has nothing to do with the database. The checks below look for it after
        // each recovery, because a recovery that cleared the vault would take the user's mnemonic
        // with it.
        secrets.items.insert(QStringLiteral("mnemonic-id"), QStringLiteral("envelope"));
        const QString file = WalletDbOpener::databasePath(m_dir.path(), QStringLiteral("uuid-1"));
        QVERIFY(file.endsWith(QStringLiteral(".sqlite")));

        {
            // initDB() is a coroutine; waitFor() runs the event loop until it is done, so the test
            // can go on in order. The second argument is true for the main window, which may
            // recover a file, and false for a DApp window, which may not.
            auto db = QCoro::waitFor(WalletDbOpener::initDB(file, true, &vault));
            QVERIFY2(db, qPrintable(db.error()));
            QVERIFY(secrets.items.contains(QStringLiteral("sqlite_passwd")));
            // One account, so that the later opens can tell the old database (count 1) from a new
            // one (count 0).
            QVERIFY(db.value()->insertOne(account("a1", "0x1", "56", "", 0)));
        }
        // Nothing keeps the database open now; the stored key opens it again.
        {
            auto db = QCoro::waitFor(WalletDbOpener::initDB(file, true, &vault));
            QVERIFY(db);
            // The old data is still there, so this open neither recovered the file nor made a new
            // key.
            QCOMPARE(db.value()->accounts().countWalletAccount().value(), qint64(1));
        }

        // The stored key no longer fits: in a DApp window the start fails and nothing moves.
        secrets.items.insert(QStringLiteral("sqlite_passwd"), QStringLiteral("another key"));
        QVERIFY(!QCoro::waitFor(WalletDbOpener::initDB(file, false, &vault)));
        // The failed start must leave the file in place, since the main window may still want to
        // set it aside.
        QVERIFY(QFile::exists(file));
        // In the main window the old file is moved aside, a new one made; the vault keeps its secrets.
        auto fresh = QCoro::waitFor(WalletDbOpener::initDB(file, true, &vault));
        QVERIFY2(fresh, qPrintable(fresh.error()));
        QCOMPARE(fresh.value()->accounts().countWalletAccount().value(), qint64(0));
        // The old file is renamed and not deleted, so its data is not lost. The part after the
        // mark varies, hence the pattern.
        const QStringList aside = QDir(m_dir.path()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
        QVERIFY(!aside.isEmpty());
        QCOMPARE(secrets.items.value(QStringLiteral("mnemonic-id")), QStringLiteral("envelope"));
        // Recovery keeps the stored key and makes no new one. The new database uses the same key
        // that did not fit the old file.
        QCOMPARE(secrets.items.value(QStringLiteral("sqlite_passwd")), QStringLiteral("another key"));
        // Puts a failure in place of the result, which drops the last reference to the database
        // and closes it before the next case starts.
        fresh = Result<std::shared_ptr<AppDatabase>>(fail(QString()));

        // A leftover plain file is moved aside too, and the vault stays.
        const QString plainFile = WalletDbOpener::databasePath(m_dir.path(), QStringLiteral("uuid-2"));
        {
            qv::sqlite::Database plain;
            QVERIFY(plain.open(plainFile));
            // SQLite writes the file header only with the first change, so without a table the
            // file would be empty and not recognised as a plain database.
            QVERIFY(plain.exec("CREATE TABLE t(x)"));
        }
        // Checks the starting point, so that the opposite result after the open can only come from
        // the replacement.
        QVERIFY(WalletDbOpener::looksPlainSqlite(plainFile));
        auto replaced = QCoro::waitFor(WalletDbOpener::initDB(plainFile, true, &vault));
        QVERIFY2(replaced, qPrintable(replaced.error()));
        QVERIFY(!WalletDbOpener::looksPlainSqlite(plainFile));
        QCOMPARE(secrets.items.value(QStringLiteral("mnemonic-id")), QStringLiteral("envelope"));
    }

    // No key is handed out that could not be stored; no database is made with it.
    void unstorableKeyCreatesNothing()
    {
        qv::test::FakeSecretStore secrets;
        // The store can be read and is empty, so initDB() has to make a key, and then fails to
        // save it. A database encrypted with a key that is lost at once could never be opened
        // again.
        secrets.failWrites = true;
        SecureStorageImpl vault(m_dir.path(), secrets);
        const QString file = WalletDbOpener::databasePath(m_dir.path(), QStringLiteral("uuid-3"));
        QVERIFY(!QCoro::waitFor(WalletDbOpener::initDB(file, true, &vault)));
        QVERIFY(!QFile::exists(file));
        // An unreadable secret store is not an empty one: no new key either.
        secrets.failWrites = false;
        // Now writing works but reading does not. If this were taken for an empty store, a new key
        // could overwrite the one that existing databases need.
        secrets.unavailable = true;
        QVERIFY(!QCoro::waitFor(WalletDbOpener::initDB(file, true, &vault)));
        // Nothing was written in either round, not even a key without a database.
        QVERIFY(secrets.items.isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    // Two windows opening at once share one database and one key.
    void concurrentOpensShareOne()
    {
        qv::test::FakeSecretStore secrets;
        // With asynchronous answers, both opens are under way before either has its key. With
        // immediate answers the first could finish before the second starts, and nothing would
        // overlap.
        secrets.async = true;
        // Two vaults over one secret store and one folder, as two windows would have them. They
        // share no state of their own, so the sharing has to happen in WalletDbOpener or in the
        // store.
        SecureStorageImpl a(m_dir.path(), secrets);
        SecureStorageImpl b(m_dir.path(), secrets);
        const QString file = WalletDbOpener::databasePath(m_dir.path(), QStringLiteral("uuid-4"));
        // The tasks are only started here and awaited below; waiting at once would make the opens
        // run one after the other. The second comes as a DApp window, which gets the shared
        // database as well.
        auto first = WalletDbOpener::initDB(file, true, &a);
        auto second = WalletDbOpener::initDB(file, false, &b);
        auto one = QCoro::waitFor(std::move(first));
        auto two = QCoro::waitFor(std::move(second));
        QVERIFY2(one && two, qPrintable(one.error() + two.error()));
        // The same object, not just the same file: both windows hold a reference to one
        // AppDatabase.
        QCOMPARE(one.value().get(), two.value().get());
        QVERIFY(one.value()->insertOne(account("a1", "0x1", "56", "", 0)));
        // The account written through one handle is seen at once through the other.
        QCOMPARE(two.value()->accounts().countWalletAccount().value(), qint64(1));
    }

    // The database key never lands in a plain file.
    void noSecretInPlainFiles()
    {
        qv::test::FakeSecretStore secrets;
        SecureStorageImpl vault(m_dir.path(), secrets);
        const QString file = WalletDbOpener::databasePath(m_dir.path(), QStringLiteral("uuid-5"));
        // The database stays open while the files are searched, so any journal files that exist
        // beside it are searched too.
        auto db = QCoro::waitFor(WalletDbOpener::initDB(file, true, &vault));
        QVERIFY(db);
        const QString key = secrets.items.value(QStringLiteral("sqlite_passwd"));
        // Makes sure there is a real key to look for. In a new store it is made by initDB() and
        // has 32 characters.
        QCOMPARE(key.size(), 32);
        // Searches the database file as well as everything around it, for the key exactly as it is
        // held in the secret store.
        QVERIFY(!allFileBytes(m_dir.path()).contains(key.toUtf8()));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("wallet_sqlite.key"))));
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated .moc file has to be included after the
// class, at the very end. That include stands outside the namespace because the generated code
// names the class in full.
QV_TEST_GUILESS_MAIN(TestWalletDb)

} // namespace tst_wallet_db

#include "tst_wallet_db.moc"
