// The asset views: the filter, masking, node colours and layout rules; the
// desktop dashboard and the assets page over a started wallet (hidden
// amounts, empty states, Swap/Buy from the capabilities, header folding);
// the receive page's QR code read back with ZXing; where its file dialogs open.

#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/app_theme.h"
#include "app/ui/app_folders.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/assets/asset_list_model.h"
#include "app/wallet/pages/assets/asset_rules.h"
#include "app/wallet/pages/assets/asset_widgets.h"
#include "app/wallet/pages/assets/desktop_assets_dashboard.h"
#include "app/wallet/pages/assets/my_assets_page.h"
#include "app/wallet/pages/assets/receive_page.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/qr/qr_scan.h"
#include "app/wallet/pages/tokens/token_selection_dialog.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/config/wallet_actions_config.h"
#include "app/wallet/services/hive/risk_manager.h"
#include "app/wallet/services/network/config_service.h"
#include "app/wallet/services/records/option_lits_manager.h"
#include "testutil/test_main.h"
#include "wallet_assets_world.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>

namespace tst_wallet_assets {

using namespace qv::wallet;
using namespace qv::test;

namespace {

// Mixed-case address: the filter rows find this token by the fragment 55d398, which sits right
// after the 0x.
const QString kUsdt = QStringLiteral("0x55d398326f99059fF775485246999027B3197955");
const QString kUsdAddress = QStringLiteral("0x00000000000000000000000000000000000a05d1"); // holds "a05d"
const QString kOther = QStringLiteral("0x1234500000000000000000000000000000000abc");

// Builds a row with just the four fields set here; the rest keep their defaults. The default price
// is 1.0, so a case about a token without a price must pass std::nullopt itself.
AddressBalanceData row(const QString &symbol, const QString &address, const QString &balance = QStringLiteral("1"),
                       std::optional<double> price = 1.0)
{
    AddressBalanceData r;
    r.symbol = symbol;
    r.tokenAddress = address;
    r.balance = balance;
    r.usdPrice = price;
    return r;
}

// Keeps the order of the rows, so comparing the result checks the sequence as well as which rows
// are left.
QStringList symbols(const QList<AddressBalanceData> &rows)
{
    QStringList out;
    for (const AddressBalanceData &r : rows)
        out.append(r.symbol);
    return out;
}

// Turns a table value into what a speed test would have left behind. No value means no result yet,
// kFailedDuration gives a result with success false, and any other number, 0 included, is a
// successful measurement.
std::optional<NodeSpeedResult> speed(std::optional<qint64> ms)
{
    if (!ms)
        return std::nullopt;
    NodeSpeedResult result;
    result.durationMs = *ms;
    result.success = *ms != NodeSpeedResult::kFailedDuration;
    return result;
}

// The text is taken by value so that it lives in the coroutine's own frame; a reference to the
// caller's temporary could dangle once the task outlives the call.
QCoro::Task<std::optional<Json>> capabilities(QByteArray text)
{
    co_return qv::json::parse(text);
}

} // namespace

// The cases that need a wallet build their own AssetsWorld, so rows and settings of one case do
// not reach another. What outlives a case is process-wide state such as the WalletActionsConfig
// instance and the clipboard.
class TestWalletAssets : public QObject
{
    Q_OBJECT
private slots:
    // The checks often read widget state straight after a click or a call, so transitions are
    // switched off for the whole run.
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
    }

