// Shots of the wallet: the Assets tab without a wallet and with a fixture
// wallet, the shared dialogs and widgets, and the onboarding pages.
#include "tests/wallet/local_chain.h"
#include "tools/uishots/shot_wallet.h"
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/ui/app_card.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/app_loading_overlay.h"
#include "app/ui/app_navigator.h"
#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/create/backup_flow.h"
#include "app/wallet/pages/create/confirm_mnemonic_page.h"
#include "app/wallet/pages/create/import_pages.h"
#include "app/wallet/pages/create/select_wallet_network_dialog.h"
#include "app/wallet/pages/create/wallet_create_import_page.h"
#include "app/wallet/pages/host/dapp_web3_gate.h"
#include "app/wallet/pages/host/wallet_assets_page.h"
#include "app/wallet/pages/host/wallet_gate.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/host/wallet_host_layers.h"
#include "app/wallet/pages/wallets/wallet_pickers.h"
#include "app/wallet/pages/widgets/common_app_bar.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/dialog/password_field.h"
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"
#include "app/wallet/pages/widgets/network_icon_view.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_labels.h"
#include "app/wallet/services/browser/wallet_browser.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "app/wallet/pages/widgets/wallet_text.h"

using namespace qv::wallet;
using shots::MemoryKv;
using shots::MemoryVault;
using shots::ShotWallet;

namespace {

// Runs real wallet services over in-memory secrets and a local database, then wraps pages, sheets
// and gates around them for the shots. startedHost brings up the services and may add a wallet.
// stagedPage pushes a page into the wallet app, popupOver opens a sheet on a short timer, and
// dappGateShot does the same for a DApp window. The holder widget owns the services through its
// ShotWallet child, so the host pointer is valid only as long as the holder. The network row is
// added with or without a wallet, because the create and import pages look it up.
WalletHost *startedHost(ShotContext &ctx, QObject *owner, const QString &name, bool withWallet)
{
    // Comes before any page exists, so no icon can start a download in the meantime.
    AppImageCache::manager().setOffline(true);
    auto *w = new ShotWallet;
    w->setParent(owner);
    // The shot's name is part of the folder, so shots with different names don't share a database.
    // A reused name would bring in the rows of the other shot.
    const QString base = ctx.fixturesDir + QStringLiteral("/wallet-") + name;
    QDir().mkpath(base + QStringLiteral("/support"));
    QDir().mkpath(base + QStringLiteral("/docs"));
    WalletHost::Deps deps;
    deps.folders = WalletFolders(base + QStringLiteral("/support"), base + QStringLiteral("/docs"));
    // The stores are passed as plain pointers and stay owned by w, so they must live as long as
    // the host that is kept in the same object.
    deps.kvSecrets = &w->kv;
    deps.vaultSecrets = &w->vault;
    deps.connectivity = w->offline.get();
    w->host = std::make_unique<WalletHost>(std::move(deps));
    // Blocks until the start has finished, while events are still processed, so the code below can
    // use the database straight away.
    const Status started = QCoro::waitFor(w->host->bootstrap().ensureInitialized(false));
    if (!started)
        qWarning("wallet shot: %s", qPrintable(started.error()));
    DataService *data = w->host->data();
    // After a failed start there is no database to fill. The host is still returned, so the shot
    // can show whatever the pages make of it.
    if (!data)
        return w->host.get();
    AppDatabase &db = data->database();
    // The node address points at this machine, so balance or fee requests can't reach a public
    // chain.
    NetworkData local = qv::test::localChainNetwork(QStringLiteral("http://127.0.0.1:9/"));
    local.sort = 100000;
    local.source = 0;
    (void)db.insertOne(NetworkCompanion::fromRow(local));
    if (withWallet) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        AccountAddressData account;
        account.accountId = QStringLiteral("fixture-account");
        account.name = QStringLiteral("ETH-0");
        account.address = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
        // Taken from the network row so that account, balances and network agree. With a different
        // chain the account wouldn't be found by the lookups for this one.
        account.chainid = local.chainid;
        account.chainType = local.chainType;
        account.type = 1;
        account.isBackup = false;
        account.createdAt = account.updatedAt = now;
        (void)db.insertOne(AccountAddressCompanion::fromRow(account));
        // Adds one token balance for the fixture account. Amounts are decimal text in whole
        // tokens, not in the smallest unit, as 1234.5 shows, and the price is for one token.
        const auto addBalance = [&](const QString &token, const QString &symbol, const QString &balance,
                                    double price) {
            AddressBalanceCompanion row;
            // The key joins chain type, chain id, account address and token, so each token needs
            // its own value. The first two are written out here and must be changed together with
            // the local network, or the key no longer matches the chainType and chainid columns.
            row.set(&AddressBalanceData::uniqKey, QStringLiteral("evm_31337_") + account.address + u'_' + token)
                .set(&AddressBalanceData::accountId, account.accountId)
                .set(&AddressBalanceData::accountAddress, account.address)
                .set(&AddressBalanceData::tokenAddress, token)
                .set(&AddressBalanceData::chainid, local.chainid)
                .set(&AddressBalanceData::chainType, local.chainType)
                .set(&AddressBalanceData::symbol, symbol)
                .set(&AddressBalanceData::balance, balance)
                .set(&AddressBalanceData::usdPrice, std::optional<double>(price))
                .set(&AddressBalanceData::decimals, qint64(18))
                .set(&AddressBalanceData::createdAt, now)
                .set(&AddressBalanceData::updatedAt, now);
            (void)db.insertOne(row);
        };
        // 10000 at 3000 dollars makes 30,000,000, and the second token adds 1234.5 at 1 dollar, so
        // the fixture wallet is worth 30,001,234.5 dollars.
        addBalance(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("10000"), 3000.0);
        addBalance(QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3"), QStringLiteral("TUSD"),
                   QStringLiteral("1234.5"), 1.0);
        // Runs last, when the account and its balances are already in the database for it to pick
        // up.
        data->initAccount();
    }
    return w->host.get();
}

