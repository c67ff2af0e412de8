/*
 * Synchronises the chain list and the token lists from the chain-data service into the database
 * and asks for a new account's first balances. A chain-list run stores its answer, fires a change
 * event and then starts one token-list task per chain without waiting for them. Calls that arrive
 * during a run wait on a latch that the running call opens. Since the service may be destroyed
 * during a wait, its members are touched again only after a QPointer check.
 */
#include "app/wallet/services/data/chain_data_service.h"

#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/network/await_latch.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "platform/log.h"
#include "app/wallet/storage/db/app_database.h"

#include <QCoroTimer>
#include <QPointer>

namespace qv::wallet {

namespace {
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

// Held by shared_ptr from the map, the running call and its waiters, so the result stays readable
// after the map entry is gone. The running call sets the result and then done before it opens the
// waiters, which read the result as soon as they go on.
struct ChainDataService::TokenFlight
{
    bool done = false;
    std::optional<QList<ChainTokenData>> result;
    std::vector<std::function<void()>> waiters;
};

ChainDataService::ChainDataService(ConfigService &config, const HalventoWalletAuth &auth, AppDatabase &db,
                                   EventBus *bus, QObject *parent)
    : QObject(parent), m_config(config), m_auth(auth), m_db(db), m_bus(bus)
{
}

ChainDataService::~ChainDataService() = default;

QCoro::Task<void> ChainDataService::fetchChainList()
{
    // A call that joins a run gets no outcome of its own; loaded() tells whether a list has been
    // stored.
    if (m_chainListRunning) {
        AwaitLatch latch;
        m_chainListWaiters.push_back(latch.opener());
        co_await latch;
        co_return;
    }
    m_chainListRunning = true;
    QPointer<ChainDataService> guard(this);
    QCoro::Task<void> run = runChainList();
    co_await run;
    if (!guard)
        co_return;
    m_chainListRunning = false;
    // The flag is cleared and the list emptied before any waiter is opened. A woken caller that
    // fetches again therefore starts a new run, and its waiters go into a fresh vector rather than
    // the one being walked here.
    const std::vector<std::function<void()>> waiters = std::exchange(m_chainListWaiters, {});
    for (const auto &open : waiters)
        open();
}

QCoro::Task<void> ChainDataService::loadChainList()
{
    if (m_loaded)
        co_return;
    QCoro::Task<void> run = fetchChainList();
    co_await run;
}

QCoro::Task<void> ChainDataService::runChainList()
{
    QPointer<ChainDataService> guard(this);
    std::optional<QList<ChainData>> chains;
    try {
        auto client = std::make_unique<WalletChainService>(m_config, m_auth);
        QCoro::Task<std::optional<QList<ChainData>>> request = client->getChainList();
        chains = co_await request;
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("ChainList fail. e:") + errorText(e));
        co_return;
    }
    // Without an answer nothing is written and m_loaded keeps its value, so loadChainList() asks
    // again as long as it is false.
    if (!guard || !chains)
        co_return;
    ServerDataManager(m_db, m_bus).saveChainDatas(*chains);
    if (m_bus)
        m_bus->fire(ChainListChangeEvent{});
    for (const ChainData &chain : *chains)
        startTokenList(chain.chainId, chain.chainType);
    // Set while token lists may still be under way. An empty chain list counts as loaded too,
    // because only a missing one returned above.
    m_loaded = true;
}

// The lambda captures nothing and takes its values as parameters: a coroutine keeps its parameters
// in its own frame, while captures would die with the temporary lambda at the first wait.
void ChainDataService::startTokenList(QString chainId, QString chainType)
{
    // Started without waiting: the task runs on by itself.
    [](QPointer<ChainDataService> self, QString id, QString type) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<std::optional<QList<ChainTokenData>>> task = self->getChainTokenList(id, type);
        co_await task;
    }(QPointer<ChainDataService>(this), std::move(chainId), std::move(chainType));
}

