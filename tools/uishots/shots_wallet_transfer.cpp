// Shots of the transfer page (fee tiers, the hint, the tier sheet, a filled
// page ready to confirm), the transaction history (mixed rows, empty) and the
// transaction detail in each status.
#include "tests/wallet/local_chain.h"
#include "tools/uishots/shot_wallet.h"
#include "tools/uishots/uishot.h"

#include "app/ui/app_image_cache.h"
#include "app/ui/app_navigator.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/history/transaction_detail_page.h"
#include "app/wallet/pages/history/transaction_history_page.h"
#include "app/wallet/pages/host/wallet_gate.h"
#include "app/wallet/pages/host/wallet_host_app.h"
#include "app/wallet/pages/transfer/transfer_fee_widgets.h"
#include "app/wallet/pages/transfer/transfer_page.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/storage/db/app_database.h"
#include "app/wallet/storage/kv/kv_secret_store.h"
#include "app/wallet/storage/vault/vault_secret_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace qv::wallet;
using shots::MemoryKv;
using shots::MemoryVault;
using shots::ShotWallet;

namespace {

// The fixture account's address. It is the sender of outgoing rows and the recipient of incoming
// ones, and the account and its balances are stored under it.
const QString kShotsWalletTransferMe = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
const QString kShotsWalletTransferPeer = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");
const QString kToken = QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3");

// Builds one balance of the fixture account. The created and updated times stay unset here;
// shotsWalletTransferStartedHost() fills them in before it stores the row.
AddressBalanceData balanceRow(const QString &token, const QString &symbol, const QString &balance, double price)
{
    AddressBalanceData a;
    // The key joins chain type, chain id, account and token, so the coin's key ends in "_native"
    // and the token's in its contract address. Two rows for the same token would get the same key.
    a.uniqKey = QStringLiteral("evm_31337_") + kShotsWalletTransferMe + u'_' + token;
    a.accountId = QStringLiteral("fixture-account");
    a.accountAddress = kShotsWalletTransferMe;
    a.tokenAddress = token;
    a.chainid = QStringLiteral("31337");
    a.chainType = QStringLiteral("evm");
    a.symbol = symbol;
    a.balance = balance;
    a.usdPrice = price;
    // The coin counts 18 decimals, and any token passed here counts 6.
    a.decimals = token == u"native" ? 18 : 6;
    return a;
}

// The order matters to the callers: first() is the coin, which transferPage() selects, and last()
// is the token, which the empty history asks for.
QList<AddressBalanceData> fixtureAssets()
{
    return {balanceRow(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("2.5"), 3000.0),
            balanceRow(kToken, QStringLiteral("TUSD"), QStringLiteral("1234.5"), 1.0)};
}

// Builds one history row. `n` makes the hash unique and sets the age, and `status` decides whether
// the row looks mined: -1 is pending, 0 succeeded, -2 failed.
Transaction txRow(int n, const QString &type, const QString &from, const QString &to, const QString &amount,
                  qint64 status, const QString &symbol)
{
    Transaction t;
    // Pads the hex form of n with the letter a to 64 digits: n = 1 gives 63 times a, then 1. Keep
    // n below 10, because the padding is itself a hex digit: 10 and 170 would both give nothing
    // but a's.
    t.hash = QStringLiteral("0x%1").arg(n, 64, 16, QLatin1Char('a'));
    t.uniqKey = t.hash;
    t.fromAddress = from;
    t.toAddress = to;
    t.txType = type;
    t.chainType = QStringLiteral("evm");
    t.chainid = QStringLiteral("31337");
    t.amount = amount;
    t.status = status;
    t.symbol = symbol;
    // A pending row is in no block yet, so it gets block 0 here and no fee below.
    t.blockNumber = status == -1 ? QStringLiteral("0") : QStringLiteral("19000412");
    // Each step of n makes the row one hour (3,600,000 ms) older, so rows numbered upwards run
    // from newest to oldest.
    t.timestamp = 1765700000000 - qint64(n) * 3600000;
    t.transactionFee = status == -1 ? QString() : QStringLiteral("0.000021");
    t.note = QString();
    return t;
}

// A sent transfer the chain will never mine: failed, marked not sent.
Transaction notSentRow()
{
    Transaction t = txRow(7, QStringLiteral("native"), kShotsWalletTransferMe, kShotsWalletTransferPeer, QStringLiteral("0.01"), -2,
                          QStringLiteral("ETH"));
    // txRow() gives a status of -2 a block and a fee, as for a transaction that was mined and
    // failed. This one never reached a block, so both are taken back.
    t.blockNumber = QStringLiteral("0");
    t.transactionFee = QString();
    // The mark sets this row apart from an ordinary failed one, which has the same status of -2.
    t.confirmed = QString(kNotSentMark);
    return t;
}

// The detail shots pick rows by position: 0 is pending, 1 received, 3 failed, 4 a contract call.
// Add new rows at the end, or those shots change their subject.
QList<Transaction> mixedRows()
{
    return {txRow(1, QStringLiteral("native"), kShotsWalletTransferMe, kShotsWalletTransferPeer, QStringLiteral("0.5"), -1, QStringLiteral("ETH")),
            txRow(2, QStringLiteral("native"), kShotsWalletTransferPeer, kShotsWalletTransferMe, QStringLiteral("1.25"), 0, QStringLiteral("ETH")),
            txRow(3, QStringLiteral("erc20"), kShotsWalletTransferMe, kShotsWalletTransferPeer, QStringLiteral("100"), 0, QStringLiteral("TUSD")),
            txRow(4, QStringLiteral("native"), kShotsWalletTransferMe, kShotsWalletTransferPeer, QStringLiteral("3"), -2, QStringLiteral("ETH")),
            // A contract call that paid coin: "Execute contract", no amount.
            txRow(5, QStringLiteral("contract"), kShotsWalletTransferMe, kToken, QStringLiteral("0.25"), 0, QStringLiteral("ETH")),
            txRow(6, QStringLiteral("erc20"), kShotsWalletTransferPeer, kShotsWalletTransferMe, QStringLiteral("42"), 0, QStringLiteral("unknown")),
            notSentRow()};
}

// Starts a wallet host on a folder of its own, then writes the network, account and balances
// straight into its database, and the history rows too when `withRows` is set. The host belongs to
// a ShotWallet that lives as long as `owner`.
WalletHost *shotsWalletTransferStartedHost(ShotContext &ctx, QObject *owner, const QString &name, bool withRows)
{
    // The cache manager is shared by the whole process, so this is set before a page can ask for a
    // token or network image.
    AppImageCache::manager().setOffline(true);
    auto *w = new ShotWallet;
    w->setParent(owner);
    // The shot's name becomes part of the folder, so two shots with the same name would work on
    // the same database.
    const QString base = ctx.fixturesDir + QStringLiteral("/wallet-transfer-") + name;
    QDir().mkpath(base + QStringLiteral("/support"));
    QDir().mkpath(base + QStringLiteral("/docs"));
    WalletHost::Deps deps;
    deps.folders = WalletFolders(base + QStringLiteral("/support"), base + QStringLiteral("/docs"));
    deps.kvSecrets = &w->kv;
    deps.vaultSecrets = &w->vault;
    deps.connectivity = w->offline.get();
    w->host = std::make_unique<WalletHost>(std::move(deps));
    // Blocks until the start has finished, because the inserts below need an open database. A
    // failed start is only logged, and the shot goes on with what there is.
    const Status started = QCoro::waitFor(w->host->bootstrap().ensureInitialized(false));
    if (!started)
        qWarning("wallet transfer shot: %s", qPrintable(started.error()));
    DataService *data = w->host->data();
    // Without a data service there is no database to fill, so the host goes back without fixtures.
    if (!data)
        return w->host.get();
    AppDatabase &db = data->database();
    // The node URL points at this machine, so a page that asks this network for data does not
    // reach a public node.
    NetworkData local = qv::test::localChainNetwork(QStringLiteral("http://127.0.0.1:9/"));
    local.sort = 100000;
    local.source = 1;
    local.browserUrl = QStringLiteral("https://scan.example");
    (void)db.insertOne(NetworkCompanion::fromRow(local));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    AccountAddressData account;
    // Id, address and chain have to match those in balanceRow(), or the balances would belong to
    // no stored account.
    account.accountId = QStringLiteral("fixture-account");
    account.name = QStringLiteral("ETH-0");
    account.address = kShotsWalletTransferMe;
    account.chainid = local.chainid;
    account.chainType = local.chainType;
    account.type = 1;
    account.createdAt = account.updatedAt = now;
    (void)db.insertOne(AccountAddressCompanion::fromRow(account));
    // Takes each row by value, since the times are written into it before the insert.
    for (AddressBalanceData row : fixtureAssets()) {
        row.createdAt = row.updatedAt = now;
        (void)db.insertOne(AddressBalanceCompanion::fromRow(row));
    }
    // The detail shots leave the table empty too: their page is handed its Transaction directly.
    if (withRows) {
        QList<TransactionsCompanion> rows;
        for (const Transaction &t : mixedRows())
            rows.append(TransactionsCompanion::fromRow(t));
        (void)db.transactions().batchInsertUpdateTransactionsDatas(rows);
    }
    // Comes after the inserts, because the data service started on a database that did not hold
    // the fixture account yet.
    data->initAccount();
    return w->host.get();
}

// A wallet app of a shot size with `page` pushed over the home.
QWidget *staged(ShotContext &ctx, const QString &name, bool withRows,
                std::function<QWidget *(WalletHost *)> makePage,
                std::function<void(WalletHost *, AppNavigator *, QWidget *)> after = {})
{
    // The widget handed to uishots. The app and the ShotWallet are its children, so deleting it
    // takes the whole wallet along.
    auto *holder = new QWidget;
    WalletHost *host = shotsWalletTransferStartedHost(ctx, holder, name, withRows);
    auto *app = new WalletHostApp(host, new WalletGate(host), WalletHostApp::Options{}, holder);
    auto *box = new QVBoxLayout(holder);
    // Without margins the app fills the full size of the shot's entry.
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(app);
    // The page is made once the database is filled, so it can read the fixtures while it is being
    // built. A null page leaves the home in view.
    QWidget *page = makePage(host);
    if (page)
        app->navigator()->pushRoute(page, AppNavigator::RouteKind::Page, {});
    // Runs from the event loop 50 ms later, when the pushed page has had time to be laid out. With
    // `app` as context, the call is dropped if the app is gone by then.
    if (after)
        QTimer::singleShot(50, app, [host, app, page, after] { after(host, app->navigator(), page); });
    return holder;
}

// Fixture tiers: EIP-1559, 21 000 gas, base fee 12 gwei, tips 1 / 1.5 / 2 gwei.
NetworkFee fixtureFee()
{
    // Only the tip differs between the tiers. The price of 3000 repeats the coin's price in
    // fixtureAssets(); keep the two equal, or fee and amount would be converted at different
    // rates.
    auto tier = [](const char *tip) {
        return buildGasOption(buildEip1559GasOption(BigInt(12000000000LL), BigInt(21000), BigInt(tip)),
                              QStringLiteral("ETH"), 3000.0);
    };
    return NetworkFee{tier("1000000000"), tier("1500000000"), tier("2000000000")};
}

// Opens a transfer page for the coin and fills it as a user would: fee first, then recipient, then
// amount. An empty text leaves its field alone, and without a fee the page stays in its
// calculating state.
TransferPage *transferPage(WalletHost *host, const QString &amount, const QString &recipient, bool withFee)
{
    const QList<AddressBalanceData> assets = fixtureAssets();
    auto *page = new TransferPage(TransferPage::depsFor(host), assets, assets.first());
    page->open();
    // Hands the controller fixed tiers, so the picture does not depend on a node's estimate.
    if (withFee)
        page->controller()->applyFee(fixtureFee());
    // The fields are found by object name, so a name changed in the page has to be changed here
    // too; findChild() returns null for one it does not know.
    if (!recipient.isEmpty())
        page->findChild<QPlainTextEdit *>(QStringLiteral("transfer-recipient"))->setPlainText(recipient);
    if (!amount.isEmpty())
        page->findChild<QLineEdit *>(QStringLiteral("transfer-amount"))->setText(amount);
    return page;
}

TransactionDetailPage *detailPage(WalletHost *host, const Transaction &t, TransactionUIType shown)
{
    TransactionDetailPage::Deps deps;
    deps.kit = &host->container()->kit();
    deps.config = host->config();
    deps.account = kShotsWalletTransferMe;
    // Reads back the network that the host's setup stored. A failed query is treated like a
    // missing network, and the page gets none.
    auto network = host->data()->database().networks().oneNetWorkByChain(QStringLiteral("evm"), QStringLiteral("31337"));
    return new TransactionDetailPage(deps, t, shown, network ? network.value() : std::nullopt);
}

} // namespace

