// The wallet host of a window: one shared start-up and Retry, the Assets tab
// gate's states, the nested navigator with its phone stage, and the short
// address form.

#include "app/ui/app_navigator.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/host/wallet_gate.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/host/wallet_nav_pop_observer.h"
#include "app/wallet/pages/host/wallet_phone_stage.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/wallet_container.h"
#include "fake_secret_store.h"
#include "fakes/fake_chain_data.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QCoroTimer>
#include <QTest>

namespace tst_wallet_host {

using namespace qv::wallet;
using qv::test::await;

namespace {

// A wallet host over a temporary folder and secrets kept in memory. The host is given plain
// pointers to the members above it, so it is declared last: it is destroyed first, while the
// secret stores and the connectivity still exist, and the folder goes after them.
struct HostFixture
{
    QTemporaryDir dir;
    qv::test::MemorySecrets kv;
    qv::test::FakeSecretStore vault;
    std::unique_ptr<Connectivity> connectivity = Connectivity::manual();
    std::unique_ptr<WalletHost> host;

    HostFixture()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        WalletHost::Deps deps;
        deps.folders = WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
        deps.kvSecrets = &kv;
        deps.vaultSecrets = &vault;
        deps.connectivity = connectivity.get();
        host = std::make_unique<WalletHost>(std::move(deps));
    }
};

} // namespace

