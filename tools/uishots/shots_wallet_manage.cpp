// Shots of the wallet management pages: the QR scanner, the DApp risk check
// sheet, wallet details, key export, sub-wallets, network sync, nodes and
// custom networks, over a started fixture wallet.
#include "tools/uishots/shot_wallet.h"
#include "tools/uishots/uishot.h"

#include "app/ui/app_image_cache.h"
#include "app/ui/app_navigator.h"
#include "app/ui/mobile_tones.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/host/wallet_gate.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/networks/custom_network_pages.h"
#include "app/wallet/pages/networks/node_page.h"
#include "app/wallet/pages/qr/qr_scan_page.h"
#include "app/wallet/pages/wallets/create_wallet_child_page.h"
#include "app/wallet/pages/wallets/export_prikey_pages.h"
#include "app/wallet/pages/wallets/wallet_detail_dialogs.h"
#include "app/wallet/pages/wallets/wallet_detail_page.h"
#include "app/wallet/pages/wallets/wallet_sync_page.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/hive/custom_rpc_manager.h"
#include "app/wallet/services/risk/risk_tips.h"
#include "app/wallet/services/wallet_container.h"

#include <QLineEdit>
#include "app/wallet/pages/qr/qr_scan_source.h"
#include "app/wallet/pages/risk/dapp_check_dialog.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace qv::wallet;
using shots::MemoryKv;
using shots::MemoryVault;
using shots::ShotWallet;

