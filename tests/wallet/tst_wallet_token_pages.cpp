// Token management: the manager's sections, search, toggle and hide rules
// over the wallet database; the custom token page's debounced lookup (one
// lookup per burst of typing, the chain-data service first, the contract's
// own answers when the service has none or says 0 decimals) and its three
// confirm outcomes.

#include "app/ui/theme_look.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include "app/wallet/pages/qr/qr_scan.h"
#include "app/wallet/pages/tokens/custom_token_add_page.h"
#include "app/wallet/pages/tokens/token_manager_page.h"
#include "app/wallet/pages/widgets/dialog/common_tip_dialog.h"
#include "app/wallet/pages/widgets/search_field.h"
#include "app/wallet/pages/widgets/wallet_buttons.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"
#include "wallet_assets_world.h"

#include <QAbstractButton>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>

namespace tst_wallet_token_pages {

using namespace qv::wallet;
using namespace qv::test;

namespace {

// These three addresses are already in lower case, so they can serve directly as keys of the fake
// node's callResults, while the mixed-case contracts further down go through toLower() first. The
// digits "00b2" occur in kPopularB alone, which gives the search by part of a contract exactly one
// answer.
const QString kPopularA = QStringLiteral("0x00000000000000000000000000000000000000a1");
const QString kPopularB = QStringLiteral("0x00000000000000000000000000000000000000b2");
// Stored with 1 as the fourth argument of addToken(), where the popular ones pass 0; that argument
// decides which of the manager's two sections shows the token.
const QString kCustom = QStringLiteral("0x00000000000000000000000000000000000000c3");
// Contracts of the lookup.
const QString kKnown = QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3");
// Known to both sources with different answers: the service says ZSVC with 0 decimals, the
// contract ZCHAIN with 18. The symbol that ends up in the page therefore tells which source was
// believed.
const QString kZeroAtService = QStringLiteral("0xe7f1725E7734CE288F8367e1Bb143E90bb3F0512");
// Only the fake node has answers for this one, so a found result proves that the lookup went on to
// the contract.
const QString kUnknown = QStringLiteral("0x9fE46736679d2D9a65F0992F80322AD4b5a4B9d6");
// No test gives this address an entry at the service or on the node, so both sources come back
// with nothing.
const QString kNoCode = QStringLiteral("0xCf7Ed3AccA5a467e9e704C703E8D87F634fB0Fc9");

// Keeps the order of the rows, so comparing the result with a list checks the section's sorting as
// well as its contents.
QStringList symbols(const QList<FindTokenByChainAndBalanceResult> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r.token.symbol);
    return out;
}

} // namespace

// Every test but the row layout one builds its own AssetsWorld, so no wallet data passes from one
// test to the next. The order inside a test matters: start() comes first, then the token rows and
// the canned answers, then open(), and only after that a page made from world.host and
// world.account. The pages work through coroutines; await() runs one to its end, and the QTRY
// macros run the event loop for work that the page started itself.
class TestWalletTokenPages : public QObject
{
    Q_OBJECT
private slots:
    // Switched off once for the whole class, so that pages and dialogs reach their final state
    // without a transition the tests would have to wait for.
    void initTestCase() { ThemeLook::setAnimationsEnabled(false); }

