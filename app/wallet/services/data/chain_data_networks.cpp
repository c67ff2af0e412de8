// ChainDataService: networks added by the user, their deletion, the node
// address in use, and moving the current account to another EVM chain.

#include "app/wallet/services/data/chain_data_service.h"

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/storage/db/app_database.h"
#include "platform/log.h"

#include <QDateTime>
#include <QPointer>

namespace qv::wallet {

namespace {

const QString kEvm = QStringLiteral("evm");

} // namespace

// Both may be null. Without `data` a network can still be added but not switched to; without
// `manager` multiChainSync() makes one of its own.
void ChainDataService::setAccountServices(DataService *data, WalletManager *manager)
{
    m_accountData = data;
    m_walletManager = manager;
}

QCoro::Task<bool> ChainDataService::multiChainSync(AccountAddressData account, NetworkData network)
{
    if (!m_accountData)
        co_return false;
    QList<NetworkData> networks{network};
    if (m_walletManager) {
        QCoro::Task<bool> sync = m_walletManager->walletMultiChainSync(account, networks);
        co_return co_await std::move(sync);
    }
    // This temporary manager lives in the coroutine frame, so it must be awaited here; returning
    // the task unawaited would destroy the manager while the sync still runs.
    WalletManager manager(*m_accountData, this);
    QCoro::Task<bool> sync = manager.walletMultiChainSync(account, networks);
    co_return co_await std::move(sync);
}

// The checks run from cheap to costly: arguments, connectivity, the node's own chain id, then the
// database. Nothing is written until the node has confirmed the chain. Refusals come back as a
// NetworkChange, some with a notice for the user, while failed database reads come back as a
// failed Result.
QCoro::Task<Result<NetworkChange>> ChainDataService::addEVMCustomNetwork(QString browserUrl, BigInt chainId,
                                                                         bool switchTo, QString name,
                                                                         QList<RpcInfo> rpcs, QString symbol)
{
    if (rpcs.isEmpty()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("addEVMCustomNetwork fail. serverRpcs is empty"));
        co_return NetworkChange{};
    }
    // The first non-empty address wins: from "", A, B it is A. That one is asked for its chain id
    // and becomes rpcUrl, while the full list is stored in serverRpcs.
    QString uri;
    for (const RpcInfo &rpc : std::as_const(rpcs)) {
        if (!rpc.uri.isEmpty()) {
            uri = rpc.uri;
            break;
        }
    }
    if (uri.isEmpty()) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("addEVMCustomNetwork fail. rpc is empty"));
        co_return NetworkChange{};
    }
    if (!m_config.connectivity())
        co_return NetworkChange{false, Notice::app(QStringLiteral("wallet.networkOffline"))};
    // This object may be destroyed while the node is being asked, so `self` is tested after the
    // wait and before any member is touched.
    QPointer<ChainDataService> self(this);
    // This one address only, no failover: the node must be the chain it claims.
    EthClient client = EthClient::fromUrl(uri, rpcUrlResolver(m_config));
    const std::optional<Millis> limit = chainIdTimeout;
    QCoro::Task<std::optional<BigInt>> ask = client.getChainid(limit);
    const std::optional<BigInt> reported = co_await std::move(ask);
    if (!self)
        co_return NetworkChange{};
    // No answer within the limit counts the same as a wrong one. If the user claims 10 and the
    // node reports 1, nothing is stored.
    if (!reported || *reported != chainId) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("addEVMCustomNetwork fail. chainId is not equal"));
        co_return NetworkChange{};
    }
    // Chain ids are stored as decimal text, so every lookup has to use this same form.
    const QString id = toDecimalText(chainId);
    auto stored = m_db.networks().oneNetWorkByChain(kEvm, id);
    if (!stored)
        co_return fail(stored.error());
    // Source 1 is what this method writes below, so an existing row with it may be written again.
    // Any other source, or none (taken as 0), makes the network read-only here.
    if (stored.value() && stored.value()->source.value_or(0) != 1)
        co_return NetworkChange{false, Notice::app(QStringLiteral("wallet.network.existsReadOnly"))};
    Json rpcList = Json::array();
    for (const RpcInfo &rpc : std::as_const(rpcs))
        rpcList.push_back(rpc.toJson());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    NetworkCompanion row;
    row.set(&NetworkData::chainType, kEvm)
        .set(&NetworkData::chainid, id)
        .set(&NetworkData::name, name)
        .set(&NetworkData::symbol, symbol)
        .set(&NetworkData::rpcUrl, uri)
        .set(&NetworkData::serverRpcs, qv::json::dumpText(rpcList))
        .set(&NetworkData::browserUrl, browserUrl)
        .set(&NetworkData::chainLogo, QString())
        .set(&NetworkData::coinLogo, QString())
        .set(&NetworkData::decimals, qint64(18))
        .set(&NetworkData::showStatus, qint64(1))
        .set(&NetworkData::source, qint64(1))
        .set(&NetworkData::createdAt, now)
        .set(&NetworkData::updatedAt, now);
    if (!m_db.networks().batchInsertUpdateNetworkDatas({row}, true))
        co_return NetworkChange{};
    // The network is stored by now, so skipping the switch still reports success. The same holds
    // below when there is no current account or it is not an EVM one.
    if (!switchTo || !m_accountData)
        co_return NetworkChange{true, {}};
    const std::optional<AccountAddressData> current = m_accountData->currentAccount();
    if (!current || current->chainType != kEvm)
        co_return NetworkChange{true, {}};
    // Read back because multiChainSync() takes a full NetworkData, while `row` holds only the
    // columns set above.
    auto network = m_db.networks().oneNetWorkByChain(kEvm, id);
    if (!network)
        co_return fail(network.error());
    if (!network.value())
        co_return NetworkChange{};
    QCoro::Task<bool> sync = multiChainSync(*current, *network.value());
    // The outcome is not examined: the network has been added either way, and the account change
    // below follows.
    co_await std::move(sync);
    // Both are tested again, since either may have gone during the sync.
    if (!self || !m_accountData)
        co_return NetworkChange{true, {}};
    m_accountData->changeCurrentAccount(current->address, kEvm, id);
    co_return NetworkChange{true, {}};
}

