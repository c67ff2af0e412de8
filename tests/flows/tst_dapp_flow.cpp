#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace dapp_flow {

using namespace qv::flows;

namespace {

const QString kPassword = QStringLiteral("Flow-pass-1");
// anvil's first development account, as the page's provider reports it.
const QString kAccount = QStringLiteral("0xf39fd6e51aad88f6f4ce6ab8827279cfffb92266");
// The development server's DApp payment PIN.
const QString kPayPin = QStringLiteral("123456");

// The text of the development server's DApp page's answer box.
QString pageOut(Person &person)
{
    return person.pageText(QStringLiteral("#out"));
}

// Waits until the page's answer box starts with `label`, its first line other
// than `pending` (what the page shows while it waits for the wallet, when that
// starts with `label` too); fails with what it shows.
FlowStep pageAnswer(Person &person, const QString &label, int timeoutMs = 60000, const QString &pending = {})
{
    const auto quoted = [](QString text) { return text.replace(u'\'', QStringLiteral("\\'")); };
    const FlowStep step = person.pageWait(
        QStringLiteral("var e = document.getElementById('out'); return e && e.textContent.indexOf('%1') === 0"
                       " && e.textContent.split('\\n')[0] !== '%2';")
            .arg(quoted(label), quoted(pending)),
        {}, timeoutMs);
    if (!step.ok)
        return FlowStep::failure(QStringLiteral("the page never answered \"%1\"; it shows: %2").arg(label, pageOut(person)));
    return step;
}

// Waits until `answered` holds, entering the wallet's password whenever the wallet asks for it on the way (it may
// still hold the password, and on a busy machine it may ask late): the wait ends on what the page shows, not on time.
FlowStep passwordUntil(Person &person, const std::function<bool()> &answered, int timeoutMs = 90000)
{
    const Target prompt = Target::byName(QStringLiteral("input-password-dialog"));
    const QDeadlineTimer deadline(patience(timeoutMs));
    while (!answered()) {
        if (deadline.hasExpired())
            return FlowStep::failure(QStringLiteral("the page never answered; it shows: %1").arg(pageOut(person)));
        if (!QTest::qWaitFor([&] { return person.sees(prompt); }, 500))
            continue;
        QV_STEP(person.clickByName(QStringLiteral("input-password-field")));
        QV_STEP(person.typeText(kPassword));
        QV_STEP(person.clickByName(QStringLiteral("input-password-confirm")));
        QV_STEP(person.waitGone(prompt, 30000));
    }
    return {};
}

// The page's answer box starts with `label`.
std::function<bool()> answerStartsWith(Person &person, const QString &label)
{
    return [&person, label] { return pageOut(person).startsWith(label); };
}

// The DApp center's search: `query` typed, the DApp of `name` chosen.
FlowStep openFromSearch(Person &person, const QString &query, const QString &name)
{
    QV_STEP(openRail(person, "nav.apps"));
    // The search page may still be open from an earlier search.
    if (!person.sees(Target::byName(QStringLiteral("dappSearchField"))))
        QV_STEP(person.clickByName(QStringLiteral("dappSearchEntry")));
    QV_STEP(person.clickByName(QStringLiteral("dappSearchField")));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.typeText(query));
    QV_STEP(person.pressKey(QStringLiteral("Return")));
    QV_STEP(person.click(Target{QStringLiteral("dappSearchResult"), name}, 30000));
    return {};
}

// A request sheet's confirm, scrolled to, once it can be pressed (a
// transaction's fee loads first).
FlowStep confirmSheet(Person &person)
{
    return person.click(Target::byName(QStringLiteral("web3SheetConfirm")), 30000);
}

bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts)
        if (t.contains(part))
            return true;
    return false;
}