QV_UISHOT(wallet_transfer_calculating, 1000, 760)
{
    return staged(ctx, QStringLiteral("calculating"), false,
                  [](WalletHost *host) { return transferPage(host, {}, {}, false); });
}

QV_UISHOT(wallet_transfer_tiers, 1000, 760)
{
    return staged(ctx, QStringLiteral("tiers"), false, [](WalletHost *host) {
        auto *page = transferPage(host, QStringLiteral("0.5"), kShotsWalletTransferPeer, true);
        page->findChild<TransferFeeSection *>()->toggleExplanation();
        return page;
    });
}

// 3 ETH is more than the fixture balance of 2.5 ETH, so the amount alone cannot be covered.
QV_UISHOT(wallet_transfer_hint, 1000, 760)
{
    return staged(ctx, QStringLiteral("hint"), false,
                  [](WalletHost *host) { return transferPage(host, QStringLiteral("3"), kShotsWalletTransferPeer, true); });
}

// A letter typed into the amount: kept as typed, refused, and the page says why.
QV_UISHOT(wallet_transfer_amount_refused, 1000, 760)
{
    return staged(ctx, QStringLiteral("refused"), false, [](WalletHost *host) {
        TransferPage *page = transferPage(host, QStringLiteral("1.5"), kShotsWalletTransferPeer, true);
        auto *amount = page->findChild<QLineEdit *>(QStringLiteral("transfer-amount"));
        // Puts the cursor at the end, so the letter arrives after the last digit, as in "1.5e".
        amount->setCursorPosition(int(amount->text().size()));
        // A key event goes through the field's own key handling, which setText() would pass by.
        // sendEvent() delivers it at once, so the page has reacted before it is returned.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
        QCoreApplication::sendEvent(amount, &key);
        return page;
    });
}

