#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include "app/wallet/pages/manage/qr/qr_frame_reader.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>

namespace wallet_flow {

using namespace qv::flows;

namespace {

const QString kPassword = QStringLiteral("flow1234");
// The first account of the local chain's phrase.
const QString kAnvilAddress = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");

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
// and the two wallets switched between. The slots run in order, each on
// the state the one before left.
class TstWalletFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void createWalletWithPhraseQuizThenImportPhrase();
    void switchBetweenWallets();
    void receiveShowsTheAddressAndItsQrCode();
    void sendTwoEthOnTheFastTierToTheOtherWallet();
    void cleanupTestCase();

private:
    std::unique_ptr<FlowWorld> m_world;
    Person *m_wendy = nullptr;
    QStringList m_phrase;
    // Read off the receive page of the made wallet.
    QString m_madeAddress;
};

void TstWalletFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start({.anvil = true}), qPrintable(m_world->error()));
    m_wendy = &m_world->local(QStringLiteral("wendy"));
    QV_FLOW(signInByEmail(*m_wendy, QStringLiteral("wendy@flows.test")));
}

void TstWalletFlow::cleanupTestCase()
{
    m_world.reset();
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
    const QString chip = wendy.readTexts(QStringLiteral("dashboard-address")).join(u' ');
    QVERIFY2(chip.contains(kAnvilAddress.left(6)) && chip.contains(kAnvilAddress.right(4)), qPrintable(chip));
    QVERIFY2(created != wendy.readTexts(QStringLiteral("dashboard-overview")), qPrintable(created.join(u'|')));
}

void TstWalletFlow::switchBetweenWallets()
{
    Person &wendy = *m_wendy;
    WALLET_FLOW(wendy, wendy.clickByName(QStringLiteral("dashboard-switch-wallet")));
    WALLET_FLOW(wendy, wendy.waitForName(QStringLiteral("chain-wallet-selection")));
    // Both wallets of the local chain are listed: the made one by its default name.
    const QStringList listed = wendy.readTexts(QStringLiteral("chain-wallet-selection"));
    QVERIFY2(listed.contains(QStringLiteral("ETH-0")) && listed.contains(QStringLiteral("Anvil")), qPrintable(listed.join(u'|')));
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
bool eventually(const std::function<bool()> &check, int ms = 40000)
{
    QElapsedTimer waited;
    waited.start();
    while (!check()) {
        if (waited.elapsed() > ms)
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
        const QString address = wendy.readTexts(QStringLiteral("receive-address")).value(0).trimmed();
        QVERIFY2(address.startsWith(QLatin1String("0x")) && address.size() == 42, qPrintable(address));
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
    QCOMPARE(wendy.readTexts(QStringLiteral("transfer-balance")).join(u'|'), walletUi("wallet_balance") + QStringLiteral("  10000 ETH"));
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

QV_TEST_MAIN(TstWalletFlow)

} // namespace wallet_flow

#include "tst_wallet_flow.moc"