// What the page's eth_accounts answers now: "accounts <first or none>".
FlowStep pageAccounts(Person &person, QString *answer)
{
    const FlowStep step = person.pageWait(
        QStringLiteral("if (window.__flowAccounts === undefined) { window.__flowAccounts = null;"
                       " window.ethereum.request({method: 'eth_accounts'}).then("
                       "function (a) { window.__flowAccounts = 'accounts ' + (a[0] || 'none'); },"
                       " function (e) { window.__flowAccounts = 'failed ' + e.code; }); }"
                       " var v = window.__flowAccounts; if (v) window.__flowAccounts = undefined; return v;"),
        {}, 15000);
    if (step.ok)
        *answer = step.result.value(QStringLiteral("value")).toString();
    return step;
}

} // namespace

// The DApp center and DApps as a person uses them against the development
// server and its local chain: finding a DApp, a web3 DApp's page (ethers.js)
// connecting, signing and sending through the wallet's sheets, a first-party
// DApp's authorization and its revocation, a payment with the PIN, and the
// DApp browser's tabs.
class TstDappFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void centerFindsAndOpensADapp();
    void web3PageConnectsSignsAndSends();
    void favouriteFromTheMenu();
    void browserTabs();
    void quorvexSessionListsEveryDapp();
    void authorizationRevoked();
    void paymentWithPin();

private:
    FlowWorld m_world;
    Person *m_ann = nullptr;
};

void TstDappFlow::initTestCase()
{
    QVERIFY2(m_world.start({.anvil = true}), qPrintable(m_world.error()));
    m_ann = &m_world.local(QStringLiteral("ann"));
    QV_FLOW(signInByEmail(*m_ann, QStringLiteral("ann@flows.test")));
    QV_FLOW(importPhraseWallet(*m_ann, kAnvilPhrase, QStringLiteral("Anvil"), kPassword));
}

// A failed flow leaves its windows as pictures in QV_FLOW_SHOTS when set.
void TstDappFlow::cleanup()
{
    const QString dir = qEnvironmentVariable("QV_FLOW_SHOTS");
    if (QTest::currentTestFailed() && !dir.isEmpty() && m_ann)
        m_ann->screenshot(dir, QString::fromLatin1(QTest::currentTestFunction()));
}

// The home lists the seeded DApps; the search finds the web3 one by a word of
// its name, and it opens in a window of its own on its page.
void TstDappFlow::centerFindsAndOpensADapp()
{
    Person &ann = *m_ann;
    QV_FLOW(openRail(ann, "nav.apps"));
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("dappGridItem"), QStringLiteral("Token Swap")}, 30000));
    // A Qv.Vuru session lists the web3 DApps only.
    QCOMPARE(ann.count(Target::byName(QStringLiteral("dappGridItem"))), 1);
    QV_FLOW(openFromSearch(ann, QStringLiteral("Swap"), QStringLiteral("Token Swap")));
    QV_FLOW(ann.pageWait(QStringLiteral("return document.title === 'Token Swap' && typeof ethers !== 'undefined';"), {},
                         60000));
    QVERIFY2(pageOut(ann).startsWith(QLatin1String("Served by qv_devserver. ethers 6.")), qPrintable(pageOut(ann)));
    // The page found its wallet when it started (before any of its scripts ran).
    const FlowStep atStart = ann.pageWait(QStringLiteral("return document.body.getAttribute('data-wallet-at-start') + ' '"
                                                         " + document.body.getAttribute('data-announced-at-start');"));
    QV_FLOW(atStart);
    QCOMPARE(atStart.result.value(QStringLiteral("value")).toString(), QStringLiteral("yes org.qvlife.wallet"));
}

