#include "app/wallet/storage/vault/secure_storage_impl.h"

#include "platform/log.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/keys/wallet_account.h"
#include "app/wallet/storage/vault/aes_helper.h"
#include "app/wallet/storage/vault/secure_password.h"
#include "platform/private_file.h"

#include <QDir>
#include <QFile>

namespace qv::wallet {

namespace {
QString key(const char *k)
{
    return QString::fromLatin1(k);
}
} // namespace

QString SecureStorageImpl::safeKey(const QString &k)
{
    QString out = k;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '_' || u == '-';
        if (!ok)
            c = u'_';
    }
    // "." and ".." are names of folders, not of entries.
    if (out.isEmpty() || out == u"." || out == u"..")
        return QStringLiteral("item");
    return out;
}

QString SecureStorageImpl::filePath(const QString &name) const
{
    return m_dir.isEmpty() ? QString() : m_dir + u'/' + name;
}

QString SecureStorageImpl::itemFile(const QString &k) const
{
    return m_dir.isEmpty() ? QString() : m_dir + u'/' + key(kVaultDir) + u'/' + safeKey(k);
}

std::optional<QString> SecureStorageImpl::readFile(const QString &path) const
{
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

Status SecureStorageImpl::writeFile(const QString &path, const QString &text) const
{
    if (path.isEmpty())
        return {}; // folder not yet known: files are skipped
    QString error;
    if (!qv::writePrivateFile(path, text.toUtf8(), &error))
        return fail(error);
    return {};
}

// --- generic entries ------------------------------------------------------------------

QString SecureStorageImpl::storeKey(const QString &k) const
{
    return m_scope.isEmpty() ? k : k + u'@' + m_scope;
}

QCoro::Task<VaultSecretStore::Result> SecureStorageImpl::storeRead(QString k)
{
    VaultSecretStore::Result r = co_await m_secrets.read(storeKey(k));
    if (r.status == VaultSecretStore::Status::NotFound && m_plainFallback && !m_scope.isEmpty())
        r = co_await m_secrets.read(k);
    co_return r;
}

QCoro::Task<std::optional<QString>> SecureStorageImpl::readSecret(QString k)
{
    if (std::optional<QString> text = readFile(itemFile(k)))
        co_return text;
    const VaultSecretStore::Result r = co_await storeRead(k);
    if (!r.ok()) {
        if (r.status != VaultSecretStore::Status::NotFound)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain read skipped for ") + k + QStringLiteral(": ") + r.errorString);
        co_return std::nullopt;
    }
    if (r.value.trimmed().isEmpty())
        co_return std::nullopt;
    co_return r.value.trimmed();
}

QCoro::Task<Status> SecureStorageImpl::writeSecret(QString k, QString value)
{
    if (Status written = writeFile(itemFile(k), value); !written)
        co_return written;
    const VaultSecretStore::Result r = co_await m_secrets.write(storeKey(k), value);
    if (!r.ok())
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain write skipped for ") + k + QStringLiteral(", file fallback in use: ")
                  + r.errorString);
    co_return Status();
}

QCoro::Task<bool> SecureStorageImpl::hasSecret(QString k)
{
    if (readFile(itemFile(k)))
        co_return true;
    const VaultSecretStore::Result r = co_await storeRead(k);
    if (!r.ok() && r.status != VaultSecretStore::Status::NotFound)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain containsKey skipped for ") + k + QStringLiteral(": ") + r.errorString);
    co_return r.ok() && !r.value.trimmed().isEmpty();
}

// --- database password --------------------------------------------------------------------

QCoro::Task<Result<QString>> SecureStorageImpl::getSqlitePasswd(bool databaseExists, bool mayCreate, bool *created)
{
    if (created)
        *created = false;
    const VaultSecretStore::Result stored = co_await m_secrets.read(storeKey(key(kSqlitePasswdKey)));
    if (stored.ok() && !stored.value.trimmed().isEmpty())
        co_return stored.value.trimmed();
    if (!stored.ok() && stored.status != VaultSecretStore::Status::NotFound) {
        // Unknown is not absent: a new password now would orphan the database.
        co_return fail(QStringLiteral("secret store unavailable: ") + stored.errorString);
    }

    // A database from before the scoping was keyed with the plain entry: it
    // is copied to the folder's own key, and the folder's other entries are
    // looked for under the plain keys too.
    if (!m_scope.isEmpty() && databaseExists) {
        const VaultSecretStore::Result plain = co_await m_secrets.read(key(kSqlitePasswdKey));
        if (!plain.ok() && plain.status != VaultSecretStore::Status::NotFound)
            co_return fail(QStringLiteral("secret store unavailable: ") + plain.errorString);
        if (plain.ok() && !plain.value.trimmed().isEmpty()) {
            m_plainFallback = true;
            const VaultSecretStore::Result copied =
                co_await m_secrets.write(storeKey(key(kSqlitePasswdKey)), plain.value.trimmed());
            if (!copied.ok())
                qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain SQLITE_PASSWD copy skipped: ") + copied.errorString);
            co_return plain.value.trimmed();
        }
    }

    // An older installation kept the password in a plain file: move it into the secret store.
    const QString legacyPath = filePath(key(kLegacySqliteKeyFile));
    if (const std::optional<QString> legacy = readFile(legacyPath)) {
        const VaultSecretStore::Result moved = co_await m_secrets.write(storeKey(key(kSqlitePasswdKey)), *legacy);
        if (moved.ok())
            QFile::remove(legacyPath);
        else
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain SQLITE_PASSWD write skipped: ") + moved.errorString);
        co_return *legacy;
    }

    if (!mayCreate)
        co_return fail(QStringLiteral("the wallet database key is not in the secret store (service \"%1\"); "
                                      "nothing was changed")
                           .arg(SecureStorage::configuredService()));
    Result<QString> made = generateSecurePassword();
    if (!made)
        co_return fail(made.error());
    // Handed out only once it is stored: a key that is lost would make the
    // database unreadable.
    if (Status s = co_await setSqlitePasswd(made.value()); !s)
        co_return fail(s.error());
    if (created)
        *created = true;
    co_return made.value();
}

