/*
 * Turns a database path into one shared AppDatabase per file. initDB asks the registry of open
 * databases first, then the map of opens in flight, and only when both have nothing does it open
 * the file itself: a plain leftover is moved away, the vault gives the key, the file is opened and
 * the result is registered. Both maps are keyed by qv::fileIdentity(path), so lookups must use
 * that and not the raw path. They are plain statics without a lock, so calls belong on one thread.
 */
#include "app/wallet/services/data/wallet_db_open.h"

#include "app/core/async/signal_wait.h"
#include "platform/log.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "platform/private_file.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace qv::wallet {

namespace {

// One open in flight for a file; later callers wait for its end.
class OpenGate : public QObject
{
    Q_OBJECT
public:
    // Empty until the open has ended; a waiter that finds it set copies it, whether success or
    // failure.
    std::optional<Result<std::shared_ptr<AppDatabase>>> result;
Q_SIGNALS:
    void finished();
};

// The weak pointers do not keep a database open: once its last user lets go, lock() gives null and
// the next initDB opens the file anew.
QHash<QString, std::weak_ptr<AppDatabase>> &registry()
{
    static QHash<QString, std::weak_ptr<AppDatabase>> databases;
    return databases;
}

QHash<QString, QPointer<OpenGate>> &gates()
{
    static QHash<QString, QPointer<OpenGate>> pending;
    return pending;
}

// Only the "not a database" error leads to a second try; other errors return with the file left in
// place. The second open uses the same key on a path that is now free. `movedAside` is set before
// it, so the new name is reported even if that open fails.
Result<std::unique_ptr<AppDatabase>> openRecovering(const QString &path, const QByteArray &key, bool allowRecovery,
                                                    QString &movedAside)
{
    Result<std::unique_ptr<AppDatabase>> db = AppDatabase::open(path, key);
    if (db || !allowRecovery || !AppDatabase::isNotADatabase(db.error()))
        return db;
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("PC wallet sqlite is not a database (code 26), moving it aside and reopening: ")
              + db.error());
    const Result<QString> moved = WalletDbOpener::moveAside(path);
    if (!moved)
        return fail(moved.error());
    qv::log::entry(qv::log::wallet(), qv::log::Level::Info, u"[Wallet] ", QStringLiteral("unreadable wallet database kept as ") + moved.value());
    movedAside = moved.value();
    return AppDatabase::open(path, key);
}

} // namespace

QString WalletDbOpener::databasePath(const QString &appSupportDir, const QString &dbUuid)
{
    return appSupportDir + u'/' + hash256(dbUuid) + QStringLiteral(".sqlite");
}

bool WalletDbOpener::looksPlainSqlite(const QString &path)
{
    QFile f(path);
    // The SQLite header is 16 bytes, the 15 characters compared below and a closing zero byte, so
    // a shorter file cannot be a plain database.
    if (!f.exists() || f.size() < 16 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(15);
    return head.size() == 15 && head == QByteArrayLiteral("SQLite format 3");
}

Result<QString> WalletDbOpener::moveAside(const QString &path)
{
    // One stamp serves all four names, so the renamed set stays recognisable as one. The suffix
    // stays last: "a.sqlite-wal" becomes "a.sqlite.unreadable-<stamp>-wal", which still pairs with
    // its renamed main file.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString movedMain;
    // The sidecars must go too, since SQLite would take a journal left at the old name as
    // belonging to the new database.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                  QStringLiteral("-journal")}) {
        const QString from = path + suffix;
        if (!QFile::exists(from))
            continue;
        const QString to = path + QStringLiteral(".unreadable-") + stamp + suffix;
        if (!QFile::rename(from, to))
            return fail(QStringLiteral("cannot move aside ") + from);
        if (suffix.isEmpty())
            movedMain = to;
    }
    return movedMain;
}

std::shared_ptr<AppDatabase> WalletDbOpener::openDatabase(const QString &path)
{
    return registry().value(qv::fileIdentity(path)).lock();
}

QCoro::Task<Result<std::shared_ptr<AppDatabase>>> WalletDbOpener::initDB(QString path, bool allowRecovery,
                                                                         SecureStorageImpl *vault,
                                                                         WalletDbOpenNotes *notes)
{
    const QString id = qv::fileIdentity(path);
    // An open database is returned as it is: `allowRecovery`, `vault` and `notes` play no part
    // here.
    if (std::shared_ptr<AppDatabase> open = registry().value(id).lock())
        co_return open;
    if (QPointer<OpenGate> gate = gates().value(id)) {
        auto signalled = qv::signalOrGone(gate.data(), &OpenGate::finished);
        co_await signalled;
        // The gate may have been deleted during the wait, hence the test before its result is
        // read; the registry is then the last place to look.
        if (gate && gate->result)
            co_return *gate->result;
        if (std::shared_ptr<AppDatabase> open = registry().value(id).lock())
            co_return open;
        co_return fail(QStringLiteral("wallet database open was abandoned"));
    }

    auto *gate = new OpenGate;
    // Entered before the first wait below, so a second call for the file finds the gate.
    gates().insert(id, gate);
    // Each return from here on must pass through this, or the gate stays in the map and later
    // callers wait on it. The result is set before the signal for the waiters to read, and the
    // gate leaves the map first so that a resumed waiter's new call does not meet it.
    const auto finish = [&](Result<std::shared_ptr<AppDatabase>> result) {
        gate->result = result;
        gates().remove(id);
        emit gate->finished(); // waiters resume here and copy the result
        gate->result.reset();  // the gate must not keep the database open
        gate->deleteLater();
        return result;
    };

    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("cipherDBPath = ") + path);
    if (allowRecovery && looksPlainSqlite(path)) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("found leftover plaintext sqlite at ") + path + QStringLiteral(", moving it aside"));
        const Result<QString> moved = moveAside(path);
        if (!moved)
            co_return finish(fail(moved.error()));
        if (notes)
            notes->movedAside = moved.value();
    }
    if (!vault)
        co_return finish(fail(QStringLiteral("no vault")));
    // A new password for a file that exists would make it unreadable: only
    // where recovery is allowed.
    const bool exists = QFile::exists(path);
    bool newKey = false;
    // `exists` was read after the plain file was moved, so such a leftover counts as absent and a
    // new key may be made even without recovery.
    const Result<QString> key = co_await vault->getSqlitePasswd(exists, allowRecovery || !exists, &newKey);
    if (!key)
        co_return finish(fail(key.error()));
    if (notes)
        notes->newKey = newKey && exists;

    // Kept apart from the notes so that an empty value here does not overwrite the name of a plain
    // file moved earlier.
    QString movedAside;
    Result<std::unique_ptr<AppDatabase>> db = openRecovering(path, key.value().toUtf8(), allowRecovery, movedAside);
    if (notes && !movedAside.isEmpty())
        notes->movedAside = movedAside;
    if (!db)
        co_return finish(fail(db.error()));
    std::shared_ptr<AppDatabase> shared(std::move(db).value().release());
    if (const Result<qint64> count = shared->dbConnect())
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("sqlite_master count = ") + QString::number(count.value()));
    // Registered before finish() wakes the waiters, so they can already find it.
    registry().insert(id, shared);
    co_return finish(shared);
}

} // namespace qv::wallet

#include "wallet_db_open.moc"