// Connect, a message, typed data (refused once, then signed) and a
// transaction that mines on the local chain; each sheet shows what is signed
// and the page checks each answer with ethers.js.
void TstDappFlow::web3PageConnectsSignsAndSends()
{
    Person &ann = *m_ann;
    QV_FLOW(ann.pageClick(QStringLiteral("#connect")));
    QV_FLOW(ann.waitForName(QStringLiteral("dappConnectSheet")));
    // The sheet names the whole origin: scheme, host and port.
    QVERIFY2(anyContains(ann.readTexts(QStringLiteral("dappConnectSheet")), QStringLiteral("http://127.0.0.1:")),
             qPrintable(ann.readTexts(QStringLiteral("dappConnectSheet")).join(u'|')));
    QV_FLOW(ann.clickByName(QStringLiteral("web3SheetConfirm"), QStringLiteral("dappConnectSheet")));
    QV_FLOW(pageAnswer(ann, QStringLiteral("connected")));
    QVERIFY2(pageOut(ann).contains(kAccount), qPrintable(pageOut(ann)));

    // A reload keeps the connection: the reloaded page's eth_accounts gives
    // the account, and connecting again asks nothing.
    QV_FLOW(ann.pageWait(QStringLiteral("window.__flowBeforeReload = true; return true;")));
    QV_FLOW(ann.clickByName(QStringLiteral("browserRefresh")));
    QV_FLOW(ann.pageWait(QStringLiteral("return !window.__flowBeforeReload && document.title === 'Token Swap'"
                                        " && typeof ethers !== 'undefined';"),
                         {}, 60000));
    QString accounts;
    QV_FLOW(pageAccounts(ann, &accounts));
    QCOMPARE(accounts, QStringLiteral("accounts ") + kAccount);
    QV_FLOW(ann.pageClick(QStringLiteral("#connect")));
    QV_FLOW(pageAnswer(ann, QStringLiteral("connected"), 15000));
    QVERIFY(!ann.sees(Target::byName(QStringLiteral("dappConnectSheet"))));

    // A personal message: the sheet shows it as text.
    QV_FLOW(ann.pageClick(QStringLiteral("#sign")));
    QV_FLOW(ann.waitForName(QStringLiteral("web3Dialog")));
    QTRY_VERIFY2_WITH_TIMEOUT(ann.readTexts(QStringLiteral("web3Dialog")).contains(QStringLiteral("hello")),
                              qPrintable(ann.readTexts(QStringLiteral("web3Dialog")).join(u'|')), 15000);
    QV_FLOW(confirmSheet(ann));
    QV_FLOW(passwordUntil(ann, answerStartsWith(ann, QStringLiteral("signature"))));
    QV_FLOW(pageAnswer(ann, QStringLiteral("signature")));
    QVERIFY2(pageOut(ann).endsWith(QLatin1String("recovered by ethers: the account")), qPrintable(pageOut(ann)));

    // Typed data: refused, the page gets 4001; then signed.
    QV_FLOW(ann.pageClick(QStringLiteral("#typed")));
    QV_FLOW(ann.waitForName(QStringLiteral("web3Dialog")));
    // The typed data's fields as rows: each name beside its value.
    QTRY_VERIFY2_WITH_TIMEOUT(ann.readTexts(QStringLiteral("web3Dialog")).join(u'|').contains(
                                  QStringLiteral("name|Ether Mail|version|1")),
                              qPrintable(ann.readTexts(QStringLiteral("web3Dialog")).join(u'|')), 15000);
    QVERIFY2(!anyContains(ann.readTexts(QStringLiteral("web3Dialog")), QStringLiteral("\"contents\"")),
             qPrintable(ann.readTexts(QStringLiteral("web3Dialog")).join(u'|')));
    QV_FLOW(ann.clickByName(QStringLiteral("web3SheetCancel")));
    QV_FLOW(pageAnswer(ann, QStringLiteral("typed data failed")));
    QVERIFY2(pageOut(ann).section(u'\n', 1).startsWith(QLatin1String("4001 ")), qPrintable(pageOut(ann)));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("web3Dialog"))));
    QV_FLOW(ann.pageClick(QStringLiteral("#typed")));
    QV_FLOW(confirmSheet(ann));
    QV_FLOW(passwordUntil(ann, answerStartsWith(ann, QStringLiteral("typed data signature"))));
    QV_FLOW(pageAnswer(ann, QStringLiteral("typed data signature")));
    QVERIFY2(pageOut(ann).endsWith(QLatin1String("recovered by ethers: the account")), qPrintable(pageOut(ann)));

    // 0.001 ETH to itself: the page waits for the receipt.
    QV_FLOW(ann.pageClick(QStringLiteral("#send")));
    QV_FLOW(ann.waitForName(QStringLiteral("web3Dialog"), 30000));
    // The fee is estimated on the node first; its tiers show then (Confirm
    // before that only says the fee is still coming).
    QV_FLOW(ann.waitForName(QStringLiteral("web3FeeTier_standard"), 30000));
    QV_FLOW(confirmSheet(ann));
    QV_FLOW(passwordUntil(ann, [&ann] {
        const QString out = pageOut(ann);
        return out.contains(QLatin1String("status")) || out.contains(QLatin1String("failed"));
    }));
    QV_FLOW(ann.pageWait(QStringLiteral("var t = document.getElementById('out').textContent;"
                                        "return t.indexOf('status') >= 0 || t.indexOf('failed') >= 0;"),
                         {}, 90000));
    QVERIFY2(pageOut(ann).endsWith(QLatin1String("status 1")), qPrintable(pageOut(ann)));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("web3Dialog"))));

    // A contract deployment (no recipient) is refused at once: the screen
    // says why, no sheet opens, and the page gets an error it can show.
    const FlowStep deploy = ann.pageWait(
        QStringLiteral("if (window.__flowDeploy === undefined) { window.__flowDeploy = null;"
                       " new ethers.BrowserProvider(window.ethereum).getSigner().then(function (s) {"
                       " return s.sendTransaction({data: '0x6080604052348015600f57600080fd5b50603f80601d6000396000f3fe'}); })"
                       ".then(function () { window.__flowDeploy = 'sent'; }, function (e) {"
                       " var inner = e.error || (e.info && e.info.error) || e;"
                       " window.__flowDeploy = 'refused ' + inner.code + ' ' + inner.message; }); }"
                       " return window.__flowDeploy;"),
        {}, 30000);
    QV_FLOW(deploy);
    QCOMPARE(deploy.result.value(QStringLiteral("value")).toString(),
             QStringLiteral("refused -32602 Creating contracts is not supported"));
    QV_FLOW(ann.waitForVisible(Target::byText(walletUi("contract_creation_unsupported"), QStringLiteral("app-toast"))));
    QVERIFY(!ann.sees(Target::byName(QStringLiteral("web3Dialog"))));
}