QCoro::Task<Status> SecureStorageImpl::setSqlitePasswd(QString password)
{
    const VaultSecretStore::Result r = co_await m_secrets.write(storeKey(key(kSqlitePasswdKey)), password);
    if (!r.ok()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to set SQLite password"), r.errorString);
        co_return fail(QStringLiteral("Failed to set SQLite password: ") + r.errorString);
    }
    co_return Status();
}

// --- app password ------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SecureStorageImpl::readAppPwdBlob()
{
    if (std::optional<QString> blob = readFile(filePath(key(kAppPwdFile))))
        co_return blob;
    const VaultSecretStore::Result r = co_await storeRead(key(kAppPwdKey));
    if (!r.ok()) {
        if (r.status != VaultSecretStore::Status::NotFound)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain APP_PWD read failed: ") + r.errorString);
        co_return std::nullopt;
    }
    if (r.value.trimmed().isEmpty())
        co_return std::nullopt;
    co_return r.value.trimmed();
}

QCoro::Task<bool> SecureStorageImpl::isAppPwdExist()
{
    co_return (co_await readAppPwdBlob()).has_value();
}

QCoro::Task<Status> SecureStorageImpl::createAppPwd(QString walletPassword)
{
    if (co_await isAppPwdExist())
        co_return fail(QStringLiteral("app password exists"));
    const Result<QString> appPassword = generateSecurePassword();
    const Result<QString> envelope = appPassword ? AesHelper::encrypt(appPassword.value(), walletPassword)
                                                 : Result<QString>(fail(appPassword.error()));
    if (!envelope) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to create app password"), envelope.error());
        co_return fail(envelope.error());
    }
    if (Status s = writeFile(filePath(key(kAppPwdFile)), envelope.value()); !s) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to create app password"), s.error());
        co_return s;
    }
    const VaultSecretStore::Result r = co_await m_secrets.write(storeKey(key(kAppPwdKey)), envelope.value());
    if (!r.ok()) {
        if (m_dir.isEmpty()) {
            // Neither copy was written: the app password does not exist.
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to create app password"), r.errorString);
            co_return fail(r.errorString);
        }
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain APP_PWD write skipped, file fallback in use: ") + r.errorString);
    }
    co_return Status();
}

QCoro::Task<Result<QString>> SecureStorageImpl::readAppPwd(QString walletPassword)
{
    const std::optional<QString> envelope = co_await readAppPwdBlob();
    if (!envelope)
        co_return fail(QStringLiteral("no app password"));
    co_return AesHelper::decrypt(*envelope, walletPassword);
}

QCoro::Task<std::optional<QString>> SecureStorageImpl::getAppDataDecryptKey(WalletPasswordPrompt *prompt)
{
    if (!prompt)
        co_return std::nullopt;
    if (co_await isAppPwdExist()) {
        // The check and the wait are named first (see tests/core/tst_await_forms.cpp).
        std::function<QCoro::Task<std::optional<QString>>(QString)> verify =
            [this](QString typed) -> QCoro::Task<std::optional<QString>> {
            const Result<QString> appPassword = co_await readAppPwd(typed);
            co_return appPassword ? std::optional<QString>(appPassword.value()) : std::nullopt;
        };
        QCoro::Task<std::optional<QString>> asking = prompt->askExisting(verify);
        co_return co_await asking;
    }
    const std::optional<QString> walletPassword = co_await prompt->askNew();
    if (!walletPassword)
        co_return std::nullopt;
    if (Status created = co_await createAppPwd(*walletPassword); !created) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to create app password"), created.error());
        co_return std::nullopt;
    }
    const Result<QString> appPassword = co_await readAppPwd(*walletPassword);
    if (!appPassword) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to get app data decrypt key"), appPassword.error());
        co_return std::nullopt;
    }
    co_return appPassword.value();
}

// --- mnemonics and keys ------------------------------------------------------------------------------