// 2.5 ETH is exactly the fixture balance: the amount is covered, but nothing is left for the
// network fee.
QV_UISHOT(wallet_transfer_coin_hint, 1000, 760)
{
    return staged(ctx, QStringLiteral("coinhint"), false,
                  [](WalletHost *host) { return transferPage(host, QStringLiteral("2.5"), kShotsWalletTransferPeer, true); });
}

QV_UISHOT(wallet_transfer_fee_sheet, 1000, 760)
{
    // The sheet opens from the delayed step, after this function has returned, so uishots has to
    // wait for its layer.
    ctx.mustShow << QStringLiteral("app-sheet-layer");
    return staged(
        ctx, QStringLiteral("sheet"), false,
        [](WalletHost *host) { return transferPage(host, QStringLiteral("0.5"), kShotsWalletTransferPeer, true); },
        [](WalletHost *, AppNavigator *, QWidget *page) { static_cast<TransferPage *>(page)->selectNetworkFee(); });
}

QV_UISHOT(wallet_transfer_confirm, 1000, 760)
{
    return staged(ctx, QStringLiteral("confirm"), false, [](WalletHost *host) {
        auto *page = transferPage(host, QStringLiteral("0.5"), kShotsWalletTransferPeer, true);
        // Position 2 is the last tier, with the highest tip. The options come from the fee that
        // transferPage() applied, so this needs `withFee` to be true.
        page->controller()->selectFee(page->controller()->feeOptions()->at(2));
        return page;
    });
}