namespace {

// Opens wallet management pages and popups over a seeded offline wallet, one per shot. manageHost
// starts the host and inserts networks, a wallet and its accounts, and two helpers put a
// WalletHostApp with a WalletGate home on top. managePage builds its page and pushes it at once,
// while managePopup waits 50 ms before it opens a sheet or dialog through the navigator. Pages
// that need an account read it back from the database by the address below, so it must match the
// address of the first inserted account. No controllers are registered here, so pages shown this
// way must do without them.
const QString kAddress = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");

// A started offline wallet with two EVM networks and a phrase wallet of two
// accounts on the local one.
WalletHost *manageHost(ShotContext &ctx, QObject *owner, const QString &name)
{
    AppImageCache::manager().setOffline(true);
    auto *w = new ShotWallet;
    // The holder owns this object, and this object owns the host, so the pointer returned below
    // ends with the holder.
    w->setParent(owner);
    const QString base = ctx.fixturesDir + QStringLiteral("/wallet-manage-") + name;
    QDir().mkpath(base + QStringLiteral("/support"));
    QDir().mkpath(base + QStringLiteral("/docs"));
    WalletHost::Deps deps;
    deps.folders = WalletFolders(base + QStringLiteral("/support"), base + QStringLiteral("/docs"));
    deps.kvSecrets = &w->kv;
    deps.vaultSecrets = &w->vault;
    deps.connectivity = w->offline.get();
    // The host takes the folders, but the secret stores and the connectivity object stay in w and
    // are only pointed to.
    w->host = std::make_unique<WalletHost>(std::move(deps));
    const Status started = QCoro::waitFor(w->host->bootstrap().ensureInitialized(false));
    // A failed start is only logged. What decides whether rows can be inserted is the data
    // service, which is checked on its own below.
    if (!started)
        qWarning("wallet manage shot: %s", qPrintable(started.error()));
    DataService *data = w->host->data();
    if (!data)
        return w->host.get();
    AppDatabase &db = data->database();
    // Every network gets the same loopback node URL, whatever its chain id, so none of them points
    // at a public node. The server list is set only when one is given and otherwise keeps the
    // default of the row type.
    const auto addNetwork = [&](const QString &chainId, const QString &name, const QString &symbol, qint64 sort,
                                const QString &servers) {
        NetworkData n;
        n.rpcUrl = QStringLiteral("http://127.0.0.1:9/");
        n.chainid = chainId;
        n.chainType = QStringLiteral("evm");
        n.name = name;
        n.symbol = symbol;
        n.decimals = 18;
        n.showStatus = 1;
        n.sort = sort;
        n.source = 0;
        if (!servers.isEmpty())
            n.serverRpcs = servers;
        (void)db.insertOne(NetworkCompanion::fromRow(n));
    };
    // Three networks go in: 31337, 56 and 1. The local one has by far the highest sort value and
    // is the only one with a server node list, a JSON array whose key is local_rpc_ followed by
    // the node's URI. The nodes shot opens this network, and the sync shot taps 56, so both ids
    // must stay.
    addNetwork(QStringLiteral("31337"), QStringLiteral("Local Anvil"), QStringLiteral("ETH"), 100000,
               QStringLiteral("[{\"uri\":\"http://127.0.0.1:9/\",\"name\":\"Local node\",\"key\":\"local_rpc_http://127.0.0.1:9/\"}]"));
    addNetwork(QStringLiteral("56"), QStringLiteral("BNB Smart Chain"), QStringLiteral("BNB"), 90, {});
    addNetwork(QStringLiteral("1"), QStringLiteral("Ethereum"), QStringLiteral("ETH"), 100, {});
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The accounts below refer to this wallet by its walletId, so the row goes in first.
    WalletData wallet;
    wallet.walletId = QStringLiteral("fixture-wallet");
    wallet.name = QStringLiteral("ETH-0");
    wallet.chainid = QStringLiteral("31337");
    wallet.chainType = QStringLiteral("evm");
    wallet.walletType = 0;
    wallet.createdAt = wallet.updatedAt = now;
    (void)db.insertOne(WalletCompanion::fromRow(wallet));
    // The index serves three purposes: it ends the account id, is stored as the account index and
    // sets the sort order. Index 1 gives fixture-1, so indexes must not repeat within the fixture.
    const auto addAccount = [&](const QString &address, qint64 index, const QString &name, bool backedUp) {
        AccountAddressData account;
        account.accountId = QStringLiteral("fixture-") + QString::number(index);
        account.name = name;
        account.address = address;
        account.accountIndex = index;
        account.chainid = QStringLiteral("31337");
        account.chainType = QStringLiteral("evm");
        account.walletId = wallet.walletId;
        account.sort = index;
        account.type = 0;
        account.isBackup = backedUp;
        account.createdAt = account.updatedAt = now;
        (void)db.insertOne(AccountAddressCompanion::fromRow(account));
    };
    addAccount(kAddress, 0, QStringLiteral("ETH-0"), false);
    addAccount(QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8"), 1, QStringLiteral("ETH-1"), false);
    // Comes last, so that both accounts are in the database when the current account is set up.
    data->initAccount();
    return w->host.get();
}

// A wallet app of the shot's size with `makePage`'s page pushed over the home.
QWidget *managePage(ShotContext &ctx, const QString &name, std::function<QWidget *(WalletHost *)> makePage)
{
    auto *holder = new QWidget;
    WalletHost *host = manageHost(ctx, holder, name);
    auto *app = new WalletHostApp(host, new WalletGate(host), WalletHostApp::Options{}, holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    if (QWidget *page = makePage(host))
        app->navigator()->pushRoute(page, AppNavigator::RouteKind::Page, {});
    return holder;
}

// A sheet or dialog opened over a wallet app.
QWidget *managePopup(ShotContext &ctx, const QString &name, std::function<void(WalletHost *, AppNavigator *)> open)
{
    auto *holder = new QWidget;
    WalletHost *host = manageHost(ctx, holder, name);
    auto *app = new WalletHostApp(host, new WalletGate(host), WalletHostApp::Options{}, holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    // The layer is named in advance, so a popup that fails to open does not pass for a plain
    // picture of the home page.
    ctx.mustShow << QStringLiteral("app-sheet-layer");
    // With the app as context, the timer does nothing once the app is gone. The callback is
    // copied, as the parameter does not outlive this function.
    QTimer::singleShot(50, app, [host, app, open] { open(host, app->navigator()); });
    return holder;
}

// A camera-like frame without a code (a desk under a lamp).
QImage deskFrame()
{
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor(0x5B4A3A));
    g.setColorAt(1, QColor(0x2A221C));
    p.fillRect(img.rect(), g);
    p.setBrush(QColor(0xE8E2D6));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRect(190, 120, 260, 240), 8, 8);
    return img;
}

// Type and action are passed through as given, so a caller can also build a verdict that has
// neither.
CheckAddressInfo shotVerdict(const QString &type, const QString &action)
{
    CheckAddressInfo info;
    info.address = QStringLiteral("https://app.uniswap.org/swap");
    info.type = type;
    info.action = action;
    return info;
}

// Builds the sheet from a made-up verdict, so no risk check is run. The DApp row is optional, and
// the tips text is looked up only for the type black; for other types the dialog gets no tips at
// all.
void openRiskSheet(AppNavigator *nav, const QString &type, const QString &action, bool withDapp)
{
    std::optional<DappInfoData> dapp;
    if (withDapp) {
        DappInfoData row;
        row.url = QStringLiteral("https://app.uniswap.org");
        row.name = QStringLiteral("Uniswap");
        row.isFavorite = true;
        dapp = row;
    }
    std::optional<QString> tips;
    if (type == u"black") {
        tips = RiskTips::getTipsText(QStringLiteral("https://app.uniswap.org"), action);
    }
    WalletSheetOptions options;
    // The sheet is not dismissible, so it does not close through the usual ways of dismissing one.
    options.dismissible = false;
    options.background = MobileTone::surface();
    showWalletBottomSheet(nav, new DappCheckDialog(dapp, shotVerdict(type, action), tips, {}), options);
}

} // namespace

// The scan source is a still image handed over with its ownership, which gives the page a picture
// but no code to find.
QV_UISHOT(wallet_manage_qr_scan, 1000, 720)
{
    return managePage(ctx, QStringLiteral("qr"), [](WalletHost *) {
        return new QRScanPage(std::make_unique<StillImageScanSource>(deskFrame()));
    });
}

QV_UISHOT(wallet_manage_qr_no_camera, 1000, 720)
{
    return managePage(ctx, QStringLiteral("qrnone"), [](WalletHost *) {
        // A null source stands for a device without a camera. The torch is toggled before the push
        // to show how the page reacts when there is nothing to light.
        auto *page = new QRScanPage(nullptr);
        page->toggleTorch();
        return page;
    });
}

// The forbid action without a DApp row: the sheet has only the verdict and the tips to show.
QV_UISHOT(wallet_manage_risk_forbid, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("riskforbid"), [](WalletHost *, AppNavigator *nav) {
        openRiskSheet(nav, QStringLiteral("black"), QStringLiteral("forbid"), false);
    });
}

