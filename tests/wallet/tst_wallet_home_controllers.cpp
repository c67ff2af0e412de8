// The wallet home and assets controllers: the refresh schedule on a scaled
// clock, balances from the node with the cache fallback, pending rows
// confirmed from receipts, and deep links.

#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/home/home_controller.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/storage/kv/kv_file_store.h"
#include "fakes/fake_evm_node.h"
#include "platform/app_links.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <memory>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <array>
#include <QTest>

namespace tst_wallet_home_controllers {

using namespace qv::wallet;
using qv::test::await;

namespace {

const QString kEvm = QStringLiteral("evm");
const QString kChain = QStringLiteral("31337");
const QString kMe = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kToken = QStringLiteral("0x2222222222222222222222222222222222222222");

QString word(const QString &hexDigits)
{
    return QStringLiteral("0x") + hexDigits.rightJustified(64, u'0');
}

} // namespace

class TestWalletHomeControllers : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    std::unique_ptr<FakeEvmNode> m_node;
    AccountAddressData m_account;

    MyAssetsController::Deps assetDeps()
    {
        MyAssetsController::Deps deps;
        deps.data = m_core->data.get();
        deps.config = m_core->config.get();
        deps.auth = &m_core->auth;
        deps.bus = &m_core->kit.eventBus();
        return deps;
    }

    void addBalanceRow(const QString &token, const QString &symbol, qint64 decimals, std::optional<double> price)
    {
        AddressBalanceCompanion row;
        row.set(&AddressBalanceData::uniqKey, kEvm + u'_' + kChain + u'_' + kMe + u'_' + token)
            .set(&AddressBalanceData::accountId, m_account.accountId)
            .set(&AddressBalanceData::accountAddress, kMe)
            .set(&AddressBalanceData::tokenAddress, token)
            .set(&AddressBalanceData::chainid, kChain)
            .set(&AddressBalanceData::chainType, kEvm)
            .set(&AddressBalanceData::symbol, symbol)
            .set(&AddressBalanceData::usdPrice, price)
            .set(&AddressBalanceData::decimals, decimals)
            .set(&AddressBalanceData::createdAt, qint64(1))
            .set(&AddressBalanceData::updatedAt, qint64(1));
        QVERIFY(m_core->db().insertOne(row));
    }

    void addPending(const QString &hash)
    {
        Transaction t;
        t.uniqKey = hash;
        t.hash = hash;
        t.fromAddress = kMe;
        t.toAddress = QStringLiteral("0x3333333333333333333333333333333333333333");
        t.txType = QStringLiteral("native");
        t.chainType = kEvm;
        t.chainid = kChain;
        t.amount = QStringLiteral("1");
        t.status = -1;
        t.timestamp = 5;
        QVERIFY(m_core->db().insertOne(TransactionsCompanion::fromRow(t)));
    }

    std::optional<qint64> statusOf(const QString &hash)
    {
        auto rows = m_core->db().transactions().findTransactionByChainFrom(kEvm, kChain, kMe, std::nullopt, 50, 0);
        if (!rows)
            return std::nullopt;
        for (const Transaction &t : rows.value())
            if (t.hash == hash)
                return t.status;
        return std::nullopt;
    }

private slots:
    void init()
    {
        m_node = std::make_unique<FakeEvmNode>();
        QVERIFY(m_node->listenAll());
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        NetworkData network;
        network.rpcUrl = m_node->url(QStringLiteral("/a"));
        network.chainid = kChain;
        network.chainType = kEvm;
        network.name = QStringLiteral("Local");
        network.symbol = QStringLiteral("ETH");
        network.decimals = 18;
        network.showStatus = 1;
        network.sort = 1;
        network.source = 0;
        network.usdPrice = 0.0;
        QVERIFY(m_core->db().insertOne(NetworkCompanion::fromRow(network)));
        m_account = m_core->addAccount(kMe, kChain);
        m_core->data->initAccount();
        QVERIFY(m_core->data->currentAccount());
        TokenData token;
        token.address = kToken;
        token.chainid = kChain;
        token.chainType = kEvm;
        token.name = QStringLiteral("Test USD");
        token.symbol = QStringLiteral("TUSD");
        token.decimals = 6;
        token.showStatus = 1;
        token.usdPrice = 2.0;
        QVERIFY(m_core->db().insertOne(TokenCompanion::fromRow(token)));
    }

    void cleanup()
    {
        m_core.reset();
        m_node.reset();
    }

