#pragma once

// The wallet's root service of one window engine: it opens the vault, the
// wallet database (the process-wide one of its file) and the boxes, and owns
// the current account: which account row and network the wallet shows and
// signs with, remembered under "current_account" in the key-value store.
//
// Main thread. The database is read synchronously on this thread, so the
// account operations complete before they return; opening and signing are
// coroutines (the secret store and the password prompt are asynchronous).

#include "app/core/json/json.h"
#include "app/wallet/services/dialogs/wallet_dialogs.h"
#include "app/wallet/services/chain/evm_signer.h"
#include "app/wallet/services/utils/key_hex.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv::wallet {

struct WalletDbOpenNotes;

class ActivityManager;
class ApiImpl;
class AppDatabase;
class BoxEngine;
class ConfigService;
class CustomRPCManager;
class HalventoWalletAuth;
class SecureStorageImpl;
class TrackEventManager;
struct SubmitHooks;
class VaultSecretStore;
class WalletFolders;
class WalletKit;

// What one window's data service works with. Borrowed; all must outlive it.
struct DataServiceDeps
{
    const WalletFolders *folders = nullptr;   // required, initDirectory() done
    ConfigService *config = nullptr;          // required, started
    WalletKit *kit = nullptr;                 // event bus (may be null)
    VaultSecretStore *secrets = nullptr;      // required: the vault's secret store
    const HalventoWalletAuth *auth = nullptr; // required: the partner-token hooks (history fetch)
    const WalletDialogs *dialogs = nullptr;   // password prompt for signing (may be null)
    WalletDbOpenNotes *openNotes = nullptr;   // what the database open did besides opening (may be null)
};

// A signature made with an account's key, or none and what the user is to be
// told (as for KeyHex).
struct Signed
{
    std::optional<Signature65> signature;
    Notice notice;

    explicit operator bool() const { return signature.has_value(); }
};

class DataService : public QObject
{
    Q_OBJECT
public:
    // Opens the vault, the database (`allowRecovery` false: a file that does
    // not open fails instead of being moved aside) and, with `enableBoxes`,
    // the analytics, custom-RPC and activity boxes (else managers without
    // boxes); the analytics uploads start here. Then restores the current
    // account. Fails with "init DataService failed: <error>".
    static QCoro::Task<Result<std::unique_ptr<DataService>>> init(bool allowRecovery, bool enableBoxes,
                                                                  DataServiceDeps deps);
    ~DataService() override;
    Q_DISABLE_COPY(DataService)

    SecureStorageImpl &secureStorage() const { return *m_secureStorage; }
    AppDatabase &database() const { return *m_database; }
    TrackEventManager &trackEventManager() const { return *m_trackEventManager; }
    CustomRPCManager &customRpcManager() const { return *m_customRpcManager; }
    ActivityManager &activityManager() const { return *m_activityManager; }
    ConfigService &configService() const { return *m_config; }
    ApiImpl &api() const { return *m_api; }
    WalletKit *kit() const { return m_kit; }
    const WalletDialogs *dialogs() const { return m_dialogs; }

    // True while at least one account row exists (recomputed by initAccount()
    // and by deleting the current account); walletCreatedChanged follows it.
    bool walletCreated() const { return m_walletCreated; }
    const std::optional<AccountAddressData> &currentAccount() const { return m_currentAccount; }
    const std::optional<NetworkData> &currentNetwork() const { return m_currentNetwork; }

    // Completes once the start-up restore of the current account is done.
    QCoro::Task<void> accountReady();
    bool isAccountReady() const { return m_accountReady; }

