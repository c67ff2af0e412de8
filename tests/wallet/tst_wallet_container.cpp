// The window's wallet core start: order, one shared start for concurrent
// callers, the DApp-window form, and the first chain-list synchronisation.

#include "app/wallet/services/hive/track_event_manager.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/wallet_container.h"
#include "fake_secret_store.h"
#include "fakes/fake_chain_data.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QTest>

namespace tst_wallet_container {

using namespace qv::wallet;
using qv::test::await;

// Both data rows of start() talk to the same fake service, while folders, secret stores and the
// container are new for each row.
class TestWalletContainer : public QObject
{
    Q_OBJECT
private:
    FakeChainData m_service;

private slots:
    // The service has to listen first, because its origin is known only then. The setting sends
    // the chain-list request to this fake instead of a real host.
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        AppConfig::instance().set(QLatin1String(HalventoStrandnetRequest::kOriginSetting), m_service.origin());
        m_service.chains = Json::array({FakeChainData::chain(QStringLiteral("56"), QStringLiteral("BSC"),
                                                             QStringLiteral("https://bsc.node.example"))});
    }

    void start_data()
    {
        QTest::addColumn<bool>("dapp");
        QTest::newRow("wallet tab") << false;
        QTest::newRow("web3 DApp window") << true;
    }
    // Runs once per window form. The two differ in the local boxes, while sharing one start and
    // synchronising the chain list once hold for both.
    void start()
    {
        QFETCH(bool, dapp);
        // The container is given the stores and the connectivity object from outside, so they are
        // declared before it and destroyed after it.
        QTemporaryDir dir;
        qv::test::MemorySecrets kv;
        qv::test::FakeSecretStore vault;
        auto connectivity = Connectivity::manual();
        WalletContainer container(WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs"))),
                                  kv, vault, connectivity.get());
        // Creating the container does not need the folders; they have to exist by the time the
        // start opens its files in them.
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        container.auth().bind([this]() -> std::optional<QString> { return m_service.accessToken; },
                              []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        // The service is shared between the rows, so requests from the first row would spoil the
        // count of 1 at the end.
        m_service.clearRequests();
        // Both calls are made before either is awaited, so the second one arrives while the first
        // may still be under way and has to join it.
        QCoro::Task<Status> first = container.ensureInitialized(dapp);
        QCoro::Task<Status> second = container.ensureInitialized(dapp);
        QVERIFY(await(std::move(first)));
        QVERIFY(await(std::move(second)));
        QVERIFY(container.isStarted());
        QVERIFY(container.dataService()->isAccountReady());
        // A DApp window runs without boxes, so its event tracking has no box either; the wallet
        // tab has both.
        QCOMPARE(container.config()->boxesEnabled(), !dapp);
        QCOMPARE(bool(container.dataService()->trackEventManager().box()), !dapp);
        // A call after the start has finished must succeed as well, without starting anything
        // again.
        QVERIFY(await(container.ensureInitialized(dapp)));
        // One chain-list synchronisation, started without waiting.
        QTRY_VERIFY(container.chainDataService()->loaded());
        // Three calls to ensureInitialized() have been made by now, yet the list was requested
        // once. The count is read after loaded() turns true, so that request has already arrived.
        QCOMPARE(m_service.countTo(FakeChainData::kChainListPath), 1);
    }
};

// No widgets are involved here, so the test runs without a GUI application.
QV_TEST_GUILESS_MAIN(TestWalletContainer)

} // namespace tst_wallet_container

#include "tst_wallet_container.moc"