// The DApp window's menu offers Favorite; the toast says it was added once
// the wallet has stored it.
void TstDappFlow::favouriteFromTheMenu()
{
    Person &ann = *m_ann;
    QV_FLOW(ann.clickByName(QStringLiteral("browserMore")));
    QV_FLOW(ann.clickByName(QStringLiteral("browserMenu_favorite")));
    QV_FLOW(ann.waitForVisible(Target::byText(walletUi("favorite_success"), QStringLiteral("app-toast"))));
    QVERIFY(!ann.sees(Target::byName(QStringLiteral("browserMenuSheet"))));
}

// The DApp window's tabs: a second tab from the grid's "+", the grid lists
// both, one closed from its card, the other shown; the last tab's X closes
// the window, and opening the DApp again shows its page, not an empty window.
// A connection lasts for the window: its other tabs connect without a sheet,
// the reopened window asks again.
void TstDappFlow::browserTabs()
{
    Person &ann = *m_ann;
    const Target item = Target::byName(QStringLiteral("webviewTabGridItem"));
    QV_FLOW(ann.clickByName(QStringLiteral("browserTabCount")));
    QV_FLOW(ann.waitForName(QStringLiteral("webviewTabsView")));
    QCOMPARE(ann.count(item), 1);
    QV_FLOW(ann.clickByName(QStringLiteral("tabsNewTab")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("webviewTabsView"))));
    QV_FLOW(ann.pageWait(QStringLiteral("return document.title === 'Token Swap';"), {}, 60000));
    // The page's origin stays connected for as long as the window is open: a
    // new tab on it connects without asking again.
    QV_FLOW(ann.pageClick(QStringLiteral("#connect")));
    QV_FLOW(pageAnswer(ann, QStringLiteral("connected"), 15000));
    QVERIFY2(pageOut(ann).contains(kAccount), qPrintable(pageOut(ann)));
    QVERIFY(!ann.sees(Target::byName(QStringLiteral("dappConnectSheet"))));
    QV_FLOW(ann.clickByName(QStringLiteral("browserTabCount")));
    QV_FLOW(ann.waitForName(QStringLiteral("webviewTabsView")));
    QTRY_COMPARE(ann.count(item), 2);
    // The close mark in a card's top-right corner.
    QV_FLOW(ann.clickAt(item, QPoint(-20, 20)));
    QTRY_COMPARE(ann.count(item), 1);
    QV_FLOW(ann.clickByName(QStringLiteral("webviewTabGridItem")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("webviewTabsView"))));
    QV_FLOW(ann.pageWait(QStringLiteral("return document.title === 'Token Swap';"), {}, 60000));

    // The X of the app bar's capsule on the last tab closes the window; the
    // DApp opens again on its page.
    QV_FLOW(ann.clickAt(Target::byName(QStringLiteral("browserWidget")), QPoint(30, 28)));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("dappWeb3HostPage")), 30000));
    QV_FLOW(openFromSearch(ann, QStringLiteral("Token"), QStringLiteral("Token Swap")));
    QV_FLOW(ann.pageWait(QStringLiteral("return document.title === 'Token Swap' && !!document.getElementById('connect');"),
                         {}, 60000));
    // Connections end with the window: the reopened page holds no address
    // until the user connects it again.
    const FlowStep accounts = ann.pageWait(
        QStringLiteral("if (window.__flowAccounts === undefined) { window.__flowAccounts = null;"
                       " window.ethereum.request({method: 'eth_accounts'}).then("
                       "function (a) { window.__flowAccounts = 'accounts ' + a.length; },"
                       " function (e) { window.__flowAccounts = 'failed ' + e.code; }); }"
                       " return window.__flowAccounts;"),
        {}, 15000);
    QV_FLOW(accounts);
    QCOMPARE(accounts.result.value(QStringLiteral("value")).toString(), QStringLiteral("accounts 0"));
    QV_FLOW(ann.pageClick(QStringLiteral("#connect")));
    QV_FLOW(ann.waitForName(QStringLiteral("dappConnectSheet")));
    QV_FLOW(ann.clickByName(QStringLiteral("web3SheetConfirm"), QStringLiteral("dappConnectSheet")));
    QV_FLOW(pageAnswer(ann, QStringLiteral("connected")));
}

