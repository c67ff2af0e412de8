#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"

#include "app/wallet/pages/qr/qr_frame_reader.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <memory>

namespace wallet_flow {

using namespace qv::flows;

namespace {

const QString kPassword = QStringLiteral("flow1234");
// The first account of the local chain's phrase.
const QString kAnvilAddress = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
const QString kAnvilKey = QStringLiteral("0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");

} // namespace

// A failed step leaves the windows as PNG files in QV_FLOW_SHOTS (when set).
#define WALLET_FLOW(person, step)                                                                            \
    do {                                                                                                     \
        const ::qv::flows::FlowStep walletStep_ = (step);                                                    \
        if (!walletStep_.ok) {                                                                               \
            if (!qEnvironmentVariableIsEmpty("QV_FLOW_SHOTS"))                                               \
                (person).screenshot(qEnvironmentVariable("QV_FLOW_SHOTS"), QString::fromLatin1(Q_FUNC_INFO).section(u':', -1)); \
            QFAIL(qPrintable(walletStep_.message));                                                          \
        }                                                                                                    \
    } while (false)

// Wendy uses the wallet of the Assets tab against the local chain: a wallet
// made with its phrase quiz, the funded development phrase imported beside it,
// and the two wallets switched between. The slots run in order, each on the
// wallets the one before left; each starts on the dashboard (or the
// onboarding before the first wallet), whatever screen the one before left.
class TstWalletFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void createWalletWithPhraseQuizThenImportPhrase();
    void switchBetweenWallets();
    void receiveShowsTheAddressAndItsQrCode();
    void sendTwoEthOnTheFastTierToTheOtherWallet();
    void sendPageSaysWhatIsWrongWithItsInputs();
    void exportPrivateKeyAfterThePassword();
    void subWalletsOneThenABatch();
    void renameWallet();
    void addACustomNodeAndSwitchToIt();
    void addACustomNetwork();
    void addATokenByContractThenHideIt();
    void quorvexSessionListsTheLocalChain();
    void cleanupTestCase();

private:
    std::unique_ptr<FlowWorld> m_world;
    Person *m_wendy = nullptr;
    QStringList m_phrase;
    // Read off the receive page of the made wallet.
    QString m_madeAddress;
    // A second local chain (id 1337) for the custom network.
    QProcess m_secondChain;
    QString m_secondChainUrl;
};

void TstWalletFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start({.anvil = true}), qPrintable(m_world->error()));
    m_wendy = &m_world->local(QStringLiteral("wendy"));
    QV_FLOW(signInByEmail(*m_wendy, QStringLiteral("wendy@flows.test")));
}

void TstWalletFlow::cleanup()
{
    shootFailedCase({m_wendy});
}

void TstWalletFlow::init()
{
    WALLET_FLOW(*m_wendy, m_wendy->resetScreen());
    WALLET_FLOW(*m_wendy, openWallet(*m_wendy));
}

void TstWalletFlow::cleanupTestCase()
{
    m_world.reset();
    if (m_secondChain.state() != QProcess::NotRunning) {
        m_secondChain.terminate();
        if (!m_secondChain.waitForFinished(5000))
            m_secondChain.kill();
    }
}

void TstWalletFlow::createWalletWithPhraseQuizThenImportPhrase()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, openWallet(wendy));
    WALLET_FLOW(wendy, createFirstWallet(wendy, kPassword, &m_phrase));
    // Backed up through the quiz: no warning on the dashboard.
    QVERIFY(!wendy.sees(Target::byName(QStringLiteral("dashboard-not-backed-up"))));
    const QStringList created = wendy.readTexts(QStringLiteral("dashboard-overview"));

    WALLET_FLOW(wendy, importPhraseWallet(wendy, kAnvilPhrase, QStringLiteral("Anvil"), kPassword));
    // The imported wallet is the current one: its name and its address.
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Anvil"), QStringLiteral("dashboard-account"))));
    QString chip;
    QTRY_VERIFY2_WITH_TIMEOUT((chip = wendy.readTexts(QStringLiteral("dashboard-address")).join(u' ')).contains(kAnvilAddress.left(6))
                                  && chip.contains(kAnvilAddress.right(4)),
                              qPrintable(chip), patience(kWaitMs));
    QTRY_VERIFY2_WITH_TIMEOUT(created != wendy.readTexts(QStringLiteral("dashboard-overview")), qPrintable(created.join(u'|')),
                              patience(kWaitMs));
}