// Passes no asset, so the history is not narrowed to one; the next shot shows the same rows for
// the coin.
QV_UISHOT(wallet_history_mixed, 1000, 760)
{
    return staged(ctx, QStringLiteral("history"), true, [](WalletHost *host) {
        return new TransactionHistoryPage(TransactionHistoryPage::depsFor(host), std::nullopt);
    });
}

QV_UISHOT(wallet_history_asset, 1000, 760)
{
    return staged(ctx, QStringLiteral("historyasset"), true, [](WalletHost *host) {
        return new TransactionHistoryPage(TransactionHistoryPage::depsFor(host), fixtureAssets().first());
    });
}

// No rows are stored for this shot, so the page has nothing to list for the token.
QV_UISHOT(wallet_history_empty, 1000, 760)
{
    return staged(ctx, QStringLiteral("historyempty"), false, [](WalletHost *host) {
        return new TransactionHistoryPage(TransactionHistoryPage::depsFor(host), fixtureAssets().last());
    });
}

QV_UISHOT(wallet_detail_confirming, 1000, 760)
{
    return staged(ctx, QStringLiteral("detail1"), false,
                  [](WalletHost *host) { return detailPage(host, mixedRows().at(0), TransactionUIType::transfer); });
}

QV_UISHOT(wallet_detail_received, 1000, 760)
{
    return staged(ctx, QStringLiteral("detail2"), false, [](WalletHost *host) {
        Transaction t = mixedRows().at(1);
        // Rows from txRow() have an empty note; this gives the page one in hex form to show.
        t.note = QStringLiteral("0x7468616e6b73");
        return detailPage(host, t, TransactionUIType::receive);
    });
}

QV_UISHOT(wallet_detail_failed, 1000, 760)
{
    return staged(ctx, QStringLiteral("detail3"), false,
                  [](WalletHost *host) { return detailPage(host, mixedRows().at(3), TransactionUIType::transfer); });
}

// Same status as the failed shot, but with the mark, block 0 and no fee.
QV_UISHOT(wallet_detail_not_sent, 1000, 760)
{
    return staged(ctx, QStringLiteral("detail5"), false,
                  [](WalletHost *host) { return detailPage(host, notSentRow(), TransactionUIType::transfer); });
}

QV_UISHOT(wallet_detail_contract, 1000, 760)
{
    return staged(ctx, QStringLiteral("detail4"), false,
                  [](WalletHost *host) { return detailPage(host, mixedRows().at(4), TransactionUIType::other); });
}