// The same black type with the prompt action, this time with a favourite DApp row as well.
QV_UISHOT(wallet_manage_risk_prompt, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("riskprompt"), [](WalletHost *, AppNavigator *nav) {
        openRiskSheet(nav, QStringLiteral("black"), QStringLiteral("prompt"), true);
    });
}

// Neither type nor action is given, so openRiskSheet skips the tips and the dialog shows the DApp
// alone.
QV_UISHOT(wallet_manage_risk_none, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("risknone"), [](WalletHost *, AppNavigator *nav) {
        openRiskSheet(nav, QString(), QString(), true);
    });
}

namespace {

// Looks the first account up by chain type, chain id and address, the values manageHost stored.
// The query can fail or find no row; in both cases an empty account comes back instead of a crash.
AccountAddressData fixtureAccount(WalletHost *host)
{
    auto row = host->data()->database().accounts().oneAccountByAddress(QStringLiteral("evm"), QStringLiteral("31337"), kAddress);
    return row && row.value() ? *row.value() : AccountAddressData{};
}

// The balance is made in memory and handed to the page directly, as manageHost stores no balance
// rows.
AddressBalanceData fixtureBalance()
{
    AddressBalanceData b;
    b.balance = QStringLiteral("9999.9979");
    b.symbol = QStringLiteral("ETH");
    return b;
}

} // namespace