void TstWalletFlow::switchBetweenWallets()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-switch-wallet")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("chain-wallet-selection")));
    // Both wallets of the local chain are listed (the rows come after the
    // sheet): the made one by its default name.
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("ETH-0"), QStringLiteral("chain-wallet-selection"))));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Anvil"), QStringLiteral("chain-wallet-selection"))));
    WALLET_FLOW(wendy, wendy.clickByText(QStringLiteral("ETH-0"), QStringLiteral("chain-wallet-selection")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("chain-wallet-selection"))));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("ETH-0"), QStringLiteral("dashboard-account"))));
    // And back to the funded one, which the send below starts from.
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-switch-wallet")));
    WALLET_FLOW(wendy, wendy.clickByText(QStringLiteral("Anvil"), QStringLiteral("chain-wallet-selection")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Anvil"), QStringLiteral("dashboard-account"))));
}

namespace {

// Back from the page on top of the wallet's navigator.
FlowStep back(Person &person, const QString &page)
{
    QV_STEP(person.clickByName(QStringLiteral("wallet-app-bar-back"), page));
    return person.waitGone(Target::byName(page));
}

// The wallet of that name made current from the dashboard's switcher.
FlowStep switchTo(Person &person, const QString &name)
{
    QV_STEP(person.clickByName(QStringLiteral("dashboard-switch-wallet")));
    QV_STEP(person.clickByText(name, QStringLiteral("chain-wallet-selection")));
    QV_STEP(person.waitGone(Target::byName(QStringLiteral("chain-wallet-selection"))));
    return person.waitForVisible(Target::byText(name, QStringLiteral("dashboard-account")));
}

// The send page of the chain coin, opened from the dashboard.
FlowStep openSendPage(Person &person)
{
    QV_STEP(person.clickByName(QStringLiteral("chip-send")));
    QV_STEP(person.clickByText(QStringLiteral("ETH"), QStringLiteral("token-selection-list")));
    return person.waitForName(QStringLiteral("transfer-page"));
}

// The coin balance of the current wallet as its send page says it ("2"), or
// empty when the page could not be opened.
QString coinBalance(Person &person)
{
    if (!openSendPage(person).ok)
        return {};
    const QString line = person.readTexts(QStringLiteral("transfer-balance")).value(0);
    if (!back(person, QStringLiteral("transfer-page")).ok)
        return {};
    return line.section(QStringLiteral("  "), 1).section(u' ', 0, 0);
}

// Tries a check of several steps until it holds, for up to `ms` (the try
// itself may take seconds, so QTRY's count of polls would not bound it).
[[nodiscard]] bool eventually(const std::function<bool()> &check, int ms = 40000)
{
    QElapsedTimer waited;
    waited.start();
    while (!check()) {
        if (waited.elapsed() > patience(ms))
            return false;
        QTest::qWait(1000);
    }
    return true;
}

// Texts as read, without the zero-width breaks long values carry for wrapping.
QStringList plainTexts(QStringList texts)
{
    for (QString &t : texts)
        t.remove(QChar(0x200B));
    return texts;
}

} // namespace

// The receive page of each wallet shows its address, and its QR code, read as
// a phone reads it off the screen, carries that address.
void TstWalletFlow::receiveShowsTheAddressAndItsQrCode()
{
    Person &wendy = *m_wendy;
    for (const QString &name : {QStringLiteral("Anvil"), QStringLiteral("ETH-0")}) {
        WALLET_FLOW(wendy, switchTo(wendy, name));
        WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("chip-receive")));
        WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("receive-qr-code")));
        QString address;
        QTRY_VERIFY2_WITH_TIMEOUT((address = wendy.readTexts(QStringLiteral("receive-address")).value(0).trimmed()).startsWith(QLatin1String("0x"))
                                      && address.size() == 42,
                                  qPrintable(address), patience(kWaitMs));
        if (name == QLatin1String("Anvil"))
            QCOMPARE(address.toLower(), kAnvilAddress.toLower());
        else
            m_madeAddress = address;
        const QImage code = wendy.picture(QStringLiteral("receive-qr-code"));
        QVERIFY(!code.isNull());
        const QStringList read = qv::wallet::readQrTexts(code);
        QVERIFY2(read.size() == 1 && read.first().contains(address, Qt::CaseInsensitive), qPrintable(read.join(u'|')));
        WALLET_FLOW(wendy, back(wendy, QStringLiteral("receive-page")));
    }
    QVERIFY(m_madeAddress.toLower() != kAnvilAddress.toLower());
}

