#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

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
    void cleanupTestCase();

private:
    std::unique_ptr<FlowWorld> m_world;
    Person *m_wendy = nullptr;
    QStringList m_phrase;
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

QV_TEST_MAIN(TstWalletFlow)

} // namespace wallet_flow

#include "tst_wallet_flow.moc"