// Signed in again with a Quorvex account, the DApp center lists every DApp.
void TstDappFlow::quorvexSessionListsEveryDapp()
{
    Person &ann = *m_ann;
    QV_FLOW(ann.clickByName(QStringLiteral("shell-logout")));
    QV_FLOW(ann.waitForName(QStringLiteral("login-page"), 30000));
    if (!ann.sees(Target::byName(QStringLiteral("login-email"))))
        QV_FLOW(ann.clickByName(QStringLiteral("login-mode-link")));
    // The switcher's second half.
    QV_FLOW(ann.clickAt(Target::byName(QStringLiteral("login-provider-switcher")), QPoint(-40, 20)));
    QV_FLOW(signInByEmail(ann, QStringLiteral("ann@flows.test")));
    QV_FLOW(openRail(ann, "nav.apps"));
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("dappGridItem"), QStringLiteral("Pro Notes")}, 30000));
    QTRY_COMPARE(ann.count(Target::byName(QStringLiteral("dappGridItem"))), 6);
}

// A first-party DApp's sign-in asks for the scopes; once allowed, the DApp
// center's authorizations list it and revoking it takes it off the list.
void TstDappFlow::authorizationRevoked()
{
    Person &ann = *m_ann;
    QV_FLOW(openRail(ann, "nav.apps"));
    QV_FLOW(ann.click(Target{QStringLiteral("dappGridItem"), QStringLiteral("Pro Notes")}, 30000));
    QV_FLOW(ann.pageWait(QStringLiteral("return document.title === 'Pro Notes' && !!document.getElementById('auth');"), {},
                         60000));
    QV_FLOW(ann.pageClick(QStringLiteral("#auth")));
    QV_FLOW(ann.waitForName(QStringLiteral("dappAuthSheet"), 30000));
    QV_FLOW(ann.clickByName(QStringLiteral("dappAuthAllow")));
    QV_FLOW(pageAnswer(ann, QStringLiteral("auth: authorization code received")));
    QV_FLOW(ann.clickByName(QStringLiteral("dappClose")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("dappWebViewPage"))));

    QV_FLOW(openRail(ann, "nav.apps"));
    QV_FLOW(ann.clickByName(QStringLiteral("dappAuthButton")));
    QV_FLOW(ann.waitForName(QStringLiteral("dappAuthCard"), 30000));
    QVERIFY2(anyContains(ann.readTexts(QStringLiteral("dappAuthCard")), QStringLiteral("Pro Notes")),
             qPrintable(ann.readTexts(QStringLiteral("dappAuthCard")).join(u'|')));
    QV_FLOW(ann.clickByName(QStringLiteral("dappRevoke")));
    QV_FLOW(ann.clickByText(ui("dapp.confirmRevoke")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("dappAuthCard")), 30000));
    QV_FLOW(ann.waitForName(QStringLiteral("dappAuthEmpty")));
    QV_FLOW(ann.clickByName(QStringLiteral("dappBack"), QStringLiteral("dappAuthPage")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("dappAuthPage"))));
}