class TestWalletHost : public QObject
{
    Q_OBJECT
private:
    FakeChainData m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        // A failed QVERIFY leaves the method, so the origin is set only once the fake service
        // listens. initTestCase() runs before the tests, so the hosts they build find the setting
        // in place.
        AppConfig::instance().set(QLatin1String(HalventoStrandnetRequest::kOriginSetting), m_service.origin());
    }

    // The core start is replaced by one that counts its calls, waits 20 ms, fails the first time
    // and then hands over to the real container. The counts show which calls began a start and
    // which joined one.
    void startUpIsSharedAndRetried()
    {
        HostFixture f;
        Web3WalletBootstrap &boot = f.host->bootstrap();
        int coreStarts = 0;
        bool failNext = true;
        boot.startCoreForTesting = [&](bool dapp) -> QCoro::Task<Status> {
            ++coreStarts;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            if (failNext) {
                failNext = false;
                co_return fail(QStringLiteral("web3 wallet: init DataService failed: disk"));
            }
            co_return co_await boot.container()->ensureInitialized(dapp);
        };
        // Two callers during one start share it, and share its failure.
        QCoro::Task<Status> first = boot.ensureInitialized();
        // A QCoro task runs from the moment it is created, so this call arrives while the first
        // one is still in its 20 ms wait. Awaiting the first before making the second would test a
        // retry instead of sharing.
        QCoro::Task<Status> second = boot.ensureInitialized();
        const Status a = await(std::move(first));
        const Status b = await(std::move(second));
        QVERIFY(!a && !b);
        QCOMPARE(a.error(), QStringLiteral("web3 wallet: init DataService failed: disk"));
        QCOMPARE(coreStarts, 1);
        // The failure leaves neither state set, which is what lets the next call begin a new
        // start.
        QVERIFY(!boot.isReady() && !boot.isPending());
        WalletContainer *container = boot.container();
        QVERIFY(container);

        // Retry starts again on what is already there; then it is ready for good.
        QVERIFY(await(boot.ensureInitialized()));
        QCOMPARE(coreStarts, 2);
        QCOMPARE(boot.container(), container);
        QVERIFY(boot.isReady());
        QVERIFY(await(boot.ensureInitialized()));
        // Run 1 is the shared failure and run 2 the retry; the third call finds the host ready and
        // starts nothing.
        QCOMPARE(boot.runCount(), 2);
        QVERIFY(f.host->data());
    }

    void gateShowsFailureThenOnboarding()
    {
        HostFixture f;
        int attempts = 0;
        auto *gate = new WalletGate(f.host.get());
        gate->prepareForTesting = [&]() -> QCoro::Task<Status> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            // Attempt 1 fails before the bootstrap is touched, so attempt 2, made by retry(), is
            // the bootstrap's first real start.
            if (++attempts == 1)
                co_return fail(QStringLiteral("web3 wallet: init ConfigService failed"));
            co_return co_await f.host->bootstrap().ensureInitialized(false);
        };
        WalletHostApp app(f.host.get(), gate, WalletHostApp::Options{});
        app.resize(1000, 700);
        app.show();
        // The 20 ms wait of the preparation ends only in the event loop, so Loading can be checked
        // here; QTRY_COMPARE then runs the loop until the state changes.
        QCOMPARE(gate->state(), WalletGate::State::Loading);
        QTRY_COMPARE(gate->state(), WalletGate::State::Failed);
        QCOMPARE(gate->errorText(), QStringLiteral("web3 wallet: init ConfigService failed"));
        // isVisible() is true only when the parents are shown as well, so this proves the failure
        // panel is on screen and not just created.
        QVERIFY(gate->findChild<QWidget *>(QStringLiteral("wallet-gate-failed"))->isVisible());

        gate->retry();
        QCOMPARE(gate->state(), WalletGate::State::Loading);
        QTRY_COMPARE(gate->state(), WalletGate::State::Onboarding);
        QVERIFY(f.host->assetsController());
        QVERIFY(f.host->homeController());
        QCOMPARE(gate->content()->objectName(), QStringLiteral("desktop-wallet-onboarding"));
    }

    void phoneStageFramesPushedPages()
    {
        AppNavigator nav;
        usePhoneStage(nav);
        WalletNavPopObserver observer(&nav);
        nav.resize(1000, 900);
        auto *home = new QWidget;
        nav.setHome(home);
        nav.show();
        QVERIFY(!observer.canPop());

        // A dialog on the home is no page: no stage.
        auto *dialog = new QWidget;
        QVariant dialogResult = QStringLiteral("unset");
        nav.pushRoute(dialog, AppNavigator::RouteKind::Popup, {}, [&](const QVariant &v) { dialogResult = v; });
        QVERIFY(!observer.canPop());
        QVERIFY(!qobject_cast<WalletPhoneStage *>(dialog->parentWidget()));
        QVERIFY(closeWalletRoute(dialog, 7));
        QCOMPARE(dialogResult.toInt(), 7);

        auto *page = new QWidget;
        QVariant pageResult = QStringLiteral("unset");
        nav.pushRoute(page, AppNavigator::RouteKind::Page, {}, [&](const QVariant &v) { pageResult = v; });
        QVERIFY(observer.canPop());
        auto *stage = qobject_cast<WalletPhoneStage *>(page->parentWidget());
        QVERIFY(stage);
        QVERIFY(home->isVisible());
        // The window is 1000 by 900 and the card 430 by 820, centred: (1000 - 430) / 2 = 285 and
        // (900 - 820) / 2 = 40.
        QCOMPARE(stage->cardRect(), QRect(285, 40, 430, 820));

        // A press on the dimmed backdrop pops exactly one page.
        auto *second = new QWidget;
        nav.pushRoute(second, AppNavigator::RouteKind::Page, {});
        auto *secondStage = qobject_cast<WalletPhoneStage *>(second->parentWidget());
        QTest::mouseClick(secondStage, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(nav.topWidget(), page);
        QVERIFY(observer.canPop());
        nav.pop(QStringLiteral("done"));
        QCOMPARE(pageResult.toString(), QStringLiteral("done"));
        QVERIFY(!observer.canPop());
        QCOMPARE(nav.routeCount(), 1);
    }

    // The rows fit a window height less 48, held between 520 and 820: 500 gives 452, raised to
    // 520; 700 gives 652; 1000 gives 952, cut to 820. In the small window the card is taller than
    // the window.
    void stageCardHeights_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("card");
        QTest::newRow("small window") << 500 << 520;
        QTest::newRow("medium") << 700 << 652;
        QTest::newRow("tall") << 1000 << 820;
    }
    void stageCardHeights()
    {
        QFETCH(int, height);
        QFETCH(int, card);
        QCOMPARE(WalletPhoneStage::cardRectFor(QSize(1000, height)).height(), card);
    }

    void popUntilStopsAtNameOrHome()
    {
        AppNavigator nav;
        nav.setHome(new QWidget);
        nav.pushRoute(new QWidget, AppNavigator::RouteKind::Page, QStringLiteral("/home_main"));
        nav.pushRoute(new QWidget, AppNavigator::RouteKind::Page, {});
        nav.pushRoute(new QWidget, AppNavigator::RouteKind::Popup, {});
        // Home and three pushed routes make four. The two unnamed ones go and the named page
        // itself stays, which leaves two; a name found nowhere takes everything but the home.
        nav.popUntil(QStringLiteral("/home_main"));
        QCOMPARE(nav.routeCount(), 2);
        nav.popUntil(QStringLiteral("/nowhere"));
        QCOMPARE(nav.routeCount(), 1);
    }

    void shortAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12 characters whole") << "0x1234567890" << "0x1234567890";
        QTest::newRow("blanks trimmed first") << "  0x1234567890  " << "0x1234567890";
        // Of 18 characters the first 6 and the last 4 stay, with three middle dots between them.
        // The 12-character rows stay whole, and the blanks are cut before the length is judged: 16
        // characters with blanks, 12 without.
        QTest::newRow("18 characters") << "0xabcdef1234567890" << QStringLiteral("0xabcd\u00B7\u00B7\u00B77890");
    }
    void shortAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(shortenWalletAddress(text), shown);
    }
};

QV_TEST_MAIN(TestWalletHost)

} // namespace tst_wallet_host

#include "tst_wallet_host.moc"