// A wallet app of a shot size with `page` pushed over the home (phone stage).
QWidget *stagedPage(ShotContext &ctx, const QString &name, std::function<QWidget *(WalletHost *)> makePage,
                    bool withWallet = false)
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, name, withWallet);
    auto *app = new WalletHostApp(host, new WalletGate(host), WalletHostApp::Options{}, holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    // The page is made after the app, from the started host. A null result pushes nothing and
    // leaves the home in view.
    if (QWidget *page = makePage(host))
        app->navigator()->pushRoute(page, AppNavigator::RouteKind::Page, {});
    return holder;
}

// A popup (sheet or dialog) over a wallet app.
QWidget *popupOver(ShotContext &ctx, const QString &name,
                   std::function<void(WalletHost *, AppNavigator *)> open, bool withWallet = false)
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, name, withWallet);
    auto *app = new WalletHostApp(host, new WalletGate(host), WalletHostApp::Options{}, holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    // Names the layer that has to be visible for the shot to count. It is added to the list, so
    // names that a caller put there earlier are kept.
    ctx.mustShow << QStringLiteral("app-sheet-layer");
    // The popup waits 50 ms so that the app is laid out and its navigator in place. With app as
    // the context object the timer is dropped if the app is deleted first, so the captured
    // pointers aren't used after that.
    QTimer::singleShot(50, app, [host, app, open] { open(host, app->navigator()); });
    return holder;
}

NetworkData localNetwork(WalletHost *host)
{
    // Finds the row that startedHost inserted, so chain type and id must match that network. The
    // host must have its data service by now.
    auto n = host->data()->database().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("31337"));
    // The outer check covers a failed query and the inner one a query without a match. Both give a
    // default network instead of an error.
    return n && n.value() ? *n.value() : NetworkData{};
}

// Twelve words, eleven of them the same, shared by the phrase, quiz and import shots so that they
// all show one phrase.
const QStringList kWords = QString::fromLatin1("test test test test test test test test test test test junk").split(u' ');

} // namespace