    // One page goes through loading, search, toggling and hiding in turn, and each stage starts
    // from what the one before left behind: the search has to be cleared before the toggles pick
    // rows by position.
    void manager()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        world.connectivity->setKind(QStringLiteral("none"));
        world.addToken(kPopularA, QStringLiteral("USDT"), QStringLiteral("Tether"), 0, 6, 3);
        world.addToken(kPopularB, QStringLiteral("USDTX"), QStringLiteral("Another"), 0, 6, 2);
        world.addToken(kCustom, QStringLiteral("MINE"), QStringLiteral("My token"), 1, 18, 1);
        // kPopularB gets no balance row. That makes it the unheld token of the toggle stage, while
        // kPopularA is the held one.
        world.addBalance(kPopularA, QStringLiteral("USDT"), QStringLiteral("1"), 1.0);
        world.addBalance(kCustom, QStringLiteral("MINE"), QStringLiteral("2"), 1.0);
        world.open([](WalletHost *) { return new QWidget; });
        // Made with new because it goes onto the navigator, unlike the page on the stack in
        // customTokenLookup(). The page is not closed here, so its route task is kept but not
        // awaited.
        auto *pushed = new TokenManagerPage(world.host.get(), world.account);
        QCoro::Task<QVariant> route = pushWalletPage(world.app->navigator(), pushed);
        TokenManagerPage &page = *pushed;
        // The rows arrive asynchronously. Waiting for all three here is what allows the plain
        // comparisons below to read the sections at once.
        QTRY_COMPARE(page.allTokens().size(), 3);
        QCOMPARE(symbols(page.popularTokens()), (QStringList{"USDT", "USDTX"}));
        QCOMPARE(symbols(page.customTokens()), QStringList{"MINE"});
        QVERIFY(page.customTitleShown());

        // Search: lower case finds upper case; a leading blank finds nothing; part of a contract finds it.
        page.searchField()->field()->setText(QStringLiteral("usdt"));
        // Read right after setText() with no event loop in between, so the filter has to run
        // within the text change itself. "usdt" is part of both USDT and USDTX but not of MINE,
        // which also takes the custom heading away.
        QCOMPARE(symbols(page.popularTokens()), (QStringList{"USDT", "USDTX"}));
        QVERIFY(!page.customTitleShown());
        QVERIFY(!page.findChild<QLabel *>(QStringLiteral("token-manager-empty")));
        page.searchField()->field()->setText(QStringLiteral(" usdt"));
        QVERIFY(page.popularTokens().isEmpty());
        // The heading over no rows says so.
        auto *empty = page.findChild<QLabel *>(QStringLiteral("token-manager-empty"));
        QVERIFY(empty && empty->isVisibleTo(&page));
        QCOMPARE(empty->text(), wt(u"no_matching_assets"));
        page.searchField()->field()->setText(QStringLiteral("00b2"));
        QCOMPARE(symbols(page.popularTokens()), QStringList{"USDTX"});
        // Brings the full lists back; at(0) and at(1) below count on USDT and USDTX both being
        // there.
        page.searchField()->field()->clear();

        // Toggle: a held token comes off the home list (only its row), an
        // unheld one goes on; two toggles within a second show one toast.
        world.toaster.messages.clear();
        await(page.onItemTap(page.popularTokens().at(0)));
        QVERIFY(!world.homeTokens().contains(kPopularA.toLower()));
        // The row's hasBalance drops to 0 although the token's balance was 1, so here it follows
        // the home list. The row keeps its place in the manager, which is why the next tap can
        // still use at(1).
        QCOMPARE(page.popularTokens().at(0).hasBalance, qint64(0));
        QCOMPARE(page.allTokens().size(), 3);
        await(page.onItemTap(page.popularTokens().at(1)));
        QVERIFY(world.homeTokens().contains(kPopularB.toLower()));
        // Comparing the complete list checks the text and the count together: the first toggle's
        // message is there and the second toggle added none.
        QCOMPARE(world.toaster.messages, QStringList{QStringLiteral("取消首页显示")});

