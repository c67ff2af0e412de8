#pragma once

// The wallet's vault of secrets: the database password, the app password (an
// envelope under the user's wallet password) and one envelope per mnemonic and
// private key (under the app password).
//
// Where each lives:
// - the database password only in the desktop's secret store ("sqlite_passwd"),
//   never in a file; a password left in the older plain file
//   "wallet_sqlite.key" is moved into the secret store and the file removed;
// - the envelopes as 0600 files in the application-support folder
//   ("wallet_app_pwd.enc", "wallet_vault/<id>") with a copy in the secret store
//   ("app_pwd", the id) written on a best-effort basis; reads take the file first.
// The user's wallet password is never stored.
//
// Secret-store entries are scoped to the wallet folder: their keys carry the
// folder's database id ("<key>@<db id>"), so two wallet folders have vaults of
// their own. A folder whose database predates the scoping still finds its
// entries under the plain keys (and its database password is copied to the
// scoped key on first use).
//
// Main thread. Every operation is a coroutine; pass arguments by value.

#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/wallet_result.h"
#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace qv::wallet {

class AppDatabase;

// A secret read from the vault: its text, or none; `unreadable` tells an entry
// that is stored but does not open with the app password from one that is
// missing or was not asked for.
struct VaultText
{
    std::optional<QString> text;
    bool unreadable = false;

    explicit operator bool() const { return text.has_value(); }
};

// Asks the user for the wallet password (the password prompt and the
// set-password dialog of the wallet screens).
class WalletPasswordPrompt
{
public:
    virtual ~WalletPasswordPrompt() = default;
    // Shows the prompt until `verify` accepts a typed password (returns the app
    // password) or the user closes it (none).
    virtual QCoro::Task<std::optional<QString>>
    askExisting(std::function<QCoro::Task<std::optional<QString>>(QString)> verify) = 0;
    // The new wallet password, or none when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> askNew() = 0;
};

class SecureStorageImpl
{
public:
    static constexpr const char *kSqlitePasswdKey = "sqlite_passwd";
    static constexpr const char *kAppPwdKey = "app_pwd";
    static constexpr const char *kLegacySqliteKeyFile = "wallet_sqlite.key";
    static constexpr const char *kAppPwdFile = "wallet_app_pwd.enc";
    static constexpr const char *kVaultDir = "wallet_vault";

    // `appSupportDir` empty: not yet resolved (file steps are skipped).
    // `secrets` must outlive this object.
    // `scope`: the folder's database id; empty keeps the plain keys.
    SecureStorageImpl(QString appSupportDir, VaultSecretStore &secrets, QString scope = {})
        : m_dir(std::move(appSupportDir)), m_secrets(secrets), m_scope(std::move(scope)) {}

    // Every character outside A-Z, a-z, 0-9, ".", "_" and "-" becomes "_"; empty gives "item".
    [[nodiscard]] static QString safeKey(const QString &key);

    // The database password: the stored one, or a new one once it is safely
    // stored. Fails (and hands out nothing) when the secret store cannot be
    // read or the new password cannot be stored, and without `mayCreate` when
    // none is stored (nothing is written then). `databaseExists`: the folder's
    // database file is there (only then are plain, unscoped entries taken).
    // `created` is set when a new password was made.
    QCoro::Task<Result<QString>> getSqlitePasswd(bool databaseExists = false, bool mayCreate = true,
                                                 bool *created = nullptr);
    QCoro::Task<Status> setSqlitePasswd(QString password);

    QCoro::Task<bool> isAppPwdExist();
    // Fails when an app password exists already (it is never replaced).
    QCoro::Task<Status> createAppPwd(QString walletPassword);
    // Fails for a wrong password or when none is stored.
    QCoro::Task<Result<QString>> readAppPwd(QString walletPassword);
    // The app password after the user entered (or first set) the wallet
    // password; none when the prompt was closed. Asks every time.
    QCoro::Task<std::optional<QString>> getAppDataDecryptKey(WalletPasswordPrompt *prompt);

    // An entry that exists already stays as it is (success without a write).
    QCoro::Task<Status> saveWalletMnemonic(CoreMnemonic mnemonic, QString appPassword);
    QCoro::Task<Result<CoreMnemonic>> readWalletMnemonic(QString walletId, QString appPassword);
    QCoro::Task<Status> saveAccountPrivateKey(CorePrivateKey privateKey, QString appPassword);
    // "0x" + 64 hex digits of the key of the account with that address on the
    // chain; asks for the wallet password through `prompt`.
    QCoro::Task<VaultText> getPrivateKeyHex(AppDatabase *db, QString address, QString chainType, QString chainId,
                                            WalletPasswordPrompt *prompt);
    // The decrypted entry `hash` (mnemonic sentence or key hex).
    QCoro::Task<VaultText> readEncryptedData(QString hash, QString appPassword);
    QCoro::Task<Status> deleteAccountPrivateKey(QString accountId);
    // True when an entry (mnemonic or key) is stored under `id`, as a file or
    // in the secret store.
    QCoro::Task<bool> containsEntry(QString id);
    // Wipes the vault: files and secret-store entries.
    QCoro::Task<> deleteAll();

    const QString &appSupportDir() const { return m_dir; }
    const QString &scope() const { return m_scope; }
    void setAppSupportDir(QString dir) { m_dir = std::move(dir); }

private:
    QString filePath(const QString &name) const;
    QString itemFile(const QString &key) const;
    std::optional<QString> readFile(const QString &path) const;
    Status writeFile(const QString &path, const QString &text) const;

    // The secret-store key of an entry.
    QString storeKey(const QString &key) const;
    // Reads the scoped entry, then (for a folder from before the scoping) the plain one.
    QCoro::Task<VaultSecretStore::Result> storeRead(QString key);
    QCoro::Task<std::optional<QString>> readSecret(QString key);
    QCoro::Task<Status> writeSecret(QString key, QString value);
    QCoro::Task<bool> hasSecret(QString key);
    QCoro::Task<std::optional<QString>> readAppPwdBlob();
    QCoro::Task<Status> saveEntry(QString key, QString plaintext, QString appPassword, QString existsText,
                                  QString failText);

    QString m_dir;
    VaultSecretStore &m_secrets;
    QString m_scope;
    bool m_plainFallback = false; // the folder's entries may still be under plain keys
};

} // namespace qv::wallet
