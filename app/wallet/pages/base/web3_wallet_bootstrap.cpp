/*
 * Starts the wallet core once for its callers. The first call of ensureInitialized() does the work
 * in run(), calls made meanwhile queue in m_waiters and get its outcome, and after a success
 * m_ready answers at once. A failure leaves m_ready unset, so the next call runs again and reuses
 * the container if it was already made. The object can be destroyed during a co_await, so a
 * QPointer to it is checked before members are used again.
 */
#include "app/wallet/pages/base/web3_wallet_bootstrap.h"

#include "app/im/account/auth_provider_gate.h"
#include "app/wallet/services/network/await_latch.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/kv/secure_kv_secret_store.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "app/wallet/storage/vault/vault_secret_store.h"
#include "platform/secure_storage.h"

namespace qv::wallet {

Web3WalletBootstrap::Web3WalletBootstrap(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

Web3WalletBootstrap::~Web3WalletBootstrap()
{
    // Waiters wake to a failure; their owners check that they still live.
    m_last = fail(QStringLiteral("web3 wallet: window closed"));
    // QPointers to this object clear only in ~QObject, so a waiter resumed inside this loop still
    // reads m_last, which is why it is set first.
    for (auto &w : m_waiters)
        w();
}

QCoro::Task<Status> Web3WalletBootstrap::ensureInitialized(bool dappContainer)
{
    if (m_ready)
        co_return Status();
    QPointer<Web3WalletBootstrap> self(this);
    if (m_pending) {
        AwaitLatch latch;
        // This call's dappContainer is not used: the running start keeps the value it was given.
        m_waiters.push_back(latch.opener());
        co_await latch;
        if (!self)
            co_return fail(QStringLiteral("web3 wallet: window closed"));
        co_return m_ready ? Status() : m_last;
    }
    m_pending = true;
    Status started = co_await run(dappContainer);
    if (!self)
        co_return started;
    // The state is settled before the waiters wake, because one may resume at once and read it or
    // call in again.
    m_pending = false;
    m_last = started;
    if (started)
        m_ready = true;
    std::vector<std::function<void()>> waiters;
    // Swapped out first: a resumed waiter may queue a new entry, which would upset a loop over
    // m_waiters.
    waiters.swap(m_waiters);
    for (auto &w : waiters)
        w();
    if (started)
        emit ready();
    co_return started;
}

QCoro::Task<Status> Web3WalletBootstrap::run(bool dappContainer)
{
    ++m_runs;
    QPointer<Web3WalletBootstrap> self(this);
    if (!m_container) {
        KvSecretStore *kv = m_deps.kvSecrets;
        VaultSecretStore *vault = m_deps.vaultSecrets;
        if ((!kv || !vault) && !m_deps.secureStorage)
            co_return fail(QStringLiteral("web3 wallet: no secure storage"));
        if (!kv) {
            if (!m_kvOwned) {
                QStringList keys;
                keys.append(StorageImpl::kTokenSecretKey.toString());
                std::unique_ptr<SecureKvSecretStore> loaded =
                    co_await SecureKvSecretStore::load(m_deps.secureStorage, keys);
                if (!self)
                    co_return fail(QStringLiteral("web3 wallet: window closed"));
                // Held in a local until the check above, as the member may be gone after the wait.
                m_kvOwned = std::move(loaded);
            }
            kv = m_kvOwned.get();
        }
        if (!vault) {
            m_vaultOwned = std::make_unique<SecureStorageSecrets>(*m_deps.secureStorage);
            vault = m_vaultOwned.get();
        }
        m_container = std::make_unique<WalletContainer>(m_deps.folders, *kv, *vault, m_deps.connectivity);
    }
    // The callbacks ask the gate at the time of each call, so they can be bound before hydrate()
    // has run.
    bindPartnerTokens();
    if (QPointer<AuthProviderGate> gate = m_deps.authGate) {
        co_await gate->hydrate();
        if (!self)
            co_return fail(QStringLiteral("web3 wallet: window closed"));
    }
    if (startCoreForTesting)
        co_return co_await startCoreForTesting(dappContainer);
    co_return co_await m_container->ensureInitialized(dappContainer);
}

// The chain-data clients go with the session's own sign-in: the partner's
// access token in a partner session, the Quorvex token otherwise (with the
// partner's token alone, a Quorvex session never got its chain list). The
// gate renews a partner token; the session renews a Quorvex one. The
// dashboard's Swap/Buy addresses come from the partner's account service.
void Web3WalletBootstrap::bindPartnerTokens()
{
    HalventoWalletAuth &auth = m_container->auth();
    if (!auth.capabilitiesFetcher)
        auth.capabilitiesFetcher = AuthProviderGate::fetchAuthCapabilities;
    QPointer<AuthProviderGate> gate = m_deps.authGate;
    auth.bind(
        [gate]() -> std::optional<QString> {
            return gate ? gate->currentAuthToken() : std::nullopt;
        },
        [gate]() -> QCoro::Task<std::optional<QString>> {
            // Copied into the coroutine's frame, since captures live in the lambda object and not
            // in the frame.
            QPointer<AuthProviderGate> g = gate;
            if (!g)
                co_return std::nullopt;
            co_return co_await g->renewedAuthToken();
        });
}

} // namespace qv::wallet
