// The secret vault over an in-memory secret store.

#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "app/wallet/storage/vault/aes_helper.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"

#include "testutil/test_main.h"
#include "wallet/fake_secret_store.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace tst_wallet_vault {

using namespace qv::wallet;

namespace {

// A prompt that types scripted passwords.
class ScriptedPrompt : public WalletPasswordPrompt
{
public:
    // A test may change this between calls; an empty list acts like a user who closes the prompt.
    QStringList typed;          // tried in order by askExisting
    std::optional<QString> set; // what askNew answers
    int asked = 0;

    // Passes each scripted password to verify and stops at the first one it accepts. The answer is
    // what verify returns, not the typed text, so the vault can hand back the unlocked secret
    // through the prompt.
    QCoro::Task<std::optional<QString>>
    askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify) override
    {
        ++asked;
        for (const QString &t : typed) {
            if (std::optional<QString> r = co_await verify(t))
                co_return r;
        }
        co_return std::nullopt; // closed
    }
    QCoro::Task<std::optional<QString>> askNew() override
    {
        ++asked;
        co_return set;
    }
};

// 32 bytes as 64 hex digits, without the 0x that getPrivateKeyHex puts in front.
const char *kKeyHex = "4646464646464646464646464646464646464646464646464646464646464646";

} // namespace