// The id is brought to the stored decimal form first, so " 137 " and "0x89" both find the row
// "137".
QCoro::Task<Result<NetworkChange>> ChainDataService::deleteEVMCustomNetwork(QString chainId)
{
    const QString trimmed = chainId.trimmed();
    // A leading minus is refused before parsing, as no stored chain id is negative.
    const std::optional<BigInt> parsed = trimmed.startsWith(u'-') ? std::nullopt : parseBigInt(trimmed);
    if (!parsed)
        co_return fail(QStringLiteral("FormatException: not a chain id: ") + chainId);
    const QString id = toDecimalText(*parsed);
    auto accounts = m_db.accounts().findAccountByChain(kEvm, id);
    if (!accounts)
        co_return fail(accounts.error());
    // Accounts on this chain block the deletion, which would leave them pointing at a network that
    // is gone.
    if (!accounts.value().isEmpty())
        co_return NetworkChange{false, Notice::app(QStringLiteral("wallet.network.deleteNeedsEmpty"))};
    auto deleted = m_db.networks().deleteNetWorkByChain(id);
    if (!deleted)
        co_return fail(deleted.error());
    // True only when exactly one row went; an id that matches no network gives false without an
    // error.
    co_return NetworkChange{deleted.value() == 1, {}};
}

QCoro::Task<bool> ChainDataService::updateNetworkRPC(QString chainId, QString chainType, QString rpcUrl)
{
    // An empty address means "keep the present one" and counts as success without touching the
    // database.
    if (rpcUrl.isEmpty())
        co_return true;
    if (auto updated = m_db.networks().updateNetworkRpc(chainType, chainId, rpcUrl); !updated) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("updateNetworkRPC fail"), updated.error());
        co_return false;
    }
    co_return true;
}

// True means the current account ended up on the chain; false covers an unknown network or a sync
// that did not succeed, and a failed Result a database read error.
QCoro::Task<Result<bool>> ChainDataService::switchEVMNetwork(QString chainId)
{
    if (!m_accountData)
        co_return false;
    std::optional<AccountAddressData> current = m_accountData->currentAccount();
    // Compared as text, so `chainId` has to be in the stored decimal form: "0x1" does not match
    // "1".
    if (current && current->chainid == chainId && current->chainType == kEvm)
        co_return true;
    auto network = m_db.networks().oneNetWorkByChain(kEvm, chainId);
    if (!network)
        co_return fail(network.error());
    if (!network.value())
        co_return false;
    QPointer<ChainDataService> self(this);
    if (current && current->chainType == kEvm) {
        // The same address may already have an account on the target chain; only if it does not is
        // a sync needed, and then it must succeed before the current account is changed.
        auto there = m_db.accounts().oneAccountByAddress(kEvm, chainId, current->address);
        if (!there)
            co_return fail(there.error());
        if (!there.value()) {
            QCoro::Task<bool> sync = multiChainSync(*current, *network.value());
            const bool synced = co_await std::move(sync);
            if (!self || !m_accountData)
                co_return false;
            if (!synced)
                co_return false;
        }
    }
    // With no current account the address is passed empty, leaving only the chain to go by.
    m_accountData->changeCurrentAccount(current ? current->address : QString(), kEvm, chainId);
    // The account is read again, so the reply reflects where it really is rather than what was
    // asked for.
    const std::optional<AccountAddressData> after = m_accountData->currentAccount();
    co_return after && after->chainType == kEvm && after->chainid == chainId;
}

} // namespace qv::wallet