// 2 ETH from the funded wallet to the made one, the fee tier changed to Fast
// first: the sender's balance drops, the receiver's shows 2, both histories
// list the transfer and its detail names both ends and, once mined, success.
void TstWalletFlow::sendTwoEthOnTheFastTierToTheOtherWallet()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("Anvil")));
    WALLET_FLOW(wendy, openSendPage(wendy));
    QTRY_COMPARE_WITH_TIMEOUT(wendy.readTexts(QStringLiteral("transfer-balance")).join(u'|'),
                              walletUi("wallet_balance") + QStringLiteral("  10000 ETH"), patience(kWaitMs));
    // The recipient chosen among the user's own wallets.
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("transfer-select-wallet")));
    WALLET_FLOW(wendy, wendy.clickByText(QStringLiteral("ETH-0"), QStringLiteral("wallet-selection")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(m_madeAddress, QStringLiteral("transfer-recipient"))));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("transfer-amount")));
    WALLET_FLOW(wendy, wendy.typeText(QStringLiteral("2")));
    // The tiers arrive; Fast is chosen in the sheet and shows on the page.
    WALLET_FLOW(wendy, wendy.click(Target::byName(QStringLiteral("transfer-fee-card")), 30000));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("network-fee-dialog")));
    WALLET_FLOW(wendy, wendy.click(Target{{}, walletUi("network_fee_fast") + u' ', QStringLiteral("network-fee-dialog"), true}));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("network-fee-confirm")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("network-fee-dialog"))));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target{QStringLiteral("transfer-fee-card"), walletUi("network_fee_fast") + u' ', {}, true}));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("transfer-confirm")));
    WALLET_FLOW(wendy, answerWalletPassword(wendy, kPassword));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("transfer-page")), 60000));

    // The sender: 2 and the fee less.
    QString balance;
    QVERIFY2(eventually([&] { return (balance = coinBalance(wendy)).startsWith(QLatin1String("9997.99")); }), qPrintable(balance));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("chip-history")));
    WALLET_FLOW(wendy, wendy.click(Target{QStringLiteral("transaction-row"), QStringLiteral("-2"), {}, true}, 30000));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("transaction-detail-page")));
    QStringList detail = plainTexts(wendy.readTexts(QStringLiteral("transaction-detail-page")));
    QVERIFY2(detail.contains(QStringLiteral("-2 ETH")) && detail.contains(kAnvilAddress) && detail.contains(m_madeAddress),
             qPrintable(detail.join(u'|')));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("transaction-detail-page")));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("transaction-history-page")));
    // Settled once mined: the history opened again says so in the detail.
    const auto settled = [&] {
        if (!wendy.clickByName(QStringLiteral("chip-history")).ok
            || !wendy.click(Target{QStringLiteral("transaction-row"), QStringLiteral("-2"), {}, true}).ok)
            return false;
        const bool success =
            wendy.sees(Target::byText(walletUi("transfer_success_status"), QStringLiteral("transaction-detail-status")));
        const bool closed = back(wendy, QStringLiteral("transaction-detail-page")).ok
                            && back(wendy, QStringLiteral("transaction-history-page")).ok;
        return closed && success;
    };
    QVERIFY(eventually(settled));

    // The receiver.
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("ETH-0")));
    QVERIFY2(eventually([&] { return (balance = coinBalance(wendy)) == QLatin1String("2"); }), qPrintable(balance));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("chip-history")));
    WALLET_FLOW(wendy, wendy.click(Target{QStringLiteral("transaction-row"), QStringLiteral("+2"), {}, true}, 30000));
    detail = plainTexts(wendy.readTexts(QStringLiteral("transaction-detail-page")));
    QVERIFY2(detail.contains(QStringLiteral("+2 ETH")) && detail.contains(kAnvilAddress) && detail.contains(m_madeAddress),
             qPrintable(detail.join(u'|')));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("transaction-detail-page")));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("transaction-history-page")));
}

