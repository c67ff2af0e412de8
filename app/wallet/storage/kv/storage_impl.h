#pragma once

#include "app/core/json/json.h"
#include "app/wallet/storage/kv/kv_file_store.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QString>

#include <memory>
#include <optional>

namespace qv::wallet {

class KvSecretStore;
class WalletFolders;

// The wallet's key-value store of one window engine: the remembered current
// account, the installation id naming the database file, the stored remote
// configuration, the first-start time and the backend token. One JSON file in
// the documents folder; every window's store is a view of the one backend of
// that file in the process, so all windows see the same entries.
//
// The backend token is a secret: it lives in the secret store given to init(),
// never in the plain file.
class StorageImpl
{
public:
    static constexpr QStringView kFileName = u"qv_wallet_kv.json";
    static constexpr QStringView kTokenSecretKey = u"wallet_backend_token";

    // Starts the store (the file is loaded when this returns). Fails until the
    // folders' initDirectory() has run.
    static Result<std::unique_ptr<StorageImpl>> init(const WalletFolders &folders, KvSecretStore *secrets = nullptr);

    // The "current_account" entry as stored.
    struct StoredAccount
    {
        enum class Status { Missing, Found, NotAnObject };
        Status status = Status::Missing;
        Json value; // the JSON object when Found
    };
    StoredAccount getCurrentAccount() const;
    // `account` is the JSON form of the account row; succeeds once it is on disk.
    Status changeCurrentAccount(const Json &account);
    Status deleteData();

    // The "db_uuid" entry; a new one is made and written at once when it is
    // missing or empty.
    QString readDbUuid();

    // Stores "install_date" (whole seconds since the epoch, as text) unless it
    // holds a non-empty text already.
    Status saveFirstInstallDate();

    std::optional<QString> installDate() const;
    std::optional<QString> appConfig() const;
    std::optional<QString> token() const;
    Status saveAppConfig(const QString &text);
    Status saveToken(const QString &text);

    // The assets controller keeps further entries of its own in the same store.
    KvFileStore &store() { return *m_store; }

private:
    StorageImpl(std::unique_ptr<KvFileStore> store, KvSecretStore *secrets);

    std::unique_ptr<KvFileStore> m_store;
    KvSecretStore *m_secrets;
    std::optional<QString> m_token; // this window's copy
};

} // namespace qv::wallet
