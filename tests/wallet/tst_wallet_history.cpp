// The transaction history and detail: paging query counts, the tab rules, the
// row classification and texts, the backend sync only for chains of the
// backend's list, the detail's status table and rows, explorer links, and the
// page's lists.

#include "app/core/l10n/app_strings.h"
#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/do_toast.h"
#include "app/wallet/pages/history/transaction_controller.h"
#include "app/wallet/pages/history/transaction_detail_page.h"
#include "app/wallet/pages/history/transaction_history_page.h"
#include "app/wallet/pages/history/transaction_info.h"
#include "app/wallet/pages/host/wallet_phone_stage.h"
#include "app/ui/app_navigator.h"
#include "app/wallet/services/browser/explorer_links.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "testutil/test_main.h"
#include "recording_toaster.h"
#include "wallet_core_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace tst_wallet_history {

using namespace qv::wallet;
using qv::test::await;
using Tab = TransactionController::Tab;
using UI = TransactionUIType;

namespace {

// Checks the transaction history from the database up to the pages, without a backend. Each test
// gets a fresh wallet core with kMe as the current account on kChain; rows are written straight
// into its database, and controllers or pages built with deps() read them back. The sync is
// replaced by a counter, so a test sees whether it was asked for. Texts, classification and detail
// rows are tested apart, by handing rows from tx() to static rule functions. Objects built from
// deps() point into the core and must be gone before cleanup() drops it.
const QString kEvm = QStringLiteral("evm");
// The tests lean on this chain having no built-in explorer: a link appears only when a test gives
// the network a browser address.
const QString kChain = QStringLiteral("31337");
const QString kMe = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kOther = QStringLiteral("0x3333333333333333333333333333333333333333");
const QString kToken = QStringLiteral("0x2222222222222222222222222222222222222222");

// Builds a row in memory, settled unless told otherwise: status 0 counts as success, -1 as pending
// and -2 as failed. Hash and block are fixed; block 0 is treated as no block yet, and code that
// stores several rows must replace the hash.
Transaction tx(const QString &type, const QString &from, const QString &to, const QString &amount,
               std::optional<qint64> status = 0, std::optional<QString> symbol = QStringLiteral("ETH"))
{
    Transaction t;
    t.txType = type;
    t.fromAddress = from;
    t.toAddress = to;
    t.amount = amount;
    t.status = status;
    t.symbol = symbol;
    t.hash = QStringLiteral("0xabc");
    t.blockNumber = QStringLiteral("0");
    return t;
}

} // namespace

class TestWalletHistory : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    qv::test::RecordingToaster m_toaster;
    // Points at m_toaster, which therefore has to be declared first. Both live as long as the test
    // object, so messages carry over from one test to the next unless cleared.
    DoToast m_toast{&m_toaster};
    int m_fetches = 0;
    // Not reset between tests. It numbers the stored rows, which keeps their hashes apart and
    // makes each row newer than those before it.
    int m_serial = 0;

    void addRows(int count, const QString &type, const QString &from, const QString &to, const QString &symbol)
    {
        QList<TransactionsCompanion> rows;
        for (int i = 0; i < count; ++i) {
            Transaction t = tx(type, from, to, QStringLiteral("1"), 0, symbol);
            // The serial as 64 hex digits with leading zeros. uniqKey repeats it, which gives each
            // row a key of its own in the insert-or-update below.
            t.hash = QStringLiteral("0x%1").arg(++m_serial, 64, 16, QLatin1Char('0'));
            t.uniqKey = t.hash;
            t.chainType = kEvm;
            t.chainid = kChain;
            // One millisecond per row, so the order of insertion is also the order in time and the
            // last row inserted has to be listed first.
            t.timestamp = 1700000000000 + m_serial;
            rows.append(TransactionsCompanion::fromRow(t));
        }
        QVERIFY(m_core->db().transactions().batchInsertUpdateTransactionsDatas(rows).ok());
    }

    // Stores kChain as a network. A source of 0 stands for the backend's list and 1 for a custom
    // network; no explorer address is set. Call it before onInit(), so that the controller finds
    // the entry when it decides on a sync.
    void setNetworkSource(qint64 source)
    {
        NetworkData network;
        network.rpcUrl = QStringLiteral("http://127.0.0.1:9");
        network.chainid = kChain;
        network.chainType = kEvm;
        network.name = QStringLiteral("Local");
        network.symbol = QStringLiteral("ETH");
        network.decimals = 18;
        network.source = source;
        QVERIFY(m_core->db().insertOne(NetworkCompanion::fromRow(network)));
    }

    TransactionController::Deps deps()
    {
        TransactionController::Deps d;
        d.data = m_core->data.get();
        d.kit = &m_core->kit;
        d.toast = &m_toast;
        // Stands in for the backend sync: it counts the call before anything can suspend, adds no
        // rows and finishes at once. A reload after it therefore finds the same rows.
        d.fetchTransactions = [this](AccountAddressData) -> QCoro::Task<void> {
            ++m_fetches;
            co_return;
        };
        return d;
    }

    // A balance entry that narrows a controller or page to one asset. The chain's own coin has
    // native in place of a contract address.
    static AddressBalanceData asset(const QString &token, const QString &symbol)
    {
        AddressBalanceData a;
        a.tokenAddress = token;
        a.symbol = symbol;
        a.chainid = kChain;
        a.chainType = kEvm;
        a.balance = QStringLiteral("1.5");
        a.decimals = 18;
        return a;
    }