QCoro::Task<std::optional<QList<ChainTokenData>>> ChainDataService::getChainTokenList(QString chainId,
                                                                                     QString chainType)
{
    // Type "evm" and id "1" give "evm:1", so equal ids under different chain types don't share a
    // flight.
    const QString key = chainType + u':' + chainId;
    if (const std::shared_ptr<TokenFlight> running = m_tokenFlights.value(key)) {
        if (!running->done) {
            AwaitLatch latch;
            running->waiters.push_back(latch.opener());
            co_await latch;
        }
        // A copy: every waiter reads the same shared result.
        std::optional<QList<ChainTokenData>> shared = running->result;
        co_return shared;
    }
    const auto flight = std::make_shared<TokenFlight>();
    m_tokenFlights.insert(key, flight);
    QPointer<ChainDataService> guard(this);
    QCoro::Task<std::optional<QList<ChainTokenData>>> run = runTokenList(chainId, chainType);
    flight->result = co_await run;
    flight->done = true;
    // The map belongs to the service, hence the guard; the flight is kept alive by this coroutine.
    // Its entry goes before the waiters are opened, so a woken caller that asks again starts a new
    // request.
    if (guard && m_tokenFlights.value(key) == flight)
        m_tokenFlights.remove(key);
    for (const auto &open : flight->waiters)
        open();
    std::optional<QList<ChainTokenData>> own = flight->result;
    co_return own;
}

QCoro::Task<std::optional<QList<ChainTokenData>>> ChainDataService::runTokenList(QString chainId, QString chainType)
{
    QPointer<ChainDataService> guard(this);
    std::optional<QList<ChainTokenData>> tokens;
    try {
        auto client = std::make_unique<WalletChainService>(m_config, m_auth);
        QCoro::Task<std::optional<QList<ChainTokenData>>> request = client->getChainTokenList(chainId, chainType);
        tokens = co_await request;
    } catch (const std::exception &e) {
        qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("getChainTokenList fail. e:") + errorText(e));
        co_return std::nullopt;
    }
    if (!guard)
        co_return std::nullopt;
    // An empty list leaves the stored tokens alone and fires no event, but it is still returned,
    // so callers can tell it from a failure.
    if (tokens && !tokens->isEmpty()) {
        ServerDataManager(m_db, m_bus).saveTokenDatas(chainType, chainId, *tokens);
        if (m_bus)
            m_bus->fire(ChainListChangeEvent{});
    }
    co_return tokens;
}

QCoro::Task<void> ChainDataService::fetchAssetsForNewAccount(QString address, QString chainType, QString chainId)
{
    QPointer<ChainDataService> guard(this);
    QCoro::Task<std::optional<QList<ChainTokenData>>> list = getChainTokenList(chainId, chainType);
    const std::optional<QList<ChainTokenData>> tokens = co_await list;
    if (!guard || !tokens || tokens->isEmpty())
        co_return;
    // Read after the token list has been awaited, because that call stores the rows this query
    // looks for.
    const auto mainTokens = m_db.tokens().findTokenByisMain(chainType, chainId);
    if (!mainTokens || mainTokens.value().isEmpty())
        co_return;
    QStringList addresses;
    for (const TokenData &t : mainTokens.value())
        addresses.append(t.address);

    QList<BalanceInfo> values;
    // The first request goes out at once. A second follows after balanceRetryDelay only if the
    // first brought no values, be it no answer or one without entries; after that the method gives
    // up and writes nothing.
    for (int attempt = 0; attempt < 2 && values.isEmpty(); ++attempt) {
        if (attempt > 0) {
            const std::chrono::milliseconds pause = balanceRetryDelay;
            co_await QCoro::sleepFor(pause);
            if (!guard)
                co_return;
        }
        auto client = std::make_unique<WalletAccountService>(m_config, m_auth);
        QCoro::Task<std::optional<BalanceResponse>> request = client->getBalance(address, chainId, chainType, addresses);
        const std::optional<BalanceResponse> answer = co_await request;
        if (!guard)
            co_return;
        if (answer) {
            for (const auto &entry : answer->entries)
                values.append(entry.second);
        }
    }
    if (values.isEmpty())
        co_return;
    ServerDataManager(m_db, m_bus).updateBalanceDatas(address, values, chainType, chainId);
}

} // namespace qv::wallet