namespace {

// The field emptied and `text` typed into it.
FlowStep retype(Person &person, const QString &field, const QString &text)
{
    QV_STEP(person.clickByName(field));
    QV_STEP(person.pressKey(QStringLiteral("Ctrl+A")));
    QV_STEP(person.pressKey(QStringLiteral("Delete")));
    return text.isEmpty() ? FlowStep{} : person.typeText(text);
}

bool enabled(Person &person, const QString &name)
{
    return person.stateOf(name).value(QStringLiteral("enabled")).toBool();
}

} // namespace

// Each wrong input of the send page is said where it is made, and what may
// be meant (a zero amount, an address in the wrong letter case) is asked
// about before anything is signed.
void TstWalletFlow::sendPageSaysWhatIsWrongWithItsInputs()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("ETH-0")));
    WALLET_FLOW(wendy, openSendPage(wendy));
    QString wrongCase = kAnvilAddress;
    wrongCase[2] = wrongCase[2].isUpper() ? wrongCase[2].toLower() : wrongCase[2].toUpper();
    const struct
    {
        const char *what;
        QString recipient;
        QString amount;
        QString recipientHint; // shown under the recipient
        QString amountHint;    // shown under the amount
        bool canConfirm;
        QString asked;         // the question Confirm asks first
    } cases[] = {
        {"short hex is no address", QStringLiteral("0x1234abcd"), QStringLiteral("1"), ui("walletTransfer.invalidAddress"), {}, false, {}},
        {"a name is no address", QStringLiteral("vitalik.eth"), QStringLiteral("1"), ui("walletTransfer.invalidAddress"), {}, false, {}},
        {"more than the balance", kAnvilAddress, QStringLiteral("5"), {}, walletUi("insufficient_balance"), false, {}},
        {"wrong letter case", wrongCase, QStringLiteral("1"), ui("walletTransfer.checksumMismatch"), {}, true, ui("walletTransfer.checksumConfirm")},
        {"zero", kAnvilAddress, QStringLiteral("0"), {}, {}, true, ui("walletTransfer.zeroConfirm")},
    };
    for (const auto &c : cases) {
        WALLET_FLOW(wendy, retype(wendy, QStringLiteral("transfer-recipient"), c.recipient));
        WALLET_FLOW(wendy, retype(wendy, QStringLiteral("transfer-amount"), c.amount));
        // The tiers are in before Confirm can be judged.
        WALLET_FLOW(wendy, wendy.click(Target::byName(QStringLiteral("transfer-fee-card")), 30000));
        WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("network-fee-cancel")));
        // The page judges the inputs against the balance and the fee as they arrive.
        QTRY_VERIFY2_WITH_TIMEOUT(wendy.readTexts(QStringLiteral("transfer-recipient-hint")).join(u'|') == c.recipientHint,
                                  c.what, patience(kWaitMs));
        QTRY_VERIFY2_WITH_TIMEOUT(wendy.readTexts(QStringLiteral("transfer-hint")).join(u'|') == c.amountHint, c.what,
                                  patience(kWaitMs));
        QTRY_VERIFY2_WITH_TIMEOUT(enabled(wendy, QStringLiteral("transfer-confirm")) == c.canConfirm, c.what, patience(kWaitMs));
        if (c.asked.isEmpty())
            continue;
        WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("transfer-confirm")));
        WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(c.asked, QStringLiteral("wallet-tip-dialog"))));
        WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("tip-cancel")));
        WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("wallet-tip-dialog"))));
        // Nothing was signed: no password was asked and the page stays.
        QVERIFY2(!wendy.sees(Target::byName(QStringLiteral("input-password-dialog"))), c.what);
        QVERIFY2(wendy.sees(Target::byName(QStringLiteral("transfer-page"))), c.what);
    }
    // No digit below one wei can be sent: the 19th decimal stays as typed, refused, and the page says so.
    WALLET_FLOW(wendy, retype(wendy, QStringLiteral("transfer-amount"), QStringLiteral("0.1234567890123456789")));
    QCOMPARE(wendy.readTexts(QStringLiteral("transfer-amount")).join(u'|'), QStringLiteral("0.1234567890123456789"));
    QCOMPARE(wendy.readTexts(QStringLiteral("transfer-amount-refusal")).join(u'|'),
             walletUi("amount_too_many_decimals").replace(QStringLiteral("{count}"), QStringLiteral("18")));
    QTRY_VERIFY_WITH_TIMEOUT(!enabled(wendy, QStringLiteral("transfer-confirm")), patience(kWaitMs));
    // An exponent is no decimal number: it stays as typed, refused with a word, and cannot be sent.
    WALLET_FLOW(wendy, retype(wendy, QStringLiteral("transfer-amount"), QStringLiteral("1e3")));
    QCOMPARE(wendy.readTexts(QStringLiteral("transfer-amount")).join(u'|'), QStringLiteral("1e3"));
    QCOMPARE(wendy.readTexts(QStringLiteral("transfer-amount-refusal")).join(u'|'), walletUi("amount_not_decimal"));
    QTRY_VERIFY_WITH_TIMEOUT(!enabled(wendy, QStringLiteral("transfer-confirm")), patience(kWaitMs));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("transfer-page")));
}