private slots:
    void initTestCase()
    {
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        AppStrings::setLanguage(QStringLiteral("en"));
    }

    // Runs before every test function and again for every data row, so no stored transaction or
    // network leaks from one row to the next. The account is added before initAccount(), which can
    // then make it current.
    void init()
    {
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        m_core->kit.setL10n(AppLocalizations::load(QStringLiteral("en")).value());
        m_core->addAccount(kMe, kChain);
        m_core->data->initAccount();
        QVERIFY(m_core->data->currentAccount());
        m_fetches = 0;
    }

    // Qt Test calls this after a failed test as well. The locals of the test are gone by then, so
    // no controller is left pointing into the core.
    void cleanup() { m_core.reset(); }

    void pagingQueryCounts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("requests");
        // A page holds 20 rows and only an empty one ends the list: 45 rows take 20, 20, 5 and 0,
        // four queries. The short page of 5 does not end it, and 40 rows still need a third query
        // to find the end.
        QTest::newRow("45 rows: 20, 20, 5, 0") << 45 << 4;
        QTest::newRow("40 rows: 20, 20, 0") << 40 << 3;
        QTest::newRow("none: 0") << 0 << 1;
    }
    void pagingQueryCounts()
    {
        QFETCH(int, rows);
        QFETCH(int, requests);
        addRows(rows, QStringLiteral("native"), kMe, kOther, QStringLiteral("ETH"));
        TransactionController c(deps(), std::nullopt);
        // onInit() reads the first page before it returns, as the count of 1 right after it
        // requires.
        c.onInit();
        QCOMPARE(c.list(Tab::all).requests, 1);
        // More calls than there are pages. Those made after the end must not query again, or the
        // count would pass the expected one.
        for (int i = 0; i < 10; ++i)
            c.loadNextPage(Tab::all);
        QCOMPARE(c.list(Tab::all).requests, requests);
        QCOMPARE(c.list(Tab::all).rows.size(), rows);
        QVERIFY(c.list(Tab::all).ended);
        // Newest first.
        if (rows > 1)
            QVERIFY(c.list(Tab::all).rows.first().timestamp > c.list(Tab::all).rows.last().timestamp);
    }

    void tabRules()
    {
        addRows(3, QStringLiteral("native"), kMe, kOther, QStringLiteral("ETH"));
        addRows(2, QStringLiteral("erc20"), kOther, kMe, QStringLiteral("TUSD"));
        addRows(4, QStringLiteral("contract"), kMe, kOther, QStringLiteral("unknown"));

        // No asset means the whole account, with four tabs: 3 sent, 2 received and 4 contract
        // calls make 9 under All.
        TransactionController all(deps(), std::nullopt);
        all.onInit();
        QCOMPARE(all.tabs().size(), 4);
        QCOMPARE(all.pageTitle(), QStringLiteral("Transaction History"));
        QCOMPARE(all.list(Tab::all).rows.size(), 9);
        QCOMPARE(all.list(Tab::transfer).rows.size(), 3);
        QCOMPARE(all.list(Tab::receive).rows.size(), 2);
        QCOMPARE(all.list(Tab::other).rows.size(), 4);

        // The chain coin: its own rows and the account's contract calls.
        TransactionController coin(deps(), asset(QStringLiteral("native"), QStringLiteral("ETH")));
        coin.onInit();
        QCOMPARE(coin.tabs().size(), 3);
        QCOMPARE(coin.pageTitle(), QStringLiteral("ETH"));
        // The 3 native rows plus the 4 contract calls; the 2 token rows stay out. All native rows
        // were sent, which leaves Receive empty.
        QCOMPARE(coin.list(Tab::all).rows.size(), 7);
        QCOMPARE(coin.list(Tab::receive).rows.size(), 0);

        // A token: by its symbol only.
        TransactionController token(deps(), asset(kToken, QStringLiteral("TUSD")));
        token.onInit();
        // Both TUSD rows went to kMe, so All and Receive show the same two and Transfer none.
        QCOMPARE(token.list(Tab::all).rows.size(), 2);
        QCOMPARE(token.list(Tab::receive).rows.size(), 2);
        QCOMPARE(token.list(Tab::transfer).rows.size(), 0);
    }

    void syncOnlyForBackendChains_data()
    {
        QTest::addColumn<qint64>("source");
        QTest::addColumn<int>("fetches");
        QTest::newRow("backend list") << qint64(0) << 1;
        QTest::newRow("custom network") << qint64(1) << 0;
    }
    void syncOnlyForBackendChains()
    {
        QFETCH(qint64, source);
        QFETCH(int, fetches);
        setNetworkSource(source);
        TransactionController c(deps(), std::nullopt);
        c.onInit();
        // For an expected 0 this passes at once, so the pause and the second comparison are what
        // catch a fetch that comes late or twice.
        QTRY_COMPARE(m_fetches, fetches);
        QTest::qWait(20);
        QCOMPARE(m_fetches, fetches);
        // A sync reloads every list.
        QCOMPARE(c.list(Tab::all).requests, fetches ? 2 : 1);
    }

    void classification_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("expected");
        const QString me = kMe.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
        QTest::newRow("sent") << "native" << me << kOther << int(UI::transfer);
        QTest::newRow("received") << "erc20" << kOther << kMe << int(UI::receive);
        // With kMe on both sides the sender decides, so a transfer to oneself counts as sent.
        QTest::newRow("to itself") << "native" << kMe << kMe << int(UI::transfer);
        QTest::newRow("neither") << "native" << kOther << kOther << int(UI::other);
        // The type outranks the addresses: a contract call is other even when kMe sent it.
        QTest::newRow("contract call") << "contract" << kMe << kOther << int(UI::other);
    }
    void classification()
    {
        QFETCH(QString, type);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, expected);
        QCOMPARE(int(TransactionInfoExtension::transactionUIType(tx(type, from, to, QStringLiteral("1")), kMe)),
                 expected);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("tab"); // -1 All, 0 Receive, 1 Transfer
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("title");
        // The sign comes from the direction, not from the stored amount: -0.5 stays -0.5 when sent
        // and becomes +0.5 when received. Zero and empty amounts show 0 without a sign.
        QTest::newRow("sent, stored negative") << "-0.5" << int(UI::transfer) << -1 << "-0.5" << "Send";
        QTest::newRow("received, stored negative") << "-0.5" << int(UI::receive) << -1 << "+0.5" << "Receive";
        QTest::newRow("zero") << "0" << int(UI::transfer) << -1 << "0" << "Send";
        QTest::newRow("empty") << "" << int(UI::receive) << -1 << "0" << "Receive";
        // A contract call shows no amount, whatever coin it sent.
        QTest::newRow("contract call sending coin") << "3" << int(UI::other) << -1 << "" << "Execute contract";
        QTest::newRow("contract call sending none") << "0.0" << int(UI::other) << -1 << "" << "Execute contract";
        // A row reads as sent only when it is a transfer and the tab is not Receive. Here the tab
        // makes it +2 and Receive; in the next row the type does, even under the Transfer tab.
        QTest::newRow("sent, in Receive tab") << "2" << int(UI::transfer) << 0 << "+2" << "Receive";
        QTest::newRow("received, in Transfer tab") << "2" << int(UI::receive) << 1 << "+2" << "Receive";
    }
    void rowTexts()
    {
        QFETCH(QString, amount);
        QFETCH(int, type);
        QFETCH(int, tab);
        QFETCH(QString, price);
        QFETCH(QString, title);
        const Transaction t = tx(QStringLiteral("native"), kMe, kOther, amount);
        // No value means the All tab; otherwise true is Transfer and false is Receive.
        const std::optional<bool> out = tab < 0 ? std::nullopt : std::optional<bool>(tab == 1);
        QCOMPARE(TransactionInfoExtension::priceForTab(t, UI(type), out), price);
        QCOMPARE(TransactionInfoExtension::typeNameForTab(UI(type), out), title);
    }

    void symbolsAndTime()
    {
        // A stored symbol of unknown gets a readable name, while a missing one falls back to the
        // row's type, here erc20.
        QCOMPARE(TransactionInfoExtension::uiSymbol(tx(QStringLiteral("erc20"), kMe, kOther, QStringLiteral("1"), 0,
                                                       QStringLiteral("unknown")),
                                                    UI::transfer),
                 QStringLiteral("Unknown token"));
        QCOMPARE(TransactionInfoExtension::uiSymbol(tx(QStringLiteral("erc20"), kMe, kOther, QStringLiteral("1"), 0,
                                                       std::nullopt),
                                                    UI::transfer),
                 QStringLiteral("erc20"));
        // A contract call has no symbol in the list and reads "Execute
        // contract" as the detail's headline, also when it sent coin.
        const Transaction paidCall = tx(QStringLiteral("other"), kMe, kOther, QStringLiteral("0.25"));
        QCOMPARE(TransactionInfoExtension::uiSymbol(paidCall, UI::other), QString());
        QCOMPARE(TransactionDetailRules::headline(paidCall, UI::other, kMe), QStringLiteral("Execute contract"));
        QCOMPARE(TransactionInfoExtension::time(tx(QStringLiteral("native"), kMe, kOther, QStringLiteral("1"), -1)),
                 QStringLiteral("Confirming"));
    }

    void detailStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("notSent"); // the not-sent mark of a row the chain will not mine
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        QTest::newRow("pending") << -1 << int(UI::receive) << false << "Confirming" << "#b54708";
        // For -2 the wording follows the shown direction: receive has its own text, while a
        // transfer and a contract call share Transfer Failed.
        QTest::newRow("failed receive") << -2 << int(UI::receive) << false << "Receive Failed" << "#cf2b1f";
        QTest::newRow("failed send") << -2 << int(UI::transfer) << false << "Transfer Failed" << "#cf2b1f";
        QTest::newRow("failed call") << -2 << int(UI::other) << false << "Transfer Failed" << "#cf2b1f";
        // The mark takes precedence over the usual failure text; without it the same -2 on a
        // transfer reads Transfer Failed.
        QTest::newRow("not sent") << -2 << int(UI::transfer) << true
                                  << "Not sent; check the balance first" << "#cf2b1f";
        // Both 0 and 1 count as settled; the direction then picks among the three success texts.
        QTest::newRow("call") << 0 << int(UI::other) << false << "Success" << "#067a4d";
        QTest::newRow("sent") << 1 << int(UI::transfer) << false << "Transfer Successful" << "#067a4d";
        QTest::newRow("received") << 0 << int(UI::receive) << false << "Receive Successful" << "#067a4d";
    }
    void detailStatus()
    {
        QFETCH(int, status);
        QFETCH(int, shown);
        QFETCH(bool, notSent);
        QFETCH(QString, text);
        QFETCH(QString, color);
        const TransactionDetailRules::Status s = TransactionDetailRules::status(status, UI(shown), notSent);
        QCOMPARE(s.text, text);
        QCOMPARE(s.color.name(), color);
    }

    void detailHeadlineAndRows()
    {
        Transaction received = tx(QStringLiteral("native"), kOther, kMe, QStringLiteral("-1.5"));
        // The stored minus is dropped and the sign set by the direction the row is shown with:
        // -1.5 becomes +1.5 ETH as received and -1.5 ETH as sent.
        QCOMPARE(TransactionDetailRules::headline(received, UI::receive, kMe), QStringLiteral("+1.5 ETH"));
        QCOMPARE(TransactionDetailRules::headline(received, UI::transfer, kMe), QStringLiteral("-1.5 ETH"));
        // A contract call shown as received follows its own classification: no symbol.
        QCOMPARE(TransactionDetailRules::headline(tx(QStringLiteral("c"), kMe, kOther, QStringLiteral("1")), UI::receive,
                                                  kMe),
                 QStringLiteral("+1"));
        QCOMPARE(TransactionDetailRules::headline(received, UI::other, kMe), QStringLiteral("Execute contract"));

        // Lists the row keys in display order, so one comparison covers which rows exist and where
        // they stand.
        auto keys = [](const Transaction &t, const std::optional<NetworkData> &n) {
            QStringList out;
            for (const TransactionDetailRules::Row &r : TransactionDetailRules::rows(t, n))
                out << r.key;
            return out;
        };
        NetworkData network;
        network.name = QStringLiteral("Local");
        network.symbol = QStringLiteral("unknown");
        // Pending: no time and no block while the block is "0".
        Transaction pending = tx(QStringLiteral("native"), kMe, kOther, QStringLiteral("1"), -1);
        // The time is set and must still not appear, because the row is pending.
        pending.timestamp = 1700000000000;
        QCOMPARE(keys(pending, network), (QStringList{"network", "sender", "receiver", "hash"}));
        Transaction settled = pending;
        // Settling the row and giving it a block, a fee and a note adds four rows: fee, block,
        // time and remark. The indexes used below count in display order, from network at 0.
        settled.status = 0;
        settled.blockNumber = QStringLiteral("19000000");
        settled.transactionFee = QStringLiteral("0.00021");
        // Hex of ASCII text: 68 65 6c 6c 6f is hello, which the remark row has to show.
        settled.note = QStringLiteral("0x68656c6c6f");
        const QList<TransactionDetailRules::Row> rows = TransactionDetailRules::rows(settled, network);
        QCOMPARE(keys(settled, network),
                 (QStringList{"network", "sender", "receiver", "fee", "hash", "block", "time", "remark"}));
        QCOMPARE(rows[3].value, QStringLiteral("0.00021 Other"));
        QCOMPARE(rows[5].value, QStringLiteral("19,000,000"));
        QCOMPARE(rows[7].value, QStringLiteral("hello"));
        QVERIFY(rows[1].copyable && rows[1].riskAddress == kMe);
        // Notes that are not hex of printable text show as stored.
        settled.note = QStringLiteral("0x686");
        // Three hex digits do not make whole bytes, so there is nothing to decode.
        QCOMPARE(TransactionDetailRules::rows(settled, network).last().value, QStringLiteral("0x686"));
        // These are whole bytes, but outside ASCII, and such a note stays as stored too.
        settled.note = QStringLiteral("0xe4bda0");
        QCOMPARE(TransactionDetailRules::rows(settled, network).last().value, QStringLiteral("0xe4bda0"));
        // Without a network: no name row, "Other" as the fee's unit.
        QCOMPARE(TransactionDetailRules::feeText(settled, std::nullopt), QStringLiteral("0.00021 Other"));
        network.symbol = QStringLiteral("ETH");
        QCOMPARE(TransactionDetailRules::feeText(settled, network), QStringLiteral("0.00021 ETH"));
        // An empty fee drops the row instead of showing an empty amount.
        settled.transactionFee = QString();
        QVERIFY(!keys(settled, network).contains(QStringLiteral("fee")));
    }

    void explorerUrls_data()
    {
        QTest::addColumn<QString>("browserUrl");
        QTest::addColumn<QString>("chainId");
        QTest::addColumn<QString>("txUrl");
        QTest::newRow("plain base") << "https://scan.example/" << "31337" << "https://scan.example/tx/0xabc";
        // The stored text may also be JSON with a base and a path in which {{hash}} is replaced;
        // the rest of the path, here the query ?x=1, stays.
        QTest::newRow("template") << R"({"url":"https://scan.example","tx_path":"/t/{{hash}}?x=1"})" << "31337"
                                  << "https://scan.example/t/0xabc?x=1";
        // The same object may sit in a list. The slash ending the base and the one opening the
        // path become a single slash.
        QTest::newRow("template in a list") << R"([{"url":"https://scan.example/","tx_path":"/t/{{hash}}"}])" << "31337"
                                            << "https://scan.example/t/0xabc";
        // Without a stored address a known chain falls back to its built-in explorer; chain 31337
        // in the next row has none and gives an empty link.
        QTest::newRow("built-in chain") << "" << "1" << "https://etherscan.io/tx/0xabc";
        QTest::newRow("none") << "" << "31337" << "";
    }
    void explorerUrls()
    {
        QFETCH(QString, browserUrl);
        QFETCH(QString, chainId);
        QFETCH(QString, txUrl);
        NetworkData network;
        network.chainType = kEvm;
        network.chainid = chainId;
        network.browserUrl = browserUrl;
        TransactionDetailPage page({}, tx(QStringLiteral("native"), kMe, kOther, QStringLiteral("1")), UI::transfer,
                                   network);
        QCOMPARE(page.explorerUrl(), txUrl);
        // The explorer widget must be absent, not just hidden or disabled, when there is no link.
        QCOMPARE(bool(page.findChild<QWidget *>(QStringLiteral("transaction-detail-explorer"))), !txUrl.isEmpty());
    }

    void historyExplorerLink()
    {
        // A custom network without an explorer address: no sync starts, and the controller has no
        // link to offer.
        setNetworkSource(1);
        TransactionController c(deps(), std::nullopt);
        c.onInit();
        // No explorer for the local chain: the toast.
        QCOMPARE(c.explorerAddressUrl(), QString());
        m_toaster.messages.clear();
        await(c.goDapp());
        QCOMPARE(m_toaster.messages, QStringList{QStringLiteral("No explorer link")});
    }

    // Nine records are less than a page: the list reads a second, empty page
    // to learn that it ended and shows the explorer line under the rows. The
    // page is pushed onto the phone stage as the window pushes it; when the
    // window first gives it little room (the rows scroll, nothing more is
    // read) and then enough for the rows to fill the view, no scroll happens,
    // and the list still reads on and shows the line whole.
    void shortListShowsItsEnd_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstHeight");
        QTest::addColumn<int>("height");
        QTest::newRow("9 rows, the window's height") << 9 << 860 << 860;
        QTest::newRow("9 rows, the window grows to fit them") << 9 << 560 << 780;
        QTest::newRow("8 rows, the window grows to fit them") << 8 << 400 << 740;
        QTest::newRow("9 rows, the window grows past them") << 9 << 560 << 1000;
    }
    void shortListShowsItsEnd()
    {
        QFETCH(int, rows);
        QFETCH(int, firstHeight);
        QFETCH(int, height);
        addRows(rows, QStringLiteral("native"), kMe, kOther, QStringLiteral("ETH"));
        AppNavigator nav;
        usePhoneStage(nav);
        nav.setHome(new QWidget);
        nav.resize(1200, firstHeight);
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        TransactionHistoryPage::Deps d;
        d.controller = deps();
        auto *page = new TransactionHistoryPage(d, std::nullopt);
        nav.pushRoute(page, AppNavigator::RouteKind::Page, QStringLiteral("/history"));
        // Lets the page lay itself out and do its reading at the first height. Without the pause
        // the resize could come first and the growing cases would not be tested.
        QTest::qWait(50);
        nav.resize(1200, height);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("transaction-list-0"));
        QVERIFY(scroll);
        QTRY_VERIFY_WITH_TIMEOUT(scroll->findChild<QWidget *>(QStringLiteral("transaction-explorer-link")), 2000);
        QCOMPARE(page->shownRows(Tab::all), rows);
        QWidget *link = scroll->findChild<QWidget *>(QStringLiteral("transaction-explorer-link"));
        // The new line changes the content's height; the pause lets the layout settle before the
        // scroll maximum is read.
        QTest::qWait(50);
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        // The line's rectangle in viewport coordinates after scrolling to the end. It must lie
        // inside entirely, so even one clipped pixel row fails.
        const QRect inView(link->mapTo(scroll->viewport(), QPoint(0, 0)), link->size());
        QVERIFY2(scroll->viewport()->rect().contains(inView),
                 qPrintable(QStringLiteral("line at y %1, %2 high, in a view %3 high").arg(inView.y())
                                .arg(inView.height()).arg(scroll->viewport()->height())));
    }

    void pageShowsListsAndFooter()
    {
        addRows(25, QStringLiteral("native"), kMe, kOther, QStringLiteral("ETH"));
        TransactionHistoryPage::Deps d;
        d.controller = deps();
        TransactionHistoryPage page(d, asset(QStringLiteral("native"), QStringLiteral("ETH")));
        page.resize(430, 600);
        page.show();
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("transaction-actions")));
        // Only the first page of 20 is there: at this height the rows do not fit, and nothing
        // reads on by itself.
        QCOMPARE(page.shownRows(Tab::all), 20);
        // Asking the controller directly adds the last 5 rows, and the page has to show them
        // without a wait.
        page.controller()->loadNextPage(Tab::all);
        QCOMPARE(page.shownRows(Tab::all), 25);
        // The Receive tab is empty: the picture and the explorer line.
        page.setCurrentTab(2);
        QCOMPARE(page.shownRows(Tab::receive), 0);
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("transaction-list-2"))
                    ->findChild<QWidget *>(QStringLiteral("transaction-explorer-link")));
    }
};

QV_TEST_MAIN(TestWalletHistory)

} // namespace tst_wallet_history

#include "tst_wallet_history.moc"