QV_UISHOT(wallet_assets_no_wallet, 1000, 720)
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, QStringLiteral("empty"), false);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    // The page is put straight into the holder, with no wallet app around it, as the Assets tab
    // would show it.
    box->addWidget(createWalletAssetsPage(host));
    return holder;
}

QV_UISHOT(wallet_assets_fixture_wallet, 1000, 720)
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, QStringLiteral("fixture"), true);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(createWalletAssetsPage(host));
    return holder;
}

QV_UISHOT(wallet_gate_failed, 1000, 720)
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, QStringLiteral("failed"), false);
    auto *gate = new WalletGate(host);
    // Set before the app is built, so the gate already has it when it starts to prepare. The
    // services themselves started normally, and only this replacement reports a failure.
    gate->prepareForTesting = []() -> QCoro::Task<Status> {
        co_return fail(QStringLiteral("web3 wallet: init DataService failed: database locked"));
    };
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new WalletHostApp(host, gate, WalletHostApp::Options{}));
    return holder;
}

namespace {

// The wallet browser of the DApp window shots: takes the DApp and shows nothing.
class GateShotBrowser : public WalletBrowser
{
public:
    // A default Status counts as success, so the gate believes that the DApp was opened while the
    // window stays as it is.
    QCoro::Task<Status> openUrl(QString, QString, bool) override { co_return Status(); }
};

// A web3 DApp window's wallet app for the DApp "Swap" (no phone stage, the
// assets page at "/home_main"); `then` runs once the gate settled.
QWidget *dappGateShot(ShotContext &ctx, const QString &name, bool withWallet, const QString &home,
                      std::function<void(WalletHostApp *)> then = {})
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, name, withWallet);
    auto *browser = new GateShotBrowser;
    // The browser has no parent object, so this connection is what deletes it when the holder goes
    // away.
    QObject::connect(holder, &QObject::destroyed, [browser] { delete browser; });
    // Installed before the gate and the app exist, so neither can ask for a browser while the
    // factory is unset. Each call returns the same instance.
    host->browserFactory = [browser](WalletHost &) -> WalletBrowser * { return browser; };
    auto *gate = new DappWeb3Gate(host, QStringLiteral("Swap"), home, DappWeb3Gate::Hooks{});
    auto *app = new WalletHostApp(host, gate, WalletHostApp::Options{false, false}, holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    if (then)
        QTimer::singleShot(100, app, [app, then] { then(app); });
    return holder;
}

} // namespace

QV_UISHOT(dapp_gate_need_wallet, 430, 760)
{
    // No wallet is added, so the gate has an address to open but no account to open it with.
    return dappGateShot(ctx, QStringLiteral("gate-none"), false, QStringLiteral("https://swap.example/"));
}

QV_UISHOT(dapp_gate_opening, 430, 760)
{
    return dappGateShot(ctx, QStringLiteral("gate-ready"), true, QStringLiteral("https://swap.example/"));
}

QV_UISHOT(dapp_gate_failed, 430, 760)
{
    // A wallet exists here, so the failure comes from the home address, which is left empty.
    return dappGateShot(ctx, QStringLiteral("gate-failed"), true, QString());
}

QV_UISHOT(dapp_gate_welcome, 430, 760)
{
    return dappGateShot(ctx, QStringLiteral("gate-welcome"), false, QStringLiteral("https://swap.example/"),
                        [](WalletHostApp *app) { app->pushHomeMain(); });
}