QV_UISHOT(wallet_manage_detail, 1000, 720)
{
    return managePage(ctx, QStringLiteral("detail"), [](WalletHost *host) {
        return new WalletDetailPage(host, fixtureAccount(host), fixtureBalance());
    });
}

QV_UISHOT(wallet_manage_detail_imported, 1000, 720)
{
    return managePage(ctx, QStringLiteral("detailkey"), [](WalletHost *host) {
        // This is a copy, so the changed type and name reach only the page. The database row still
        // has type 0 and the name ETH-0.
        AccountAddressData a = fixtureAccount(host);
        a.type = 1;
        a.name = QStringLiteral("Imported key");
        return new WalletDetailPage(host, a, fixtureBalance());
    });
}

QV_UISHOT(wallet_manage_rename, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("rename"), [](WalletHost *, AppNavigator *nav) {
        EditNameWalletDialog::show(nav, QStringLiteral("ETH-0"), wt(u"edit_wallet_name"));
    });
}

QV_UISHOT(wallet_manage_delete_warning, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("delwarn"), [](WalletHost *, AppNavigator *nav) {
        WarningDialog::show(nav, wt(u"delete_wallet_hint"), wt(u"delete_wallet"));
    });
}

QV_UISHOT(wallet_manage_export_guide, 1000, 720)
{
    return managePage(ctx, QStringLiteral("guide"), [](WalletHost *) {
        // The callback for going on does nothing, so the guide cannot lead to the export page.
        // Both entries, 0 and 1, are toggled before the push.
        auto *page = new ExportPrikeyGuidePage([](QWidget *) {});
        page->toggle(0);
        page->toggle(1);
        return page;
    });
}

// The key page starts with the key covered, so toggleShown is what uncovers it here. The next shot
// leaves the call out and shows the covered state.
QV_UISHOT(wallet_manage_export_key, 1000, 720)
{
    return managePage(ctx, QStringLiteral("key"), [](WalletHost *) {
        auto *page = new ExportPrikeyPage(QStringLiteral("0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"));
        page->toggleShown();
        return page;
    });
}

QV_UISHOT(wallet_manage_export_key_hidden, 1000, 720)
{
    return managePage(ctx, QStringLiteral("keyhidden"), [](WalletHost *) {
        return new ExportPrikeyPage(QStringLiteral("0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d"));
    });
}

// The account passed in belongs to the fixture wallet, which has two accounts with indexes 0 and
// 1.
QV_UISHOT(wallet_manage_sub_wallets, 1000, 720)
{
    return managePage(ctx, QStringLiteral("sub"), [](WalletHost *host) {
        return new CreateWalletxChildPage(host, fixtureAccount(host));
    });
}

QV_UISHOT(wallet_manage_sub_method, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("submethod"), [](WalletHost *, AppNavigator *nav) {
        AddChildWalletDialog::show(nav);
    });
}

QV_UISHOT(wallet_manage_sub_batch, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("subbatch"), [](WalletHost *, AppNavigator *nav) {
        AddBatchWalletDialog::show(nav);
    });
}

QV_UISHOT(wallet_manage_sub_one, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("subone"), [](WalletHost *, AppNavigator *nav) {
        // The fixture already uses indexes 0 and 1, so the suggestion carries index 2 and the
        // matching name ETH-2.
        WalletDataInfo suggestion{QStringLiteral("m/44'/60'/0'/0"), 2, QStringLiteral("ETH-2"), std::nullopt};
        AddOneChildWalletDialog::show(nav, nullptr, suggestion);
    });
}

QV_UISHOT(wallet_manage_sync, 1000, 720)
{
    return managePage(ctx, QStringLiteral("sync"), [](WalletHost *host) {
        auto *page = new WalletSyncPage(host, fixtureAccount(host));
        // Taps the BNB Smart Chain entry, whose chain id manageHost inserted, so the page shows a
        // network whose state was changed by a tap.
        page->tapNetwork(QStringLiteral("56"));
        return page;
    });
}