QCoro::Task<Status> SecureStorageImpl::saveEntry(QString k, QString plaintext, QString appPassword,
                                                 QString existsText, QString failText)
{
    if (co_await hasSecret(k)) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", existsText + k);
        co_return Status();
    }
    const Result<QString> envelope = AesHelper::encrypt(plaintext, appPassword);
    wipe(plaintext);
    if (!envelope) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", failText, envelope.error());
        co_return fail(envelope.error());
    }
    if (Status s = co_await writeSecret(k, envelope.value()); !s) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", failText, s.error());
        co_return s;
    }
    co_return Status();
}

QCoro::Task<Status> SecureStorageImpl::saveWalletMnemonic(CoreMnemonic mnemonic, QString appPassword)
{
    const std::string_view words = mnemonic.words();
    co_return co_await saveEntry(mnemonic.walletId(),
                                 QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size())), appPassword,
                                 QStringLiteral("Mnemonic already exists for hash: "),
                                 QStringLiteral("Failed to save mnemonic"));
}

QCoro::Task<Status> SecureStorageImpl::saveAccountPrivateKey(CorePrivateKey privateKey, QString appPassword)
{
    const WalletAccount account = WalletAccount::fromPrivateKey(privateKey, QStringLiteral("evm"));
    const SecureBytes hex = privateKey.hex();
    const std::string_view text = textOf(hex);
    co_return co_await saveEntry(account.privateKeyHash(),
                                 QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), appPassword,
                                 QStringLiteral("Private key already exists for hash: "),
                                 QStringLiteral("Failed to save private key"));
}

QCoro::Task<VaultText> SecureStorageImpl::readEncryptedData(QString hash, QString appPassword)
{
    const std::optional<QString> envelope = co_await readSecret(hash);
    if (!envelope) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("No data found for hash: ") + hash);
        co_return VaultText{};
    }
    const Result<QString> plain = AesHelper::decrypt(*envelope, appPassword);
    if (!plain) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to decrypt data for hash: ") + hash);
        co_return VaultText{std::nullopt, true};
    }
    co_return VaultText{plain.value()};
}

QCoro::Task<Result<CoreMnemonic>> SecureStorageImpl::readWalletMnemonic(QString walletId, QString appPassword)
{
    VaultText read = co_await readEncryptedData(walletId, appPassword);
    std::optional<QString> &words = read.text;
    if (!words || words->isEmpty())
        co_return fail(QStringLiteral("no mnemonic for ") + walletId);
    const SecureBytes utf8 = secureUtf8(*words);
    wipe(*words);
    Result<CoreMnemonic> mnemonic = CoreMnemonic::importWords(textOf(utf8));
    if (!mnemonic)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to import mnemonic"), mnemonic.error());
    co_return mnemonic;
}

QCoro::Task<VaultText> SecureStorageImpl::getPrivateKeyHex(AppDatabase *db, QString address, QString chainType,
                                                           QString chainId, WalletPasswordPrompt *prompt)
{
    if (!db)
        co_return VaultText{};
    const auto account = db->accounts().oneAccountByAddress(chainType, chainId, address);
    if (!account || !account.value())
        co_return VaultText{};
    const QString accountId = account.value()->accountId;
    const std::optional<QString> appPassword = co_await getAppDataDecryptKey(prompt);
    if (!appPassword)
        co_return VaultText{};
    VaultText read = co_await readEncryptedData(accountId, *appPassword);
    if (read.text && !read.text->startsWith(QLatin1String("0x")))
        read.text = QStringLiteral("0x") + *read.text;
    co_return read;
}

QCoro::Task<bool> SecureStorageImpl::containsEntry(QString id)
{
    co_return co_await hasSecret(id);
}

QCoro::Task<Status> SecureStorageImpl::deleteAccountPrivateKey(QString accountId)
{
    const QString path = itemFile(accountId);
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path)) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to delete private key"));
        co_return fail(QStringLiteral("cannot remove ") + path);
    }
    const VaultSecretStore::Result r = co_await m_secrets.remove(storeKey(accountId));
    if (!r.ok())
        qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain delete skipped for ") + accountId + QStringLiteral(": ") + r.errorString);
    qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Private key deleted successfully for hash: ") + accountId);
    co_return Status();
}

QCoro::Task<> SecureStorageImpl::deleteAll()
{
    QStringList keys{key(kSqlitePasswdKey), key(kAppPwdKey)};
    if (!m_dir.isEmpty()) {
        QFile::remove(filePath(key(kLegacySqliteKeyFile)));
        QFile::remove(filePath(key(kAppPwdFile)));
        QDir vault(filePath(key(kVaultDir)));
        // The secret-store copies are named by the same ids as the files.
        keys += vault.entryList(QDir::Files);
        if (vault.exists() && !vault.removeRecursively())
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to delete all data"));
    }
    for (const QString &k : keys) {
        const VaultSecretStore::Result r = co_await m_secrets.remove(storeKey(k));
        if (!r.ok())
            qv::log::entry(qv::log::wallet(), qv::log::Level::Debug, u"[Wallet] ", QStringLiteral("Keychain deleteAll skipped: ") + r.errorString);
    }
}

} // namespace qv::wallet
