// The home of a web3 DApp window's wallet app: each phase of the gate (the
// start, no wallet, opening the DApp, the failures with Close only), the way
// from "no wallet" through the wallet's welcome page to the DApp, and the
// welcome page's terms line.

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_navigator.h"
#include "app/wallet/pages/assets/my_assets_page.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/create/wallet_create_import_page.h"
#include "app/wallet/pages/host/dapp_web3_gate.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/browser/wallet_browser.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/storage/db/app_database.h"
#include "fake_secret_store.h"
#include "fakes/fake_chain_data.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QDateTime>
#include <QLabel>
#include <QLabel>
#include <QTest>

namespace tst_dapp_web3_gate {

using namespace qv::wallet;
using qv::test::await;

namespace {

const QString kHome = QStringLiteral("https://swap.example/app");

// The wallet browser as the gate sees it: records what it was asked to open.
class RecordingBrowser : public WalletBrowser
{
public:
    QStringList opened; // "url|title|skip"
    QString refusal;    // non-empty: openUrl fails with it

    QCoro::Task<Status> openUrl(QString url, QString title, bool skipVerify) override
    {
        opened << url + u'|' + title + u'|' + (skipVerify ? QStringLiteral("skip") : QStringLiteral("check"));
        if (!refusal.isEmpty())
            co_return fail(refusal);
        co_return Status();
    }
};

// One DApp window's wallet host on temporary folders, its gate for the DApp
// "Swap", the wallet app around it (no phone stage, "/home_main" the assets page).
struct GateWorld
{
    QTemporaryDir dir;
    qv::test::MemorySecrets kv;
    qv::test::FakeSecretStore vault;
    std::unique_ptr<Connectivity> connectivity = Connectivity::manual(QStringLiteral("none"));
    std::unique_ptr<WalletHost> host;
    RecordingBrowser browser;
    bool hasBrowser = true;
    int closes = 0;
    DappWeb3Gate *gate = nullptr;
    std::unique_ptr<WalletHostApp> app;

    GateWorld()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        WalletHost::Deps deps;
        deps.folders = WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
        deps.kvSecrets = &kv;
        deps.vaultSecrets = &vault;
        deps.connectivity = connectivity.get();
        host = std::make_unique<WalletHost>(std::move(deps));
        host->browserFactory = [this](WalletHost &) -> WalletBrowser * { return hasBrowser ? &browser : nullptr; };
    }

    bool startWallet() { return bool(await(host->bootstrap().ensureInitialized(true))); }

    // An account row, as a finished creation flow leaves it.
    void addAccount()
    {
        AccountAddressData row;
        row.accountId = QStringLiteral("acct-1");
        row.name = QStringLiteral("ETH-0");
        row.address = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
        row.chainid = QStringLiteral("31337");
        row.chainType = QStringLiteral("evm");
        row.type = 1;
        row.isBackup = true;
        row.createdAt = row.updatedAt = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(bool(host->data()->database().insertOne(AccountAddressCompanion::fromRow(row))));
        host->data()->initAccount();
    }

    void open(const QString &home = kHome)
    {
        DappWeb3Gate::Hooks hooks;
        hooks.closeWindow = [this] { ++closes; };
        gate = new DappWeb3Gate(host.get(), QStringLiteral("Swap"), home, std::move(hooks));
        gate->navigatorAttempts = 2;
        gate->attemptDelayMs = 5;
        app = std::make_unique<WalletHostApp>(host.get(), gate, WalletHostApp::Options{false, false});
        app->resize(430, 760);
        app->show();
    }

    QString title() const { return gate->findChild<AppLabel *>(QStringLiteral("dappWeb3GateTitle"))->plainText(); }
    AppLabel *subtitle() const { return gate->findChild<AppLabel *>(QStringLiteral("dappWeb3GateSubtitle")); }
    AppButton *button(const char *name) const { return gate->findChild<AppButton *>(QString::fromLatin1(name)); }
};

} // namespace

