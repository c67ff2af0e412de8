/*
 * Carries out db-init and db-dump on a wallet folder. runDbCommand() checks the folder and sets up
 * a guard for it, then openAndDump() opens the key-value store, uses the uuid stored there to find
 * the database and set up the vault, and opens the database. The result is one JSON object with
 * the path, the schema version and a row count for each table. When db-dump fails, the guard puts
 * the folder back.
 */
#include "tools/walletcli/db_commands.h"

#include "tools/walletcli/cli_output.h"
#include "tools/walletcli/folder_guard.h"
#include "tools/walletcli/open_report.h"

#include "app/core/json/json.h"
#include "app/wallet/services/data/wallet_db_open.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "platform/secure_storage.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>

#include <cstdio>
#include <iostream>

using namespace qv::wallet;

namespace {

// The names go into the SQL text as they are, so only plain table names belong here.
const char *const kTables[] = {"wallet",       "account_address", "network",    "token",      "address_balance",
                               "dapp_connect", "transactions",    "dapp_info",  "dapp_chain", "system_message"};

int openAndDump(const QString &command, const QString &dir)
{
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return failWith(QStringLiteral("cannot use folder \"%1\"").arg(dir));
    const QString folder = QDir(dir).absolutePath();
    const WalletFolders folders(folder, folder);
    Result<std::unique_ptr<StorageImpl>> opened = StorageImpl::init(folders);
    if (!opened)
        return failWith(opened.error());
    const std::unique_ptr<StorageImpl> kv = std::move(opened).value();
    const QString path = WalletDbOpener::databasePath(folder, kv->readDbUuid());
    // Can only be checked now, because the path depends on the uuid in the key-value store opened
    // above.
    if (command == QLatin1String("db-dump") && !QFile::exists(path))
        return failWith(QStringLiteral("no wallet database in \"%1\" (run db-init first)").arg(folder));

    SecureStorage storage;
    SecureStorageSecrets secrets(storage);
    SecureStorageImpl vault(folder, secrets, kv->readDbUuid());
    // db-dump only reads: it never makes a key or moves the database aside.
    const bool allowRecovery = command == QLatin1String("db-init");
    WalletDbOpenNotes notes;
    auto db = QCoro::waitFor(WalletDbOpener::initDB(path, allowRecovery, &vault, &notes));
    if (!db)
        return failWith(db.error());
    if (Status recovered = reportRecovery(notes); !recovered)
        return failWith(recovered.error());

    Json out = Json::object();
    out["path"] = path.toStdString();
    out["user_version"] = db.value()->connection().userVersion();
    Json tables = Json::object();
    for (const char *table : kTables) {
        auto s = db.value()->connection().prepare(std::string("SELECT count(*) FROM \"") + table + "\"");
        // A count of -1 means the query gave no row, which keeps it apart from an empty table's 0.
        tables[table] = s.step() == qv::sqlite::Statement::Step::Row ? s.columnInt(0) : -1;
    }
    out["tables"] = tables;
    std::cout << qv::json::dump(out) << std::endl;
    return 0;
}

} // namespace

int runDbCommand(int argc, char **argv, const QString &command, const QString &dir)
{
    // waitFor() in openAndDump() runs an event loop, which needs the application object.
    QCoreApplication app(argc, argv);
    // db-dump only reads: it creates neither the folder nor its files.
    const bool dump = command == QLatin1String("db-dump");
    if (dump && !dir.isEmpty() && !QFileInfo(dir).isDir())
        return failWith(QStringLiteral("no wallet folder \"%1\" (run db-init first)").arg(dir));
    // Created before anything in the folder is opened, so that it can put back the earlier state.
    const FolderGuard guard(dir);
    const int status = openAndDump(command, dir);
    if (dump && status != 0)
        guard.restore();
    return status;
}
