#pragma once

// The wallets and their accounts (tables "wallet" and "account_address") of the
// wallet database, over its one connection.

#include "app/wallet/storage/db/wallet_sql.h"

namespace qv::wallet {

class AccountStore
{
public:
    explicit AccountStore(WalletSql &sql) : m_sql(sql) {}
    Q_DISABLE_COPY(AccountStore)

    // --- account_address ---
    Result<QList<AccountAddressData>> findAccountByChain(const QString &chainType, const QString &chainid);
    Result<std::optional<AccountAddressData>> oneAccountByAddress(const QString &chainType, const QString &chainid,
                                                                  const QString &address);
    Result<QList<AccountAddressData>> findWalletsByChain(const QString &walletId, const QString &chainType,
                                                         const QString &chainid);
    Result<std::optional<AccountAddressData>> oneAccountLatest();
    Result<qint64> countWalletAccount();
    Result<qint64> findAccountCountByChain(const QString &chainType, const QString &chainid);
    Result<qint64> updateAccountWalletIdByChain(const QString &walletId, qint64 type, const QString &address,
                                                const QString &chainid, const QString &chainType);
    Result<qint64> updateAccountAssetHiddenByID(bool assetHidden, qint64 id);
    Result<QList<AccountAddressData>> findAccountAddressByAddress(const QString &address);
    Result<std::optional<AccountAddressData>> oneAccountMaxWalletIndex(const QString &chainType,
                                                                       const QString &chainid,
                                                                       const QString &walletId);
    Result<std::optional<AccountAddressData>> oneAccountByAccountID(const QString &chainType, const QString &chainid,
                                                                    const QString &accountId);
    Result<std::optional<AccountAddressData>> oneAccountChainIdLatest(const QString &chainid,
                                                                      const QString &chainType);
    Result<qint64> deleteAccountByID(qint64 id);
    Result<qint64> updateAccountBackupStatusByChain(const QString &walletId, const QString &chainType,
                                                    const QString &chainid);
    Result<qint64> updateAccountBackupStatusByID(qint64 id);
    Result<qint64> updateAccountNameByID(const QString &name, qint64 id);

    // --- wallet ---
    Result<std::optional<WalletData>> oneWalletByChain(const QString &walletId, const QString &chainType,
                                                       const QString &chainid);
    // Deletes the wallet row once no account of it is left on that chain.
    Result<qint64> deleteNotExistsWallet(const QString &walletId, const QString &chainType, const QString &chainid);

    // --- writes (each one transaction; failures log and roll back) ---
    // The wallet row and its first account together.
    Status insertFirstWalletFromMnemonicForChain(const WalletCompanion &wallet, const AccountAddressCompanion &account);
    // The account, its wallet row when no other account uses it, and the account's balances.
    Status deleteAccount(const AccountAddressData &account);

private:
    WalletSql &m_sql;
};

} // namespace qv::wallet