    // Runs after each test function and each data row. WalletActionsConfig is one instance for the
    // process, so a Swap entry enabled by dashboard() must not survive into assetsPage(), which
    // expects the Swap action to be hidden.
    void cleanup()
    {
        WalletActionsConfig::instance().applyFromJson(Json::object());
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty keeps all") << QString() << QStringList{"ETH", "USDT", "AUSD", "XYZ"};
        QTest::newRow("lower finds upper") << QStringLiteral("usdt") << QStringList{"USDT"};
        QTest::newRow("upper finds upper") << QStringLiteral("USDT") << QStringList{"USDT"};
        // USD is part of both USDT and AUSD. XYZ drops out because its symbol lacks it and a hex
        // address cannot contain the letters U or S.
        QTest::newRow("symbol inside") << QStringLiteral("USD") << QStringList{"USDT", "AUSD"};
        // XYZ can be found only through its address: A05D has to match the lower-case a05d in
        // kUsdAddress, so the address comparison ignores case too.
        QTest::newRow("contract part in capitals") << QStringLiteral("A05D") << QStringList{"XYZ"};
        QTest::newRow("contract of a built-in token") << QStringLiteral("55d398") << QStringList{"USDT"};
        QTest::newRow("no match") << QStringLiteral("nothing") << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        const QList<AddressBalanceData> rows{row("ETH", "native"), row("USDT", kUsdt), row("AUSD", kOther),
                                             row("XYZ", kUsdAddress)};
        QCOMPARE(symbols(AssetRules::filterAssets(rows, query)), kept);
    }