    // Recomputes walletCreated and restores the current account: the
    // remembered one, else the newest account row; fires
    // CurrentAccountChangeEvent (also when there is none). The other windows'
    // services of the same database follow (their walletCreated, and their
    // current account when they had none or it is gone).
    void initAccount();
    // Makes the account of `address` on the chain current; without one there,
    // the chain's first account. Nothing changes (error logged) when the chain
    // has no account or no network row. Clears the option list where boxes
    // are in use.
    void changeCurrentAccount(const QString &address, const QString &chainType, const QString &chainId);
    // Deletes the row, its balances and an emptied wallet row; when it was the
    // current account, picks the newest account of its chain, else of any
    // chain. The vault's entries stay.
    bool deleteAccount(const AccountAddressData &account);
    bool isCurrentAccount(const std::optional<AccountAddressData> &account) const;
    // The re-read row, or none when no row changed.
    std::optional<AccountAddressData> updateAccountName(const AccountAddressData &account, const QString &name);
    void updateAccountAssetHiden(bool hidden, qint64 id);
    // Queues an analytics event (nothing where boxes are not in use).
    void trackEvent(const QString &event, const Json &params);

    // The account's private key in hex, read from the vault behind the wallet
    // password (`prompt`); none when refused or missing (the notice tells an
    // entry that does not open).
    QCoro::Task<KeyHex> privateKeyHex(QString address, QString chainType, QString chainId,
                                      WalletPasswordPrompt *prompt);

    // The key and analytics hooks of a submission signed with this service's
    // accounts, the key asked for behind `prompt()` (read as the key is
    // asked). A submission may outlive the service (its window closed while
    // the receipt is awaited): then no key is read and nothing is recorded.
    void setSubmitHooks(SubmitHooks &hooks, std::function<WalletPasswordPrompt *()> prompt);

    // ECDSA over secp256k1 of the 32-byte `digest` itself with the account's
    // key (asked for behind the wallet password): r, s, v = 27 or 28. None
    // when the key is not available or the digest is not 32 bytes.
    QCoro::Task<Signed> signWithPrivKey(QString address, QString chainType, QString chainId, Bytes digest);
    // The EIP-191 personal-message signature of `message`.
    QCoro::Task<Signed> signPersonalMessageWithPrivKey(QString address, QString chainType, QString chainId,
                                                       Bytes message);

signals:
    void walletCreatedChanged(bool created);
    // Changing the current account could not empty the option list; `error`
    // says why (the wallet's screen tells the user).
    void optionListNotCleared(const QString &error);

private:
    DataService() = default;
    void checkWalletCreated();
    void restoreCurrentAccount();
    // Another window added or removed accounts in the database.
    void followAccountsOfOtherWindow();
    // Reads the account and network unless given; stores and announces them.
    void changeCurrentAccountInternal(const QString &address, const QString &chainType, const QString &chainId,
                                      const std::optional<AccountAddressData> &account = std::nullopt,
                                      const std::optional<NetworkData> &network = std::nullopt);
    void defaultSelectedAccount(const AccountAddressData &deleted);
    std::optional<AccountAddressData> networkAccount(const QString &chainType, const QString &chainId,
                                                     const QString &address);
    void fireAccountChange();
    void markAccountReady();
    // The key, or none and the notice of its read.
    QCoro::Task<std::pair<std::optional<CorePrivateKey>, Notice>> privateKey(QString address, QString chainType,
                                                                             QString chainId);

    std::unique_ptr<SecureStorageImpl> m_secureStorage;
    std::shared_ptr<AppDatabase> m_database;
    std::unique_ptr<TrackEventManager> m_trackEventManager;
    std::unique_ptr<CustomRPCManager> m_customRpcManager;
    std::unique_ptr<ActivityManager> m_activityManager;
    std::unique_ptr<ApiImpl> m_api; // uses m_database
    ConfigService *m_config = nullptr;
    WalletKit *m_kit = nullptr;
    const WalletDialogs *m_dialogs = nullptr;
    bool m_walletCreated = false;
    bool m_accountReady = false;
    int m_accountsListener = 0;
    std::vector<std::function<void()>> m_readyWaiters;
    std::optional<AccountAddressData> m_currentAccount;
    std::optional<NetworkData> m_currentNetwork;
};

} // namespace qv::wallet
