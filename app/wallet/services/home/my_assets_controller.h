#pragma once

// The asset state of the current wallet account, kept fresh while the window
// lives: the account's balance rows on its chain, their total in US dollars,
// the hide-amounts flag, the latency of the chain's node, and whether Swap
// and Buy are offered. Balances are read from the chain's nodes first (the
// last good read of each token is kept in the key-value store and used when a
// node gives nothing), then from the chain-data service; pending transactions
// are settled by the history's one pending check (pending_transfers.h).
//
// A 5 s timer (refreshInterval) bumps refreshTick; a change of the tick runs
// one refresh after refreshDelay (1 s), later changes during that wait are
// ignored, and a refresh still running makes the next timed one skip.
//
// One per window, registered by the Assets tab gate. Main thread.

#include "app/wallet/services/events/event_manager.h"
#include "app/wallet/storage/db/wallet_rows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv::wallet {

class ConfigService;
class DataService;
class EventBus;
class HalventoWalletAuth;
struct NodeSpeedResult;

class MyAssetsController : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        DataService *data = nullptr;          // required
        ConfigService *config = nullptr;      // required
        const HalventoWalletAuth *auth = nullptr; // chain-data balances (may be null)
        EventBus *bus = nullptr;              // required
    };

    explicit MyAssetsController(Deps deps, QObject *parent = nullptr);
    ~MyAssetsController() override;
    Q_DISABLE_COPY(MyAssetsController)

    // Subscribes to the wallet events, loads the account, starts the timer.
    void onInit();
    // Cancels the subscriptions and the timer.
    void onClose();

    // Observed values (changed() after each change).
    const std::optional<AccountAddressData> &currentAccount() const { return m_currentAccount; }
    const QList<AddressBalanceData> &assets() const { return m_assets; }
    const std::optional<AddressBalanceData> &nativeAsset() const { return m_nativeAsset; }
    double totalValue() const { return m_totalValue; }
    bool assetsHidden() const { return m_assetsHidden; }
    int refreshTick() const { return m_refreshTick; }
    // The last node test of the current chain, or null: of the network's own
    // node, or, while that one does not answer, of the first of its other
    // nodes that does (the one its requests fail over to).
    const NodeSpeedResult *lastNodeSpeed() const { return m_lastNodeSpeed.get(); }
    // The last test's node is not the network's own (its requests fail over).
    bool nodeFailedOver() const { return m_nodeFailedOver; }
    qint64 nodeSpeedMs() const { return m_nodeSpeedMs; }
    bool showSwap() const { return m_showSwap; }
    bool showBuy() const { return m_showBuy; }
    bool refreshBusy() const { return m_refreshBusy; }
    // The current account's network row, or none.
    std::optional<NetworkData> currentNetwork() const;

    QCoro::Task<void> getAssets(bool isFetch = true);
    QCoro::Task<void> reloadData();
    QCoro::Task<void> updateCurrentAccount();
    QCoro::Task<void> loadIsShowSwap();
    // Reads the account service's capabilities (the auth hooks' fetcher),
    // takes their "walletActions" into WalletActionsConfig, then
    // loadIsShowSwap(); false when none were read.
    QCoro::Task<bool> loadWalletActions();
    // Tests the node again now (nothing while a test runs).
    QCoro::Task<void> testNodeSpeed();
    void assetsHideChange();
    QCoro::Task<void> fetchAndSaveBalances(AccountAddressData account, QStringList tokenAddresses);
    // Settles the current account's pending transfers (the check every
    // refresh starts; confirmPendingTransfers), after the one that runs, if
    // any, has ended. The number of rows settled.
    QCoro::Task<int> checkPendingTransfers();

    // Bumps refreshTick (the 5 s timer, and the assets tab being selected).
    void bumpRefreshTick();

    // The in-memory chain-coin row shown while the account has no balance rows.
    static AddressBalanceData placeholderRow(const AccountAddressData &account, const std::optional<NetworkData> &network,
                                             qint64 nowSeconds);
    // Sum of balance x USD price (unreadable counts as 0).
    static double totalValueOf(const QList<AddressBalanceData> &rows);
    // The balance cache's key: account row id, "_", token address.
    static QString balanceCacheKey(qint64 accountId, const QString &tokenAddress);

    // Scaled by tests.
    std::chrono::milliseconds refreshInterval{5000};
    std::chrono::milliseconds refreshDelay{1000};
    // The pending check's clock (ms since the epoch); empty: the system clock.
    std::function<qint64()> nowMs;
    // Node tests (tests replace them with a fake); the default asks the node.
    std::function<QCoro::Task<NodeSpeedResult>(QString rpcUrl)> nodeTester;
    // How many timed refreshes ran (tests).
    int timedRefreshes() const { return m_timedRefreshes; }

signals:
    void changed();
    // A timed refresh started (tests follow the schedule with it).
    void timedRefreshStarted();
    // A pending check ended (tests wait for it).
    void pendingChecked(int settled);

private:
    QCoro::Task<void> fetchAndSaveBalancesByRPC(AccountAddressData account, QStringList tokenAddresses);
    QCoro::Task<int> checkBlockHistory(AccountAddressData account);
    QCoro::Task<void> runNodeTest(bool force);
    QCoro::Task<void> timedRefresh();
    void readCurrentAccount();
    void setAssets(QList<AddressBalanceData> rows);
    void replaceAssetsFor(const AccountAddressData &account);
    bool isCurrent(const AccountAddressData &account) const;
    void startNodeTest();
    // The balance read of `network` failed on every node: the node shows down.
    void markNodeDown(const NetworkData &network);
    void startPendingCheck(const AccountAddressData &account);

    Deps m_deps;
    EventManager m_events;
    std::optional<AccountAddressData> m_currentAccount;
    QList<AddressBalanceData> m_assets;
    std::optional<AddressBalanceData> m_nativeAsset;
    double m_totalValue = 0.0;
    bool m_assetsHidden = false;
    int m_refreshTick = 0;
    bool m_refreshBusy = false;
    QTimer m_refreshTimer;
    QTimer m_tickWorker;
    std::shared_ptr<const NodeSpeedResult> m_lastNodeSpeed;
    qint64 m_nodeSpeedMs = 0;
    bool m_nodeFailedOver = false;
    bool m_nodeTesting = false;
    bool m_pendingCheckBusy = false;
    bool m_showSwap = false;
    bool m_showBuy = false;
    int m_timedRefreshes = 0;
};

} // namespace qv::wallet