QV_UISHOT(wallet_widget_gallery, 430, 860)
{
    auto *page = new QWidget;
    // A plain QWidget doesn't paint its palette background by default. The fill makes the window
    // colour set below visible behind the samples.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, MobileTone::color(&MobileTone::surface));
    page->setPalette(pal);
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    box->addWidget(new CommonAppBar(QStringLiteral("Common App Bar")));
    box->addWidget(new CommonAppBar(QStringLiteral("Dark bar"), {}, Qt::black));
    box->addWidget(new SearchField(QStringLiteral("Search")));
    auto *icons = new QHBoxLayout;
    icons->setContentsMargins(20, 0, 20, 0);
    // The icons differ in what is known about them: a chain alone, a native coin, a token address
    // alone, or a token address with a further text. Together they show the pictures and the
    // fallbacks side by side.
    icons->addWidget(new NetworkIconView(QStringLiteral("56"), QStringLiteral("evm"), QString(), QString(), 32));
    icons->addWidget(new NetworkIconView(QStringLiteral("1"), QStringLiteral("evm"), QStringLiteral("native"), QString(), 32));
    icons->addWidget(new NetworkIconView(QStringLiteral("31337"), QStringLiteral("evm"), QString(), QString(), 32));
    icons->addWidget(new NetworkIconView(QStringLiteral("56"), QStringLiteral("evm"),
                                         QStringLiteral("0x55d398326f99059fF775485246999027B3197955"), QString(), 32));
    icons->addWidget(new NetworkIconView(QStringLiteral("56"), QStringLiteral("evm"), QStringLiteral("0xabc"),
                                         QStringLiteral("token"), 32));
    icons->addWidget(new NetworkIconView(QStringLiteral("56"), QStringLiteral("evm"), QStringLiteral("0xdef"), QString(), 32));
    icons->addWidget(new LetterAvatar(QStringLiteral("wallet"), 16));
    // The empty name shows what the avatar draws when there is no first letter to take.
    icons->addWidget(new LetterAvatar(QString(), 16));
    icons->addStretch(1);
    box->addLayout(icons);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(20, 4, 20, 4);
    texts->addWidget(new TitleWithLeftLine(QStringLiteral("Title with left line")));
    // The same address is shown highlighted and then shortened, so the two forms can be compared.
    texts->addWidget(new HighlightedAddress(QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266")));
    texts->addWidget(new QLabel(shortenWalletAddress(QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266"))));
    box->addLayout(texts);
    auto *cardLabel = new QLabel(QStringLiteral("GradientBorderCard"));
    auto *gradientCard = new AppCard(MobileTone::color(&MobileTone::surface), 14);
    gradientCard->setGradientBorder(QColor(0x7C3AED), QColor(0xF59E0B), 1.2);
    gradientCard->setContent(cardLabel, QMargins(25, 25, 25, 25));
    box->addWidget(gradientCard);
    auto *glass = new AppCard(MobileTone::color(&MobileTone::page), 14, MobileTone::color(&MobileTone::divider));
    glass->setContent(new QLabel(QStringLiteral("GlassContainer")), QMargins(12, 12, 12, 8));
    box->addWidget(glass);
    box->addStretch(1);
    // The button is shown with a handler and then without one, so both of its states are in the
    // picture.
    box->addWidget(nextBottomButton(QString(), [] {}));
    box->addWidget(nextBottomButton());
    box->addWidget(deleteBottomButton(QStringLiteral("Delete"), &MobileTone::danger, [] {}));
    box->addWidget(textBottomButton(QStringLiteral("Text bottom button"), [] {}));
    return page;
}

QV_UISHOT(wallet_set_password, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("setpw"), [](WalletHost *) {
        auto *page = new SetWalletPasswordDialogPage(wt(u"set_password"), wt(u"password_input_min"));
        page->passwordField()->setText(QStringLiteral("abcdef"));
        // Both entries have six characters and differ only in the last one, so the sheet has a
        // mismatch to report and not a length problem.
        page->confirmField()->setText(QStringLiteral("abcdeg"));
        return page;
    });
}

// Three characters typed: the sheet says the password is too short.
QV_UISHOT(wallet_set_password_short, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("setpwshort"), [](WalletHost *) {
        auto *page = new SetWalletPasswordDialogPage(wt(u"set_password"), wt(u"password_input_min"));
        // The second field stays empty, so the length of the first is the only thing to complain
        // about.
        page->passwordField()->setText(QStringLiteral("abc"));
        return page;
    });
}

QV_UISHOT(wallet_input_password, 1000, 720)
{
    return popupOver(ctx, QStringLiteral("inputpw"), [](WalletHost *, AppNavigator *nav) {
        // The callback captures nothing, so the coroutine it starts can't refer to a closure that
        // is already gone. No password is submitted in the shot.
        InputPasswordDialog::show(nav, [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    });
}

QV_UISHOT(wallet_tip_dialog, 1000, 720)
{
    return popupOver(ctx, QStringLiteral("tip"), [](WalletHost *, AppNavigator *nav) {
        CommonTipDialog::show(nav, AppStrings::s(QStringLiteral("walletPages.termsTip")));
    });
}

QV_UISHOT(wallet_loading_and_toast, 1000, 720)
{
    QWidget *shot = popupOver(ctx, QStringLiteral("loading"), [](WalletHost *, AppNavigator *nav) {
        // The callback receives only the navigator, so the app is found as its parent. The cast
        // gives null if another widget is ever put between the two.
        auto *app = qobject_cast<WalletHostApp *>(nav->parentWidget());
        const Status shown =
            app->toasts()->showToast(QStringLiteral("Address copied"), std::chrono::seconds(30));
        if (!shown.ok())
            std::fprintf(stderr, "uishots: no toast: %s\n", qPrintable(shown.error()));
        app->loading()->show(LoadingDialog::Style::text);
    });
    // Must follow popupOver(), which adds the sheet layer to the list. The assignment drops that
    // name, since waiting for a sheet would never succeed here.
    ctx.mustShow = {QStringLiteral("app-loading-overlay")}; // a loading layer, no sheet
    return shot;
}

QV_UISHOT(wallet_network_choice, 1000, 720)
{
    return popupOver(ctx, QStringLiteral("network"), [](WalletHost *, AppNavigator *nav) {
        SelectWalletNetworkDialog::show(nav);
    });
}

QV_UISHOT(wallet_create_guide, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("guide"), [](WalletHost *host) {
        return new CreateWalletGuidePage(host, localNetwork(host));
    });
}

QV_UISHOT(wallet_backup_checklist, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("checklist"), [](WalletHost *host) {
        auto *page = new BackupMnemonicGuidePage(BackupFlow::create(host, localNetwork(host)));
        // The first and third points are ticked and the second is left open, so the list shows
        // both states and isn't complete.
        page->toggle(0);
        page->toggle(2);
        return page;
    });
}

QV_UISHOT(wallet_backup_phrase_hidden, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("phrase"), [](WalletHost *host) {
        // Left as it opens, with the words covered. The next shot uses the same phrase and
        // uncovers it.
        return new BackupMnemonicPage(kWords, BackupFlow::create(host, localNetwork(host)));
    });
}

QV_UISHOT(wallet_backup_phrase_shown, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("phrase2"), [](WalletHost *host) {
        auto *page = new BackupMnemonicPage(kWords, BackupFlow::create(host, localNetwork(host)));
        // This switches the current state rather than setting one, so it relies on the page
        // opening with the words hidden.
        page->toggleRevealed();
        return page;
    });
}

QV_UISHOT(wallet_backup_tip, 1000, 720)
{
    return popupOver(ctx, QStringLiteral("backuptip"), [](WalletHost *, AppNavigator *nav) {
        BackupTipDialog::show(nav);
    });
}

QV_UISHOT(wallet_backup_success, 1000, 720)
{
    return popupOver(ctx, QStringLiteral("success"), [](WalletHost *, AppNavigator *nav) {
        BackupSuccessDialog::show(nav, [] {});
    });
}

QV_UISHOT(wallet_quiz, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("quiz"), [](WalletHost *host) {
        auto *page = new ConfirmMnemonicPage(kWords, BackupFlow::create(host, localNetwork(host)).onConfirm);
        // A fixed seed gives the same questions in each run. It is set before questions() is read,
        // so the answer below belongs to the questions on screen.
        page->setRandom(MnemonicQuiz::randomFrom(7));
        // Only the first question is answered, with its right word, so answered and open questions
        // appear together.
        page->pick(0, page->questions().first().correctWord);
        return page;
    });
}