    void refreshesFollowTheScaledClock()
    {
        MyAssetsController assets(assetDeps());
        assets.refreshInterval = std::chrono::milliseconds(200);
        assets.refreshDelay = std::chrono::milliseconds(40);
        assets.nodeTester = [](QString url) -> QCoro::Task<NodeSpeedResult> {
            co_return NodeSpeedResult{url, 1, 1, true};
        };
        QElapsedTimer clock;
        QList<qint64> starts;
        connect(&assets, &MyAssetsController::timedRefreshStarted, this, [&] { starts.append(clock.elapsed()); });
        clock.start();
        assets.onInit();
        // Three refreshes come well before the default interval would give one.
        QTRY_VERIFY_WITH_TIMEOUT(starts.size() >= 3, 10000);
        // Timer, then the delayed worker: 240, 440, 640 ms on this clock. A
        // loaded machine only makes them later (a late refresh may be followed
        // closely by the next, so the gaps say nothing; the times since the
        // start do), and a coarse timer may fire up to 5% early on each tick.
        for (int n = 0; n < 3; ++n)
            QVERIFY2(starts[n] >= 40 + (n + 1) * 170, qPrintable(QStringLiteral("refresh %1 at %2 ms").arg(n + 1).arg(starts[n])));
        // Selecting the assets tab adds one refresh one delay later.
        const int before = assets.timedRefreshes();
        m_core->kit.eventBus().fire(HomeTabChangeEvent{HomeTab::myAssets});
        QTRY_VERIFY_WITH_TIMEOUT(assets.timedRefreshes() > before, 30000);
        assets.onClose();
    }

    void balancesFromNodeWithCacheFallback()
    {
        addBalanceRow(QStringLiteral("native"), QStringLiteral("ETH"), 18, std::nullopt);
        addBalanceRow(kToken, QStringLiteral("TUSD"), 6, 2.0);
        m_node->balances.insert(kMe.toLower(), QStringLiteral("1500000000000000000"));
        // balanceOf(owner) = 1 234 500 (6 decimals: 1.2345).
        m_node->callResults[kToken.toLower()] = {{QStringLiteral("0x70a08231"), word(QStringLiteral("12d644"))}};
        MyAssetsController assets(assetDeps());
        assets.nodeTester = [](QString url) -> QCoro::Task<NodeSpeedResult> {
            co_return NodeSpeedResult{url, 1, 1, true};
        };
        assets.onInit();
        auto balanceOf = [&](const QString &token) {
            for (const AddressBalanceData &row : assets.assets())
                if (row.tokenAddress == token)
                    return row.balance;
            return QString();
        };
        QTRY_COMPARE(balanceOf(QStringLiteral("native")), QStringLiteral("1.5"));
        QTRY_COMPARE(balanceOf(kToken), QStringLiteral("1.2345"));
        QCOMPARE(assets.totalValue(), 2.469);
        QVERIFY(assets.nativeAsset());
        KvFileStore &cache = m_core->storage().store();
        const std::string key =
            MyAssetsController::balanceCacheKey(m_account.id, QStringLiteral("native")).toStdString();
        QCOMPARE(cache.text(key), std::optional<QString>(QStringLiteral("1500000000000000000")));

        // The node fails: the cached value is shown and written back.
        m_node->setRpcError(QStringLiteral("/a"), -32000, QStringLiteral("down"));
        m_node->balances.clear();
        await(assets.getAssets(true));
        QCOMPARE(balanceOf(QStringLiteral("native")), QStringLiteral("1.5"));
        QCOMPARE(cache.text(key), std::optional<QString>(QStringLiteral("1500000000000000000")));
        assets.onClose();
    }

    // A node that tested good stops answering: the balance read that fails
    // shows it down (not the old good time), and the next refresh after it
    // answers again shows it up.
    void nodeShownDownWhenItStopsAnswering()
    {
        addBalanceRow(QStringLiteral("native"), QStringLiteral("ETH"), 18, std::nullopt);
        m_node->balances.insert(kMe.toLower(), QStringLiteral("1000000000000000000"));
        MyAssetsController assets(assetDeps());
        auto down = std::make_shared<bool>(false);
        assets.nodeTester = [down](QString url) -> QCoro::Task<NodeSpeedResult> {
            if (*down)
                co_return NodeSpeedResult{url, NodeSpeedResult::kFailedDuration, std::nullopt, false};
            co_return NodeSpeedResult{url, 4, 1, true};
        };
        assets.onInit();
        QTRY_VERIFY(assets.lastNodeSpeed() && assets.lastNodeSpeed()->success);

        *down = true;
        m_node->setRpcError(QStringLiteral("/a"), -32000, QStringLiteral("down"));
        await(assets.getAssets(true));
        QVERIFY(assets.lastNodeSpeed());
        QVERIFY(!assets.lastNodeSpeed()->success);
        QCOMPARE(assets.nodeSpeedMs(), NodeSpeedResult::kFailedDuration);
        // Tested again while it stays down, it is shown down throughout (no
        // spinner between refreshes).
        int cleared = 0;
        connect(&assets, &MyAssetsController::changed, this, [&] { cleared += assets.lastNodeSpeed() ? 0 : 1; });
        await(assets.getAssets(true));
        QTRY_VERIFY(assets.lastNodeSpeed() && !assets.lastNodeSpeed()->success);
        QCOMPARE(cleared, 0);

        *down = false;
        m_node->clearRpcError(QStringLiteral("/a"));
        await(assets.getAssets(true));
        QTRY_VERIFY(assets.lastNodeSpeed() && assets.lastNodeSpeed()->success);
        assets.onClose();
    }

