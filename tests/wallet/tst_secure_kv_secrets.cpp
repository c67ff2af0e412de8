/*
 * Checks where the wallet's token lives: it moves from the plain key-value file into the system
 * keyring when one answers, and stays in the file when none does. Both tests write a plain file
 * first, load the secret store, and then hand it to StorageImpl::init, which does the move. The
 * second case needs a process without a session bus, so the test program starts itself again with
 * a changed environment.
 */
#include "app/wallet/storage/kv/kv_file_store.h"
#include "app/wallet/storage/kv/secure_kv_secret_store.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/kv/wallet_folders.h"
#include "platform/secure_storage.h"
#include "testutil/test_main.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace tst_secure_kv_secrets {

using namespace qv::wallet;

// The wallet key-value store's token in a real Secret Service (the test runs
// inside with_test_keyring.sh).
class TestSecureKvSecrets : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString docs() const { return m_dir.filePath(QStringLiteral("Documents")); }
    WalletFolders folders() const { return WalletFolders(m_dir.filePath(QStringLiteral("support")), docs()); }
    QString storePath() const { return docs() + u'/' + StorageImpl::kFileName.toString(); }
    static QStringList keys() { return {StorageImpl::kTokenSecretKey.toString()}; }

    // Puts the token into the plain file as the starting state; it must run before
    // StorageImpl::init, which looks for it there.
    void writeLegacyToken(const QString &token)
    {
        QVERIFY(QDir().mkpath(docs()));
        KvFileStore legacy(storePath());
        (void)legacy.load(); // a new file: nothing to read yet
        legacy.set("token", token.toStdString());
        QVERIFY(legacy.flush());
    }
    QByteArray plainFile() const
    {
        QFile f(storePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void tokenMovesIntoTheKeyring()
    {
        // The child process has no keyring to talk to, so this test would fail there.
        if (!qEnvironmentVariableIsEmpty("QV_SECURE_KV_CHILD"))
            QSKIP("parent only");
        SecureStorage storage(QStringLiteral("qv.test.walletkv"));
        writeLegacyToken(QStringLiteral("legacy-bearer"));
        {
            // The inner scope ends the first store and its secrets before both are loaded again
            // below, as after a restart.
            auto secrets = QCoro::waitFor(SecureKvSecretStore::load(&storage, keys()));
            QVERIFY(secrets->available());
            auto kv = StorageImpl::init(folders(), secrets.get()).value();
            QCOMPARE(kv->token().value_or(QString()), QStringLiteral("legacy-bearer"));
            QVERIFY(!plainFile().contains("legacy-bearer"));
            // Waits until the token has been written out, since the next check reads the keyring
            // directly and not through this store.
            QVERIFY(QCoro::waitFor(secrets->flush()));
        }
        QCOMPARE(QCoro::waitFor(storage.read(StorageImpl::kTokenSecretKey.toString())).value,
                 QStringLiteral("legacy-bearer"));

        // A later start reads it back; a new token replaces it in the keyring.
        auto secrets = QCoro::waitFor(SecureKvSecretStore::load(&storage, keys()));
        auto kv = StorageImpl::init(folders(), secrets.get()).value();
        QCOMPARE(kv->token().value_or(QString()), QStringLiteral("legacy-bearer"));
        QVERIFY(kv->saveToken(QStringLiteral("fresh-bearer")));
        // Two saves with no flush between them: the later one must win.
        QVERIFY(kv->saveToken(QStringLiteral("fresher-bearer")));
        QVERIFY(QCoro::waitFor(secrets->flush()));
        QCOMPARE(QCoro::waitFor(storage.read(StorageImpl::kTokenSecretKey.toString())).value,
                 QStringLiteral("fresher-bearer"));
        // The word is part of all three tokens, so one search covers them.
        QVERIFY(!plainFile().contains("bearer"));
    }

    // Without a secret store the token found in the plain file stays there:
    // moving it nowhere would lose it.
    void withoutSecretStoreTheTokenStays()
    {
        if (qEnvironmentVariableIsEmpty("QV_SECURE_KV_CHILD")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Points at a socket that does not exist, so the child finds no session bus and thus
            // no Secret Service.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/qv-no-bus"));
            env.insert(QStringLiteral("QV_SECURE_KV_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), qv::test::childArguments({QStringLiteral("withoutSecretStoreTheTokenStays")}));
            QVERIFY(child.waitForFinished(60000));
            QVERIFY2(child.exitCode() == 0, child.readAll().constData());
            return;
        }
        SecureStorage storage(QStringLiteral("qv.test.walletkv"));
        writeLegacyToken(QStringLiteral("kept-bearer"));
        auto secrets = QCoro::waitFor(SecureKvSecretStore::load(&storage, keys()));
        QVERIFY(!secrets->available());
        auto kv = StorageImpl::init(folders(), secrets.get()).value();
        QVERIFY(plainFile().contains("kept-bearer"));
        // With no keyring a new token is reported as not saved.
        QVERIFY(!kv->saveToken(QStringLiteral("new-bearer")));
    }
};

QV_TEST_GUILESS_MAIN(TestSecureKvSecrets)

} // namespace tst_secure_kv_secrets

#include "tst_secure_kv_secrets.moc"
