/*
 * Offers the wallet's networks, accounts with their balances and tokens, and DApp favourites as
 * small query objects over one data service's database. Many reads turn a failed query into an
 * empty value, so their callers cannot tell a failure from an absence; token() and tokensForHome()
 * keep the two apart. Balance refresh asks the chain and writes back through ServerDataManager,
 * which also announces the change. Work that waits on the network or on a password prompt holds
 * the data service through a QPointer and checks it again after waiting, because the service may
 * be destroyed meanwhile.
 */
#include "app/wallet/services/data/wallet_books.h"

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/network/chain_data_records.h"
#include "app/wallet/services/utils/wallet_kit.h"
#include "app/wallet/services/data/wallet_secret_cleanup.h"
#include "app/wallet/services/risk/dapp_favorite.h"
#include "app/wallet/storage/vault/secure_storage_impl.h"
#include "platform/log.h"
#include "app/wallet/storage/db/app_database.h"

#include <QPointer>

namespace qv::wallet {

namespace {

// The value of a read, or `fallback` with the failure logged under `what`.
template <typename T>
T valueOr(Result<T> read, const char *what, T fallback = {})
{
    // The value is moved out, so a long list is not copied. Without an explicit fallback a failed
    // read yields an empty list or none, according to T.
    if (read)
        return std::move(read).value();
    qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QString::fromLatin1(what) + QStringLiteral(" fail. e:"), read.error());
    return fallback;
}

} // namespace

NetworkBook::NetworkBook(DataService &data) : m_db(data.database()) {}

std::optional<NetworkData> NetworkBook::network(const QString &chainType, const QString &chainId) const
{
    return valueOr(m_db.networks().oneNetWorkByChain(chainType, chainId), "oneNetWorkByChain");
}

QList<NetworkData> NetworkBook::all() const
{
    return valueOr(m_db.networks().allNetWork(), "allNetWork");
}

// A failed read gives an empty list without a log line, unlike all().
QList<NetworkData> NetworkBook::offered() const
{
    auto rows = m_db.networks().findChainShowDatas();
    return rows ? std::move(rows).value() : QList<NetworkData>();
}

QList<NetworkData> NetworkBook::withAccounts() const
{
    return valueOr(m_db.networks().findChainByAccountExists(), "findChainShowDatas");
}

QList<NetworkData> NetworkBook::evm() const
{
    return valueOr(m_db.networks().findNetWorkByChainType(), "findNetWorkByChainType");
}

// Compares the id alone, across all chain types, and reads the whole table on each call. A failed
// read counts as not found.
bool NetworkBook::hasChainId(const QString &chainId) const
{
    for (const NetworkData &n : all())
        if (n.chainid == chainId)
            return true;
    return false;
}

// Keeps the service beside its database: plain reads go to the database, while key access and
// deletion need the service.
AccountBook::AccountBook(DataService &data) : m_data(data), m_db(data.database()) {}

// None stands for both a missing row and a failed read; the failure is not logged.
std::optional<AccountAddressData> AccountBook::account(const QString &chainType, const QString &chainId,
                                                       const QString &address) const
{
    auto row = m_db.accounts().oneAccountByAddress(chainType, chainId, address);
    return row ? std::move(row).value() : std::nullopt;
}

QList<AccountAddressData> AccountBook::accountsOn(const QString &chainType, const QString &chainId) const
{
    auto rows = m_db.accounts().findAccountByChain(chainType, chainId);
    if (!rows)
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("findAccountByChain fail. e:") + rows.error());
    return rows ? std::move(rows).value() : QList<AccountAddressData>();
}

// A failed count also reads as 0, so 0 does not prove that the chain has no accounts.
qint64 AccountBook::accountCountOn(const QString &chainType, const QString &chainId) const
{
    auto count = m_db.accounts().findAccountCountByChain(chainType, chainId);
    return count ? count.value() : 0;
}

// The set holds bare chain ids: rows of two chain types with the same id count once.
QSet<QString> AccountBook::chainsOf(const QString &address) const
{
    QSet<QString> chains;
    for (const AccountAddressData &row : valueOr(m_db.accounts().findAccountAddressByAddress(address), "findAccountAddressByAddress"))
        chains.insert(row.chainid);
    return chains;
}

QList<AddressBalanceData> AccountBook::coinBalances(const QString &chainType, const QString &chainId,
                                                   const QStringList &addresses) const
{
    auto rows = m_db.balances().findBalanceByChainCoin(chainType, chainId, addresses);
    return rows ? std::move(rows).value() : QList<AddressBalanceData>();
}

// Prepares the answer for an account without a coin row: balance "0" and the network's symbol,
// when the network is known. The coin's row is the first one whose token address is empty or
// "native", as both spellings are accepted.
AddressBalanceData AccountBook::coinBalance(const AccountAddressData &account) const
{
    AddressBalanceData balance;
    balance.balance = QStringLiteral("0");
    if (const std::optional<NetworkData> network = NetworkBook(m_data).network(account.chainType, account.chainid))
        balance.symbol = network->symbol;
    auto rows = m_db.balances().findBalanceByChainAddress(account.chainType, account.chainid, account.address);
    for (const AddressBalanceData &row : rows ? rows.value() : QList<AddressBalanceData>())
        if (row.tokenAddress.isEmpty() || row.tokenAddress == u"native")
            return row;
    return balance;
}