QV_UISHOT(wallet_import_method, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("method"), [](WalletHost *host) {
        return new ImportMethodPage(host, localNetwork(host));
    });
}

QV_UISHOT(wallet_import_phrase_error, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("phraseimport"), [](WalletHost *host) {
        auto *page = new MnemonicImportPage(host, localNetwork(host), QStringLiteral("ETH-0"));
        // The last word is cut short, so the phrase is wrong in its wording as well as in its
        // length of three words.
        page->phraseField()->setPlainText(QStringLiteral("test test tes"));
        return page;
    });
}

QV_UISHOT(wallet_import_phrase_ready, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("phraseready"), [](WalletHost *host) {
        auto *page = new MnemonicImportPage(host, localNetwork(host), QStringLiteral("ETH-0"));
        // Joined with single spaces into the form a user would type, all twelve words in their
        // right order.
        page->phraseField()->setPlainText(kWords.join(u' '));
        return page;
    });
}

QV_UISHOT(wallet_import_key, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("keyimport"), [](WalletHost *host) {
        auto *page = new PrikeyImportPage(host, localNetwork(host), QStringLiteral("ETH-1"));
        // A complete key has 64 hex digits after the prefix, which is 32 bytes.
        page->keyField()->setPlainText(QStringLiteral("0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"));
        return page;
    });
}