    // The network's own node is gone (a restarted local server moved it) while
    // the node the chain-data list gives answers: balances are read there, and
    // the node indicator tests and names that node instead of "unreachable".
    void nodeIndicatorFollowsTheFailover()
    {
        const QString dead = QStringLiteral("http://127.0.0.1:1/");
        NetworkData network = m_core->db().networks().oneNetWorkByChain(kEvm, kChain).value().value();
        network.rpcUrl = dead;
        network.serverRpcs = QStringLiteral("[{\"uri\":\"%1\",\"name\":\"local\"}]").arg(m_node->url(QStringLiteral("/a")));
        QVERIFY(m_core->db().networks().batchInsertUpdateNetworkDatas({NetworkCompanion::fromRow(network)}, true));
        addBalanceRow(QStringLiteral("native"), QStringLiteral("ETH"), 18, std::nullopt);
        m_node->balances.insert(kMe.toLower(), QStringLiteral("2000000000000000000"));
        MyAssetsController assets(assetDeps()); // the real node test
        assets.onInit();
        QTRY_VERIFY_WITH_TIMEOUT(assets.lastNodeSpeed(), 15000);
        QVERIFY2(assets.lastNodeSpeed()->success, qPrintable(assets.lastNodeSpeed()->toString()));
        QCOMPARE(assets.lastNodeSpeed()->rpcUrl, m_node->url(QStringLiteral("/a")));
        QVERIFY(assets.nodeFailedOver());
        QTRY_COMPARE(assets.nativeAsset().value_or(AddressBalanceData()).balance, QStringLiteral("2"));

        // Its own node back (chosen again on the node page): that one is shown.
        QVERIFY(m_core->db().networks().updateNetworkRpc(kEvm, kChain, m_node->url(QStringLiteral("/a"))));
        await(assets.testNodeSpeed());
        QTRY_VERIFY_WITH_TIMEOUT(assets.lastNodeSpeed() && assets.lastNodeSpeed()->success && !assets.nodeFailedOver(),
                                 15000);
        assets.onClose();
    }

    void placeholderRowWithoutBalances()
    {
        MyAssetsController assets(assetDeps());
        assets.nodeTester = [](QString url) -> QCoro::Task<NodeSpeedResult> {
            co_return NodeSpeedResult{url, 1, 1, true};
        };
        assets.onInit();
        QTRY_COMPARE(assets.assets().size(), 1);
        QCOMPARE(assets.assets().first().id, qint64(-1));
        QCOMPARE(assets.assets().first().tokenAddress, QStringLiteral("native"));
        QCOMPARE(assets.assets().first().balance, QStringLiteral("0"));
        assets.onClose();
    }

    void pendingRowsResolveFromReceipts()
    {
        const QString ok = QStringLiteral("0x") + QString(64, u'a');
        const QString bad = QStringLiteral("0x") + QString(64, u'b');
        const QString waiting = QStringLiteral("0x") + QString(64, u'c');
        addPending(ok);
        addPending(bad);
        addPending(waiting);
        const auto receipt = [](const QString &hash, const char *status) {
            return Json{{"transactionHash", hash.toStdString()}, {"blockNumber", "0x64"}, {"status", status},
                        {"gasUsed", "0x5208"}, {"effectiveGasPrice", "0x3b9aca00"}, {"logs", Json::array()}};
        };
        m_node->receipts.insert(ok, receipt(ok, "0x1"));
        m_node->receipts.insert(bad, receipt(bad, "0x0"));
        MyAssetsController assets(assetDeps());
        assets.nodeTester = [](QString url) -> QCoro::Task<NodeSpeedResult> {
            co_return NodeSpeedResult{url, 1, 1, true};
        };
        assets.onInit();
        QTRY_COMPARE(statusOf(ok), std::optional<qint64>(0));
        QTRY_COMPARE(statusOf(bad), std::optional<qint64>(-2));
        QCOMPARE(statusOf(waiting), std::optional<qint64>(-1));
        assets.onClose();
    }

