// The wallet home and assets controllers: the refresh schedule on a scaled
// clock, balances from the node with the cache fallback, pending rows
// settled from receipts or as not sent, and deep links.

#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/home/home_controller.h"
#include "app/wallet/services/history/pending_transfers.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/storage/kv/kv_file_store.h"
#include "anvil_node.h"
#include "fakes/fake_evm_node.h"
#include "platform/app_links.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"
#include "testutil/waited_for.h"
#include "wallet_core_fixture.h"

#include <memory>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

    // A controller whose nodes all answer the speed test, refreshing only when
    // a test asks, reading `clock` when given; started, with its first check
    // of the pending rows done (null when that check never came).
    std::unique_ptr<MyAssetsController> startedPendingCheck(const qint64 *clock = nullptr)
    {
        auto assets = std::make_unique<MyAssetsController>(assetDeps());
        assets->refreshInterval = std::chrono::hours(1); // only the start's check and the test's
        if (clock)
            assets->nowMs = [clock] { return *clock; };
        assets->nodeTester = [](QString url) -> QCoro::Task<NodeSpeedResult> {
            co_return NodeSpeedResult{url, 1, 1, true};
        };
        QSignalSpy checked(assets.get(), &MyAssetsController::pendingChecked);
        assets->onInit();
        if (!qv::test::waitedFor(QTest::qWaitFor([&checked] { return !checked.isEmpty(); }),
                                 QStringLiteral("the first check of the pending rows")))
            return nullptr;
        return assets;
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

    // A pending row as a send writes it, signed with `nonce`.
    void addPending(const QString &hash, qint64 nonce)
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
        TransferWatch watch;
        watch.chainType = kEvm;
        watch.chainid = kChain;
        watch.hash = hash;
        watch.nonce = nonce;
        QVERIFY(m_core->db().transferWatch().save(watch));
    }

    bool notSentOf(const QString &hash)
    {
        auto rows = m_core->db().transactions().findTransactionByChainFrom(kEvm, kChain, kMe, std::nullopt, 50, 0);
        if (!rows)
            return false;
        for (const Transaction &t : rows.value())
            if (t.hash == hash)
                return isNotSent(t);
        return false;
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

    // A pending transfer is checked twice, the clock moved between the two
    // checks (and the node changed for the second): mined rows settle from
    // their receipts; a transfer the chain will not mine settles as not sent,
    // once its nonce is taken by another, or once every node that answers has
    // not known it for the bound; a node that does not answer says nothing.
    void pendingRowsResolveFromReceipts_data()
    {
        QTest::addColumn<QString>("receipt");    // its status; empty: no receipt
        QTest::addColumn<bool>("inPool");        // the node knows the transaction
        QTest::addColumn<QString>("minedNonce"); // the account's nonce at "latest"; it was signed with 4
        QTest::addColumn<QString>("second");     // the node in the second check: up, down, refusing
        QTest::addColumn<qint64>("afterMs");     // the clock moved between the two checks
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("notSent");
        const qint64 bound = qint64(PendingCheckTimes::kUnknownFor.count());
        QTest::newRow("mined") << "0x1" << false << "5" << "up" << qint64(0) << qint64(0) << false;
        QTest::newRow("mined, reverted") << "0x0" << false << "5" << "up" << qint64(0) << qint64(-2) << false;
        QTest::newRow("unknown past the bound, nonce still free")
            << "" << false << "4" << "up" << bound << qint64(-2) << true;
        QTest::newRow("unknown for less than the bound")
            << "" << false << "4" << "up" << bound - 1000 << qint64(-1) << false;
        QTest::newRow("node down past the bound") << "" << false << "4" << "down" << 3 * bound << qint64(-1) << false;
        QTest::newRow("node refusing past the bound")
            << "" << false << "4" << "refusing" << 3 * bound << qint64(-1) << false;
        QTest::newRow("in the pool past the bound") << "" << true << "4" << "up" << 3 * bound << qint64(-1) << false;
        QTest::newRow("nonce taken, no receipt") << "" << true << "5" << "up" << qint64(0) << qint64(-2) << true;
    }

    void pendingRowsResolveFromReceipts()
    {
        QFETCH(QString, receipt);
        QFETCH(bool, inPool);
        QFETCH(QString, minedNonce);
        QFETCH(QString, second);
        QFETCH(qint64, afterMs);
        QFETCH(qint64, status);
        QFETCH(bool, notSent);
        const QString hash = QStringLiteral("0x") + QString(64, u'a');
        addPending(hash, 4);
        if (!receipt.isEmpty())
            m_node->receipts.insert(hash, Json{{"transactionHash", hash.toStdString()}, {"blockNumber", "0x64"},
                                               {"status", receipt.toStdString()}, {"gasUsed", "0x5208"},
                                               {"effectiveGasPrice", "0x3b9aca00"}, {"logs", Json::array()}});
        if (inPool)
            m_node->poolNonces.insert(hash, QStringLiteral("4"));
        m_node->latestNonce = minedNonce;

        qint64 clock = 1'700'000'000'000;
        const std::unique_ptr<MyAssetsController> started = startedPendingCheck(&clock);
        QVERIFY(started);
        MyAssetsController &assets = *started;

        clock += afterMs;
        if (second == u"down")
            QVERIFY(m_core->db().networks().updateNetworkRpc(kEvm, kChain, QStringLiteral("http://127.0.0.1:1/")));
        else if (second == u"refusing")
            m_node->setRpcError(QStringLiteral("/a"), -32005, QStringLiteral("rate limited"));
        await(assets.checkPendingTransfers());
        QCOMPARE(statusOf(hash), std::optional<qint64>(status));
        QCOMPARE(notSentOf(hash), notSent);
        assets.onClose();
    }

    // A transfer settled as not sent while its nonce was still free is mined
    // after all: within the look-back it settles as mined (the mark goes);
    // after it, the row is left as it is and no longer asked about.
    void notSentRowMinedAfterAll_data()
    {
        QTest::addColumn<qint64>("minedAfterMs"); // from the settling as not sent
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("notSent");
        QTest::newRow("within the look-back") << qint64(PendingCheckTimes::kLookBack.count() - 1000) << qint64(0) << false;
        QTest::newRow("after the look-back") << qint64(PendingCheckTimes::kLookBack.count()) << qint64(-2) << true;
    }

    void notSentRowMinedAfterAll()
    {
        QFETCH(qint64, minedAfterMs);
        QFETCH(qint64, status);
        QFETCH(bool, notSent);
        const QString hash = QStringLiteral("0x") + QString(64, u'd');
        addPending(hash, 4);
        m_node->latestNonce = QStringLiteral("4");
        qint64 clock = 1'700'000'000'000;
        const std::unique_ptr<MyAssetsController> started = startedPendingCheck(&clock);
        QVERIFY(started);
        MyAssetsController &assets = *started;
        clock += PendingCheckTimes::kUnknownFor.count();
        QCOMPARE(await(assets.checkPendingTransfers()), 1);
        QVERIFY(notSentOf(hash));

        // Past the look-back the check lets the row go at its next round.
        clock += minedAfterMs;
        await(assets.checkPendingTransfers());
        m_node->receipts.insert(hash, Json{{"transactionHash", hash.toStdString()}, {"blockNumber", "0x65"},
                                           {"status", "0x1"}, {"gasUsed", "0x5208"},
                                           {"effectiveGasPrice", "0x3b9aca00"}, {"logs", Json::array()}});
        const qsizetype asked = m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size();
        await(assets.checkPendingTransfers());
        QCOMPARE(statusOf(hash), std::optional<qint64>(status));
        QCOMPARE(notSentOf(hash), notSent);
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size() > asked, !notSent);
        assets.onClose();
    }

    // On a real node: a transfer replaced in the pool by another of the same
    // nonce, which was mined, settles as not sent at once.
    void replacedTransferSettlesNotSent()
    {
        const QString anvilPath = qEnvironmentVariable("QV_ANVIL_PATH");
        if (!QFile::exists(anvilPath))
            QSKIP("anvil is not installed (scripts/setup installs it)");
        QProcess anvil;
        const quint16 port = qv::test::ownFreePort();
        QVERIFY(qv::test::startAnvil(anvil, anvilPath, port));
        const QString rpcUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
        EthClient node = EthClient::fromUrl(rpcUrl);
        auto call = [&node](const char *method, Json params) {
            return await(node.rpc().call(QString::fromLatin1(method), std::move(params)));
        };
        // The account sends through the node (impersonated: no key here).
        QVERIFY(call("anvil_setBalance", Json::array({kMe.toStdString(), "0x56bc75e2d63100000"})));
        QVERIFY(call("anvil_impersonateAccount", Json::array({kMe.toStdString()})));
        QVERIFY(call("evm_setAutomine", Json::array({false})));
        const auto send = [&](const char *value, const char *maxFee, const char *tip) {
            const Result<Json> sent = call("eth_sendTransaction",
                                           Json::array({Json{{"from", kMe.toStdString()},
                                                             {"to", "0x3333333333333333333333333333333333333333"},
                                                             {"value", value}, {"nonce", "0x0"}, {"gas", "0x5208"},
                                                             {"maxFeePerGas", maxFee},
                                                             {"maxPriorityFeePerGas", tip}}}));
            return sent ? qv::json::toText(sent.value()) : QString();
        };
        const QString replaced = send("0x1", "0x77359400", "0x3b9aca00");
        QVERIFY(!replaced.isEmpty());
        addPending(replaced, 0);
        const QString mined = send("0x2", "0xb2d05e00", "0x77359400");
        QVERIFY(!mined.isEmpty() && mined != replaced);
        QVERIFY(call("evm_mine", Json::array()));
        QVERIFY(await(node.getBlockInfoByHash(mined)));
        QVERIFY(m_core->db().networks().updateNetworkRpc(kEvm, kChain, rpcUrl));

        const std::unique_ptr<MyAssetsController> started = startedPendingCheck();
        QVERIFY(started);
        MyAssetsController &assets = *started;
        QCOMPARE(statusOf(replaced), std::optional<qint64>(-2));
        QVERIFY(notSentOf(replaced));
        assets.onClose();
        anvil.kill();
        QVERIFY(anvil.waitForFinished(5000));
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