// Twelve listed words whose checksum fails: the long reason wraps under the field.
QV_UISHOT(wallet_import_phrase_checksum, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("phrasechecksum"), [](WalletHost *host) {
        auto *page = new MnemonicImportPage(host, localNetwork(host), QStringLiteral("ETH-0"));
        // These are the words of kWords with the last two swapped. Every word is still in the
        // list, but the checksum sits in the last word, so the new order breaks it.
        page->phraseField()->setPlainText(QStringLiteral("test test test test test test test test test test junk test"));
        return page;
    });
}

// A key that is no key: the button stays disabled, with no line under the field.
QV_UISHOT(wallet_import_key_error, 1000, 720)
{
    return stagedPage(ctx, QStringLiteral("keyerror"), [](WalletHost *host) {
        auto *page = new PrikeyImportPage(host, localNetwork(host), QStringLiteral("ETH-1"));
        // Four digits shorter than the key above: 60 hex digits make 30 bytes instead of 32.
        page->keyField()->setPlainText(QStringLiteral("0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78"));
        return page;
    });
}

QV_UISHOT(wallet_switcher, 1000, 720)
{
    // The dialog itself and its first wallet entry have to appear, so the shot doesn't pass with
    // an empty list. That entry exists because the fixture wallet is asked for at the end of the
    // call.
    ctx.mustShow << QStringLiteral("chain-wallet-selection") << QStringLiteral("wallet-entry-0");
    return popupOver(ctx, QStringLiteral("switcher"), [](WalletHost *, AppNavigator *nav) {
        ChainWalletSelectionDialog::show(nav);
    }, true);
}

QV_UISHOT(wallet_selection, 1000, 720)
{
    ctx.mustShow << QStringLiteral("wallet-selection");
    return popupOver(ctx, QStringLiteral("selection"), [](WalletHost *host, AppNavigator *nav) {
        // Reads the accounts of the local chain from the database when the popup opens. A failed
        // query gives an empty list, so the dialog still opens.
        auto rows = host->data()->database().accounts().findAccountByChain(QStringLiteral("evm"), QStringLiteral("31337"));
        WalletSelectionDialog::show(nav, host->data()->currentAccount(), rows ? rows.value() : QList<AccountAddressData>());
    }, true);
}

QV_UISHOT(wallet_add_method, 1000, 720)
{
    return popupOver(ctx, QStringLiteral("addmethod"), [](WalletHost *, AppNavigator *nav) {
        AddWalletDialog::show(nav);
    });
}

QV_UISHOT(wallet_welcome, 430, 820)
{
    auto *holder = new QWidget;
    WalletHost *host = startedHost(ctx, holder, QStringLiteral("welcome"), false);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    // The welcome page takes the place of a gate, so the app opens on it directly. No parent is
    // passed, because adding the app to the layout makes the holder its owner.
    box->addWidget(new WalletHostApp(host, new WalletCreateImportPage(host), WalletHostApp::Options{false, false}));
    return holder;
}
