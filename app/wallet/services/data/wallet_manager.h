#pragma once

// Every operation that creates accounts: creating or importing a mnemonic
// wallet on a chain, importing a private key, sub-wallets of a mnemonic
// wallet, copying an account onto other EVM networks, user tokens, and the
// backup mark. Secrets go into the vault before the rows are written.
//
// Made by the caller when needed and kept for the page or controller's life.
// Main thread. Results are done or not (or none); the reason goes to the
// wallet log and, where the user must know, into the result's notice for the
// page to show.

#include "app/wallet/services/utils/wallet_notice.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/blockchain_type.h"
#include "app/wallet/storage/keys/core_mnemonic.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "app/wallet/storage/keys/secure_bytes.h"
#include "app/wallet/storage/keys/wallet_account.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv::wallet {

class AppDatabase;
class ChainDataService;
class DataService;
class LoadingDialog;
class WalletPasswordPrompt;

// One derived account of a mnemonic wallet as the sub-wallet screens list it.
struct WalletDataInfo
{
    QString path; // "m/44'/60'/0'/0"
    qint64 index = 0;
    QString name;
    std::optional<QString> address;
};

struct SubWalletPreviewInfo
{
    QString name;
    WalletAccount account;
};

// A previewed sub-wallet, or none with what the page tells the user.
struct SubWalletPreview
{
    std::optional<SubWalletPreviewInfo> info;
    Notice notice;
};

class WalletManager : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kSubWalletPath = "m/44'/60'/0'/0";

    // `chainData` may be null (no first asset download).
    explicit WalletManager(DataService &data, ChainDataService *chainData = nullptr, QObject *parent = nullptr);
    ~WalletManager() override;
    Q_DISABLE_COPY(WalletManager)

    // Creates (or imports) the wallet of `mnemonic` on the chain with its
    // account at index 0, and makes it current. A phrase whose wallet or
    // account already exists on the chain is refused before the password is
    // asked. A key imported earlier as a private key is attached to the new
    // wallet instead of added again.
    //
    // These steps give their outcome with what the page tells the user when
    // one is refused or fails.
    QCoro::Task<Outcome> createFirstWalletFromMnemonicForChain(QString chainType, QString chainId, bool isBackup,
                                                               CoreMnemonic mnemonic, WalletType walletType,
                                                               std::optional<QString> accountName = std::nullopt);
    // Imports a key as an account without a mnemonic wallet, and makes it current.
    QCoro::Task<Outcome> importPrivateKeyCreateWallet(QString name, QString chainType, QString chainId,
                                                      CorePrivateKey privateKey);

    // Unlocks a mnemonic wallet for previewSubWallet/saveSingleWalletAddress:
    // asks for the wallet password once and keeps the app password until
    // lock() or the end of this object.
    QCoro::Task<Outcome> checkWalletPWD(QString chainType, QString chainId, QString walletId);
    // Drops the kept app password (the wallet screens call it when the wallet locks).
    void lock();
    bool isUnlocked() const { return !m_cachedAppPassword.empty(); }

    QList<WalletDataInfo> subWalletList(const QString &chainType, const QString &chainId, const QString &walletId);
    // The next sub-wallet's index (1 when the wallet has none on the chain) and default name.
    std::optional<WalletDataInfo> getLastSubWallet(const QString &chainType, const QString &chainId,
                                                   const QString &walletId);
    QCoro::Task<SubWalletPreview> previewSubWallet(QString chainType, QString chainId, qint64 index,
                                                   QString walletId);
    // Creates `count` sub-wallets after the highest index. When storing a key
    // or the rows fails, the vault entries this call created are removed
    // again (entries that existed before stay).
    QCoro::Task<Outcome> createSubWalletFromMnemonic(QString chainType, QString chainId, int count,
                                                     QString walletId);
    // Saves a previewed sub-wallet (needs checkWalletPWD first).
    QCoro::Task<Outcome> saveSingleWalletAddress(WalletAccount account, QString chainType, QString chainId,
                                                 QString name, QString walletId);
    // Copies an account onto other networks (rows of type 1 under the same account id).
    QCoro::Task<bool> walletMultiChainSync(AccountAddressData account, QList<NetworkData> networks);
    bool backupStatusUpdate(const AccountAddressData &account);
    // The words of a mnemonic wallet's phrase, for the backup pages, after
    // asking for the app password; none when it was refused or the phrase
    // could not be read.
    QCoro::Task<std::optional<QStringList>> readMnemonicWords(QString walletId);
    QCoro::Task<bool> newAddToken(AccountAddressData account, QString chainType, QString chainId, qint64 decimals,
                                  QString symbol, QString tokenAddress);
    bool newTokenAccountBalance(const AccountAddressData &account, const TokenData &token);

    // The network's symbol, "-", and the number of accounts on its chain.
    QString walletName(const NetworkData &network);
    qint64 walletCount(const QString &chainType, const QString &chainId);

private:
    QCoro::Task<std::optional<QString>> askAppPassword();
    // Asks for the app password, runs `task` with it under the loading overlay
    // and tells `failKey` when it does not succeed.
    QCoro::Task<Outcome> withAppPassword(std::function<QCoro::Task<std::optional<bool>>(QString)> task,
                                         const char *failKey);
    QCoro::Task<std::optional<bool>> createFirstTask(QString chainType, QString chainId, bool isBackup,
                                                     CoreMnemonic mnemonic, WalletType walletType,
                                                     std::optional<QString> accountName, QString appPassword);
    QCoro::Task<std::optional<bool>> importKeyTask(QString name, QString chainType, QString chainId,
                                                   CorePrivateKey privateKey, QString appPassword);
    QCoro::Task<std::optional<bool>> subWalletTask(QString chainType, QString chainId, int count, WalletData wallet,
                                                   QString appPassword);
    QCoro::Task<void> removeCreatedKeys(QStringList accountIds);
    bool createAddressBalance(const QList<AccountAddressData> &accounts, const QString &chainType,
                              const QString &chainId);
    void startAssetDownload(const QString &address, const QString &chainType, const QString &chainId);
    std::optional<WalletData> walletRow(const QString &walletId, const QString &chainType, const QString &chainId);
    std::optional<NetworkData> network(const QString &chainType, const QString &chainId);
    LoadingDialog *loading() const;
    AppDatabase &db() const;

    QPointer<DataService> m_data;
    QPointer<ChainDataService> m_chainData;
    SecureBytes m_cachedAppPassword; // wiped when dropped
};

} // namespace qv::wallet