        // Hide: the custom token leaves the manager, not the home list; the
        // custom title goes with the last custom token. Cancel hides nothing.
        auto answer = [](bool confirm) {
            // The timer has to be armed before del() is awaited, because the dialog is answered
            // from the event loop that runs during that wait. The dialog belongs to the page's own
            // flow and is not handed out, so it is searched for among all widgets.
            QTimer::singleShot(50, [confirm] {
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *dialog = qobject_cast<CommonTipDialog *>(w))
                        QMetaObject::invokeMethod(confirm ? dialog->confirmButton() : dialog->cancelButton(), "click");
                }
            });
        };
        // A copy, since the list it comes from is rebuilt and finally empty while both del() calls
        // still need the token.
        const TokenData mine = page.customTokens().at(0).token;
        answer(false);
        QElapsedTimer waited;
        waited.start();
        await(page.del(mine));
        // The answer comes 50 ms after it was armed, just before the clock started, so 40 leaves a
        // little slack. A del() that returned without asking would be far quicker.
        QVERIFY(waited.elapsed() >= 40); // the dialog was shown and answered
        QCOMPARE(page.customTokens().size(), 1);
        answer(true);
        await(page.del(mine));
        QVERIFY(page.customTokens().isEmpty());
        QVERIFY(!page.customTitleShown());
        QVERIFY(world.homeTokens().contains(kCustom.toLower()));
        // Hiding keeps the token's row and only sets its showStatus to 0. Adding such a token
        // again in customTokenConfirm() turns the status back to 1.
        QCOMPARE(world.db().tokens().oneTokenByChainAddress(kEvm, kChain, kCustom).value()->showStatus, qint64(0));
    }

    // A row's lines stand in its middle, with or without the token's name.
    void tokenRowLinesAreCentred_data()
    {
        // An empty name leaves the row with fewer lines of text, and what remains has to move to
        // the middle instead of keeping the place it has in a named row.
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << QStringLiteral("Dev Test Token");
        QTest::newRow("no name") << QString();
    }
    void tokenRowLinesAreCentred()
    {
        QFETCH(QString, name);
        TokenData token;
        token.symbol = QStringLiteral("DTT");
        token.name = name;
        ItemToken row(token, false, nullptr, {});
        // The row has to count as shown for isVisible() and for its layout to work, but no window
        // needs to appear on the screen.
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.resize(375, 72);
        row.show();
        QLabel *first = nullptr;
        QLabel *last = nullptr;
        for (QLabel *label : row.findChildren<QLabel *>()) {
            // Hidden or empty labels may still have a geometry. Counting them would shift the
            // measured block away from the text a person sees.
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // Labels may sit inside nested widgets, so their positions are mapped to the row
            // before they are compared.
            const QRect r(label->mapTo(&row, QPoint()), label->size());
            if (!first || r.top() < first->mapTo(&row, QPoint()).y())
                first = label;
            // QRect::bottom() is the last pixel row inside the rectangle, hence the - 1 on the
            // other side: a label at y 40 with height 20 has its bottom at 59.
            if (!last || r.bottom() > last->mapTo(&row, QPoint()).y() + last->height() - 1)
                last = label;
        }
        QVERIFY(first && last);
        const int top = first->mapTo(&row, QPoint()).y();
        const int bottom = last->mapTo(&row, QPoint()).y() + last->height();
        // Here bottom lies one past the last pixel, so lines from 16 to 56 have their middle at
        // 36, exactly half of 72. Two pixels are allowed for whole-number halving and font
        // metrics.
        QVERIFY2(std::abs((top + bottom) / 2 - row.height() / 2) <= 2,
                 qPrintable(QStringLiteral("lines %1..%2 in a row of %3").arg(top).arg(bottom).arg(row.height())));
    }

    void customTokenLookup()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        world.chainData.tokens.insert(FakeChainData::chainKey(kEvm, kChain),
                                      Json::array({Json{{"address", kKnown.toStdString()}, {"symbol", "KNOWN"},
                                                        {"decimals", 6}, {"name", "Known"}},
                                                   Json{{"address", kZeroAtService.toStdString()},
                                                        {"symbol", "ZSVC"}, {"decimals", 0}, {"name", "Zero"}}}));
        // On chain: the service's zero-decimals token says 18; an unknown one says 0 decimals.
        world.node.callResults[kZeroAtService.toLower()] = {{QStringLiteral("0x95d89b41"), abiString("ZCHAIN")},
                                                            {QStringLiteral("0x313ce567"), abiWord(18)}};
        // Each contract answers two calls, one with its symbol as a string and one with its
        // decimals as a word. The keys are lower-case addresses, so the mixed-case constants are
        // converted.
        world.node.callResults[kUnknown.toLower()] = {{QStringLiteral("0x95d89b41"), abiString("NODEC")},
                                                      {QStringLiteral("0x313ce567"), abiWord(0)}};
        world.open([](WalletHost *) { return new QWidget; });
        // Declared after the world and so destroyed before it, which the page needs because it
        // works on world.host.
        CustomTokenAddPage page(world.host.get(), world.account);
        page.lookupDelay = std::chrono::milliseconds(100);
        QVERIFY(!page.tokenInfoReady());
        QVERIFY(!page.confirmButton()->isEnabled());

        // A burst of typing gives one lookup after the last change.
        for (int n = 10; n <= kKnown.size(); n += 8)
            page.addressField()->setText(kKnown.left(n));
        // The loop sets prefixes of 10, 18, 26, 34 and 42 characters, so the text is already
        // complete here; this line keeps it complete if the step is changed.
        page.addressField()->setText(kKnown);
        // The event loop has not run since the first change, so the delay cannot have ended: a
        // count above 0 would mean a lookup made directly by typing.
        QCOMPARE(page.lookups(), 0);
        QTRY_COMPARE(page.lookups(), 1);
        QTRY_VERIFY(page.tokenInfoReady());
        QCOMPARE(page.symbolField()->text(), QStringLiteral("KNOWN"));
        QCOMPARE(page.decimalsField()->text(), QStringLiteral("6"));
        QVERIFY(page.confirmButton()->isEnabled());
        // More than twice the 100 ms delay, enough for a second lookup left over from the burst to
        // show itself.
        QTest::qWait(250);
        QCOMPARE(page.lookups(), 1);
        // From here on each lookup is awaited by hand: the typing's own lookup
        // would otherwise start while a slow one runs and take its place.
        page.lookupDelay = std::chrono::hours(1);

        // What the page says in words, besides its fields' own text: an
        // address that is none adds no line to it and no toast.
        const auto lines = [&page] {
            QStringList out;
            for (const QLabel *l : page.findChildren<QLabel *>())
                if (l->isVisible() && !l->text().isEmpty())
                    out << l->text();
            // Sorted, so that two readings compare equal whatever order the children are found in.
            out.sort();
            return out;
        };
        // Until the page is visible none of its labels is, and lines() would return empty lists
        // that match each other without proving anything.
        page.setVisible(true);
        // Taken while the token found above is still on the page, so the texts that are no address
        // are held against a page that has nothing to complain about.
        const QStringList plain = lines();

        struct Case
        {
            QString address;
            bool ready;
            QString symbol;
            QString decimals;
            bool notFoundToast;
        };
        // The last three are refused for different reasons: "0x1234" is too short, kKnown.mid(2)
        // has its 40 digits but no 0x, and the one made of 40 g's has the right length but no
        // hexadecimal digits.
        const QList<Case> cases{
            {kZeroAtService, true, QStringLiteral("ZCHAIN"), QStringLiteral("18"), false}, // 0 at the service: on chain
            {kUnknown, true, QStringLiteral("NODEC"), QStringLiteral("0"), false},         // on-chain 0 decimals is found
            {kNoCode, false, QString(), QString(), true},                                  // nothing anywhere
            // Not an address: no message.
            {QStringLiteral("0x1234"), false, QString(), QString(), false},
            {kKnown.mid(2), false, QString(), QString(), false},
            {QStringLiteral("0x") + QString(40, u'g'), false, QString(), QString(), false},
        };
        // All cases share one page, so a failing one also has to remove what the previous one
        // filled in: kNoCode comes right after NODEC and must leave the symbol field empty.
        for (const Case &c : cases) {
            world.toaster.messages.clear();
            page.addressField()->setText(c.address);
            // setText() only starts the one-hour delay; this call does the lookup and returns when
            // the fields and the button are up to date.
            await(page.updateButtonState());
            QCOMPARE(page.tokenInfoReady(), c.ready);
            QCOMPARE(page.symbolField()->text(), c.symbol);
            QCOMPARE(page.decimalsField()->text(), c.decimals);
            QCOMPARE(world.toaster.messages.contains(wt(u"token_info_not_found")), c.notFoundToast);
            if (!c.ready && !c.notFoundToast) {
                QVERIFY(world.toaster.messages.isEmpty());
                QCOMPARE(lines(), plain);
                QVERIFY(!page.confirmButton()->isEnabled());
            }
        }

        // The clear button empties everything and withdraws Confirm.
        page.addressField()->setText(kKnown);
        await(page.updateButtonState());
        QVERIFY(page.tokenInfoReady());
        // Nothing is awaited afterwards, so the fields and the ready state have to be reset within
        // the call.
        page.clearFields();
        QVERIFY(!page.tokenInfoReady());
        QVERIFY(page.symbolField()->text().isEmpty());

        // A scanned contract is looked up at once.
        world.host->routes().scanQrCode = [](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return kKnown; };
        const int before = page.lookups();
        // The typing delay is still one hour. A count higher by exactly one when scan() ends shows
        // that the scan does not go through the delay and does not look up twice.
        await(page.scan());
        QCOMPARE(page.lookups(), before + 1);
        QVERIFY(page.tokenInfoReady());
        world.host->routes().scanQrCode = standardWalletRoutes().scanQrCode;
    }

    // Each case gets a new page on the navigator, since a confirm closes the page. The address is
    // looked up first, then Confirm writes to the database, shows one toast and ends the route
    // with true, also when the token was listed already.
    void customTokenConfirm()
    {
        AssetsWorld world;
        QVERIFY(world.start());
        world.connectivity->setKind(QStringLiteral("none"));
        world.node.callResults[kUnknown.toLower()] = {{QStringLiteral("0x95d89b41"), abiString("NEW")},
                                                      {QStringLiteral("0x313ce567"), abiWord(8)}};
        world.addToken(kPopularA, QStringLiteral("LISTED"), QStringLiteral("Listed"), 0);
        // The final 0 stores the token as hidden. Confirming it has to bring the existing row back
        // to showStatus 1.
        world.addToken(kPopularB, QStringLiteral("HIDDEN"), QStringLiteral("Hidden"), 1, 18, 0, 0);
        world.node.callResults[kPopularA] = {{QStringLiteral("0x95d89b41"), abiString("LISTED")},
                                             {QStringLiteral("0x313ce567"), abiWord(18)}};
        world.node.callResults[kPopularB] = {{QStringLiteral("0x95d89b41"), abiString("HIDDEN")},
                                             {QStringLiteral("0x313ce567"), abiWord(18)}};
        world.open([](WalletHost *) { return new QWidget; });
        struct Case
        {
            QString address;
            QString toast;
            bool onHome;
        };
        const QList<Case> cases{
            {kPopularA, wt(u"token_exists"), false},    // listed already: no home row
            {kPopularB, wt(u"add_token_success"), true}, // hidden: listed again with a home row
            {kUnknown, wt(u"add_token_success"), true},  // new: stored as a custom token
        };
        for (const Case &c : cases) {
            auto *page = new CustomTokenAddPage(world.host.get(), world.account);
            page->lookupDelay = std::chrono::hours(1);
            QCoro::Task<QVariant> pushed = pushWalletPage(world.app->navigator(), page);
            page->addressField()->setText(c.address);
            await(page->updateButtonState());
            QVERIFY2(page->tokenInfoReady(), qPrintable(c.address));
            // Cleared after the lookup, so that only messages of the confirm itself are compared.
            world.toaster.messages.clear();
            await(page->onConfirmPressed());
            QCOMPARE(world.toaster.messages, QStringList{c.toast});
            // The route task ends when the page closes, so this also proves that the confirm
            // closed it. The checks after it read the database and no longer touch the page.
            QCOMPARE(await(std::move(pushed)), QVariant(true));
            QCOMPARE(world.homeTokens().contains(c.address.toLower()), c.onHome);
            const auto stored = world.db().tokens().oneTokenByChainAddress(kEvm, kChain, c.address).value();
            QVERIFY(stored);
            QCOMPARE(stored->showStatus, qint64(1));
        }
        // The unknown token had no row before. Symbol and decimals must be the contract's answers,
        // and source 1 is what puts it among the custom tokens.
        const auto added = world.db().tokens().oneTokenByChainAddress(kEvm, kChain, kUnknown).value();
        QCOMPARE(added->symbol, QStringLiteral("NEW"));
        QCOMPARE(added->decimals, qint64(8));
        QCOMPARE(added->source, qint64(1));
    }

    // The development script's token on a real local node: its contract is
    // looked up on chain, added, and its balance is read from the node.
    void devTokenOnLocalChain()
    {
        // Both tools are optional on a machine, so a missing one skips the test instead of failing
        // it.
        const QString anvil = qEnvironmentVariable("QV_ANVIL_PATH");
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (!QFileInfo(anvil).isExecutable() || python.isEmpty())
            QSKIP("anvil (third_party/anvil) or python3 is missing");
        const quint16 port = qv::test::ownFreePort();
        QProcess node;
        // The node runs under kChain, the same chain the wallet's rows use, and on a port of its
        // own so that another running node is not in the way.
        node.start(anvil, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                           QString::number(port), QStringLiteral("--chain-id"), kChain, QStringLiteral("--silent")});
        QVERIFY(node.waitForStarted(5000));
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QProcess deploy;
        QString contract;
        // The node accepts connections some time after its process has started, so the script is
        // simply run again until it succeeds: up to 50 times with 200 ms between failures, about
        // 10 seconds of pauses.
        for (int attempt = 0; attempt < 50 && contract.isEmpty(); ++attempt) {
            deploy.start(python, {qEnvironmentVariable("QV_DEPLOY_TOKEN"), QStringLiteral("--node"), url});
            QVERIFY(deploy.waitForFinished(20000));
            // The contract's address is the last line the script prints. An empty output leaves
            // contract empty and leads to another attempt.
            if (deploy.exitCode() == 0)
                contract = QString::fromUtf8(deploy.readAllStandardOutput()).trimmed().split(u'\n').last();
            else
                QTest::qWait(200); // the node is still starting
        }
        QVERIFY2(contract.startsWith(QStringLiteral("0x")), deploy.readAllStandardError().constData());

        AssetsWorld world;
        // Set before start(), so that the world is set up with the real node's address.
        world.rpcUrl = url;
        QVERIFY(world.start());
        world.addBalance(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("0"), std::nullopt);
        world.open([](WalletHost *) { return new QWidget; });
        auto *page = new CustomTokenAddPage(world.host.get(), world.account);
        page->lookupDelay = std::chrono::hours(1);
        QCoro::Task<QVariant> pushed = pushWalletPage(world.app->navigator(), page);
        page->addressField()->setText(contract);
        // This test gives the chain-data service no tokens, so DTT and 18 have to come from the
        // contract.
        await(page->updateButtonState());
        QCOMPARE(page->symbolField()->text(), QStringLiteral("DTT"));
        QCOMPARE(page->decimalsField()->text(), QStringLiteral("18"));
        await(page->onConfirmPressed());
        QCOMPARE(await(std::move(pushed)), QVariant(true));

        await(world.assets()->getAssets(true));
        QString balance;
        for (const AddressBalanceData &row : world.assets()->assets()) {
            // Compared without regard to case, because the script and the wallet may spell the
            // same address differently.
            if (row.tokenAddress.compare(contract, Qt::CaseInsensitive) == 0)
                balance = row.balance;
        }
        // A figure in whole tokens: the 18 decimals have already been taken out of what the
        // contract reports.
        QCOMPARE(balance, QStringLiteral("1000000"));
        node.terminate();
        QVERIFY2(node.waitForFinished(3000), "anvil ended when asked to");
    }
};

QV_TEST_MAIN(TestWalletTokenPages)

} // namespace tst_wallet_token_pages

#include "tst_wallet_token_pages.moc"