    // The balance is cut, not rounded: 12.3456 shows as 12.34, where rounding would give 12.35.
    // The value is worked out from the full balance, 12.3456 * 2 = 24.6912; the shortened one
    // would give 24.68.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("hasPrice");
        QTest::addColumn<QString>("shownBalance");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("shownValue");
        QTest::newRow("two fraction digits") << "12.3456" << 2.0 << true << "12.34" << "$2" << "$24.6912";
        // Two digits are kept after the leading zeros of the fraction, so 0.000123456 shows as
        // 0.00012 and not as 0.00. The value text stops at four fraction digits, which leaves
        // 0.0001.
        QTest::newRow("leading zeros kept") << "0.000123456" << 1.0 << true << "0.00012" << "$1" << "$0.0001";
        QTest::newRow("no price") << "5" << 0.0 << false << "5" << "$0" << "$0";
        // A balance that is not a number is shown as it stands and counts as 0 in the value, while
        // the price is unaffected.
        QTest::newRow("unreadable balance") << "abc" << 3.0 << true << "abc" << "$3" << "$0";
    }
    void rowTexts()
    {
        QFETCH(QString, balance);
        QFETCH(double, price);
        QFETCH(bool, hasPrice);
        // The price column is a plain double and cannot say "missing", so hasPrice decides. The
        // 0.0 in the "no price" row never reaches the row under test.
        const AddressBalanceData r = row("T", "0x1", balance, hasPrice ? std::optional<double>(price) : std::nullopt);
        QTEST(AssetRules::balanceText(r), "shownBalance");
        QTEST(AssetRules::priceText(r), "shownPrice");
        QTEST(AssetRules::valueText(r), "shownValue");
    }

    // The limits are inclusive: up to 300 ms is Fast, 301 to 700 is Ok and 701 is already Slow,
    // with each edge tested from both sides. The page paints "no result" and "failed" in the same
    // grey, whereas the dashboard tells them apart as Testing and Down.
    void nodeIndicators_data()
    {
        QTest::addColumn<std::optional<qint64>>("ms");
        QTest::addColumn<QRgb>("pageColor");
        QTest::addColumn<int>("dashboardState");
        using S = AssetRules::NodeState;
        QTest::newRow("no result") << std::optional<qint64>() << QRgb(0xFFCDCDCD) << int(S::Testing);
        QTest::newRow("failed") << std::optional<qint64>(NodeSpeedResult::kFailedDuration) << QRgb(0xFFCDCDCD)
                                << int(S::Down);
        QTest::newRow("0 ms") << std::optional<qint64>(0) << QRgb(0xFF22CD4A) << int(S::Fast);
        QTest::newRow("300 ms") << std::optional<qint64>(300) << QRgb(0xFF22CD4A) << int(S::Fast);
        QTest::newRow("301 ms") << std::optional<qint64>(301) << QRgb(0xFFF99F03) << int(S::Ok);
        QTest::newRow("700 ms") << std::optional<qint64>(700) << QRgb(0xFFF99F03) << int(S::Ok);
        QTest::newRow("701 ms") << std::optional<qint64>(701) << QRgb(0xFFF95103) << int(S::Slow);
    }
    void nodeIndicators()
    {
        QFETCH(std::optional<qint64>, ms);
        const std::optional<NodeSpeedResult> result = speed(ms);
        // The rules take a pointer, with null standing for "not measured yet". It points into
        // result, which therefore has to stay alive through the checks below.
        const NodeSpeedResult *p = result ? &*result : nullptr;
        QTEST(AssetRules::pageNodeColor(p), "pageColor");
        QTEST(int(AssetRules::dashboardNodeState(p)), "dashboardState");
        // Just the row without a result expects spinning; a failed measurement is an answer as
        // well and ends it.
        QCOMPARE(AssetRules::pageNodeSpinning(p, 0), !result);
    }

    // 960 is the first width with both columns next to each other. A stacked table gets 620 at
    // height 900, while at 500 it is held at its minimum of 360; dashboard() checks the same
    // minimum on a real window.
    void layoutRules()
    {
        QVERIFY(!AssetRules::sideBySide(959));
        QVERIFY(AssetRules::sideBySide(960));
        QCOMPARE(AssetRules::stackedTableHeight(500), 360);
        QCOMPARE(AssetRules::stackedTableHeight(900), 620);
    }

    // The dashboard over a wallet: masking, empty states, Swap/Buy, layout.
    void dashboard()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        // With no connection reported, the figures expected below count on the three rows seeded
        // next and on nothing fetched.
        world.connectivity->setKind(QStringLiteral("none"));
        world.addBalance(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("2.5"), 2000.0);
        // Stored in lower case on purpose: the query USD further down has to find it.
        world.addBalance(kUsdt, QStringLiteral("usdt"), QStringLiteral("100"), 1.0);
        world.addBalance(kOther, QStringLiteral("ABC"), QStringLiteral("7"), std::nullopt);
        // Set before the page opens, because the page loads its actions from here. Swap and Buy
        // are both enabled, so the address is the one thing that can make them differ.
        world.host->container()->auth().capabilitiesFetcher = [] {
            return capabilities(QByteArray(R"({"walletActions":{"swap":{"enabled":true,"url":"https://swap.example/x"},)"
                                           R"("buy":{"enabled":true,"url":"swap.example/no-scheme"}}})"));
        };
        DesktopAssetsDashboard *dashboard = nullptr;
        // The factory hands the new page to the host and also keeps the pointer, since the checks
        // need the concrete type.
        world.open([&dashboard](WalletHost *host) { return dashboard = new DesktopAssetsDashboard(host); });
        world.app->show();
        QTRY_COMPARE(dashboard->shownRows().size(), 3);
        // 2.5 * 2000 + 100 * 1 = 5100; ABC has no price and adds nothing.
        QCOMPARE(dashboard->totalText(), QStringLiteral("$5100"));
        // Waiting for the actions matters for the Buy check: before they have loaded, a hidden
        // chip would prove nothing.
        QTRY_VERIFY(dashboard->actionsLoaded());
        QTRY_VERIFY(world.assets()->showSwap());
        // isVisibleTo asks whether the chip is hidden relative to the dashboard, so the answer
        // does not depend on the window itself being on screen.
        QVERIFY(dashboard->swapChip()->isVisibleTo(dashboard));
        QVERIFY(!dashboard->buyChip()->isVisibleTo(dashboard)); // a Buy address without scheme stays hidden

        // The query is trimmed and compared in any case.
        dashboard->searchField()->setText(QStringLiteral("  USD "));
        QCOMPARE(dashboard->query(), QStringLiteral("USD"));
        QCOMPARE(symbols(dashboard->shownRows()), QStringList{"usdt"});
        // Blanks alone trim to an empty query, which keeps the three rows instead of searching for
        // spaces.
        dashboard->searchField()->setText(QStringLiteral("   "));
        QCOMPARE(dashboard->shownRows().size(), 3);
        dashboard->searchField()->setText(QStringLiteral("nothing"));
        QCOMPARE(dashboard->emptyText(), AppStrings::s(QStringLiteral("assets.emptySearch")));
        // The search is emptied first, because the amounts below are read from the row at index 0.
        dashboard->searchField()->clear();

        // Hidden amounts: six bullets for the total, four in every amount column; symbols stay.
        world.assets()->assetsHideChange();
        QCOMPARE(dashboard->totalText(), AssetRules::kTotalMask);
        const QModelIndex first = dashboard->tableView()->model()->index(0, 0);
        QCOMPARE(first.data(Qt::UserRole + 1).toString(), QStringLiteral("ETH"));
        // Role +1 holds the symbol and +2 to +4 hold the amount columns, +3 being the balance. The
        // dashboard masks the unit price as well, unlike the assets page.
        for (int role : {Qt::UserRole + 2, Qt::UserRole + 3, Qt::UserRole + 4})
            QCOMPARE(first.data(role).toString(), AssetRules::kRowMask);
        // The same call switches back, and the balance must return in its original form.
        world.assets()->assetsHideChange();
        QCOMPARE(first.data(Qt::UserRole + 3).toString(), QStringLiteral("2.5"));

        // Width decides the layout; the stacked table keeps at least 360.
        world.app->resize(1100, 600);
        QTRY_VERIFY(dashboard->isSideBySide());
        world.app->resize(900, 500);
        QTRY_VERIFY(!dashboard->isSideBySide());
        QCOMPARE(dashboard->tableHeight(), 360);

        // A wallet without rows shows the chain coin's placeholder row at 0.
        QVERIFY(world.db().balances().deleteBalanceByChainAddress(kEvm, kChain, kMe));
        // Awaited, so the reload has finished and the two comparisons below need no retry.
        await(world.assets()->getAssets(false));
        QCOMPARE(symbols(dashboard->shownRows()), QStringList{"ETH"});
        QCOMPARE(dashboard->totalText(), QStringLiteral("$0"));
    }

    // The header's refresh with the network's node down: the chip shows it
    // down and a message says that the node does not answer.
    void dashboardRefreshSaysTheNodeIsDown()
    {
        AssetsWorld world;
        // A loopback address with a port where no node is expected to listen, so the check fails
        // without leaving the machine. It is set before start() so that the wallet comes up with
        // it.
        world.rpcUrl = QStringLiteral("http://127.0.0.1:1/");
        QVERIFY(world.start());
        world.connectivity->setKind(QStringLiteral("none"));
        DesktopAssetsDashboard *dashboard = nullptr;
        world.open([&dashboard](WalletHost *host) { return dashboard = new DesktopAssetsDashboard(host); });
        world.app->show();
        // The button is looked up by object name, so renaming it in the dashboard breaks this test
        // at the next line.
        auto *retry = dashboard->findChild<QAbstractButton *>(QStringLiteral("dashboard-retry"));
        QVERIFY(retry);
        retry->click();
        // The message names the node as host and port, without the scheme or the trailing slash of
        // rpcUrl.
        const QString said = AppStrings::f(QStringLiteral("assets.refreshNodeDown"),
                                           {{QStringLiteral("node"), QStringLiteral("127.0.0.1:1")}});
        // Looks through all the snack bars under the window, since another message may be present
        // at the same time.
        const auto saying = [&] {
            for (AppSnackBar *bar : world.app->findChildren<AppSnackBar *>())
                if (bar->text() == said)
                    return true;
            return false;
        };
        // Longer than the usual five seconds of QTRY_VERIFY, to leave time for the node check to
        // give up.
        QTRY_VERIFY_WITH_TIMEOUT(saying(), 15000);
        // Read without waiting: by the time the message appears, the chip must already show the
        // node as down.
        QCOMPARE(dashboard->nodeDot()->label(), AppStrings::s(QStringLiteral("assets.nodeDown")));
    }

    // The assets page: case-insensitive filter, "***" masking, empty texts,
    // Swap/Buy with the controller, and the header folding on scroll.
    void assetsPage()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        world.connectivity->setKind(QStringLiteral("none"));
        world.addBalance(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("1"), 10.0);
        // Token TKi gets the address i + 1, written in decimal and padded to 40 digits. With ETH
        // this makes 41 rows worth 10 + 40 * 3 * 2 = 250.
        for (int i = 0; i < 40; ++i)
            world.addBalance(QStringLiteral("0x%1").arg(i + 1, 40, 10, QLatin1Char('0')),
                             QStringLiteral("TK%1").arg(i), QStringLiteral("3"), 2.0);
        // A stored verdict marks one token as high risk.
        CheckAddressInfo verdict;
        // Address 5 belongs to i = 4, which is why the label is expected on TK4.
        verdict.address = QStringLiteral("0x%1").arg(5, 40, 10, QLatin1Char('0'));
        verdict.addressType = QStringLiteral("token");
        verdict.type = QStringLiteral("black");
        verdict.action = QStringLiteral("forbid");
        // Stored before the page is created, so the verdict is already there when the page builds
        // its rows.
        RiskManager::getInstance(*world.host->config()->boxes()).addHiveRisk(verdict.address, verdict);
        MyAssetsPage *page = nullptr;
        world.open([&page](WalletHost *host) { return page = new MyAssetsPage(host); });
        world.app->resize(430, 760);
        world.app->show();
        QTRY_COMPARE(page->shownRows().size(), 41);
        QVERIFY(!page->showsWelcome());
        QCOMPARE(page->totalText(), QStringLiteral("$250"));
        QStringList risky;
        // Walks the whole model rather than checking TK4 alone, so a label on a wrong row fails
        // the test too.
        for (int i = 0; i < page->listView()->model()->rowCount(); ++i) {
            const QModelIndex index = page->listView()->model()->index(i, 0);
            const QString label = index.data(AssetListModel::RiskRole).toMap().value(QStringLiteral("text")).toString();
            if (!label.isEmpty())
                risky << index.data(AssetListModel::SymbolRole).toString() + u' ' + label;
        }
        QCOMPARE(risky, QStringList{QStringLiteral("TK4 高风险")});
        // This case sets no capabilities and cleanup() has emptied the configuration, so there is
        // no Swap entry to show.
        QVERIFY(!page->swapAction()->isVisibleTo(page));

        // Opening the search also folds the account header, and closing it below does not unfold
        // it again.
        page->handleSearch();
        QVERIFY(page->isSearching());
        QVERIFY(!page->headerExpanded());
        page->searchField()->field()->setText(QStringLiteral("eth"));
        QCOMPARE(symbols(page->shownRows()), QStringList{"ETH"});
        // The full symbol is typed because TK3 would also match TK30 to TK39.
        page->searchField()->field()->setText(QStringLiteral("TK39"));
        QCOMPARE(symbols(page->shownRows()), QStringList{"TK39"});
        page->searchField()->field()->setText(QStringLiteral("zzz"));
        QCOMPARE(page->emptyText(), wt(u"no_matching_assets"));
        page->closeSearch();
        QCOMPARE(page->searchQuery(), QString());
        QCOMPARE(page->shownRows().size(), 41);
        QVERIFY(!page->headerExpanded()); // comes back only when pulled

        world.assets()->assetsHideChange();
        // The page masks with three asterisks, a different text from the dashboard's kTotalMask.
        QCOMPARE(page->totalText(), QStringLiteral("***"));
        const QModelIndex first = page->listView()->model()->index(0, 0);
        QCOMPARE(first.data(Qt::UserRole + 3).toString(), QStringLiteral("***"));
        QCOMPARE(first.data(Qt::UserRole + 4).toString(), QStringLiteral("***"));
        QCOMPARE(first.data(Qt::UserRole + 2).toString(), QStringLiteral("$10")); // the unit price stays

        // Scroll reactions: down 60 folds the header; back to 30 shows the
        // tab header, not the account header; a pull at the top brings it back.
        page->onScroll(-1);
        QVERIFY(page->headerExpanded());
        page->onScroll(60);
        QVERIFY(!page->headerExpanded());
        QVERIFY(!page->tabHeaderVisible());
        page->onScroll(30);
        QVERIFY(page->tabHeaderVisible());
        QVERIFY(!page->headerExpanded());
        page->onScroll(-1);
        QVERIFY(page->headerExpanded());
    }

    // The picker trims its query and ignores case like the dashboard: " sdt " finds USDT and SDT
    // and leaves them in the given order. A token without a price shows $0 for both price and
    // value.
    void tokenPicker()
    {
        TokenSelectionDialog sheet({row("ETH", "native", "1", std::nullopt), row("USDT", kUsdt), row("SDT", kOther)});
        sheet.searchField()->field()->setText(QStringLiteral(" sdt "));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(symbols(sheet.filteredTokens()), (QStringList{"USDT", "SDT"}));
        sheet.searchField()->field()->setText(QStringLiteral("   "));
        QCOMPARE(sheet.filteredTokens().size(), 3);
        const QModelIndex eth = sheet.listView()->model()->index(0, 0);
        QCOMPARE(eth.data(Qt::UserRole + 2).toString(), QStringLiteral("$0"));
        QCOMPARE(eth.data(Qt::UserRole + 4).toString(), QStringLiteral("$0"));
    }

    // The receive page: its QR code reads back as the bare address; More
    // toggles the warning; both copy buttons copy the address with the toast.
    void receivePage()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        // An empty widget is enough as the wallet's screen, since the receive page is built by
        // hand below.
        world.open([](WalletHost *) { return new QWidget; });
        // Dereferenced without a check, so this relies on start() having stored a network for kEvm
        // and kChain.
        const NetworkData network = *world.db().networks().oneNetWorkByChain(kEvm, kChain).value();
        ReceivePage page(world.host.get(), network, world.account);
        page.resize(430, 800);
        int saved = 0;
        QImage savedImage;
        // Takes the place of writing a file: the hook counts the calls and keeps the picture, so
        // no file dialog opens in this case.
        page.savePng = [&](const QImage &image, const QString &) {
            ++saved;
            savedImage = image;
        };
        // decode returns a list, so the comparison also makes sure that the picture holds exactly
        // one code.
        const QStringList texts = QrScanner::decode(page.qrImage());
        QCOMPARE(texts, QStringList{kMe});

        QVERIFY(!page.expanded());
        // The page is never shown, so isVisible would be false either way; isHidden tells whether
        // the warning itself was hidden.
        QVERIFY(page.warning()->isHidden());
        page.moreButton()->click();
        QVERIFY(page.expanded());
        QVERIFY(!page.warning()->isHidden());
        page.moreButton()->click();
        QVERIFY(!page.expanded());
        QVERIFY(page.warning()->isHidden());

        // Clipboard and messages are emptied before each click; otherwise the second button could
        // pass on what the first one left behind.
        for (QAbstractButton *copy : {page.barCopyButton(), page.cardCopyButton()}) {
            QGuiApplication::clipboard()->clear();
            world.toaster.messages.clear();
            copy->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), kMe);
            QCOMPARE(world.toaster.messages, QStringList{wt(u"address_copied")});
        }
        page.shareAddress();
        QCOMPARE(saved, 1);
        // The saved card is a different picture from qrImage(), so its code has to be readable on
        // its own.
        QCOMPARE(QrScanner::decode(savedImage), QStringList{kMe});
        QCOMPARE(QGuiApplication::clipboard()->text(), kMe);

        // A still-image scanner reads the same picture.
        world.host->routes().scanQrCode = QrScanner::stillImage(savedImage);
        QCOMPARE(await(QrScanner::scan(nullptr, world.host.get())), std::optional<QString>(kMe));
        world.host->routes().scanQrCode = standardWalletRoutes().scanQrCode;
    }

    // Changing the account empties the option list; when that fails, the
    // wallet screen tells the user why.
    void optionListNotClearedIsShown()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        world.open([](WalletHost *) { return new QWidget; });
        // Checked first because the next line dereferences the boxes.
        QVERIFY(world.host->config()->boxes());
        OptionLitsManager &options = OptionLitsManager::getInstance(*world.host->config()->boxes());
        QVERIFY(options.box());
        // A folder where the box file should be: the rewrite cannot replace it.
        const QString path = options.box()->path();
        // The file has to go first: mkpath cannot create a folder where a file of that name
        // exists.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        // A failed check returns from the function at once, and the guard removes the folder in
        // that case too.
        auto removeFolder = qScopeGuard([path] { QDir(path).removeRecursively(); });
        world.toaster.messages.clear();
        // Called with the test world's own address and chain: the list is cleared even so, and the
        // message is there as soon as the call returns.
        world.host->data()->changeCurrentAccount(kMe, kEvm, kChain);
        QCOMPARE(world.toaster.messages.size(), 1);
        // Just the beginning is compared, because the rest gives the reason for the failure, which
        // differs between systems.
        QVERIFY2(world.toaster.messages.first().startsWith(QStringLiteral("❌ 清除失败: ")),
                 qPrintable(world.toaster.messages.first()));
    }

    // Saving the receive card and picking a QR picture open in the user's
    // Pictures folder, or the home folder when there is none, never in the
    // program's working folder; the picture filter speaks the UI language.
    void fileDialogsOpenInUserFolders()
    {
        // A new, empty home has no Pictures folder, so both dialogs are expected to fall back to
        // the home folder itself.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        // Declared before the world and the page, so it runs after both are destroyed and they see
        // the temporary home for their whole life.
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        // Canonical on both sides, since the temporary folder may be reached through a symbolic
        // link.
        const QString expected = QDir(home.path()).canonicalPath();
        // If the working folder were the home folder, the checks below could not tell the two
        // apart.
        QVERIFY(QDir::currentPath() != expected);

        AssetsWorld world;
        QVERIFY(world.start());
        world.open([](WalletHost *) { return new QWidget; });
        const NetworkData network = *world.db().networks().oneNetWorkByChain(kEvm, kChain).value();
        ReceivePage page(world.host.get(), network, world.account);
        page.resize(430, 800);

        // savePng is left alone here, so the real save dialog opens as a child of the page, and
        // the call returns while it is still open.
        page.shareAddress();
        auto *save = page.findChild<QFileDialog *>();
        QVERIFY(save);
        QCOMPARE(save->directory().canonicalPath(), expected);
        save->reject();
        // The closed dialog is deleted later, through a posted event. Delivering that event now
        // makes sure that the next findChild cannot return the old save dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page.findChild<QFileDialog *>());

        // Without a scanner route, scan() falls back to picking a picture.
        world.host->routes().scanQrCode = {};
        // The task is kept and not awaited yet: it waits for the dialog, which the test has to
        // inspect and close first.
        auto scan = QrScanner::scan(&page, world.host.get());
        auto *pick = page.findChild<QFileDialog *>();
        QVERIFY(pick);
        QCOMPARE(pick->directory().canonicalPath(), expected);
        QCOMPARE(pick->nameFilters(), QStringList{AppFolders::imageFilter()});
        pick->reject();
        // Cancelling the dialog ends the scan with an empty result.
        QCOMPARE(await(std::move(scan)), std::optional<QString>());
        world.host->routes().scanQrCode = standardWalletRoutes().scanQrCode;
    }
};

QV_TEST_MAIN(TestWalletAssets)

} // namespace tst_wallet_assets

#include "tst_wallet_assets.moc"