// The payment sheet: a wrong PIN is said in the sheet, which stays for
// another try; the right one pays and the page gets the outcome.
void TstDappFlow::paymentWithPin()
{
    Person &ann = *m_ann;
    QV_FLOW(openFromSearch(ann, QStringLiteral("Pay"), QStringLiteral("Pay Demo")));
    QV_FLOW(ann.pageWait(QStringLiteral("return document.title === 'Pay Demo' && !!document.getElementById('pay');"), {},
                         60000));
    QV_FLOW(ann.pageClick(QStringLiteral("#pay")));
    QV_FLOW(ann.waitForName(QStringLiteral("dappPaymentSheet"), 30000));
    QVERIFY2(anyContains(ann.readTexts(QStringLiteral("dappPaymentSheet")), QStringLiteral("9.90")),
             qPrintable(ann.readTexts(QStringLiteral("dappPaymentSheet")).join(u'|')));
    for (const QChar digit : QStringLiteral("654321"))
        QV_FLOW(ann.clickByName(QStringLiteral("dappKey") + digit));
    QV_FLOW(ann.clickByName(QStringLiteral("dappConfirmPay")));
    QV_FLOW(ann.waitForName(QStringLiteral("dappPinError"), 30000));
    QVERIFY(ann.sees(Target::byName(QStringLiteral("dappPaymentSheet"))));
    for (const QChar digit : kPayPin)
        QV_FLOW(ann.clickByName(QStringLiteral("dappKey") + digit));
    QV_FLOW(ann.clickByName(QStringLiteral("dappConfirmPay")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("dappPaymentSheet")), 30000));
    // The page says "payment under way" until the wallet answers.
    QV_FLOW(pageAnswer(ann, QStringLiteral("payment"), 60000, QStringLiteral("payment under way")));
    QVERIFY2(pageOut(ann).contains(QLatin1String("SUCCESS")) && !pageOut(ann).startsWith(QLatin1String("payment failed")),
             qPrintable(pageOut(ann)));
    QV_FLOW(ann.clickByName(QStringLiteral("dappClose")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("dappWebViewPage"))));
}

QV_TEST_MAIN(TstDappFlow)

} // namespace dapp_flow

#include "tst_dapp_flow.moc"
