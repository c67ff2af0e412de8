/*
 * Exercises the wallet's key-value store from the outside: values go in through StorageImpl or the
 * lower KvFileStore, and are checked both through the API and in the raw bytes of the file. A
 * restart is imitated by letting one StorageImpl go out of scope and opening another on the same
 * folders. The cases cover persistence, sharing between windows, recovery, secrets, profiles and
 * name checks, all below one temporary directory, apart from a single folder lookup. Entries one
 * test leaves in the usual documents folder are removed before the next runs.
 */
#include "app/wallet/storage/keys/crypto_hash.h"
#include "app/wallet/storage/kv/kv_file_store.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"

#include "testutil/file_mode.h"
#include "testutil/test_main.h"
#include "wallet/memory_secret_stores.h"
#include "platform/private_file.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace tst_kv_store {

using namespace qv::wallet;

namespace {

using MemorySecrets = qv::test::MemoryKvSecretStore;
// The fields mix strings, numbers and booleans so that an exact comparison after a restart also
// checks types. The two timestamps exceed 32 bits, so a store that narrowed integers would fail
// the comparison.
Json sampleAccount()
{
    return Json{{"id", 3},           {"account_id", "ab12"}, {"name", "Account 1"}, {"address", "0xAbC"},
                {"account_index", 0}, {"chainid", "1"},      {"chain_type", "evm"}, {"wallet_id", "w1"},
                {"sort", 0},         {"public_key", ""},     {"type", 0},           {"is_backup", false},
                {"asset_hidden", false}, {"card_id", ""},    {"created_at", 1700000000000LL},
                {"updated_at", 1700000000001LL}};
}

// A file that cannot be opened reads as empty, so a check that some text is present then fails as
// an ordinary test failure.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestKvStore : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of this object and deleted with it, so a test using folders other than
    // docs() has to clear them itself.
    QTemporaryDir m_dir;
    QString docs() const { return m_dir.filePath(QStringLiteral("Documents")); }
    // Gives equal paths on each call, which is what lets a second StorageImpl::init(folders())
    // find the first one's file.
    WalletFolders folders() const { return WalletFolders(m_dir.filePath(QStringLiteral("support")), docs()); }
    QString storePath() const { return docs() + u'/' + StorageImpl::kFileName.toString(); }

private slots:
    // Qt Test runs this before each test function and each data row. Only the documents folder is
    // emptied; the support folder stays.
    void init() { QDir(docs()).removeRecursively(); }

    void initNeedsResolvedFolders()
    {
        QString error;
        // Folders that were never resolved must give an error result with a message, not a store
        // at some default place.
        const auto failed = StorageImpl::init(WalletFolders(), nullptr);
        QVERIFY(!failed);
        error = failed.error();
        QVERIFY(!error.isEmpty());
        WalletFolders f;
        f.initDirectory();
        QVERIFY(f.isInitialized()); // the platform's application data folder
        const QString before = f.appSupportDir();
        // A repeated call must leave the folder as it was, so callers need not track whether it
        // was resolved already.
        f.initDirectory();
        QCOMPARE(f.appSupportDir(), before);
    }

