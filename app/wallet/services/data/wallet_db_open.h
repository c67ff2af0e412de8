#pragma once

// Finding and opening the wallet database of this installation.
//
// The file is "<hex SHA-256 of db_uuid>.sqlite" in the application-support
// folder, keyed with the vault's database password. One AppDatabase per file
// and process: every window that opens the same file shares it, and two
// windows opening at once share one open (so neither can create the file with
// a key the other then replaces).
//
// What is never lost:
// - the vault is never wiped here: a missing file starts a new database and
//   the vault's secrets stay;
// - a file that does not open with the stored key, or a leftover plain SQLite
//   file, is moved aside (renamed "<name>.unreadable-<UTC time>", sidecars
//   too), never deleted, before a new one is created; only where recovery is
//   allowed (not in DApp windows, where such a file fails the start).

#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv::wallet {

class SecureStorageImpl;

// What an open did besides opening: tools report these, since each one means
// the wallet the user had may not be the one now open.
struct WalletDbOpenNotes
{
    bool newKey = false; // a new database password was made for a file that was there
    QString movedAside;  // the unreadable file's new name, empty when none was moved
};

class WalletDbOpener
{
public:
    // "<lower-case hex SHA-256 of the UTF-8 db_uuid>.sqlite" in `appSupportDir`.
    [[nodiscard]] static QString databasePath(const QString &appSupportDir, const QString &dbUuid);

    // True when the file starts with the plain SQLite header "SQLite format 3"
    // (and has at least 16 bytes); any error gives false.
    [[nodiscard]] static bool looksPlainSqlite(const QString &path);

    // Renames the file and its "-wal", "-shm" and "-journal" sidecars aside;
    // returns the new name of the main file (empty when there was none).
    [[nodiscard]] static Result<QString> moveAside(const QString &path);

    // Opens (or creates) the database at `path` with the vault's password.
    // `vault` (and `notes`, when given) must outlive the call. Without
    // `allowRecovery` an existing file is only opened: no new password is
    // made for it and nothing is moved aside.
    static QCoro::Task<Result<std::shared_ptr<AppDatabase>>> initDB(QString path, bool allowRecovery,
                                                                    SecureStorageImpl *vault,
                                                                    WalletDbOpenNotes *notes = nullptr);

    // The open database of `path` in this process, if any.
    [[nodiscard]] static std::shared_ptr<AppDatabase> openDatabase(const QString &path);
};

} // namespace qv::wallet