// The accounts are taken by value so that they stay valid while the coroutine is suspended. They
// are handled one after another, and the result counts those whose write succeeded; it is 0 once
// the service is gone, even if earlier accounts were written.
QCoro::Task<int> AccountBook::refreshCoinBalances(QPointer<DataService> data, QList<AccountAddressData> accounts)
{
    int written = 0;
    // One provider per network, so its failover order holds across the accounts.
    QHash<QString, std::pair<NetworkData, std::shared_ptr<MultiRPCProvider>>> providers;
    for (const AccountAddressData &account : accounts) {
        if (!data)
            co_return 0;
        const QString chainKey = account.chainType + u'_' + account.chainid;
        if (!providers.contains(chainKey)) {
            // An account whose network is not stored is skipped, and the others continue.
            const std::optional<NetworkData> network = NetworkBook(*data).network(account.chainType, account.chainid);
            if (!network)
                continue;
            providers.insert(chainKey, {*network, MultiRPCProvider::fromNetwork(*network, &data->customRpcManager())});
        }
        const NetworkData network = providers.value(chainKey).first;
        EthClient client = EthClient::fromProvider(providers.value(chainKey).second);
        const std::optional<BigInt> balance = co_await client.balance(account.address);
        // The service may have been destroyed during the network call, so it must be checked
        // before its database is used again.
        if (!data)
            co_return 0;
        // No answer from the chain leaves the stored balance as it is, instead of showing 0.
        if (!balance)
            continue;
        BalanceInfo info;
        // Scales the chain's smallest unit to coins: 1500000000000000000 with 18 decimals is 1.5.
        info.balance = bigIntToDecimal(*balance, int(network.decimals));
        info.symbol = network.symbol;
        // Must stay the marker that coinBalance() looks for; it also becomes the last part of the
        // balance row's key.
        info.tokenAddress = QStringLiteral("native");
        // 17 significant digits let the double survive the trip through text unchanged when
        // updateBalanceDatas() reads it back.
        if (network.usdPrice && *network.usdPrice > 0)
            info.price = QString::number(*network.usdPrice, 'g', 17);
        ServerDataManager manager(data->database(), data->kit() ? &data->kit()->eventBus() : nullptr);
        if (manager.updateBalanceDatas(account.address, {info}, account.chainType, account.chainid))
            ++written;
    }
    co_return written;
}

// Returns the Result itself, so the caller can tell a failed read from a token that is not stored.
Result<std::optional<TokenData>> AccountBook::token(const QString &chainType, const QString &chainId,
                                                    const QString &tokenAddress) const
{
    return m_db.tokens().oneTokenByChainAddress(chainType, chainId, tokenAddress);
}

// None means the read failed; an empty list means there are no tokens to show.
std::optional<QList<FindTokenByChainAndBalanceResult>> AccountBook::tokensForHome(const AccountAddressData &account) const
{
    auto rows = m_db.tokens().findTokenByChainAndBalance(account.address, account.chainType, account.chainid);
    if (!rows) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to load tokens"), rows.error());
        return std::nullopt;
    }
    return std::move(rows).value();
}

// Works on this account's balance row, whereas setTokenListed() changes the token's show status
// for the chain as a whole.
bool AccountBook::removeFromHome(const AccountAddressData &account, const QString &tokenAddress)
{
    return bool(m_db.balances().deleteBalanceByChainAndToken(account.chainType, account.chainid, account.address, tokenAddress));
}

bool AccountBook::setTokenListed(const QString &chainType, const QString &chainId, const QString &tokenAddress,
                                 bool listed)
{
    return bool(m_db.tokens().updateTokenShowStatus(listed ? 1 : 0, chainType, chainId, tokenAddress));
}

QCoro::Task<KeyHex> AccountBook::privateKeyHex(AccountAddressData account, WalletPasswordPrompt *prompt)
{
    co_return co_await m_data.privateKeyHex(account.address, account.chainType, account.chainid, prompt);
}

// Asking for the vault's decrypt key makes the password a condition of deletion; the key itself is
// not needed. A refused prompt, or a service destroyed while it was open, ends with false and
// nothing deleted.
QCoro::Task<bool> AccountBook::deleteAccount(AccountAddressData account, WalletPasswordPrompt *prompt)
{
    QPointer<DataService> data(&m_data);
    std::optional<QString> key = co_await data->secureStorage().getAppDataDecryptKey(prompt);
    if (!key || !data)
        co_return false;
    // The key has served its purpose, so its text is overwritten before the deletion goes on.
    key->fill(u'0');
    if (!data->deleteAccount(account))
        co_return false;
    // DataService::deleteAccount() leaves the vault's entries, so they are dealt with here, after
    // the row is gone from the database. The result stays true whatever this step does, because
    // the account is already deleted.
    co_await removeUnusedSecrets(&data->database(), &data->secureStorage(), account);
    co_return true;
}

DappBook::DappBook(DataService &data) : m_db(data.database()) {}

// The Status is handed back unlogged, so reporting a failure is left to the caller.
Status DappBook::setFavorite(bool isFavorite, const std::optional<DappInfoData> &dapp, const QString &url)
{
    return DappFavorite::persist(&m_db, isFavorite, dapp, url);
}

Status DappBook::favoriteOrigin(const QString &origin, const std::optional<DappInfoData> &dapp)
{
    return DappFavorite::favoriteOrigin(&m_db, origin, dapp);
}

} // namespace qv::wallet
