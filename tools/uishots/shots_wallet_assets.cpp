// Shots of the asset views: the desktop dashboard (wide, narrow, hidden
// amounts), the assets page (many tokens, hidden amounts, a search without a
// match), the token manager, the custom token page, the token picker and the
// receive page.
#include "tests/wallet/local_chain.h"
#include "tools/uishots/shot_wallet.h"
#include "tools/uishots/uishot.h"

#include "app/ui/app_image_cache.h"
#include "app/ui/app_navigator.h"
#include "app/wallet/pages/assets/desktop_assets_dashboard.h"
#include "app/wallet/pages/assets/my_assets_page.h"
#include "app/wallet/pages/assets/receive_page.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/tokens/custom_token_add_page.h"
#include "app/wallet/pages/tokens/token_manager_page.h"
#include "app/wallet/pages/tokens/token_selection_dialog.h"
#include "app/wallet/pages/widgets/search_field.h"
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
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace qv::wallet;
using shots::MemoryKv;
using shots::MemoryVault;
using shots::ShotWallet;

namespace {

// Builds throwaway wallets on disk and opens asset pages over them, one per shot. A shot calls
// appShot, which has assetsHost fill a fresh database with a network, an account, tokens and
// balances, then wraps the host in a WalletHostApp inside a holder widget. The home widget is made
// at once, while pages and dialogs that need a running navigator are opened by a callback 50 ms
// later. Rows go in before initAccount and registerControllers, and pages come after both. The
// account address below is shared by the account row and the balance rows, so the two must stay
// the same.
const QString kAccount = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");

// A started wallet with one account on the local network and `tokens` token rows
// besides the chain coin; the controllers are registered.
WalletHost *assetsHost(ShotContext &ctx, QObject *owner, const QString &name, int tokens, bool hidden = false)
{
    // Image loading is switched off through the shared manager before any page exists, so icons do
    // not depend on a network.
    AppImageCache::manager().setOffline(true);
    // The holder owns the ShotWallet, which in turn owns the host. The returned raw pointer is
    // therefore good only while the holder lives.
    auto *w = new ShotWallet;
    w->setParent(owner);
    const QString base = ctx.fixturesDir + QStringLiteral("/wallet-assets-") + name;
    // The folder is wiped first, so rows from an earlier run cannot mix with the ones inserted
    // below. This also means that two shots must not share a name, or one would delete the other's
    // data.
    QDir(base).removeRecursively();
    QDir().mkpath(base + QStringLiteral("/support"));
    QDir().mkpath(base + QStringLiteral("/docs"));
    WalletHost::Deps deps;
    deps.folders = WalletFolders(base + QStringLiteral("/support"), base + QStringLiteral("/docs"));
    // The secret stores and the connectivity object are passed as plain pointers into w, which
    // also holds the host, so the host does not own them.
    deps.kvSecrets = &w->kv;
    deps.vaultSecrets = &w->vault;
    deps.connectivity = w->offline.get();
    w->host = std::make_unique<WalletHost>(std::move(deps));
    // waitFor blocks here until the startup coroutine has finished, as the code below needs the
    // data service at once.
    const Status started = QCoro::waitFor(w->host->bootstrap().ensureInitialized(false));
    // On failure the host is still returned, so callers get a non-null pointer, but it has no
    // fixture rows and no registered controllers.
    if (!started || !w->host->data()) {
        qWarning("wallet assets shot: %s", qPrintable(started.error()));
        return w->host.get();
    }
    // Replaces the capability request with a fixed answer in which swap and buy are enabled. It is
    // set before registerControllers, and the lambda captures nothing, so the coroutine cannot
    // outlive a captured value.
    w->host->container()->auth().capabilitiesFetcher = []() -> QCoro::Task<std::optional<Json>> {
        co_return qv::json::parse(QByteArray(R"({"walletActions":{"swap":{"enabled":true,"url":"https://swap.example/"},)"
                                             R"("buy":{"enabled":true,"url":"https://buy.example/"}}})"));
    };
    AppDatabase &db = w->host->data()->database();
    // The node URL points at the loopback address, and the other rows take their chain id and type
    // from this object rather than repeating them.
    NetworkData local = qv::test::localChainNetwork(QStringLiteral("http://127.0.0.1:9/"));
    local.sort = 100000;
    local.source = 0;
    (void)db.insertOne(NetworkCompanion::fromRow(local));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    AccountAddressData account;
    account.accountId = QStringLiteral("fixture-account");
    account.name = QStringLiteral("ETH-0");
    account.address = kAccount;
    account.chainid = local.chainid;
    account.chainType = local.chainType;
    account.type = 1;
    account.isBackup = false;
    // This flag is the only difference between a shot with hidden amounts and one with visible
    // amounts; the balances are stored the same way.
    account.assetHidden = hidden;
    account.createdAt = account.updatedAt = now;
    (void)db.insertOne(AccountAddressCompanion::fromRow(account));
    // The key joins a chain prefix, the account and the token, so the chain coin gets evm_31337_,
    // the account address and then _native. The prefix is written out by hand, while the chainid
    // and chainType columns come from the local network, so a change of that network needs a
    // change here too.
    const auto addBalance = [&](const QString &token, const QString &symbol, const QString &balance, double price) {
        AddressBalanceCompanion row;
        row.set(&AddressBalanceData::uniqKey, QStringLiteral("evm_31337_") + kAccount + u'_' + token)
            .set(&AddressBalanceData::accountId, account.accountId)
            .set(&AddressBalanceData::accountAddress, kAccount)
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
    // The sort value is 100 minus the source, so a token with source 0 gets 100 and one with
    // source 1 gets 99.
    const auto addToken = [&](const QString &address, const QString &symbol, const QString &tokenName, qint64 source) {
        TokenData token;
        token.address = address;
        token.chainid = local.chainid;
        token.chainType = local.chainType;
        token.name = tokenName;
        token.symbol = symbol;
        token.decimals = 18;
        token.showStatus = 1;
        token.sort = 100 - source;
        token.source = source;
        token.usdPrice = 1.0;
        (void)db.insertOne(TokenCompanion::fromRow(token));
    };
    // The chain coin has a balance row but no token row, which is why it comes on top of the
    // requested token count.
    addBalance(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("9999.9871"), 3012.55);
    static const char *names[] = {"USDT", "USDC", "DAI", "LINK", "UNI", "AAVE", "WBTC", "MKR", "CRV", "LDO"};
    for (int i = 0; i < tokens; ++i) {
        // The index plus one is written as 40 hex digits padded with zeros. Index 0 gives an
        // address ending in 01 and index 29 one ending in 1e, so no two tokens share an address
        // and none gets the zero address.
        const QString address = QStringLiteral("0x%1").arg(i + 1, 40, 16, QLatin1Char('0'));
        // The name table has ten entries, so the check also guards the array access. Index 9 is
        // LDO and index 10 becomes TK10.
        const QString symbol = i < 10 ? QString::fromLatin1(names[i]) : QStringLiteral("TK%1").arg(i);
        // Indexes 3, 7, 11 and so on get source 1, so a list of four or more tokens holds both
        // kinds.
        addToken(address, symbol, symbol + QStringLiteral(" Token"), i % 4 == 3 ? 1 : 0);
        // Every third token, starting with DAI at index 2, gets no balance row, so lists also
        // contain tokens without one. The amounts shrink with the index: index 3 holds 1234.5678 /
        // 4 = 308.641950 at a price of 0.5 + 3 = 3.5.
        if (i % 3 != 2)
            addBalance(address, symbol, QString::number(1234.5678 / (i + 1), 'f', 6), i < 3 ? 1.0 : 0.5 + i);
    }
    // Comes after the inserts so that the account row is already there when the current account is
    // set up, and before the controllers that work on the data.
    w->host->data()->initAccount();
    w->host->registerControllers();
    return w->host.get();
}

// The home function runs straight away, before the app is built, so it may use the host but not
// the navigator. The optional second function gets both and runs later.
QWidget *appShot(ShotContext &ctx, const QString &name, int tokens, bool hidden,
                 std::function<QWidget *(WalletHost *)> home, std::function<void(WalletHost *, WalletHostApp *)> then = {})
{
    auto *holder = new QWidget;
    WalletHost *host = assetsHost(ctx, holder, name, tokens, hidden);
    auto *app = new WalletHostApp(host, home(host), WalletHostApp::Options{}, holder);
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    // The app is the timer's context object, so the call is dropped if the app is destroyed first.
    // The function is copied into the lambda because the parameter is gone by the time the timer
    // fires.
    if (then)
        QTimer::singleShot(50, app, [host, app, then] { then(host, app); });
    return holder;
}

} // namespace

// Twelve tokens run past the ten fixed names, so TK10 and TK11 appear as well.
QV_UISHOT(wallet_dashboard, 1180, 720)
{
    return appShot(ctx, QStringLiteral("dash"), 12, false, [](WalletHost *h) { return new DesktopAssetsDashboard(h); });
}

QV_UISHOT(wallet_dashboard_narrow, 900, 760)
{
    return appShot(ctx, QStringLiteral("narrow"), 6, false, [](WalletHost *h) { return new DesktopAssetsDashboard(h); });
}

QV_UISHOT(wallet_dashboard_hidden, 1180, 720)
{
    return appShot(ctx, QStringLiteral("dash-hidden"), 5, true,
                   [](WalletHost *h) { return new DesktopAssetsDashboard(h); });
}

// The search text is set while the page is being built. It occurs in none of the seeded symbols or
// names, which leaves the list without a match.
QV_UISHOT(wallet_dashboard_no_match, 1180, 720)
{
    return appShot(ctx, QStringLiteral("dash-search"), 5, false, [](WalletHost *h) {
        auto *page = new DesktopAssetsDashboard(h);
        page->searchField()->setText(QStringLiteral("nothing"));
        return page;
    });
}

// With 30 tokens, indexes 2, 5 and so on up to 29 have no balance, so 20 tokens plus the chain
// coin have one.
QV_UISHOT(wallet_assets_page, 430, 860)
{
    return appShot(ctx, QStringLiteral("page"), 30, false, [](WalletHost *h) { return new MyAssetsPage(h); });
}

QV_UISHOT(wallet_assets_page_hidden, 430, 860)
{
    return appShot(ctx, QStringLiteral("page-hidden"), 4, true, [](WalletHost *h) { return new MyAssetsPage(h); });
}

QV_UISHOT(wallet_assets_page_no_match, 430, 860)
{
    return appShot(ctx, QStringLiteral("page-search"), 4, false, [](WalletHost *h) {
        auto *page = new MyAssetsPage(h);
        // Search is opened first and the text is then typed into the inner line edit of the search
        // field.
        page->handleSearch();
        page->searchField()->field()->setText(QStringLiteral("zzz"));
        return page;
    });
}

// The home is an empty widget, because the page under test is pushed as a route once the app runs.
// It takes a copy of the current account, so initAccount must have found one.
QV_UISHOT(wallet_token_manager, 1000, 860)
{
    return appShot(ctx, QStringLiteral("manager"), 8, false, [](WalletHost *) { return new QWidget; },
                   [](WalletHost *h, WalletHostApp *app) {
                       app->navigator()->pushRoute(new TokenManagerPage(h, *h->data()->currentAccount()),
                                                   AppNavigator::RouteKind::Page, {});
                   });
}

QV_UISHOT(wallet_custom_token, 1000, 860)
{
    return appShot(ctx, QStringLiteral("custom"), 0, false, [](WalletHost *) { return new QWidget; },
                   [](WalletHost *h, WalletHostApp *app) {
                       auto *page = new CustomTokenAddPage(h, *h->data()->currentAccount());
                       // A delay of a day, set before the text goes in, keeps the contract lookup
                       // from starting while the shot is taken.
                       page->lookupDelay = std::chrono::hours(24);
                       page->addressField()->setText(QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3"));
                       app->navigator()->pushRoute(page, AppNavigator::RouteKind::Page, {});
                   });
}

// An address that is none: no message, Confirm without action.
QV_UISHOT(wallet_custom_token_bad_address, 1000, 860)
{
    // The text has 38 hex digits after the prefix, two short of an address.
    return appShot(ctx, QStringLiteral("custombad"), 0, false, [](WalletHost *) { return new QWidget; },
                   [](WalletHost *h, WalletHostApp *app) {
                       auto *page = new CustomTokenAddPage(h, *h->data()->currentAccount());
                       page->lookupDelay = std::chrono::hours(24);
                       page->addressField()->setText(QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180a"));
                       page->updateButtonState(); // at once: no lookup for what is no address
                       app->navigator()->pushRoute(page, AppNavigator::RouteKind::Page, {});
                   });
}

QV_UISHOT(wallet_token_selection, 1000, 860)
{
    // Recorded before the dialog exists, since the dialog only opens when the timer fires. It
    // names the layer that the shot has to contain.
    ctx.mustShow << QStringLiteral("app-sheet-layer");
    return appShot(ctx, QStringLiteral("picker"), 8, false, [](WalletHost *) { return new QWidget; },
                   [](WalletHost *h, WalletHostApp *app) {
                       // The list comes from the assets controller, so this shot relies on
                       // registerControllers having run in assetsHost.
                       TokenSelectionDialog::show(app->navigator(), h->assetsController()->assets());
                   });
}

QV_UISHOT(wallet_receive, 1000, 860)
{
    return appShot(ctx, QStringLiteral("receive"), 0, false, [](WalletHost *) { return new QWidget; },
                   [](WalletHost *h, WalletHostApp *app) {
                       const auto network = h->data()->database().networks().oneNetWorkByChain(QStringLiteral("evm"),
                                                                                    QStringLiteral("31337"));
                       // The lookup result is unwrapped twice, once for the query and once for the
                       // row. Both rest on the local network having been inserted under evm and
                       // 31337.
                       auto *page = new ReceivePage(h, *network.value(), *h->data()->currentAccount());
                       // The extra part of the page is toggled before the push, so the page is
                       // already in that state when it appears.
                       page->toggleMore();
                       app->navigator()->pushRoute(page, AppNavigator::RouteKind::Page, {});
                   });
}