class TestWalletVault : public QObject
{
    Q_OBJECT
private:
    // Shared by all the tests as the vault's folder; init() empties it before each one.
    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Creates the parent folders as well, so a test can place an entry in wallet_vault before the
    // vault has made that folder. The file is closed, and its text written out, when f goes out of
    // scope.
    static void writeText(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    void init()
    {
        // removeRecursively() deletes the folder itself too, so it has to be made again before a
        // vault or a database is opened in it.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Keys become file names inside the vault folder. Each character that does not fit turns into
    // an underscore, and a key that would leave no usable name, such as "..", becomes "item", so
    // that no key can point outside the folder.
    void safeKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("file");
        QTest::newRow("hex id") << "ab12" << "ab12";
        QTest::newRow("slash and space") << "a/b c" << "a_b_c";
        QTest::newRow("empty") << "" << "item";
        QTest::newRow("dots") << ".." << "item";
    }
    void safeKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, file);
        QCOMPARE(SecureStorageImpl::safeKey(key), file);
    }

    // Goes through three states in order: nothing stored, only an old key file, and everything
    // deleted. Each builds on what the one before left in the store and the folder.
    void databasePassword()
    {
        qv::test::FakeSecretStore secrets;
        SecureStorageImpl vault(m_dir.path(), secrets);
        // None stored: a new 32-character password, stored in the secret store only.
        const QString made = QCoro::waitFor(vault.getSqlitePasswd()).value();
        QCOMPARE(made.size(), 32);
        QCOMPARE(secrets.items.value(QStringLiteral("sqlite_passwd")), made);
        // The second call must read the stored password and not make another, since a database
        // encrypted with the first one could no longer be opened.
        QCOMPARE(QCoro::waitFor(vault.getSqlitePasswd()).value(), made);
        QVERIFY(!QFile::exists(file(QStringLiteral("wallet_sqlite.key"))));

        // An older installation's plain key file moves into the secret store.
        secrets.items.clear();
        // The blanks and the line break around the text are trimmed, while the quote inside it has
        // to survive: the result is old'key.
        writeText(file(QStringLiteral("wallet_sqlite.key")), " old'key \n");
        QCOMPARE(QCoro::waitFor(vault.getSqlitePasswd()).value(), QStringLiteral("old'key"));
        QCOMPARE(secrets.items.value(QStringLiteral("sqlite_passwd")), QStringLiteral("old'key"));
        QVERIFY(!QFile::exists(file(QStringLiteral("wallet_sqlite.key"))));

        // deleteAll, then a new password; no vault folder is left.
        writeText(file(QStringLiteral("wallet_vault/abc")), "x");
        QCoro::waitFor(vault.deleteAll());
        QVERIFY(!QDir(file(QStringLiteral("wallet_vault"))).exists());
        QVERIFY(secrets.items.isEmpty());
        // After deleteAll neither the store nor the key file holds the old password, so a fresh
        // one is made.
        QVERIFY(QCoro::waitFor(vault.getSqlitePasswd()).value() != QStringLiteral("old'key"));
    }

    void appPasswordAndEntries()
    {
        qv::test::FakeSecretStore secrets;
        SecureStorageImpl vault(m_dir.path(), secrets);
        ScriptedPrompt prompt;
        prompt.set = QStringLiteral("wallet pw");
        QVERIFY(!QCoro::waitFor(vault.isAppPwdExist()));
        // No app password exists yet, so the vault asks for a new wallet password, answered from
        // prompt.set. What comes back is the generated 32-character app password; the wallet
        // password only locks its envelope.
        const std::optional<QString> appPwd = QCoro::waitFor(vault.getAppDataDecryptKey(&prompt));
        QVERIFY(appPwd && appPwd->size() == 32);
        // A file that can't be opened gives an empty array, which the next check reports.
        const QByteArray envelope = [&] {
            QFile f(file(QStringLiteral("wallet_app_pwd.enc")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!envelope.isEmpty());
        QVERIFY(!envelope.contains(appPwd->toUtf8())); // only the envelope is on disk
        // In Qt's permission flags 0x0070 covers the group and 0x0007 all other users, so a zero
        // result means that only the owner has access.
        QCOMPARE(QFile(file(QStringLiteral("wallet_app_pwd.enc"))).permissions() & 0x0077, QFileDevice::Permissions());
        // Never replaced.
        QVERIFY(!QCoro::waitFor(vault.createAppPwd(QStringLiteral("other"))));
        // The refused call above must also leave the old envelope intact, so the first wallet
        // password still opens it.
        QCOMPARE(QCoro::waitFor(vault.readAppPwd(QStringLiteral("wallet pw"))).value(), *appPwd);
        QVERIFY(!QCoro::waitFor(vault.readAppPwd(QStringLiteral("wrong"))));

        // A key entry, saved twice: the first envelope stays.
        const CorePrivateKey key = CorePrivateKey::fromHex(kKeyHex).value();
        // The hash of the key serves as the account id and as the entry's file name, which ties
        // the database row below to the vault file.
        const QString accountId = WalletAccount::fromPrivateKey(key, QStringLiteral("evm")).privateKeyHash();
        QVERIFY(QCoro::waitFor(vault.saveAccountPrivateKey(key, *appPwd)));
        const QString entry = file(QStringLiteral("wallet_vault/") + accountId);
        // Kept along with the content, so that a rewrite with the very same bytes would be noticed
        // too.
        const QDateTime written = QFileInfo(entry).lastModified();
        const QByteArray first = [&] {
            QFile f(entry);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!first.contains(kKeyHex));
        QVERIFY(QCoro::waitFor(vault.saveAccountPrivateKey(key, *appPwd)));
        QFile again(entry);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), first);
        QCOMPARE(QFileInfo(entry).lastModified(), written);

        // The key of an account, behind the wallet password.
        auto db = AppDatabase::open(file(QStringLiteral("w.sqlite")), "k").value();
        AccountAddressData a;
        a.accountId = accountId;
        // Stored with a capital letter and looked up below as "0xaddr", so the search must ignore
        // case.
        a.address = QStringLiteral("0xAddr");
        a.chainid = QStringLiteral("56");
        a.chainType = QStringLiteral("evm");
        a.createdAt = a.updatedAt = 1;
        QVERIFY(db->insertOne(AccountAddressCompanion::fromRow(a)));
        // The first password is rejected and the prompt goes on to the second, so one wrong try
        // does not end the request.
        prompt.typed = {QStringLiteral("wrong"), QStringLiteral("wallet pw")};
        const VaultText hex = QCoro::waitFor(vault.getPrivateKeyHex(db.get(), QStringLiteral("0xaddr"),
                                                                    QStringLiteral("evm"), QStringLiteral("56"), &prompt));
        QCOMPARE(hex.text, std::optional<QString>(QStringLiteral("0x") + QLatin1String(kKeyHex)));
        // Without a row for the address there is no account id to look up, whatever password is
        // typed.
        QVERIFY(!QCoro::waitFor(vault.getPrivateKeyHex(db.get(), QStringLiteral("0xnone"), QStringLiteral("evm"),
                                                       QStringLiteral("56"), &prompt)));
        // Closing the prompt gives nothing.
        prompt.typed.clear();
        // The right password was given just before, so an empty result also shows that it is not
        // remembered between calls.
        QVERIFY(!QCoro::waitFor(vault.getPrivateKeyHex(db.get(), QStringLiteral("0xaddr"), QStringLiteral("evm"),
                                                       QStringLiteral("56"), &prompt)));

        // Deleting has to clear both places, or the copy in the secret store could still be read
        // after the file is gone.
        QVERIFY(QCoro::waitFor(vault.deleteAccountPrivateKey(accountId)));
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!secrets.items.contains(accountId));
    }

    // A blank entry file counts as absent; the secret store's copy is read.
    void blankFileFallsBackToSecretStore()
    {
        qv::test::FakeSecretStore secrets;
        SecureStorageImpl vault(m_dir.path(), secrets);
        // Encrypted here directly and put into the store under the plain id, so a successful read
        // can only come from the store.
        const QString envelope = AesHelper::encrypt(QStringLiteral("abandon words"), QStringLiteral("app")).value();
        secrets.items.insert(QStringLiteral("wid"), envelope);
        writeText(file(QStringLiteral("wallet_vault/wid")), "  \n");
        QCOMPARE(QCoro::waitFor(vault.readEncryptedData(QStringLiteral("wid"), QStringLiteral("app"))).text,
                 std::optional<QString>(QStringLiteral("abandon words")));
        // A stored entry the app password does not open is told from a missing one.
        const VaultText wrong = QCoro::waitFor(vault.readEncryptedData(QStringLiteral("wid"), QStringLiteral("other app")));
        // Both failures are false as a condition; only the unreadable flag separates a wrong
        // password from an entry that does not exist, so callers must look at it before they treat
        // a secret as missing.
        QVERIFY(!wrong && wrong.unreadable);
        const VaultText missing = QCoro::waitFor(vault.readEncryptedData(QStringLiteral("none"), QStringLiteral("app")));
        QVERIFY(!missing && !missing.unreadable);
    }
};

QV_TEST_GUILESS_MAIN(TestWalletVault)

} // namespace tst_wallet_vault

#include "tst_wallet_vault.moc"