    // Entries survive a restart; the files are private to the user.
    void persistsAcrossRestart()
    {
        // Declared outside the block because the id is compared again after the first store is
        // gone.
        QString dbUuid;
        {
            auto s = StorageImpl::init(folders()).value();
            QVERIFY(s);
            QCOMPARE(s->getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
            QVERIFY(s->changeCurrentAccount(sampleAccount()));
            QCOMPARE(s->getCurrentAccount().value, sampleAccount());
            QVERIFY(s->saveAppConfig(QStringLiteral("{\"swap\":true}")));
            // Read after the account and config are set: the check below that nothing is pending
            // covers the whole store, so those two entries are on disk by then as well.
            dbUuid = s->readDbUuid();
            QCOMPARE(s->readDbUuid(), dbUuid); // same text on the second call
            // A UUID as text without braces: 32 hex digits and 4 hyphens.
            QCOMPARE(dbUuid.size(), 36);
            QVERIFY(!s->store().hasPendingWrite()); // db_uuid is written at once
            QVERIFY(readAll(storePath()).contains(dbUuid.toUtf8()));
        }
        // Octal mode: the owner may read and write, group and others have no access. The backup
        // holds the same kind of data, so it is held to the same rule.
        QCOMPARE(qv::test::fileMode(storePath()), 0600);
        QCOMPARE(qv::test::fileMode(storePath() + QStringLiteral(".bak")), 0600);

        auto s = StorageImpl::init(folders()).value();
        QVERIFY(s);
        QCOMPARE(s->readDbUuid(), dbUuid);
        QCOMPARE(s->appConfig().value_or(QString()), QStringLiteral("{\"swap\":true}"));
        const auto account = s->getCurrentAccount();
        QCOMPARE(account.status, StorageImpl::StoredAccount::Status::Found);
        QCOMPARE(account.value, sampleAccount());
        QVERIFY(s->deleteData());
        QCOMPARE(s->getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
        // Opened while s is still alive, so the deletion must show both in the open store and to a
        // newcomer.
        QCOMPARE(StorageImpl::init(folders()).value()->getCurrentAccount().status,
                 StorageImpl::StoredAccount::Status::Missing);
    }

    // Two windows' wallet stores starting together are views of one file: they
    // agree on the database id and keep each other's entries.
    void windowsShareOneStore()
    {
        auto a = StorageImpl::init(folders()).value();
        auto b = StorageImpl::init(folders()).value();
        QVERIFY(a && b);
        const QString id = b->readDbUuid();
        QCOMPARE(a->readDbUuid(), id);
        QVERIFY(readAll(storePath()).contains(id.toUtf8()));
        QVERIFY(a->saveAppConfig(QStringLiteral("cfg")));
        QVERIFY(b->changeCurrentAccount(sampleAccount()));
        // Written through b and read through a with no flush in between, so both must see one set
        // of values in memory.
        QCOMPARE(a->getCurrentAccount().value, sampleAccount());
        // Both views are released before c opens, so what c finds has outlived them.
        a.reset();
        b.reset();
        auto c = StorageImpl::init(folders()).value();
        QCOMPARE(c->readDbUuid(), id);
        QCOMPARE(c->appConfig().value_or(QString()), QStringLiteral("cfg"));
        QCOMPARE(c->getCurrentAccount().status, StorageImpl::StoredAccount::Status::Found);
    }

    // Reloading reads what another program wrote and keeps a write still pending.
    void reloadKeepsPendingWrites()
    {
        KvFileStore store(storePath());
        QVERIFY(store.load());
        // Keeps the timed write from running during the test, so the flush() calls alone decide
        // when the file changes.
        store.setWriteDelay(std::chrono::hours(1));
        store.set("kept", "1");
        store.set("dropped", "x");
        QVERIFY(store.flush());
        // From here the removal and the new entry exist in memory only, while the file still holds
        // kept and dropped.
        store.remove("dropped");
        store.set("pending", "p");
        {
            // The block closes the file, which pushes the bytes to disk before the next load.
            QFile f(storePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(R"({"outside":"o","dropped":"x"})");
        }
        KvFileStore second(storePath());
        QVERIFY(second.load()); // a later window's start reads the file again
        // Read through the first store although the second did the loading. The merge starts from
        // the file, outside=o and dropped=x, then applies the unsaved changes: pending=p is added
        // and dropped is removed again.
        QCOMPARE(store.text("outside").value_or(QString()), QStringLiteral("o"));
        QCOMPARE(store.text("pending").value_or(QString()), QStringLiteral("p"));
        QVERIFY(!store.contains("dropped"));
        // This entry had already been flushed, so it was no longer a pending change, and the other
        // program's file without it wins.
        QVERIFY(!store.contains("kept"));
        // The second store set nothing itself; it reports the first one's unsaved changes and can
        // flush them.
        QVERIFY(second.hasPendingWrite());
        QVERIFY(second.flush());
        const QByteArray onDisk = readAll(storePath());
        QVERIFY(onDisk.contains("pending") && onDisk.contains("outside") && !onDisk.contains("dropped"));
    }

    void installDateIsWrittenOnce()
    {
        auto s = StorageImpl::init(folders()).value();
        QVERIFY(s->saveFirstInstallDate());
        const QString first = s->installDate().value_or(QString());
        QCOMPARE(first.size(), 10); // whole seconds for present-day clocks
        QVERIFY(first.toLongLong() <= QDateTime::currentSecsSinceEpoch());

        // Set directly in the store, since saveFirstInstallDate() leaves an existing date alone,
        // as the next lines check.
        s->store().set("install_date", "1600000000");
        QVERIFY(s->saveFirstInstallDate());
        QCOMPARE(s->installDate().value_or(QString()), QStringLiteral("1600000000"));
        // A blank entry does not count as a date, so the next call fills in the current time.
        s->store().set("install_date", "");
        QVERIFY(s->saveFirstInstallDate());
        QCOMPARE(s->installDate().value_or(QString()).size(), 10);
    }

    void currentAccountThatIsNotAnObject()
    {
        auto s = StorageImpl::init(folders()).value();
        // Text that is no JSON object gets its own status, so a caller can tell a damaged entry
        // from one that was never stored.
        s->store().set("current_account", "garbage");
        QCOMPARE(s->getCurrentAccount().status, StorageImpl::StoredAccount::Status::NotAnObject);
    }

    // The backend token never reaches the plain file; one left there by an older
    // program moves into the secret store.
    void tokenStaysOutOfThePlainFile()
    {
        // Lives outside the block so that it outlasts the first store, as a real secret store
        // outlasts the program.
        MemorySecrets secrets;
        {
            auto s = StorageImpl::init(folders(), &secrets).value();
            QVERIFY(s->saveToken(QStringLiteral("bearer-secret")));
            QCOMPARE(s->token().value_or(QString()), QStringLiteral("bearer-secret"));
            // Puts anything still held in memory into the file, so the search below looks at
            // everything the store would write.
            QVERIFY(s->store().flush());
        }
        QVERIFY(!readAll(storePath()).contains("bearer-secret"));
        QCOMPARE(StorageImpl::init(folders(), &secrets).value()->token().value_or(QString()), QStringLiteral("bearer-secret"));

        {
            // Plants the token through the plain file store, bypassing StorageImpl, which would
            // have put it in the secret store.
            KvFileStore legacy(storePath());
            QVERIFY(legacy.load());
            legacy.set("token", "old-token");
            QVERIFY(legacy.flush());
        }
        // Starts without entries, so the old token can only come from the plain file; the first
        // secret store already holds another one.
        MemorySecrets fresh;
        auto s = StorageImpl::init(folders(), &fresh).value();
        QCOMPARE(s->token().value_or(QString()), QStringLiteral("old-token"));
        QCOMPARE(fresh.values.value(StorageImpl::kTokenSecretKey.toString()), QStringLiteral("old-token"));
        QVERIFY(!readAll(storePath()).contains("old-token"));
        // The backup repeats the store's contents, so removing the token from the main file alone
        // would leave a readable copy. The test does not flush here: both files must be rewritten
        // by the move itself.
        QVERIFY(!readAll(storePath() + QStringLiteral(".bak")).contains("old-token"));
    }

    // A damaged main file is replaced by its backup; nothing stored is lost.
    void recoversFromBackup()
    {
        {
            auto s = StorageImpl::init(folders()).value();
            QVERIFY(s->saveAppConfig(QStringLiteral("cfg")));
        }
        {
            QFile f(storePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Cut off in the middle of a key, as an interrupted write would leave it, so it cannot
            // be parsed.
            f.write("{\"app_con");
        }
        auto s = StorageImpl::init(folders()).value();
        QCOMPARE(s->appConfig().value_or(QString()), QStringLiteral("cfg"));
        // After the flush the main file must hold the recovered entry itself, no longer relying on
        // the backup.
        QVERIFY(s->store().flush());
        QVERIFY(readAll(storePath()).contains("cfg"));
    }

    // The user's own store lies in the desktop's documents folder; a named
    // profile (QV_PROFILE) keeps its own, so a second profile never sees the
    // first one's current account.
    void profilesKeepTheirOwnStore()
    {
        const QByteArray keys[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "QV_PROFILE"};
        QHash<QByteArray, QByteArray> saved;
        for (const QByteArray &k : keys)
            saved.insert(k, qgetenv(k.constData()));
        // Runs on every way out, including the early return of a failed check, so later tests get
        // the real environment back. A null saved value means the variable was not set, so it is
        // unset again instead of being set to an empty text.
        const auto restore = qScopeGuard([&] {
            for (const QByteArray &k : keys)
                saved.value(k).isNull() ? qunsetenv(k.constData()) : qputenv(k.constData(), saved.value(k));
        });
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        // On Linux, Qt looks here for the user's folder settings; pointing it at a bare folder
        // makes the documents folder fall back to Documents below HOME.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        const auto started = [](const char *profile) {
            // Has to be set before the folders are resolved, because the profile decides where
            // they lie.
            qputenv("QV_PROFILE", profile);
            WalletFolders f;
            f.initDirectory();
            return f;
        };
        QCOMPARE(QDir(started("").documentsDir()).absolutePath(), QDir(m_dir.filePath(QStringLiteral("home/Documents"))).absolutePath());
        QCOMPARE(started("../x").documentsDir(), started("").documentsDir()); // not a profile name
        const WalletFolders bobFolders = started("bob");
        QVERIFY(bobFolders.documentsDir().startsWith(m_dir.filePath(QStringLiteral("data"))));
        {
            auto bob = StorageImpl::init(bobFolders).value();
            // The block ends after this so that bob's store is closed before its file is looked
            // for.
            QVERIFY(bob->changeCurrentAccount(sampleAccount()));
        }
        QVERIFY(QFileInfo::exists(bobFolders.documentsDir() + u'/' + StorageImpl::kFileName.toString()));
        auto carol = StorageImpl::init(started("carol")).value();
        QCOMPARE(carol->getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
        auto own = StorageImpl::init(started("")).value();
        QCOMPARE(own->getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
    }

    // A profile whose wallet database was named by the store in the shared
    // folder (before profiles had their own) takes that store, without the
    // remembered current account, and the boxes; a profile without that
    // database starts empty.
    void profileTakesTheSharedStoreItsDatabaseNeeds()
    {
        const QString shared = m_dir.filePath(QStringLiteral("shared"));
        const QString support = m_dir.filePath(QStringLiteral("support-bob"));
        QDir(shared).removeRecursively();
        QDir(support).removeRecursively();
        QString dbUuid;
        {
            // Plays the time before profiles had their own folder: the profile's support folder
            // together with the shared documents folder.
            auto s = StorageImpl::init(WalletFolders(support, shared)).value();
            dbUuid = s->readDbUuid();
            QVERIFY(s->changeCurrentAccount(sampleAccount()));
            QVERIFY(s->saveAppConfig(QStringLiteral("{\"swap\":true}")));
            QVERIFY(s->store().flush());
        }
        QVERIFY(qv::writePrivateFile(shared + QStringLiteral("/custom_rpc.qvbox"), "box"));
        const QString own = m_dir.filePath(QStringLiteral("own-docs"));
        QDir(own).removeRecursively();

        // No database of that store in this profile: nothing is taken.
        QCOMPARE(StorageImpl::init(WalletFolders(support, own, shared)).value()->store().contains("db_uuid"), false);
        // Removes whatever the first attempt left, so the second one again starts without a store
        // of its own.
        QDir(own).removeRecursively();

        // The database is recognised by its file name, the hash of the id's text plus the
        // extension; the two bytes inside are no real database.
        QVERIFY(qv::writePrivateFile(support + u'/' + hash256(dbUuid) + QStringLiteral(".sqlite"), "db"));
        auto s = StorageImpl::init(WalletFolders(support, own, shared)).value();
        QCOMPARE(s->readDbUuid(), dbUuid);
        QCOMPARE(s->appConfig().value_or(QString()), QStringLiteral("{\"swap\":true}"));
        QCOMPARE(s->getCurrentAccount().status, StorageImpl::StoredAccount::Status::Missing);
        QCOMPARE(readAll(own + QStringLiteral("/custom_rpc.qvbox")), QByteArray("box"));
        QCOMPARE(qv::test::fileMode(own + u'/' + StorageImpl::kFileName.toString()), 0600);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "track_event" << true;
        // Two dots are refused only as the whole name; inside a longer one they do not lead to the
        // parent folder.
        QTest::newRow("dots inside") << "a..b" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("current") << "." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "../etc" << false;
        QTest::newRow("nested") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // Joined from pieces because a plain C string would end at the NUL and arrive as the
        // harmless name "a".
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
    }

    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(WalletFolders::isSafeName(name), safe);
        const auto path = WalletFolders::childPath(m_dir.path(), name);
        // Both functions must agree: a refused name yields no path at all, so there is nothing to
        // open by mistake.
        QCOMPARE(path.has_value(), safe);
        // The path may be read only when there is one. Its parent must be the given folder itself,
        // so "a..b" lands directly inside it.
        if (safe)
            QCOMPARE(QFileInfo(*path).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    }
};

QV_TEST_GUILESS_MAIN(TestKvStore)

} // namespace tst_kv_store

#include "tst_kv_store.moc"
