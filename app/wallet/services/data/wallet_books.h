#pragma once

// What the wallet pages read from and change in the wallet database, by name:
// the networks (NetworkBook), the accounts, tokens and balances (AccountBook)
// and the DApps' favourite marks (DappBook). All are light views over the data
// service, made where they are needed; a failed read is logged and reads as
// nothing.
//
// Main thread (the database is read synchronously there).

#include "app/wallet/services/utils/key_hex.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "app/wallet/storage/keys/wallet_result.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace qv::wallet {

class AppDatabase;
class DataService;
class WalletPasswordPrompt;

class NetworkBook
{
public:
    explicit NetworkBook(DataService &data);

    std::optional<NetworkData> network(const QString &chainType, const QString &chainId) const;
    // Every network, built in and the user's own.
    QList<NetworkData> all() const;
    // The networks offered for a new wallet, in their order.
    QList<NetworkData> offered() const;
    // The networks that hold at least one account.
    QList<NetworkData> withAccounts() const;
    // The EVM networks (the ones a wallet can be copied onto).
    QList<NetworkData> evm() const;
    // True when some network has the chain id `chainId`.
    bool hasChainId(const QString &chainId) const;

private:
    AppDatabase &m_db;
};

class AccountBook
{
public:
    explicit AccountBook(DataService &data);

    std::optional<AccountAddressData> account(const QString &chainType, const QString &chainId,
                                              const QString &address) const;
    QList<AccountAddressData> accountsOn(const QString &chainType, const QString &chainId) const;
    qint64 accountCountOn(const QString &chainType, const QString &chainId) const;
    // The chain ids on which `address` has an account.
    QSet<QString> chainsOf(const QString &address) const;

    // The chain coin's balance rows of `addresses` on a chain.
    QList<AddressBalanceData> coinBalances(const QString &chainType, const QString &chainId,
                                           const QStringList &addresses) const;
    // The account's chain coin balance: its stored row, else "0" in the
    // network's symbol.
    AddressBalanceData coinBalance(const AccountAddressData &account) const;
    // Reads the chain coin balance of each of `accounts` from the nodes of its
    // network and stores it in the account's coin balance row (an account
    // not current on the home is refreshed nowhere else). Answers that did not
    // come leave their rows as they were. The number of rows written; 0 when
    // `data` went away meanwhile.
    static QCoro::Task<int> refreshCoinBalances(QPointer<DataService> data, QList<AccountAddressData> accounts);

    // The chain's token row of `tokenAddress`; an error when the read failed.
    Result<std::optional<TokenData>> token(const QString &chainType, const QString &chainId,
                                           const QString &tokenAddress) const;
    // The chain's listed tokens, each marked whether the account holds it on
    // its home; none when the read failed.
    std::optional<QList<FindTokenByChainAndBalanceResult>> tokensForHome(const AccountAddressData &account) const;
    // Takes a token off the account's home (its balance row goes).
    bool removeFromHome(const AccountAddressData &account, const QString &tokenAddress);
    // Lists or unlists a token of a chain.
    bool setTokenListed(const QString &chainType, const QString &chainId, const QString &tokenAddress, bool listed);

    // The account's private key in hex, after the vault's password prompt;
    // none when refused or missing (the notice tells an entry that does not open).
    QCoro::Task<KeyHex> privateKeyHex(AccountAddressData account, WalletPasswordPrompt *prompt);
    // Deletes the account after the password prompt; its key and phrase
    // leave the vault when no other account uses them. False when refused or
    // the row could not be deleted.
    QCoro::Task<bool> deleteAccount(AccountAddressData account, WalletPasswordPrompt *prompt);

private:
    DataService &m_data;
    AppDatabase &m_db;
};

class DappBook
{
public:
    explicit DappBook(DataService &data);

    // Marks or unmarks the DApp of `url` (and of its host) as a favourite; a
    // new favourite with no stored row gets one from `dapp`.
    Status setFavorite(bool isFavorite, const std::optional<DappInfoData> &dapp, const QString &url);
    // The browser's "Favorite" of the page at `origin` (scheme, host and port):
    // its row, or a new one from `dapp` where there is none.
    Status favoriteOrigin(const QString &origin, const std::optional<DappInfoData> &dapp);

private:
    AppDatabase &m_db;
};

} // namespace qv::wallet