class TestDappWeb3Gate : public QObject
{
    Q_OBJECT
private:
    FakeChainData m_service;

private slots:
    void initTestCase()
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        QVERIFY(m_service.listen());
        AppConfig::instance().set(QLatin1String(HalventoStrandnetRequest::kOriginSetting), m_service.origin());
    }

    // With a wallet the gate says it is opening the DApp, then hands its home
    // URL to the wallet browser once (titled with its name, no address check).
    void walletOpensTheDapp()
    {
        GateWorld w;
        QVERIFY(w.startWallet());
        w.addAccount();
        w.open();
        QCOMPARE(w.gate->phase(), Web3GatePhase::loading);
        QCOMPARE(w.title(), QStringLiteral("Preparing wallet…"));
        QTRY_COMPARE(w.browser.opened, QStringList{kHome + QStringLiteral("|Swap|skip")});
        QCOMPARE(w.gate->phase(), Web3GatePhase::ready);
        QCOMPARE(w.title(), QStringLiteral("Opening Swap"));
        QVERIFY(w.gate->opened());
        QVERIFY(!w.button("dappWeb3GateWallet")->isVisible());
        QVERIFY(w.button("dappWeb3GateClose")->isVisible());
    }

    // Every failure ends in "Could not open" with its own text and Close
    // only: the start failing, no home URL, no browser, the browser refusing.
    void failures_data()
    {
        QTest::addColumn<bool>("startFails");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("hasBrowser");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("opens");
        QTest::newRow("start fails") << true << kHome << true << QString()
                                     << QStringLiteral("web3 wallet: init DataService failed: disk full") << 0;
        QTest::newRow("no home URL") << false << QString() << true << QString()
                                     << QStringLiteral("This app has no home URL") << 0;
        QTest::newRow("blank home URL") << false << QStringLiteral("  ") << true << QString()
                                        << QStringLiteral("This app has no home URL") << 0;
        QTest::newRow("no browser") << false << kHome << false << QString()
                                    << QStringLiteral("The browser is not ready. Close and try again.") << 0;
        QTest::newRow("browser refuses") << false << kHome << true << QStringLiteral("invalid url: bad host")
                                         << QStringLiteral("invalid url: bad host") << 1;
    }

    void failures()
    {
        QFETCH(bool, startFails);
        QFETCH(QString, home);
        QFETCH(bool, hasBrowser);
        QFETCH(QString, refusal);
        QFETCH(QString, shown);
        QFETCH(int, opens);
        GateWorld w;
        w.hasBrowser = hasBrowser;
        w.browser.refusal = refusal;
        if (startFails) {
            w.host->bootstrap().startCoreForTesting = [](bool) -> QCoro::Task<Status> {
                co_return fail(QStringLiteral("web3 wallet: init DataService failed: disk full"));
            };
        } else {
            QVERIFY(w.startWallet());
            w.addAccount();
        }
        w.open(home);
        QTRY_COMPARE(w.gate->phase(), Web3GatePhase::failed);
        QCOMPARE(w.title(), QStringLiteral("Could not open"));
        QVERIFY2(w.subtitle()->plainText().contains(shown), qPrintable(w.subtitle()->plainText()));
        QCOMPARE(w.gate->errorText(), w.subtitle()->plainText());
        QCOMPARE(w.browser.opened.size(), opens);
        QVERIFY(!w.gate->opened()); // a failed open may be tried again
        QVERIFY(!w.button("dappWeb3GateWallet")->isVisible());
        QVERIFY(w.gate->findChildren<AppButton *>().size() == 2); // no Retry
        w.button("dappWeb3GateClose")->click();
        QCOMPARE(w.closes, 1);
    }

    // No wallet: the gate says so and never opens the DApp; its button shows
    // the wallet home, which welcomes (create or import) while no wallet
    // exists. Once a flow made a wallet and returned to the wallet home, the
    // pages above the gate go and the DApp opens.
    void noWalletLeadsThroughTheWelcomeToTheDapp()
    {
        GateWorld w;
        QVERIFY(w.startWallet());
        w.open();
        QTRY_COMPARE(w.gate->phase(), Web3GatePhase::needWallet);
        // The texts say what the button below does: no detour through Assets, no reopening.
        QCOMPARE(w.title(), QStringLiteral("Create or import a wallet first"));
        QCOMPARE(w.subtitle()->plainText(), QStringLiteral("Connecting a Web3 wallet needs a local wallet. Create or "
                                                           "import one below and this app opens by itself."));
        QVERIFY(w.button("dappWeb3GateClose")->isVisible());
        QTest::qWait(30);
        QVERIFY(w.browser.opened.isEmpty());

        AppNavigator *nav = w.app->navigator();
        w.button("dappWeb3GateWallet")->click();
        QCOMPARE(nav->topName(), QString::fromLatin1(WalletRoutes::kHomeMain));
        auto *home = qobject_cast<MyAssetsPage *>(nav->topWidget());
        QVERIFY(home);
        QVERIFY(home->showsWelcome());
        QVERIFY(home->findChild<WalletCreateImportPage *>()->isVisible());
        // The welcome's footer names the program's version.
        auto *footer = home->findChild<QLabel *>(QStringLiteral("welcome-version"));
        QVERIFY(footer);
        QCOMPARE(footer->text(), wt(u"version") + QStringLiteral(" v3.0.25.30025"));

        // A creation flow's page, then the wallet appears under it.
        nav->pushRoute(new QWidget, AppNavigator::RouteKind::Page, QStringLiteral("/backup"));
        w.addAccount();
        QCOMPARE(w.gate->phase(), Web3GatePhase::ready);
        QVERIFY(!home->showsWelcome());
        QTest::qWait(30);
        QVERIFY(w.browser.opened.isEmpty()); // not while the flow is on screen

        nav->popUntil(QString::fromLatin1(WalletRoutes::kHomeMain));
        QTRY_COMPARE(w.browser.opened, QStringList{kHome + QStringLiteral("|Swap|skip")});
        QCOMPARE(nav->routeCount(), 1);
        QCOMPARE(nav->topWidget(), w.gate);
    }

    // The text beside the welcome page's terms box ticks and unticks it too.
    void welcomeTermsTextFlipsTheBox()
    {
        WalletCreateImportPage page(nullptr);
        page.show();
        QVERIFY(!page.isSelected());
        QTest::mouseClick(page.termsText(), Qt::LeftButton);
        QVERIFY(page.isSelected());
        QTest::mouseClick(page.termsText(), Qt::LeftButton);
        QVERIFY(!page.isSelected());
        page.termsBox()->click();
        QVERIFY(page.isSelected());

        // The cards' texts keep their own colours inside the card buttons (they
        // took the buttons' text colour, near white in the dark theme).
        const auto labels = page.createCard()->findChildren<QLabel *>();
        QVERIFY(!labels.isEmpty());
        QLabel *label = labels.first();
        const QColor own = label->palette().color(label->foregroundRole());
        QPalette buttons = page.palette();
        buttons.setColor(QPalette::ButtonText, QColor(0x12, 0x34, 0x56));
        page.setPalette(buttons);
        QCOMPARE(label->palette().color(label->foregroundRole()), own);
        QVERIFY(own != QColor(0x12, 0x34, 0x56));
    }
};

QV_TEST_MAIN(TestDappWeb3Gate)

} // namespace tst_dapp_web3_gate

#include "tst_dapp_web3_gate.moc"