// The funded wallet's key, after the three statements and the password:
// shown when the card is tapped, and copied.
void TstWalletFlow::exportPrivateKeyAfterThePassword()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("Anvil")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-wallet-detail")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("wallet-detail-row-export-key")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("export-prikey-guide")));
    QVERIFY(!enabled(wendy, QStringLiteral("export-prikey-next")));
    for (int i = 1; i <= 3; ++i)
        WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("export-prikey-check-%1").arg(i)));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("export-prikey-next")));
    WALLET_FLOW(wendy, answerWalletPassword(wendy, kPassword));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("export-prikey-page")));
    QVERIFY(!wendy.sees(Target::byText(kAnvilKey)));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("export-prikey-card")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(kAnvilKey, QStringLiteral("export-prikey-page"))));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("export-prikey-copy")));
    QCOMPARE(wendy.clipboard(), kAnvilKey);
    // Back goes to the details page, the checklist was replaced.
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("export-prikey-page")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("wallet-detail-page")));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("wallet-detail-page")));
}

// The made wallet gets a sub-wallet at the next index, then two more in a
// batch; the list shows each path.
void TstWalletFlow::subWalletsOneThenABatch()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("ETH-0")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-wallet-detail")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("wallet-detail-row-sub-wallets")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("sub-wallet-page")));
    const auto paths = [&] {
        QStringList out;
        for (const QString &t : wendy.readTexts(QStringLiteral("sub-wallet-page")))
            if (t.startsWith(QLatin1String("m/44'/60'/0'/0/")))
                out << t;
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(paths(), QStringList{QStringLiteral("m/44'/60'/0'/0/0")}, patience(kWaitMs));

    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("sub-wallet-add")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-child-one")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("sheet-confirm"), QStringLiteral("add-child-method")));
    WALLET_FLOW(wendy, answerWalletPassword(wendy, kPassword));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("add-one-child")));
    // The address of index 1 is previewed before it is confirmed.
    QVERIFY(eventually([&] { return enabled(wendy, QStringLiteral("sheet-confirm")); }, 15000));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("sheet-confirm"), QStringLiteral("add-one-child")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("add-one-child"))));
    QTRY_COMPARE_WITH_TIMEOUT(paths().size(), 2, patience(kWaitMs));

    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("sub-wallet-add")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-child-batch")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("sheet-confirm"), QStringLiteral("add-child-method")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-batch-count")));
    WALLET_FLOW(wendy, wendy.typeText(QStringLiteral("2")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("sheet-confirm"), QStringLiteral("add-batch-child")));
    WALLET_FLOW(wendy, answerWalletPassword(wendy, kPassword));
    QTRY_COMPARE_WITH_TIMEOUT(paths().size(), 4, patience(kWaitMs));
    QStringList all = paths();
    all.sort();
    QCOMPARE(all, (QStringList{QStringLiteral("m/44'/60'/0'/0/0"), QStringLiteral("m/44'/60'/0'/0/1"),
                               QStringLiteral("m/44'/60'/0'/0/2"), QStringLiteral("m/44'/60'/0'/0/3")}));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("sub-wallet-page")));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("wallet-detail-page")));
}

