/*
 * Loads the current account's balance rows from the database, shows them at once, then refreshes
 * them from the chain's nodes and, for networks with source 0, from the account service. Fetched
 * balances are not put on screen directly: they are saved through ServerDataManager and read back
 * by replaceAssetsFor. Wallet events and two timers start the work, and getAssets is the path that
 * nearly all of it takes, ending with a pending-transfer check and a node test. The work runs as
 * coroutines that may outlive the controller or an account switch, so they hold a QPointer to it
 * and compare the account again before showing results.
 */
#include "app/wallet/services/home/my_assets_controller.h"

#include "app/wallet/services/blockchain/erc20_provider.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/chain/amount.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/data/api_impl.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/history/pending_transfers.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/kv/kv_file_store.h"
#include "app/wallet/storage/kv/storage_impl.h"
#include "platform/log.h"

#include <QCoroSignal>
#include <QDateTime>

namespace qv::wallet {

namespace {

// The token address that stands for the chain's own coin in balance rows and cache keys. It picks
// the native read over the ERC-20 one in fetchAndSaveBalancesByRPC and the row that becomes
// m_nativeAsset.
constexpr QLatin1StringView kNative{"native"};

// A network without a source is not custom here, in line with the value_or(0) tests elsewhere that
// treat a missing source as 0.
bool isCustomNetwork(const NetworkData &network)
{
    return network.source && (*network.source == 1 || *network.source == 2);
}

} // namespace

// Only wires the timers; nothing runs before onInit starts the repeating one. The repeating timer
// bumps the tick, and the single-shot one turns a bump into a refresh.
MyAssetsController::MyAssetsController(Deps deps, QObject *parent)
    : QObject(parent), m_deps(deps), m_events(deps.bus)
{
    m_refreshTimer.setSingleShot(false);
    connect(&m_refreshTimer, &QTimer::timeout, this, &MyAssetsController::bumpRefreshTick);
    m_tickWorker.setSingleShot(true);
    connect(&m_tickWorker, &QTimer::timeout, this, [this] {
        // The pointer is a coroutine parameter, not a capture: parameters are copied into the
        // coroutine's frame, while captures die with this temporary lambda and would dangle after
        // the first suspension. The other detached calls in this class follow the same form.
        [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->timedRefresh();
        }(this);
    });
    nodeTester = [](QString url) { return testSingleNodeSpeed(std::move(url)); };
}

MyAssetsController::~MyAssetsController() = default;

// Subscribes before the first load, so an event raised while that load is suspended is still
// heard.
void MyAssetsController::onInit()
{
    m_events.listen<CurrentAccountChangeEvent>([this](const CurrentAccountChangeEvent &) {
        [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->reloadData();
        }(this);
    });
    // Balance events come for other accounts too, so chain type, chain id and address must all
    // match. With isFetch false, getAssets shows the stored rows and asks no node or service for
    // balances.
    m_events.listen<AccountBalanceChangeEvent>([this](const AccountBalanceChangeEvent &e) {
        if (!m_currentAccount || e.chainType != m_currentAccount->chainType || e.chainid != m_currentAccount->chainid
            || e.address != m_currentAccount->address)
            return;
        [](QPointer<MyAssetsController> self, bool isFetch) -> QCoro::Task<void> {
            if (self)
                co_await self->getAssets(isFetch);
        }(this, e.isFetch);
    });
    // Coming back to the assets tab goes through the same delayed refresh as the timer, but the
    // pending transfers are checked at once instead of after refreshDelay.
    m_events.listen<HomeTabChangeEvent>([this](const HomeTabChangeEvent &e) {
        if (e.tab != HomeTab::myAssets)
            return;
        bumpRefreshTick();
        if (m_currentAccount)
            startPendingCheck(*m_currentAccount);
    });
    m_events.listen<AppConfigChangedEvent>([this](const AppConfigChangedEvent &) {
        [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->loadIsShowSwap();
        }(this);
    });
    m_events.listen<ChainListChangeEvent>([this](const ChainListChangeEvent &) {
        [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
            if (self)
                co_await self->getAssets(true);
        }(this);
    });
    [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->reloadData();
    }(this);
    m_refreshTimer.start(refreshInterval);
    [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->loadIsShowSwap();
    }(this);
}

// Stopping m_tickWorker also drops a refresh that was waiting for its delay. Coroutines already
// suspended are not cancelled by this; they resume and finish.
void MyAssetsController::onClose()
{
    m_events.cancelAll();
    m_refreshTimer.stop();
    m_tickWorker.stop();
}

// The worker is started only when idle, because restarting it would push the refresh back with
// each bump. With the default times, a tick at 5.0 s sets the refresh for 6.0 s, and a tab change
// at 5.4 s raises the tick but leaves that time as it is.
void MyAssetsController::bumpRefreshTick()
{
    ++m_refreshTick;
    emit changed();
    // The delayed worker: one refresh after the delay, whatever else changes meanwhile.
    if (!m_tickWorker.isActive())
        m_tickWorker.start(refreshDelay);
}

// The busy flag spans the balance fetches, which getAssets awaits. The pending check and the node
// test it starts are detached and may still run after the flag is cleared; they have busy flags of
// their own.
QCoro::Task<void> MyAssetsController::timedRefresh()
{
    if (m_refreshBusy)
        co_return;
    QPointer<MyAssetsController> self(this);
    m_refreshBusy = true;
    ++m_timedRefreshes;
    emit timedRefreshStarted();
    co_await getAssets(true);
    if (self)
        m_refreshBusy = false;
}

// Reads the row anew on each call, so a changed node address or source takes effect at the next
// use. A failed read and a missing row both give none.
std::optional<NetworkData> MyAssetsController::currentNetwork() const
{
    if (!m_currentAccount || !m_deps.data)
        return std::nullopt;
    auto network = m_deps.data->database().networks().oneNetWorkByChain(m_currentAccount->chainType, m_currentAccount->chainid);
    return network ? network.value() : std::nullopt;
}

// Used after a fetch to see whether the user has switched accounts meanwhile; the row id decides,
// not the address.
bool MyAssetsController::isCurrent(const AccountAddressData &account) const
{
    return m_currentAccount && m_currentAccount->id == account.id;
}

// The account is held as a copy, so a change in the database shows here only after the next call.
// Without an account the hide flag keeps its last value and no node is tested.
void MyAssetsController::readCurrentAccount()
{
    m_currentAccount = m_deps.data->currentAccount();
    if (m_currentAccount)
        m_assetsHidden = m_currentAccount->assetHidden.value_or(false);
    emit changed();
    if (m_currentAccount)
        startNodeTest();
}

// The full reload for start-up and an account switch. The account must be read before getAssets,
// which works on m_currentAccount and returns at once without one.
QCoro::Task<void> MyAssetsController::reloadData()
{
    QPointer<MyAssetsController> self(this);
    co_await loadIsShowSwap();
    if (!self)
        co_return;
    readCurrentAccount();
    co_await getAssets(true);
    if (!self || !m_currentAccount)
        co_return;
    const std::optional<NetworkData> network = currentNetwork();
    // Transactions are fetched only for networks with source 0 or none. The call is detached, so
    // the caller does not wait for it, and it takes its own copies because the account or the
    // controller may change before it ends.
    if (network && network->source.value_or(0) == 0) {
        [](QPointer<DataService> data, AccountAddressData account) -> QCoro::Task<void> {
            if (data)
                co_await data->api().fetchTransactions(account);
        }(m_deps.data, *m_currentAccount);
    }
}

// The lighter reload: account and balances, without the Swap and Buy flags or the transaction
// fetch of reloadData.
QCoro::Task<void> MyAssetsController::updateCurrentAccount()
{
    QPointer<MyAssetsController> self(this);
    readCurrentAccount();
    co_await getAssets(true);
}

AddressBalanceData MyAssetsController::placeholderRow(const AccountAddressData &account,
                                                      const std::optional<NetworkData> &network, qint64 nowSeconds)
{
    AddressBalanceData row;
    // The id -1 marks a row that did not come from the database.
    row.id = -1;
    row.uniqKey = account.address + QStringLiteral("-native");
    row.accountAddress = account.address;
    row.tokenAddress = kNative;
    row.chainid = account.chainid;
    row.chainType = account.chainType;
    row.balance = QStringLiteral("0");
    // Without a network row the symbol and decimals stay at their defaults; the balance and price
    // of zero keep the total at 0 either way.
    if (network) {
        row.symbol = network->symbol;
        row.decimals = network->decimals;
    }
    row.usdPrice = 0.0;
    row.createdAt = row.updatedAt = nowSeconds;
    return row;
}

// A balance that is not a number and a missing price each make their row count as 0 instead of
// spoiling the sum. For example, "1.5" at 2000, "10" without a price and "abc" at 3 give 3000 + 0
// + 0 = 3000.
double MyAssetsController::totalValueOf(const QList<AddressBalanceData> &rows)
{
    double total = 0.0;
    for (const AddressBalanceData &row : rows) {
        bool ok = false;
        double balance = row.balance.trimmed().toDouble(&ok);
        if (!ok)
            balance = 0.0;
        total += balance * row.usdPrice.value_or(0.0);
    }
    return total;
}

QString MyAssetsController::balanceCacheKey(qint64 accountId, const QString &tokenAddress)
{
    return QString::number(accountId) + u'_' + tokenAddress;
}

// The one place that replaces the rows, so the total and the native row are worked out before
// changed() tells observers to read them.
void MyAssetsController::setAssets(QList<AddressBalanceData> rows)
{
    m_assets = std::move(rows);
    m_totalValue = totalValueOf(m_assets);
    for (const AddressBalanceData &row : m_assets)
        if (row.tokenAddress == kNative)
            m_nativeAsset = row;
    emit changed();
}

// Shows what a save left in the database. A failed or empty read keeps the rows now on screen, so
// the placeholder does not vanish, and a result for an account no longer current stays in the
// database without being shown.
void MyAssetsController::replaceAssetsFor(const AccountAddressData &account)
{
    auto rows = m_deps.data->database().balances().findBalanceByChainAddress(account.chainType, account.chainid, account.address);
    if (rows && isCurrent(account) && !rows.value().isEmpty())
        setAssets(rows.value());
}

// Works on a copy of the account, because m_currentAccount may be replaced while a fetch is
// suspended. The balances then still get saved under the account they were asked for.
QCoro::Task<void> MyAssetsController::getAssets(bool isFetch)
{
    if (!m_currentAccount || !m_deps.data)
        co_return;
    QPointer<MyAssetsController> self(this);
    const AccountAddressData account = *m_currentAccount;
    AppDatabase &db = m_deps.data->database();
    auto stored = db.balances().findBalanceByChainAddress(account.chainType, account.chainid, account.address);
    QList<AddressBalanceData> rows = stored ? stored.value() : QList<AddressBalanceData>();
    const std::optional<NetworkData> network = [&]() -> std::optional<NetworkData> {
        auto n = db.networks().oneNetWorkByChain(account.chainType, account.chainid);
        return n ? n.value() : std::nullopt;
    }();
    // The placeholder also drives the fetch below: its token address is "native", so an account
    // with no stored rows still has its chain coin asked for.
    if (rows.isEmpty())
        rows.append(placeholderRow(account, network, QDateTime::currentSecsSinceEpoch()));
    if (!isCurrent(account))
        co_return;
    setAssets(rows);
    // The stored rows are already shown at this point, so being offline only skips the network
    // work.
    if (!m_deps.config->connectivity())
        co_return;
    if (!isFetch) {
        startNodeTest();
        co_return;
    }
    // Only tokens that have a balance row are asked for; a token without one is not discovered
    // here.
    QStringList addresses;
    for (const AddressBalanceData &row : rows)
        addresses.append(row.tokenAddress);
    // The two sources run one after the other, so the service's answer is saved after the nodes'
    // one. Custom networks, with source 1 or 2, rely on the nodes alone.
    co_await fetchAndSaveBalancesByRPC(account, addresses);
    if (!self)
        co_return;
    if (network && network->source.value_or(0) == 0) {
        co_await fetchAndSaveBalances(account, addresses);
        if (!self)
            co_return;
    }
    startPendingCheck(account);
    startNodeTest();
}

// Asks for the tokens one at a time over one shared provider and saves them together at the end. A
// read that fails falls back to the cached balance, so one silent node does not turn a known
// balance into zero.
QCoro::Task<void> MyAssetsController::fetchAndSaveBalancesByRPC(AccountAddressData account, QStringList tokenAddresses)
{
    QPointer<MyAssetsController> self(this);
    QPointer<DataService> data = m_deps.data;
    if (tokenAddresses.isEmpty() || !data)
        co_return;
    AppDatabase &db = data->database();
    auto networkRow = db.networks().oneNetWorkByChain(account.chainType, account.chainid);
    if (!networkRow || !networkRow.value()) {
        if (!networkRow)
            qv::log::entry(qv::log::wallet(), qv::log::Level::Error, u"[Wallet] ", QStringLiteral("Failed to fetch balances by RPC: ") + networkRow.error());
        co_return;
    }
    const NetworkData network = *networkRow.value();
    std::shared_ptr<MultiRPCProvider> provider = MultiRPCProvider::fromNetwork(network, &data->customRpcManager());
    KvFileStore &cache = data->configService().storage().store();
    QList<BalanceInfo> entries;
    for (const QString &address : tokenAddresses) {
        const QString key = balanceCacheKey(account.id, address);
        // The cache holds raw integer units, before decimals are applied. A missing or unreadable
        // entry counts as 0, which is then the balance used if the read fails as well.
        const BigInt cached = parseBigInt(cache.text(key.toStdString()).value_or(QString())).value_or(BigInt(0));
        BigInt balance;
        int decimals = 0;
        QString symbol;
        std::optional<double> price;
        if (address == kNative) {
            EthClient client = EthClient::fromProvider(provider);
            const std::optional<BigInt> read = co_await client.balance(account.address);
            if (!self || !data)
                co_return;
            // Only a failed read of the chain coin marks the node down; a failed token read just
            // uses the cache, since the fault may lie with that contract.
            if (!read)
                markNodeDown(network);
            balance = read.value_or(cached);
            decimals = int(network.decimals);
            symbol = network.symbol;
            price = network.usdPrice;
        } else {
            // The token's decimals and symbol come from its row, so without the row the balance
            // cannot be expressed and the token is left out of this save.
            auto token = data->database().tokens().oneTokenByChainAddress(account.chainType, account.chainid, address);
            if (!token || !token.value())
                continue;
            Erc20Provider erc20 = Erc20Provider::fromProvider(provider, address);
            const std::optional<BigInt> read = co_await erc20.balanceOf(account.address);
            if (!self || !data)
                co_return;
            balance = read.value_or(cached);
            decimals = int(token.value()->decimals);
            symbol = token.value()->symbol;
            price = token.value()->usdPrice;
        }
        // Stored as decimal text because token balances can exceed what a JSON number keeps
        // exactly. After a failed read this writes the cached value back, so the last good read
        // survives.
        cache.set(key.toStdString(), Json(toDecimalText(balance).toStdString()));
        BalanceInfo info;
        info.balance = bigIntToDecimal(balance, decimals);
        info.symbol = symbol;
        info.tokenAddress = address;
        // Seventeen significant digits are enough for a double to survive the trip through text
        // unchanged.
        if (price && *price > 0)
            info.price = QString::number(*price, 'g', 17);
        else
            info.price = QString();
        entries.append(info);
    }
    if (entries.isEmpty())
        co_return;
    ServerDataManager manager(data->database(), m_deps.bus);
    if (manager.updateBalanceDatas(account.address, entries, account.chainType, account.chainid))
        replaceAssetsFor(account);
}

// Does nothing without auth, so the balances from the nodes stand. No answer or an empty one also
// leaves the saved rows alone.
QCoro::Task<void> MyAssetsController::fetchAndSaveBalances(AccountAddressData account, QStringList tokenAddresses)
{
    QPointer<MyAssetsController> self(this);
    QPointer<DataService> data = m_deps.data;
    if (!data || !m_deps.auth)
        co_return;
    auto service = std::make_unique<WalletAccountService>(*m_deps.config, *m_deps.auth);
    const std::optional<BalanceResponse> answer =
        co_await service->getBalance(account.address, account.chainid, account.chainType, tokenAddresses);
    if (!self || !data || !answer)
        co_return;
    QList<BalanceInfo> balances;
    for (const auto &entry : answer->entries)
        balances.append(entry.second);
    if (balances.isEmpty())
        co_return;
    ServerDataManager manager(data->database(), m_deps.bus);
    if (manager.updateBalanceDatas(account.address, balances, account.chainType, account.chainid))
        replaceAssetsFor(account);
}

// Detached, with the account copied into the coroutine, since the caller's reference may be gone
// before the check ends. If a check is already running, this one is dropped, not queued.
void MyAssetsController::startPendingCheck(const AccountAddressData &account)
{
    [](QPointer<MyAssetsController> self, AccountAddressData a) -> QCoro::Task<void> {
        if (self)
            co_await self->checkBlockHistory(a);
    }(this, account);
}

QCoro::Task<int> MyAssetsController::checkPendingTransfers()
{
    QPointer<MyAssetsController> self(this);
    // A loop and not a single wait: when the signal wakes this coroutine, another check may
    // already have started, and checkBlockHistory would then return 0 without doing anything.
    while (m_pendingCheckBusy) {
        co_await qCoro(this, &MyAssetsController::pendingChecked);
        if (!self)
            co_return 0;
    }
    // The account is read after the wait, so a switch made meanwhile settles the new account's
    // transfers.
    if (!m_currentAccount)
        co_return 0;
    co_return co_await checkBlockHistory(*m_currentAccount);
}

QCoro::Task<int> MyAssetsController::checkBlockHistory(AccountAddressData account)
{
    // One check at a time: a refresh or a tab change while one runs (its
    // node answers may take a while) starts none.
    if (m_pendingCheckBusy)
        co_return 0;
    QPointer<MyAssetsController> self(this);
    QPointer<DataService> data = m_deps.data;
    if (!data)
        co_return 0;
    auto networkRow = data->database().networks().oneNetWorkByChain(account.chainType, account.chainid);
    if (!networkRow || !networkRow.value())
        co_return 0;
    // Set only after the last early return, because from here on the end of the check is what
    // clears it and wakes checkPendingTransfers.
    m_pendingCheckBusy = true;
    PendingCheckTimes times;
    times.nowMs = nowMs;
    // Built before the co_await (a temporary of a conditional inside one is
    // not safe with this compiler).
    RpcUrlResolver resolve;
    if (m_deps.config)
        resolve = rpcUrlResolver(*m_deps.config);
    const NetworkData network = *networkRow.value();
    const int settled =
        co_await confirmPendingTransfers(data, m_deps.bus, account, network, std::move(resolve), std::move(times));
    if (self) {
        // Cleared before the signal: a waiter resumed by pendingChecked tests the flag again and
        // would otherwise go back to waiting.
        m_pendingCheckBusy = false;
        emit pendingChecked(settled);
    }
    co_return settled;
}

void MyAssetsController::startNodeTest()
{
    [](QPointer<MyAssetsController> self) -> QCoro::Task<void> {
        if (self)
            co_await self->runNodeTest(false);
    }(this);
}

// Replaces only a good result, and only while the current account is on that chain, since the
// failed read may belong to a chain the user has left.
void MyAssetsController::markNodeDown(const NetworkData &network)
{
    // None of the chain's nodes gave the balance: a good test from before no
    // longer holds. The next refresh tests the node again (a failed result is
    // not kept), and shows it back once it answers.
    if (!m_currentAccount || m_currentAccount->chainType != network.chainType
        || m_currentAccount->chainid != network.chainid || !m_lastNodeSpeed || !m_lastNodeSpeed->success)
        return;
    NodeSpeedResult down;
    // The network's own address is what lets runNodeTest recognise this result and keep it shown
    // while it tests the node again.
    down.rpcUrl = network.rpcUrl;
    m_lastNodeSpeed = std::make_shared<const NodeSpeedResult>(down);
    m_nodeSpeedMs = NodeSpeedResult::kFailedDuration;
    m_nodeFailedOver = false;
    emit changed();
}

// Forced, so it tests even when a good result for the network's node is held, and clears the shown
// result first.
QCoro::Task<void> MyAssetsController::testNodeSpeed()
{
    co_await runNodeTest(true);
}

// Keeps a good result of the network's own node and tests again in the other cases: no result, a
// changed node address, a failed result or a node taken over. A refresh therefore costs no test
// while the own node is fine.
QCoro::Task<void> MyAssetsController::runNodeTest(bool force)
{
    QPointer<MyAssetsController> self(this);
    const std::optional<NetworkData> network = currentNetwork();
    if (!network)
        co_return;
    if (!force && m_lastNodeSpeed && m_lastNodeSpeed->rpcUrl == network->rpcUrl && m_lastNodeSpeed->success
        && !m_nodeFailedOver)
        co_return;
    // A node taken over from the network's own one stays shown while the own
    // node is tried again (each refresh), instead of a spinner every time; so
    // does the network's node found down.
    const bool keepShown = !force && m_lastNodeSpeed
                           && ((m_nodeFailedOver && m_lastNodeSpeed->success)
                               || (!m_lastNodeSpeed->success && m_lastNodeSpeed->rpcUrl == network->rpcUrl));
    // Runs before the m_nodeTesting check on purpose: after a switch of chain the old chain's
    // speed disappears even if its test is still under way.
    if (!keepShown) {
        m_lastNodeSpeed.reset();
        m_nodeSpeedMs = 0;
        m_nodeFailedOver = false;
        emit changed();
    }
    if (m_nodeTesting)
        co_return;
    m_nodeTesting = true;
    // The network's own node first; while it does not answer, its requests go
    // on to the other nodes in the failover order, so the indicator shows the
    // first of those that answers rather than "unreachable".
    const QStringList nodes = MultiRPCProvider::rpcList(
        *network, m_deps.data ? m_deps.data->customRpcManager().getList(network->chainid, network->chainType)
                              : QList<CustomRPCModel>());
    NodeSpeedResult result = co_await nodeTester(network->rpcUrl);
    if (!self)
        co_return;
    bool failedOver = false;
    // Suppose the list is A, B, C with A the network's own node. A fails, is skipped here as
    // already tested, B fails and C answers: C's result is shown and failedOver is true. If none
    // answers, the result stays A's failure, which keeps the network's own address.
    for (const QString &node : nodes) {
        if (result.success)
            break;
        if (node == network->rpcUrl)
            continue;
        NodeSpeedResult other = co_await nodeTester(node);
        if (!self)
            co_return;
        if (other.success) {
            result = std::move(other);
            failedOver = true;
        }
    }
    m_nodeTesting = false;
    // The account may have moved to another chain during the tests, and the result is then
    // dropped. A switch between accounts on the same chain keeps it, because the node is the same.
    if (m_currentAccount && m_currentAccount->chainType == network->chainType
        && m_currentAccount->chainid == network->chainid) {
        m_lastNodeSpeed = std::make_shared<const NodeSpeedResult>(result);
        m_nodeSpeedMs = result.success ? result.durationMs : NodeSpeedResult::kFailedDuration;
        m_nodeFailedOver = failedOver;
        emit changed();
    }
}

// The fetcher is copied out first, so the call does not depend on auth keeping it. An answer
// without "walletActions" still counts as read: an empty value is applied and the result is true.
QCoro::Task<bool> MyAssetsController::loadWalletActions()
{
    QPointer<MyAssetsController> self(this);
    const HalventoWalletAuth::AsyncJson fetch = m_deps.auth ? m_deps.auth->capabilitiesFetcher : nullptr;
    if (!fetch)
        co_return false;
    const std::optional<Json> answer = co_await fetch();
    if (!self || !answer)
        co_return false;
    const Json *actions = qv::json::find(*answer, {"walletActions"});
    WalletActionsConfig::instance().applyFromJson(actions ? *actions : Json());
    co_await loadIsShowSwap();
    // The controller may have gone during the last await; true is reported only while it still
    // exists.
    co_return bool(self);
}

// Both flags start false and are raised only outside iOS review mode and off custom networks. A
// network that cannot be read counts as not custom, so the configured values apply.
QCoro::Task<void> MyAssetsController::loadIsShowSwap()
{
    bool swap = false;
    bool buy = false;
    if (!m_deps.config->appConfig().isIosReview) {
        const std::optional<NetworkData> network = currentNetwork();
        if (!(network && isCustomNetwork(*network))) {
            swap = WalletActionsConfig::instance().showSwap();
            buy = WalletActionsConfig::instance().showBuy();
        }
    }
    // Both values are compared together, so a change of Swap and Buy gives one changed(), and an
    // unchanged reload gives none.
    if (swap != m_showSwap || buy != m_showBuy) {
        m_showSwap = swap;
        m_showBuy = buy;
        emit changed();
    }
    co_return;
}

// The flag is written to the held account copy as well as the database, so the two agree until the
// next read. Without an account only the on-screen flag flips, and the next account read replaces
// it.
void MyAssetsController::assetsHideChange()
{
    m_assetsHidden = !m_assetsHidden;
    if (m_currentAccount) {
        m_currentAccount->assetHidden = m_assetsHidden;
        m_deps.data->updateAccountAssetHiden(m_assetsHidden, m_currentAccount->id);
    }
    emit changed();
}

} // namespace qv::wallet
