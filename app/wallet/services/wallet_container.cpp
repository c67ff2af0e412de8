/*
 * Builds the wallet core step by step and lets several callers await one start. ensureInitialized
 * is the gate: it returns at once when the chain-data service exists, waits on a latch while
 * another start runs, and otherwise runs start() itself. The service pointers record the progress,
 * so a call after a failed start resumes at the first service still missing.
 */
#include "app/wallet/services/wallet_container.h"

#include "app/wallet/services/network/await_latch.h"
#include "app/wallet/services/risk/risk_tips.h"

namespace qv::wallet {

WalletContainer::WalletContainer(WalletFolders folders, KvSecretStore &kvSecrets, VaultSecretStore &vaultSecrets,
                                 Connectivity *connectivity)
    : m_folders(std::move(folders)), m_kvSecrets(kvSecrets), m_vaultSecrets(vaultSecrets),
      m_connectivity(connectivity)
{
}

WalletContainer::~WalletContainer()
{
    // The services go before what they borrow.
    m_chainData.reset();
    m_data.reset();
    m_config.reset();
}

QCoro::Task<Status> WalletContainer::ensureInitialized(bool dappContainer)
{
    if (m_chainData)
        co_return Status();
    // Waiters get the outcome of the start already running, made with its dappContainer value;
    // their own argument is not looked at.
    if (m_starting) {
        AwaitLatch latch;
        m_waiters.push_back(latch.opener());
        co_await latch;
        const Status shared = m_lastStart;
        co_return shared;
    }
    m_starting = true;
    QCoro::Task<Status> starting = start(dappContainer);
    const Status result = co_await starting;
    // The result is stored and the flag cleared before the latches open, because a woken caller
    // reads m_lastStart and may call ensureInitialized again.
    m_lastStart = result;
    m_starting = false;
    // The list is emptied first, so callers that queue up while these openers run are kept for the
    // next start.
    for (const auto &open : std::exchange(m_waiters, {}))
        open();
    co_return result;
}

QCoro::Task<Status> WalletContainer::start(bool dappContainer)
{
    m_folders.initDirectory();
    if (!m_config) {
        ConfigServiceDeps deps;
        deps.folders = &m_folders;
        deps.secrets = &m_kvSecrets;
        deps.boxes = &m_boxes;
        deps.kit = &m_kit;
        deps.connectivity = m_connectivity;
        auto config = ConfigService::init(!dappContainer, deps);
        if (!config)
            co_return fail(QStringLiteral("web3 wallet: init ConfigService failed"));
        m_config = std::move(config).value();
    }
    if (!m_data) {
        DataServiceDeps deps;
        deps.folders = &m_folders;
        deps.config = m_config.get();
        deps.kit = &m_kit;
        deps.secrets = &m_vaultSecrets;
        deps.auth = &m_auth;
        deps.dialogs = &m_dialogs;
        QCoro::Task<Result<std::unique_ptr<DataService>>> opening = DataService::init(!dappContainer, !dappContainer, deps);
        Result<std::unique_ptr<DataService>> data = co_await opening;
        if (!data)
            co_return fail(QStringLiteral("web3 wallet: init DataService failed: ") + data.error());
        m_data = std::move(data).value();
        QCoro::Task<void> ready = m_data->accountReady();
        co_await ready;
    }
    // Created last because it borrows the configuration and the database; isStarted() reports true
    // from here on.
    m_chainData = std::make_unique<ChainDataService>(*m_config, m_auth, m_data->database(), &m_kit.eventBus());
    m_chainData->setAccountServices(m_data.get());
    QCoro::Task<void> chainList = m_chainData->fetchChainList();
    Q_UNUSED(chainList) // runs on by itself
    co_return Status();
}

RiskTipsDeps WalletContainer::riskTipsDeps() const
{
    RiskTipsDeps deps;
    deps.config = m_config.get();
    deps.db = m_data ? &m_data->database() : nullptr;
    deps.loading = m_dialogs.loading;
    return deps;
}

} // namespace qv::wallet