// A new name from the details page shows there and on the dashboard.
void TstWalletFlow::renameWallet()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("ETH-0")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-wallet-detail")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("wallet-detail-edit-name")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("edit-wallet-name-field")));
    // Blanks are no name.
    WALLET_FLOW(wendy, wendy.typeText(QStringLiteral("   ")));
    QVERIFY(!enabled(wendy, QStringLiteral("edit-wallet-name-confirm")));
    WALLET_FLOW(wendy, retype(wendy, QStringLiteral("edit-wallet-name-field"), QStringLiteral("Savings")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("edit-wallet-name-confirm")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Savings"), QStringLiteral("wallet-detail-name"))));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("wallet-detail-page")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Savings"), QStringLiteral("dashboard-account"))));
}

namespace {

// The local chain's node as the development server announced it.
QString localNodeUrl(FlowServer &server)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("local EVM node (http://\\S+)")).match(server.output());
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The local chain's own node under another address is added as a custom
// node and made the one in use; the dashboard still reads the balance.
void TstWalletFlow::addACustomNodeAndSwitchToIt()
{
    Person &wendy = *m_wendy;
    const QString node = localNodeUrl(m_world->server());
    QVERIFY2(node.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(m_world->server().output()));
    const QString sameNode = QString(node).replace(QLatin1String("127.0.0.1"), QLatin1String("localhost"));
    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("Anvil")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-node")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("node-page")));
    QTRY_VERIFY_WITH_TIMEOUT(isChecked(wendy, QStringLiteral("node-row-server-0")), patience(kWaitMs));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("node-page-add")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-name")));
    WALLET_FLOW(wendy, wendy.typeText(QStringLiteral("Mine")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-url")));
    WALLET_FLOW(wendy, wendy.typeText(sameNode));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-confirm")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("add-node-dialog"))));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Mine"), QStringLiteral("node-page"))));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("node-row-custom-0")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("tip-confirm")));
    QVERIFY(eventually([&] { return isChecked(wendy, QStringLiteral("node-row-custom-0")); }, 15000));
    QVERIFY(!isChecked(wendy, QStringLiteral("node-row-server-0")));
    // The same node twice is refused.
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("node-page-add")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-name")));
    WALLET_FLOW(wendy, wendy.typeText(QStringLiteral("Again")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-url")));
    WALLET_FLOW(wendy, wendy.typeText(sameNode));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-confirm")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(walletUi("node_already_exists"), QStringLiteral("app-toast"))));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("add-node-cancel")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("add-node-dialog"))));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("node-page")));
    QString balance;
    QVERIFY2(eventually([&] { return (balance = coinBalance(wendy)).startsWith(QLatin1String("9997.99")); }), qPrintable(balance));
}

// A network of the user's own (a second local chain, id 1337) is added from
// the network list; its chain id given again, in hex, is refused.
void TstWalletFlow::addACustomNetwork()
{
    Person &wendy = *m_wendy;
    const quint16 port = qv::test::ownFreePort();
    m_secondChain.start(qEnvironmentVariable("QV_ANVIL_PATH"),
                        {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--chain-id"), QStringLiteral("1337"), QStringLiteral("--silent")});
    QVERIFY(m_secondChain.waitForStarted(patience(5000)));
    m_secondChainUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The node takes connections once it is up.
    const auto listening = [port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(1000);
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening() || m_secondChain.state() == QProcess::NotRunning, patience(kWaitMs));
    QVERIFY2(m_secondChain.state() == QProcess::Running, qPrintable(QString::fromUtf8(m_secondChain.readAll())));

    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-switch-wallet")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("chain-tile-add")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("select-wallet-network")));
    const auto addNetwork = [&](const QString &name, const QString &rpc, const QString &chainId) -> FlowStep {
        QV_STEP(wendy.clickByName(QStringLiteral("network-add-custom")));
        QV_STEP(wendy.waitForName(QStringLiteral("custom-network-page")));
        QV_STEP(wendy.clickByName(QStringLiteral("network-form-name")));
        QV_STEP(wendy.typeText(name));
        QV_STEP(wendy.clickByName(QStringLiteral("network-form-rpc")));
        QV_STEP(wendy.typeText(rpc));
        QV_STEP(wendy.clickByName(QStringLiteral("network-form-chain-id")));
        QV_STEP(wendy.typeText(chainId));
        QV_STEP(wendy.clickByName(QStringLiteral("network-form-symbol")));
        QV_STEP(wendy.typeText(QStringLiteral("SEC")));
        return wendy.clickByName(QStringLiteral("custom-network-save"));
    };
    WALLET_FLOW(wendy, addNetwork(QStringLiteral("Second Chain"), m_secondChainUrl, QStringLiteral("1337")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("custom-network-page")), 30000));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("network-row-1337")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("Second Chain"), QStringLiteral("select-wallet-network"))));
    // 0x7a69 is the local chain's id (31337).
    WALLET_FLOW(wendy, addNetwork(QStringLiteral("Copy"), localNodeUrl(m_world->server()), QStringLiteral("0x7a69")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(walletUi("network_already_exists"), QStringLiteral("app-toast"))));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("custom-network-page")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("network-dialog-close")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("select-wallet-network"))));
    if (wendy.sees(Target::byName(QStringLiteral("chain-wallet-selection"))))
        WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("wallet-list-close")));
}

