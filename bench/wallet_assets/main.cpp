// Times the assets page with 1,000 token rows against a plain QListView of the
// same texts: building the page (and the view), filtering by a search text
// and back, and 60 frames of scrolling through the list. Prints both and
// their ratio. Run by hand, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_wallet_assets

#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/assets/my_assets_page.h"
#include "app/wallet/pages/base/wallet_host.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/services/config/connectivity.h"
#include "app/wallet/services/data/data_service.h"
#include "app/wallet/services/home/my_assets_controller.h"
#include "app/wallet/storage/db/app_database.h"
#include "tests/wallet/memory_secret_stores.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace qv::wallet;

namespace {

// Starts a wallet on in-memory secret stores and a temporary folder, writes one account and its
// token balances to the database, and lets the assets controller load them. The loaded rows give
// the texts of the plain list, while the page gets its data through the host. Both then go through
// the same three timed steps: build, filter and scroll. The account and balances must be stored
// before the controller loads them, and the two long-lived widgets must be shown before they are
// filtered or scrolled.
constexpr int kTokens = 1'000;
constexpr int kFrames = 60;
constexpr int kRuns = 5;

using MemoryKv = qv::test::MemoryKvSecretStore;
using MemoryVault = qv::test::MemoryVaultSecretStore;

// Returns the mean time of one call in milliseconds. The work runs once more than `runs`, because
// the first call is left out of the mean, so it must be repeatable.
double timeMs(int runs, const std::function<void()> &work)
{
    work(); // warm-up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

// Renders the viewport into a pixmap for each position instead of waiting for paint events, so a
// frame is fully painted before the next scroll step and none are merged.
void scrollFrames(QListView *view)
{
    QPixmap frame(view->viewport()->size());
    QScrollBar *bar = view->verticalScrollBar();
    for (int i = 0; i < kFrames; ++i) {
        // Multiplying before dividing keeps the steps even in integer arithmetic. Frame 0 is at
        // the top and frame 59 at the bottom: with a maximum of 5900 the bar moves by 100 a frame.
        // If the list fits its viewport, the maximum is 0 and the same view is painted 60 times.
        bar->setValue(bar->maximum() * i / (kFrames - 1));
        view->viewport()->render(&frame);
    }
}

} // namespace

const char *const kUsage =
    "usage: bench_wallet_assets\n"
    "Times the assets page with 1,000 token rows against a plain list of the same texts.\n"
    "Runs offscreen without a display.\n";

int main(int argc, char **argv)
{
    qv::program::answerHelp(argc, argv, kUsage);
    qv::program::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    ThemeLook::setAnimationsEnabled(false);
    AppImageCache::manager().setOffline(true);

    // A started wallet, offline, with one account holding 1,000 tokens.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("support")));
    QDir().mkpath(dir.filePath(QStringLiteral("docs")));
    // The stores and the connectivity are handed to the host as plain pointers. They are declared
    // before it so that they are destroyed after it.
    MemoryKv kv;
    MemoryVault vault;
    std::unique_ptr<Connectivity> offline = Connectivity::manual(QStringLiteral("none"));
    WalletHost::Deps deps;
    deps.folders = WalletFolders(dir.filePath(QStringLiteral("support")), dir.filePath(QStringLiteral("docs")));
    deps.kvSecrets = &kv;
    deps.vaultSecrets = &vault;
    deps.connectivity = offline.get();
    WalletHost host(std::move(deps));
    // Blocks on the coroutine by running an event loop until the start has finished. The database
    // is used only after that.
    if (!QCoro::waitFor(host.bootstrap().ensureInitialized(false))) {
        std::fprintf(stderr, "bench_wallet_assets: the wallet did not start\n");
        return 1;
    }
    AppDatabase &db = host.data()->database();
    AccountAddressData account;
    account.accountId = QStringLiteral("bench");
    account.name = QStringLiteral("ETH-0");
    account.address = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
    account.chainid = QStringLiteral("31337");
    account.chainType = QStringLiteral("evm");
    account.type = 1;
    (void)db.insertOne(AccountAddressCompanion::fromRow(account));
    for (int i = 0; i < kTokens; ++i) {
        // Forty hex digits padded with zeros. Counting from i + 1 keeps the all-zero address out:
        // row 0 ends in 1 and row 999 in 3e8.
        const QString token = QStringLiteral("0x%1").arg(i + 1, 40, 16, QLatin1Char('0'));
        // The token address is part of the unique key, so the rows do not collide. Balance and
        // price vary to give differing texts: row 3 has a balance of 250.00000000 at a price of
        // 3.5.
        AddressBalanceCompanion row;
        row.set(&AddressBalanceData::uniqKey, QStringLiteral("evm_31337_") + account.address + u'_' + token)
            .set(&AddressBalanceData::accountId, account.accountId)
            .set(&AddressBalanceData::accountAddress, account.address)
            .set(&AddressBalanceData::tokenAddress, token)
            .set(&AddressBalanceData::chainid, account.chainid)
            .set(&AddressBalanceData::chainType, account.chainType)
            .set(&AddressBalanceData::symbol, QStringLiteral("TK%1").arg(i))
            .set(&AddressBalanceData::balance, QString::number(1000.0 / (i + 1), 'f', 8))
            .set(&AddressBalanceData::usdPrice, std::optional<double>(0.5 + i % 7))
            .set(&AddressBalanceData::decimals, qint64(18))
            .set(&AddressBalanceData::createdAt, qint64(1))
            .set(&AddressBalanceData::updatedAt, qint64(1));
        (void)db.insertOne(row);
    }
    // By now the account and its balances are in the database, ready for the account setup and for
    // the controller's fetch below.
    host.data()->initAccount();
    host.registerControllers();
    QCoro::waitFor(host.assetsController()->getAssets(false));
    const QList<AddressBalanceData> rows = host.assetsController()->assets();
    std::printf("%d asset rows\n", int(rows.size()));

    // The same texts in a plain list.
    QStringList texts;
    for (const AddressBalanceData &r : rows)
        texts.append(r.symbol + u' ' + AssetRules::priceText(r) + u' ' + AssetRules::balanceText(r) + u' '
                     + AssetRules::valueText(r));

    const QSize size(430, 860);
    // The page lives inside the timed work, so its destruction counts as well as its construction,
    // first show and the events pending after that. The plain view below is measured in the same
    // way.
    const double pageBuild = timeMs(kRuns, [&] {
        MyAssetsPage page(&host);
        page.resize(size);
        page.show();
        QCoreApplication::processEvents();
    });
    const double plainBuild = timeMs(kRuns, [&] {
        QStringListModel model(texts);
        QListView view;
        view.setModel(&model);
        view.resize(size);
        view.show();
        QCoreApplication::processEvents();
    });

    // This page stays alive for the filter and scroll timings. Its pending events are handled
    // first, so that the work left from showing it does not fall into them.
    MyAssetsPage page(&host);
    page.resize(size);
    page.show();
    QCoreApplication::processEvents();
    // No event loop runs between the two changes, so this measures what happens directly on a text
    // change. Repaints that are only posted are not counted.
    const double pageFilter = timeMs(kRuns, [&] {
        page.searchField()->field()->setText(QStringLiteral("tk1"));
        page.searchField()->field()->clear();
    });
    QStringListModel model(texts);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // The search text is lower case and the symbols start with "TK", so a case-sensitive filter
    // would match none of them. Without case, "tk1" finds the symbols TK1, TK10 to TK19 and TK100
    // to TK199, 111 rows of 1,000.
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView plain;
    plain.setModel(&proxy);
    // Makes the scroll bar count pixels instead of rows, so the frames can stop between rows.
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.setUniformItemSizes(true);
    plain.resize(size);
    plain.show();
    QCoreApplication::processEvents();
    const double plainFilter = timeMs(kRuns, [&] {
        proxy.setFilterFixedString(QStringLiteral("tk1"));
        // An empty pattern accepts all rows, so each run starts again from the full list.
        proxy.setFilterFixedString(QString());
    });

    const double pageScroll = timeMs(kRuns, [&] { scrollFrames(page.listView()); });
    const double plainScroll = timeMs(kRuns, [&] { scrollFrames(&plain); });

    std::printf("%-36s %10s %10s\n", "", "page ms", "list ms");
    std::printf("%-36s %10.3f %10.3f\n", "build", pageBuild, plainBuild);
    std::printf("%-36s %10.3f %10.3f\n", "filter \"tk1\" and back", pageFilter, plainFilter);
    std::printf("%-36s %10.3f %10.3f\n", "60 frames of scrolling", pageScroll, plainScroll);
    // The ratio compares sums, so the slowest step weighs most. It is not the mean of the three
    // ratios.
    const double pageTotal = pageBuild + pageFilter + pageScroll;
    const double listTotal = plainBuild + plainFilter + plainScroll;
    std::printf("%-36s %10.3f %10.3f\n", "total", pageTotal, listTotal);
    std::printf("ratio (page / list): %.2f\n", pageTotal / listTotal);
    return 0;
}