    void deepLinksOpenTheLastOfABurst()
    {
        HomeController::Deps deps;
        deps.kit = &m_core->kit;
        deps.data = m_core->data.get();
        deps.config = m_core->config.get();
        deps.links = &AppLinks::instance();
        HomeController home(std::move(deps));
        home.deepLinkDelay = std::chrono::milliseconds(1000);
        home.onInit();
        QSignalSpy opened(&home, &HomeController::deepLinkOpened);
        AppLinks::instance().deliver(QStringLiteral("dapp://open?url=https%3A%2F%2Fone.example"));
        QTest::qWait(100);
        AppLinks::instance().deliver(QStringLiteral("dapp://open?url=https%3A%2F%2Ftwo.example"));
        QTRY_COMPARE(opened.size(), 1);
        QTest::qWait(1200);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("https://two.example"));
        // Another scheme opens nothing.
        AppLinks::instance().deliver(QStringLiteral("https://three.example/?url=x"));
        QTest::qWait(1200);
        QCOMPARE(opened.size(), 1);
        home.onClose();
    }

    // Every window has a home controller (the main one and each web3 DApp
    // window's): the start link and each later link open in one of them once.
    void oneConsumerPerLink()
    {
        // One kit per window, as each window has its own (its debouncer too).
        std::array<WalletKit, 3> kits;
        int made = 0;
        auto deps = [this, &kits, &made] {
            HomeController::Deps d;
            d.kit = &kits[made++];
            d.data = m_core->data.get();
            d.config = m_core->config.get();
            d.links = &AppLinks::instance();
            return d;
        };
        AppLinks::instance().setInitialLink(QStringLiteral("dapp://open?url=https%3A%2F%2Fstart.example"));
        HomeController first(deps());
        HomeController second(deps());
        for (HomeController *home : {&first, &second})
            home->deepLinkDelay = std::chrono::milliseconds(50);
        QSignalSpy openedFirst(&first, &HomeController::deepLinkOpened);
        QSignalSpy openedSecond(&second, &HomeController::deepLinkOpened);
        first.onInit();
        second.onInit();
        AppLinks::instance().deliver(QStringLiteral("dapp://open?url=https%3A%2F%2Flater.example"));
        QTest::qWait(300);
        QCOMPARE(openedFirst.size() + openedSecond.size(), 1);
        QVERIFY(!AppLinks::instance().initialLink());
        // A window opened later finds the start link taken.
        HomeController third(deps());
        QSignalSpy openedThird(&third, &HomeController::deepLinkOpened);
        third.onInit();
        QTest::qWait(150);
        QCOMPARE(openedThird.size(), 0);
        first.onClose();
        second.onClose();
        third.onClose();
    }

    void tabsAndAssetsTabRefresh()
    {
        HomeController::Deps deps;
        deps.kit = &m_core->kit;
        deps.data = m_core->data.get();
        deps.config = m_core->config.get();
        HomeController home(std::move(deps));
        home.assetsRefreshDelay = std::chrono::milliseconds(50);
        home.onInit();
        QList<HomeTab> tabs;
        auto sub = m_core->kit.eventBus().listen<HomeTabChangeEvent>(
            [&](const HomeTabChangeEvent &e) { tabs.append(e.tab); });
        QList<AccountBalanceChangeEvent> balances;
        auto sub2 = m_core->kit.eventBus().listen<AccountBalanceChangeEvent>(
            [&](const AccountBalanceChangeEvent &e) { balances.append(e); });
        // Selecting the selected tab does nothing.
        home.onBottomNavigationBarChange(0);
        QTest::qWait(100);
        QVERIFY(tabs.isEmpty());
        const int last = int(home.navigationBarItemData().size()) - 1;
        home.onBottomNavigationBarChange(last);
        QTRY_COMPARE(tabs.size(), 1);
        QCOMPARE(tabs.first(), HomeTab::profile);
        QSignalSpy refreshed(&home, &HomeController::assetsTabRefreshed);
        home.onBottomNavigationBarChange(0);
        home.onBottomNavigationBarChange(last);
        home.onBottomNavigationBarChange(0);
        QTRY_COMPARE(refreshed.size(), 1);
        QTest::qWait(150);
        QCOMPARE(refreshed.size(), 1);
        QTRY_VERIFY(!balances.isEmpty());
        QVERIFY(balances.last().isFetch);
        QCOMPARE(balances.last().address, kMe);
    }
};

QV_TEST_MAIN(TestWalletHomeControllers)

} // namespace tst_wallet_home_controllers

#include "tst_wallet_home_controllers.moc"