// A token deployed on the local chain is added by its contract (symbol and
// decimals read from it) and shows in the token table with its balance;
// hidden again, it leaves the table.
void TstWalletFlow::addATokenByContractThenHideIt()
{
    Person &wendy = *m_wendy;
    QProcess deploy;
    deploy.start(QStringLiteral("python3"), {QStringLiteral(QV_SOURCE_DIR "/scripts/deploy-dev-token"), QStringLiteral("--node"),
                                             localNodeUrl(m_world->server())});
    QVERIFY(deploy.waitForFinished(patience(30000)));
    const QStringList printed = QString::fromUtf8(deploy.readAllStandardOutput()).trimmed().split(u'\n');
    const QString contract = printed.last().trimmed();
    QVERIFY2(contract.startsWith(QLatin1String("0x")) && contract.size() == 42,
             qPrintable(printed.join(u'\n') + QString::fromUtf8(deploy.readAllStandardError())));

    WALLET_FLOW(wendy, switchTo(wendy, QStringLiteral("Anvil")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-manage-tokens")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("token-manager-custom")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("custom-token-address")));
    WALLET_FLOW(wendy, wendy.typeText(contract));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("DTT"), QStringLiteral("custom-token-symbol")), 30000));
    QCOMPARE(wendy.readTexts(QStringLiteral("custom-token-decimals")), QStringList{QStringLiteral("18")});
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("custom-token-confirm")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byName(QStringLiteral("custom-token-page")), 30000));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("token-row-DTT")));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("token-manager-page")));
    WALLET_FLOW(wendy, wendy.waitForVisible(Target::byText(QStringLiteral("DTT"), QStringLiteral("dashboard-table")), 30000));

    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-manage-tokens")));
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("token-remove"), QStringLiteral("token-row-DTT")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("token-add")));
    WALLET_FLOW(wendy, back(wendy, QStringLiteral("token-manager-page")));
    WALLET_FLOW(wendy, wendy.waitGone(Target::byText(QStringLiteral("DTT"), QStringLiteral("dashboard-table")), 30000));
}

// Someone who signs in with a Quorvex account on a fresh client finds the
// local chain among the wallet's networks: the chain list is fetched with the
// session's own sign-in, not only with a partner account's.
void TstWalletFlow::quorvexSessionListsTheLocalChain()
{
    Person &quinn = m_world->remote(QStringLiteral("quinn"));
    WALLET_FLOW(quinn, quinn.waitForName(QStringLiteral("login-page"), 30000));
    if (!quinn.sees(Target::byName(QStringLiteral("login-email"))))
        WALLET_FLOW(quinn, quinn.clickByName(QStringLiteral("login-mode-link")));
    // The switcher's second half.
    WALLET_FLOW(quinn, quinn.clickAt(Target::byName(QStringLiteral("login-provider-switcher")), QPoint(-40, 20)));
    WALLET_FLOW(quinn, signInByEmail(quinn, QStringLiteral("quinn@flows.test")));
    WALLET_FLOW(quinn, openWallet(quinn));
    WALLET_FLOW(quinn, quinn.clickByName(QStringLiteral("onboarding-terms-box")));
    WALLET_FLOW(quinn, quinn.clickByName(QStringLiteral("onboarding-import")));
    WALLET_FLOW(quinn, quinn.waitForName(QStringLiteral("select-wallet-network")));
    WALLET_FLOW(quinn, quinn.waitForName(QStringLiteral("network-row-31337"), 30000));
}

QV_TEST_MAIN(TstWalletFlow)

} // namespace wallet_flow

#include "tst_wallet_flow.moc"