QV_UISHOT(wallet_manage_nodes, 1000, 720)
{
    return managePage(ctx, QStringLiteral("nodes"), [](WalletHost *host) {
        // The custom node is added before the page is built, so that the page can find it along
        // with the server node stored in the network row. A failure is printed and the shot goes
        // on without it.
        const Status added = host->data()->customRpcManager().add(
            CustomRPCModel{QStringLiteral("My node"), QStringLiteral("http://127.0.0.1:8545"), QStringLiteral("31337"),
                           QStringLiteral("evm")});
        if (!added.ok())
            std::fprintf(stderr, "uishots: no custom node: %s\n", qPrintable(added.error()));
        return new NodePage(host, QStringLiteral("31337"), QStringLiteral("evm"));
    });
}

QV_UISHOT(wallet_manage_node_settings, 1000, 720)
{
    return managePage(ctx, QStringLiteral("nodeset"), [](WalletHost *host) { return new NodeManagerPage(host); });
}

QV_UISHOT(wallet_manage_add_node, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("addnode"), [](WalletHost *, AppNavigator *nav) {
        // The callback answers false without contacting a node, so submitting the dialog would
        // never report success.
        AddNodeDialog::show(nav, [](QString, QString) -> QCoro::Task<bool> { co_return false; });
    });
}

QV_UISHOT(wallet_manage_custom_network, 1000, 720)
{
    return managePage(ctx, QStringLiteral("customnet"), [](WalletHost *host) {
        // The fields are addressed by position: 0 is the name, 1 the node URL and 2 the chain id
        // in decimal. Reordering the form would put these texts in the wrong fields without any
        // compile error.
        auto *page = new EvmCustomNetworkPage(host, std::nullopt, false);
        page->form()->field(0)->setText(QStringLiteral("Polygon"));
        page->form()->field(1)->setText(QStringLiteral("https://polygon-rpc.example"));
        page->form()->field(2)->setText(QStringLiteral("137"));
        return page;
    });
}

// An explorer that is no web address: refused on sight, Save off.
QV_UISHOT(wallet_manage_custom_network_bad_explorer, 1000, 720)
{
    return managePage(ctx, QStringLiteral("customnetbad"), [](WalletHost *host) {
        auto *page = new EvmCustomNetworkPage(host, std::nullopt, false);
        page->form()->field(0)->setText(QStringLiteral("Polygon"));
        page->form()->field(1)->setText(QStringLiteral("https://polygon-rpc.example"));
        page->form()->field(2)->setText(QStringLiteral("137"));
        // Field 4 is the explorer. Field 3 is left as the page made it, and the first three values
        // match the shot above, so the explorer text is the only difference.
        page->form()->field(4)->setText(QStringLiteral("not a url"));
        return page;
    });
}

QV_UISHOT(wallet_manage_custom_network_dialog, 1000, 720)
{
    return managePopup(ctx, QStringLiteral("customdlg"), [](WalletHost *host, AppNavigator *nav) {
        // The proposal imitates what a web page would send. Its chain id is in hex: 0x89 is 8 * 16
        // + 9 = 137, the same chain that the form shots enter in decimal. It lists two node URLs,
        // and the page title and URL name the page that asks.
        AddChainProposal p;
        p.chainId = QStringLiteral("0x89");
        p.chainName = QStringLiteral("Polygon Mainnet");
        p.symbol = QStringLiteral("POL");
        p.rpcUrls = {QStringLiteral("https://polygon-rpc.example"), QStringLiteral("https://rpc2.example")};
        p.blockExplorerUrls = {QStringLiteral("https://polygonscan.example")};
        p.pageTitle = QStringLiteral("Example DApp");
        p.pageUrl = QStringLiteral("https://app.example.org/");
        EvmCustomNetworkDialog::show(nav, host, p);
    });
}
