// The transfer page against a fake node: the amount filter, the hint and
// "All" tables, amount parsing, the countdown on a scaled clock, the tier
// kept across reloads, the send with the fee raise after "underpriced", the
// pending record, the one-send-at-a-time guard, the page's controls, and
// the password typed after a double-clicked Confirm.

#include "app/core/l10n/app_strings.h"
#include "app/wallet/pages/transfer/transfer_page.h"
#include "app/wallet/pages/widgets/wallet_text.h"
#include "app/wallet/pages/base/wallet_navigation.h"
#include "app/wallet/pages/widgets/dialog/password_field.h"
#include "app/wallet/pages/widgets/dialog/wallet_password_dialogs.h"
#include "app/wallet/services/data/wallet_manager.h"
#include "app/wallet/services/dialogs/scripted_dialogs.h"
#include "app/wallet/services/wallet_container.h"
#include "app/wallet/services/history/pending_transfers.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/services/transfer/transfer_controller.h"
#include "app/wallet/storage/keys/core_private_key.h"
#include "fakes/fake_evm_node.h"
#include "testutil/event_rounds.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"
#include "wallet_pages_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTimer>

namespace tst_wallet_transfer {

using namespace qv::wallet;
using qv::test::await;

namespace {

// The network stored in init(), the assets and the queries for pending rows all use this pair. A
// row under another chain would not be found by pendingRows().
const QString kEvm = QStringLiteral("evm");
const QString kChain = QStringLiteral("31337");
// Hardhat / anvil development account 0 (a published test key) and account 1.
const char *const kKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
// Has to be the address that belongs to kKey, which init() checks. The spelling matters too:
// pendingKey() hashes this text, and other capitals would give another key.
const QString kFrom = QStringLiteral("0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
// Spelled with its EIP-55 checksum. The recipient tests derive their lower-case and upper-case
// forms from it.
const QString kTo = QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8");
const QString kToken = QStringLiteral("0x5FbDB2315678afecb367f032d93F642f64180aa3");

// Turns the decimal figures recorded by the fake node into numbers. Fees are compared this way
// because wei amounts can outgrow a 64-bit integer.
BigInt big(const char *text)
{
    return parseBigInt(QString::fromLatin1(text)).value();
}

// Fills in the chain and the account as well, so that each asset made here belongs to kFrom on
// kChain; a test chooses only the token, its balance and its decimals.
AddressBalanceData asset(const QString &token, const QString &symbol, const QString &balance, qint64 decimals)
{
    AddressBalanceData a;
    a.tokenAddress = token;
    a.symbol = symbol;
    a.balance = balance;
    a.decimals = decimals;
    a.chainid = kChain;
    a.chainType = kEvm;
    a.accountAddress = kFrom;
    return a;
}

// A risk check with an answer that takes time. The call is counted before the wait, so the counter
// shows a check that has started even if its answer is still to come. The counter is reached
// through a pointer and has to outlive the coroutine; the callers pass m_riskCalls.
QCoro::Task<bool> answerAfter(int ms, bool answer, int *calls)
{
    ++*calls;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(ms);
    timer.start();
    co_await timer;
    co_return answer;
}

} // namespace

// init() gives each test and each data row a new fake node and a new wallet core with one network
// and the account kFrom, and cleanup() takes them down again. deps() connects a TransferController
// to both, and opened() returns one that has its fee tiers. A send test then sets the recipient
// and the amount, awaits confirm(), and looks at three places: the returned hash and notice, the
// calls the node received, and the pending rows in the database. The tables for TransferRules call
// its functions directly.
class TestWalletTransfer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;
    std::unique_ptr<FakeEvmNode> m_node;
    std::shared_ptr<const AppLocalizations> m_en;
    // Raised by answerAfter() through a pointer and reset in init(), so it counts the risk checks
    // of one test or data row.
    int m_riskCalls = 0;
    // deps() copies this value, so a test that wants a shorter wait has to change it before it
    // calls deps() or opened().
    Millis m_receiptTimeout{60000}; // the receipt wait (polled every 20 ms)

    TransferController::Deps deps()
    {
        TransferController::Deps d;
        d.data = m_core->data.get();
        d.kit = &m_core->kit;
        d.config = m_core->config.get();
        d.loading = &m_core->loading;
        FakeEvmNode *node = m_node.get();
        const Millis receiptTimeout = m_receiptTimeout;
        // The controller calls this later, after deps() has returned, so the node pointer and the
        // timeout are captured by value. The node itself has to outlive every service made here.
        d.makeService = [node, receiptTimeout](const NetworkData &network) {
            auto service = std::make_unique<EvmService>(network.chainid, MultiRPCProvider::create({node->url()}));
            // Asking every 20 ms lets the tests that count receipt polls finish within a fraction
            // of a second.
            service->setReceiptTimings(Millis(20), receiptTimeout);
            return service;
        };
        return d;
    }

    // The coin comes first and the token last, and the tests pick them with first() and last().
    // The balances are the limits they work against: an amount of 3 is above the 2 ETH, and the
    // token has 6 decimals where the coin has 18.
    QList<AddressBalanceData> assets() const
    {
        return {asset(QStringLiteral("native"), QStringLiteral("ETH"), QStringLiteral("2"), 18),
                asset(kToken, QStringLiteral("TUSD"), QStringLiteral("5"), 6)};
    }

    // A controller that has its network and first tiers.
    std::unique_ptr<TransferController> opened(const AddressBalanceData &token)
    {
        auto c = std::make_unique<TransferController>(deps(), assets(), token);
        c->open();
        // open() only starts the loading, so the event loop runs until a tier is selected. A
        // timeout merely warns and still returns the controller; the caller's own checks then have
        // to notice it.
        if (!QTest::qWaitFor([&] { return c->selectedFee().has_value(); }, 3000))
            qWarning("no fee tiers");
        return c;
    }

    static QString pendingKey(const QString &to, const QString &hash, const QString &token, const QString &amount)
    {
        // The key of a transfer: SHA-256 over sender, recipient, hash, token and amount joined by
        // underscores. For the coin the token is empty, which leaves two underscores in a row
        // before the amount, as in "..._hash__0.25". The amount is the recorded text, not base
        // units.
        return QString::fromLatin1(
            QCryptographicHash::hash(QStringList{kFrom, to, hash, token, amount}.join(u'_').toUtf8(),
                                     QCryptographicHash::Sha256)
                .toHex());
    }

    QList<Transaction> pendingRows()
    {
        return m_core->db().transactions().findPendingTransaction(kEvm, kChain, kFrom).value();
    }

private slots:
    void initTestCase()
    {
        // The expected texts are in English. AppStrings supplies the questions asked before a
        // send, and m_en the hints and notices, so both are set.
        AppStrings::setLanguage(QStringLiteral("en"));
        m_en = AppLocalizations::load(QStringLiteral("en")).value();
    }

    // Runs before each data row too, so no row sees the sends or records of another.
    void init()
    {
        m_node = std::make_unique<FakeEvmNode>();
        // The node has to listen before its url() can go into the network row below.
        QVERIFY(m_node->listenAll());
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        QVERIFY(m_core->startCore());
        m_core->kit.setL10n(m_en);
        NetworkData network = qv::test::localChainNetwork(m_node->url());
        network.source = 0;
        // The network is stored before the account is imported, since the import names this chain.
        QVERIFY(m_core->db().insertOne(NetworkCompanion::fromRow(network)));
        WalletManager manager(*m_core->data);
        QVERIFY(await(manager.importPrivateKeyCreateWallet(QStringLiteral("ETH-0"), kEvm, kChain,
                                                           CorePrivateKey::fromHex(kKey).value())));
        // Guards the constants: if kKey and kFrom did not belong together, the pending rows would
        // be looked for under the wrong account.
        QCOMPARE(m_core->data->currentAccount()->address.toLower(), kFrom.toLower());
        m_riskCalls = 0;
        m_receiptTimeout = Millis(60000);
    }

    void cleanup()
    {
        // The core goes first, so that its services do not outlive the node they talk to. Left to
        // the members' own destruction, the order would be the reverse.
        m_core.reset();
        m_node.reset();
    }

    void amountFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("digits") << "12" << true;
        QTest::newRow("point last") << "1." << true;
        QTest::newRow("fraction") << "0.000001" << true;
        QTest::newRow("point first") << ".5" << true;
        QTest::newRow("a point alone") << "." << false;
        QTest::newRow("second point") << "1.2.3" << false;
        QTest::newRow("exponent") << "1e5" << false;
        QTest::newRow("sign") << "-1" << false;
        QTest::newRow("blank") << " 1" << false;
        QTest::newRow("comma") << "1,5" << false;
        QTest::newRow("grouped with a comma") << "1,000.5" << false;
        QTest::newRow("grouped with a blank") << "1 000.5" << false;
        QTest::newRow("other digits") << QStringLiteral("١٢") << false;
    }
    // Without a decimals argument only the form counts: ASCII digits with at most one point, which
    // may come first or last but not alone. An empty text is accepted, so that the field can be
    // emptied. Arabic digits are refused although Unicode classes them as digits.
    void amountFilter()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(TransferRules::acceptsAmountText(text), accepted);
    }

    // What the field admits of an asset's decimals: nothing below its
    // smallest unit (it would be sent as 0 while the history shows the text).
    void amountDecimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one wei") << "0.000000000000000001" << 18 << true;
        QTest::newRow("below one wei") << "0.0000000000000000001" << 18 << false;
        QTest::newRow("six of six") << "1.123456" << 6 << true;
        QTest::newRow("seven of six") << "1.1234567" << 6 << false;
        QTest::newRow("whole units of 0") << "12" << 0 << true;
        // No digit follows the point, so nothing lies below the smallest unit, and a person may
        // pass through this text while typing.
        QTest::newRow("point of 0") << "1." << 0 << true;
        QTest::newRow("a decimal of 0") << "1.5" << 0 << false;
        QTest::newRow("still no letters") << "1e3" << 18 << false;
    }
    // With decimals given, the digits after the point are counted as well: "1.123456" has six and
    // fits 6 decimals, "1.1234567" has seven and does not. The rules on form still apply, as the
    // last row shows.
    void amountDecimals()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, accepted);
        QCOMPARE(TransferRules::acceptsAmountText(text, decimals), accepted);
    }

    void recipientStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // The states travel through the table as int, so the enum does not have to be registered
        // as a meta type for QFETCH.
        const int empty = int(TransferRules::Recipient::empty);
        const int invalid = int(TransferRules::Recipient::invalid);
        const int mismatch = int(TransferRules::Recipient::checksumMismatch);
        const int valid = int(TransferRules::Recipient::valid);
        // Blanks and line breaks around the text do not count, so this one is empty rather than
        // invalid.
        QTest::newRow("nothing") << " \n" << empty;
        // Not an address, though a URL parser reads it as an IPv4 address.
        QTest::newRow("short hex") << "0x1234abcd" << invalid;
        QTest::newRow("a website") << "example.com" << invalid;
        QTest::newRow("41 digits") << QStringLiteral("0x70997970C51812dc3A010C7d01b50e0d17dc79C8a") << invalid;
        QTest::newRow("EIP-55") << QString(kTo) << valid;
        QTest::newRow("EIP-55 with blanks") << QStringLiteral("  ") + kTo + QStringLiteral("\n") << valid;
        QTest::newRow("lower case") << kTo.toLower() << valid;
        // Only the digits are raised and the 0x stays. An address in a single letter case carries
        // no EIP-55 checksum, so there is nothing to contradict, in upper case or in lower case.
        QTest::newRow("upper case") << QStringLiteral("0x") + kTo.mid(2).toUpper() << valid;
        // This is kTo with the C of "C51812" made small. The mixed case claims a checksum, and the
        // claim no longer holds.
        QTest::newRow("one letter's case flipped") << QStringLiteral("0x70997970c51812dc3A010C7d01b50e0d17dc79C8") << mismatch;
    }
    void recipientStates()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QCOMPARE(int(TransferRules::recipient(text)), state);
    }

    void amountParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("baseUnits");
        // Digits below the unit are cut off and not rounded: rounding 1.234567891 to six decimals
        // would give 1234568.
        QTest::newRow("extra digits dropped") << "1.234567891" << 6 << "1234567";
        QTest::newRow("point last") << "1." << 18 << "1000000000000000000";
        QTest::newRow("zero") << "0" << 18 << "0";
        QTest::newRow("half") << "0.5" << 18 << "500000000000000000";
        QTest::newRow("one wei") << "0.000000000000000001" << 18 << "1";
        // Nine tenths of a wei become 0. amountDecimals() covers the rule that keeps such a text
        // out of the field.
        QTest::newRow("below one wei") << "0.0000000000000000009" << 18 << "0";
        // Far beyond 64 bits and beyond the precision of a double, so only exact arithmetic gives
        // all these digits.
        QTest::newRow("large") << "123456789012345678901234567890" << 18
                               << "123456789012345678901234567890000000000000000000";
    }
    void amountParsing()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(QString, baseUnits);
        QCOMPARE(decimalToBigInt(text, decimals), parseBigInt(baseUnits));
    }

    // The rows follow the order in which the rule decides: no hint without a tier or an amount,
    // then the asset's own balance, then the coin that has to pay the fee.
    void hint_data()
    {
        QTest::addColumn<bool>("feeChosen");
        QTest::addColumn<QString>("maxFeeWei");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("coin"); // "none": no coin row
        QTest::addColumn<bool>("native");
        QTest::addColumn<int>("hint");
        const int none = int(TransferRules::Hint::none);
        const int balance = int(TransferRules::Hint::insufficientBalance);
        const int coin = int(TransferRules::Hint::coinInsufficient);
        // An amount of 100 against a balance of 1 would be too much, yet nothing is said before a
        // fee is chosen.
        QTest::newRow("no tier yet") << false << "0" << "100" << "1" << "1" << true << none;
        QTest::newRow("amount 0") << true << "1000" << "0" << "1" << "1" << true << none;
        QTest::newRow("empty amount") << true << "1000" << "" << "1" << "1" << true << none;
        // The coin is short for the fee here as well, but the balance hint wins.
        QTest::newRow("above balance") << true << "1000" << "1.5" << "1" << "1" << true << balance;
        QTest::newRow("coin covers amount and fee") << true << "1000000000000000" << "0.5" << "1" << "1" << true << none;
        // The amount alone equals the balance and passes the first check. With the fee of 0.001
        // coin it needs 1.001 and has 1.
        QTest::newRow("coin short of amount plus fee")
            << true << "1000000000000000" << "1" << "1" << "1" << true << coin;
        // A fee of a few wei: exact, never lost to an exponent form.
        QTest::newRow("one wei short") << true << "1" << "1" << "1" << "1" << true << coin;
        QTest::newRow("token, coin 0") << true << "1000" << "1" << "5" << "0" << false << coin;
        QTest::newRow("token, no coin row") << true << "1000" << "1" << "5" << "none" << false << coin;
        // The fee is 2 coins and the account has 1. The 5 tokens would cover the amount, but a fee
        // cannot be paid from them.
        QTest::newRow("token, fee above coin") << true << "2000000000000000000" << "1" << "5" << "1" << false << coin;
        // The complete token balance may be sent, because the fee comes out of the coin: 0.001
        // coin is 10^15 wei, and 1000 are needed.
        QTest::newRow("token, coin covers fee") << true << "1000" << "5" << "5" << "0.001" << false << none;
        // A balance that cannot be read counts as too small, so the amount is held back instead of
        // let through.
        QTest::newRow("unreadable balance") << true << "1000" << "1" << "abc" << "1" << false << balance;
    }
    void hint()
    {
        QFETCH(bool, feeChosen);
        QFETCH(QString, maxFeeWei);
        QFETCH(QString, amount);
        QFETCH(QString, balance);
        QFETCH(QString, coin);
        QFETCH(bool, native);
        QFETCH(int, hint);
        TransferRules::HintInput in;
        in.feeChosen = feeChosen;
        in.maxFeeWei = parseBigInt(maxFeeWei).value();
        in.amountText = amount;
        in.assetBalance = balance;
        // "none" leaves coinBalance unset, which differs from a balance of "0". Both have to give
        // the same hint.
        if (coin != u"none")
            in.coinBalance = coin;
        in.isNative = native;
        QCOMPARE(int(TransferRules::hint(in)), hint);
    }

    void maxAmount_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("maxFeeWei"); // empty: no tier
        QTest::addColumn<QString>("expected");
        // Any token other than "native" counts as a token here. Its balance is handed back as the
        // stored text, since the fee is paid in the coin and takes nothing from it.
        QTest::newRow("token as stored") << "0xabc" << "1.2345678901" << "1000" << "1.2345678901";
        // 1.5 coins less half a coin is written as "1", without a point or zeros after it.
        QTest::newRow("coin less fee") << "native" << "1.5" << "500000000000000000" << "1";
        // 10^18 - 378 = 999999999999999622 wei. All 18 decimals have to survive, which a double
        // could not manage.
        QTest::newRow("coin less tiny fee") << "native" << "1" << "378" << "0.999999999999999622";
        // The balance is 10^14 wei and the fee 10^15, so subtracting would go below zero. The full
        // balance is returned instead, and the coin hint is left to say that the fee is not
        // covered.
        QTest::newRow("coin below fee") << "native" << "0.0001" << "1000000000000000" << "0.0001";
        QTest::newRow("no tier yet") << "native" << "2.5" << "" << "2.5";
    }
    void maxAmount()
    {
        QFETCH(QString, token);
        QFETCH(QString, balance);
        QFETCH(QString, maxFeeWei);
        QFETCH(QString, expected);
        // An unset fee stands for "no tier yet"; the balance is then returned without a deduction.
        std::optional<BigInt> fee;
        if (!maxFeeWei.isEmpty())
            fee = parseBigInt(maxFeeWei);
        QCOMPARE(TransferRules::maxAmount(asset(token, QStringLiteral("X"), balance, 18), fee), expected);
    }

    void countdownTexts()
    {
        const auto zh = AppLocalizations::load(QStringLiteral("zh")).value();
        // No value means that a load is running, which reads differently from a countdown that has
        // reached 0. A value below 0 is treated like 0.
        QCOMPARE(TransferRules::countdownText(std::nullopt, m_en.get()), QStringLiteral("Updating"));
        QCOMPARE(TransferRules::countdownText(0, m_en.get()), QStringLiteral("Update"));
        QCOMPARE(TransferRules::countdownText(-1, m_en.get()), QStringLiteral("Update"));
        QCOMPARE(TransferRules::countdownText(30, m_en.get()), QStringLiteral("Update in 30 seconds"));
        QCOMPARE(TransferRules::countdownText(7, zh.get()), QStringLiteral("7秒后更新"));
        QCOMPARE(TransferRules::countdownText(std::nullopt, zh.get()), QStringLiteral("更新中"));
    }

    void countdownOnScaledClock()
    {
        // Built by hand instead of through opened(), because tickInterval and the recording below
        // have to be in place before open() starts the countdown.
        TransferController c(deps(), assets(), assets().first());
        // With a tick of 10 ms the countdown from 30 takes about a third of a second.
        c.tickInterval = std::chrono::milliseconds(10);
        QList<std::optional<int>> seen;
        connect(&c, &TransferController::changed, this, [&] {
            // changed() is emitted for other things as well, so only a new countdown value is
            // recorded. The list then shows each step once, and neighbouring entries can be
            // compared.
            if (seen.isEmpty() || seen.last() != c.countdown())
                seen.append(c.countdown());
        });
        c.open();
        QCOMPARE(c.countdown(), std::optional<int>(30));
        // One load comes from open() and the next from the countdown running out, so a count of
        // two means a full round has passed.
        QTRY_VERIFY_WITH_TIMEOUT(c.feeLoads() >= 2, 30000);
        // 30 down to 0, then "Updating" while the timed load runs, then 30 again.
        const int zero = seen.indexOf(std::optional<int>(0));
        // Above 0 rather than just found, because the next line reads the entry before it.
        QVERIFY(zero > 0);
        QCOMPARE(seen.at(zero - 1), std::optional<int>(1));
        // An empty value after the 0 is the time during which the new tiers were being loaded.
        QVERIFY(seen.mid(zero).contains(std::optional<int>()));
        QTRY_COMPARE_WITH_TIMEOUT(c.countdown(), std::optional<int>(30), 20000);

        // The sheet open: the countdown stays where it is.
        QTRY_VERIFY(c.countdown() && *c.countdown() < 25);
        c.setFeeDialogOpen(true);
        const std::optional<int> held = c.countdown();
        // Ten ticks long: a countdown that had gone on would be well below the held value.
        QTest::qWait(100);
        QCOMPARE(c.countdown(), held);
        c.setFeeDialogOpen(false);
        // Closing the sheet has to set the countdown going again, not merely leave it standing.
        QTRY_VERIFY(c.countdown() != held);
    }

    void tierKeptAcrossReloadsAndAssetChange()
    {
        auto c = opened(assets().first());
        QVERIFY(c->selectedFee());
        QCOMPARE(c->selectedFee()->type, NetworkFeeType::standard);
        QCOMPARE(c->countdownText(), QStringLiteral("Update in 30 seconds"));
        // The third of the offered tiers is the fast one, unlike the standard tier that is
        // selected at first.
        c->selectFee(c->feeOptions()->at(2));
        QCOMPARE(c->selectedFee()->type, NetworkFeeType::fast);
        const BigInt before = c->selectedFee()->option.gas.maxFeeWei();
        // Twice the estimate behind the first tiers. The node's prices stay the same, so the fast
        // tier's maximum fee has to double exactly. That shows the kept choice was given the new
        // figures and is not the old option carried along.
        m_node->gasEstimate = QStringLiteral("42000");
        await(c->loadGasInfo());
        QCOMPARE(c->selectedFee()->type, NetworkFeeType::fast);
        QCOMPARE(c->selectedFee()->option.gas.maxFeeWei(), before * 2);

        // The same asset again: tiers and choice stay, the amount empties.
        QVERIFY(c->setAmount(QStringLiteral("1")));
        // Choosing the asset that is already selected does not load again: the tier is still there
        // on the very next line, without any waiting.
        c->chooseToken(assets().first());
        QCOMPARE(c->amount(), QString());
        QVERIFY(c->selectedFee());
        QCOMPARE(c->selectedFee()->type, NetworkFeeType::fast);
        // Another asset: "Calculating" (no tier), then "Standard".
        c->chooseToken(assets().last());
        // Checked before the event loop runs: the old asset's tier has to go at once, so that its
        // fee is not shown or used for the new asset.
        QVERIFY(!c->selectedFee());
        QTRY_VERIFY(c->selectedFee());
        QCOMPARE(c->selectedFee()->type, NetworkFeeType::standard);
        QCOMPARE(c->selectedToken().symbol, QStringLiteral("TUSD"));
    }

    // The tiers of a page opened with empty fields were estimated for no
    // recipient and no amount: the send is estimated again for what it sends
    // (a token sent to an address that holds none needs more gas), and a send
    // the node cannot estimate is not made.
    void sendIsEstimatedForWhatItSends_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("estimates");
        QTest::newRow("coin") << false << true;
        QTest::newRow("token") << true << true;
        QTest::newRow("token, no estimate") << true << false;
    }
    void sendIsEstimatedForWhatItSends()
    {
        QFETCH(bool, token);
        QFETCH(bool, estimates);
        auto c = opened(token ? assets().last() : assets().first());
        QVERIFY(c->selectedFee());
        // Set after the tiers have loaded, so they still rest on the earlier estimate and only a
        // new one made by confirm() can bring in 52000.
        m_node->gasEstimate = QStringLiteral("52000");
        if (!estimates)
            m_node->estimateError = QStringLiteral("execution reverted");
        c->setRecipient(kTo);
        QVERIFY(c->setAmount(QStringLiteral("0.5")));
        // The loaded tiers are enough to allow Confirm even if the node will refuse the estimate;
        // that failure appears only in the result of confirm().
        QVERIFY(c->canConfirm());
        const TransferController::Sent sent = await(c->confirm());
        QCOMPARE(sent.hash.has_value(), estimates);
        // A failed estimate has to stop the send before anything reaches the node, not merely be
        // reported afterwards.
        QCOMPARE(m_node->sent().size(), estimates ? 1 : 0);
        if (!estimates)
            QCOMPARE(sent.notice, Notice::app(QStringLiteral("wallet.transferFailed")));
        // 52000 × 1.8 = 93600. A gas limit built on the earlier estimate would give another
        // number.
        if (estimates) // the new estimate with the wallet's margin (× 1.8)
            QCOMPARE(m_node->sent().first().gasLimit, QStringLiteral("93600"));
    }

    // The first attempt is refused and the second, with higher fees, accepted. All that is
    // returned and recorded afterwards has to belong to the second.
    void sendRaisesFeesAfterUnderpricedAndRecordsPending()
    {
        auto c = opened(assets().first());
        // The blanks and the line break must not reach the transaction or the key: both are
        // compared below with the plain kTo.
        c->setRecipient(QStringLiteral("  ") + kTo + QStringLiteral("\n"));
        // ".5" is half a coin, sent and recorded as 0.5.
        QVERIFY(c->setAmount(QStringLiteral(".5")));
        QVERIFY(c->canConfirm());
        m_node->pendingNonce = QStringLiteral("7");
        // A single scripted error, so the first raw transaction is refused and the next goes
        // through.
        m_node->scriptSendErrors({QStringLiteral("replacement transaction underpriced")});
        const TransferController::Sent sent = await(c->confirm());
        const std::optional<QString> hash = sent.hash;
        QVERIFY(hash);
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), 2);
        const FakeEvmNode::SentTransaction first = m_node->sent().at(0);
        const FakeEvmNode::SentTransaction second = m_node->sent().at(1);
        QCOMPARE(second.value, QStringLiteral("500000000000000000"));
        QCOMPARE(second.to.toLower(), kTo.toLower());
        // The tip grows by an eighth: 1000000000 wei would become 1125000000. The two attempts are
        // compared with each other, so the test does not depend on the price the node offered.
        QCOMPARE(big(second.maxPriorityFeePerGas.toLatin1()),
                 bigIntStrMul(big(first.maxPriorityFeePerGas.toLatin1()), QStringLiteral("1.125")).value());
        // Every attempt is signed anew and has a hash of its own; the one returned has to be that
        // of the accepted transaction.
        QCOMPARE(second.hash.toLower(), hash->toLower());

        // One pending row under the sent transaction's key.
        const QList<Transaction> rows = pendingRows();
        QCOMPARE(rows.size(), 1);
        const Transaction &row = rows.first();
        // Built from "0.5", although ".5" was typed, and from an empty token because the coin was
        // sent. Using the first attempt's hash would give a different key.
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(QStringList{kFrom, kTo, *hash, QString(), QStringLiteral("0.5")}.join(u'_').toUtf8(),
                                     QCryptographicHash::Sha256)
                .toHex());
        QCOMPARE(row.uniqKey->toLower(), key);
        // -1 marks a transfer that is still pending. Its block number stays "0" for as long as no
        // block is known.
        QCOMPARE(row.status, std::optional<qint64>(-1));
        QCOMPARE(row.amount, QStringLiteral("0.5"));
        QCOMPARE(row.txType, QStringLiteral("native"));
        QCOMPARE(row.blockNumber, QStringLiteral("0"));
        // With the nonce it was signed with, for the pending check.
        const auto watched = m_core->db().transferWatch().findByChain(row.chainType, row.chainid);
        // The hash is kept in lower case in this table, so the returned one is converted before
        // they are compared.
        QVERIFY(watched && watched.value().size() == 1);
        QCOMPARE(watched.value().first().hash, hash->toLower());
        QCOMPARE(second.nonce, QStringLiteral("7"));
        QCOMPARE(watched.value().first().nonce, std::optional<qint64>(7));
        QCOMPARE(noticeText(sent.notice, m_core->kit.l10n()), QStringLiteral("Transfer Successful"));
    }

    void tokenSendInBaseUnitsKeepsTypedText()
    {
        auto c = opened(assets().last());
        c->setRecipient(kTo);
        // Digits below the token's unit are not taken; enough coin for the fee.
        QVERIFY(!c->setAmount(QStringLiteral("1.234567891")));
        // The refused text above is replaced by one with exactly six decimals, the most this token
        // takes.
        QVERIFY(c->setAmount(QStringLiteral("1.234567")));
        QVERIFY2(c->canConfirm(), qPrintable(c->hintText()));
        const std::optional<QString> hash = await(c->confirm()).hash;
        QVERIFY(hash);
        const FakeEvmNode::SentTransaction sent = m_node->sent().last();
        // A token transfer is a call to the token's contract that carries no coin. The recipient
        // and the amount travel in the data.
        QCOMPARE(sent.to.toLower(), kToken.toLower());
        QCOMPARE(sent.value, QStringLiteral("0"));
        // transfer(to, 1234567): selector, the address word, the amount word.
        QVERIFY(sent.data.toLower().startsWith(QStringLiteral("0xa9059cbb")));
        // 1234567 is 0x12d687, and the amount is the last word of the data, so its digits end the
        // text.
        QVERIFY(sent.data.toLower().endsWith(QStringLiteral("12d687")));
        const Transaction row = pendingRows().first();
        // The record shows what was typed and not the base units 1234567.
        QCOMPARE(row.amount, QStringLiteral("1.234567"));
        QCOMPARE(row.txType, QStringLiteral("erc20"));
        QCOMPARE(row.contractAddress->toLower(), kToken.toLower());
    }

    void oneSendAtATime()
    {
        // A risk check that takes a while, so the first send is still running.
        int *calls = &m_riskCalls;
        // The dependencies are completed in a lambda that is called on the spot, because the slow
        // check has to be in them before the controller is constructed.
        auto slow = std::make_unique<TransferController>(
            [&] {
                TransferController::Deps x = deps();
                x.checkAddressRisk = [calls](QString) { return answerAfter(100, true, calls); };
                return x;
            }(),
            assets(), assets().first());
        slow->open();
        QTRY_VERIFY(slow->selectedFee());
        slow->setRecipient(kTo);
        QVERIFY(slow->setAmount(QStringLiteral("0.1")));
        // The coroutine runs until it first has to wait, so the send already counts as running
        // when this line returns, and no event loop is needed for the check below.
        QCoro::Task<TransferController::Sent> first = slow->confirm();
        QVERIFY(slow->isSending());
        // Awaited within the first send's 100 ms. The second call ends with neither a hash nor a
        // notice: it neither queues up nor reports a failure.
        const TransferController::Sent second = await(slow->confirm());
        QVERIFY(!second.hash);
        QVERIFY(!second.notice);
        // The refused second call must not disturb the first, which still ends with a hash.
        QVERIFY(await(std::move(first)).hash);
        // One risk check in all, so the second call was turned away before it got that far.
        QCOMPARE(m_riskCalls, 1);
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), 1);
        QVERIFY(!slow->isSending());
    }

    void stopsWithoutSending_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("risk check declined") << "risk";
        QTest::newRow("password closed") << "password";
        QTest::newRow("token to a non-address") << "recipient";
        QTest::newRow("coin to a non-address") << "coin recipient";
    }
    // Each row ends the send at a different point, and for all of them nothing may reach the node
    // and no pending row may be written.
    void stopsWithoutSending()
    {
        QFETCH(QString, why);
        TransferController::Deps d = deps();
        if (why == u"risk")
            d.checkAddressRisk = [this](QString) { return answerAfter(1, false, &m_riskCalls); };
        // With nothing left to type, the scripted prompt behaves like one that was closed without
        // a password.
        if (why == u"password")
            m_core->prompt.typed.clear();
        const AddressBalanceData token = why == u"recipient" ? assets().last() : assets().first();
        TransferController c(d, assets(), token);
        c.open();
        QTRY_VERIFY(c.selectedFee());
        // True for "recipient" and for "coin recipient", so both rows expect the field's hint and
        // a Confirm that is off.
        const bool badRecipient = why.endsWith(u"recipient");
        c.setRecipient(why == u"recipient" ? QStringLiteral("not an address")
                       : badRecipient      ? QStringLiteral("0x1234abcd")
                                           : kTo);
        QVERIFY(c.setAmount(QStringLiteral("0.1")));
        // A recipient that is no address is said under the field, and Confirm is off.
        QCOMPARE(c.canConfirm(), !badRecipient);
        QCOMPARE(c.recipientHintText(), badRecipient ? QStringLiteral("Invalid address") : QString());
        // Called even when Confirm is off, because confirm() has to refuse a bad recipient itself
        // and not rely on the button.
        const TransferController::Sent sent = await(c.confirm());
        QVERIFY(!sent.hash);
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), 0);
        QVERIFY(pendingRows().isEmpty());
        // Only a closed password prompt has something to tell.
        QCOMPARE(sent.notice, why == u"password" ? Notice::app(QStringLiteral("wallet.tx.cancelled")) : Notice());
        // Only the "risk" row installs the counting check, and it has to be asked exactly once.
        QCOMPARE(m_riskCalls, 0 + (why == u"risk" ? 1 : 0));
    }

    // A recipient whose letter case is not its checksum, and an amount of 0,
    // are asked about before anything is sent; no sends only on a yes.
    void mistakesAskedAbout_data()
    {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("asked"); // the question's key, empty: none
        const QString flipped = QStringLiteral("0x70997970c51812dc3A010C7d01b50e0d17dc79C8");
        QTest::newRow("checksum, no") << flipped << "0.1" << false << "walletTransfer.checksumConfirm";
        QTest::newRow("checksum, yes") << flipped << "0.1" << true << "walletTransfer.checksumConfirm";
        QTest::newRow("zero, no") << QString(kTo) << "0" << false << "walletTransfer.zeroConfirm";
        // Zero is recognised by its value, so "0.0" is asked about just like "0".
        QTest::newRow("zero, yes") << QString(kTo) << "0.0" << true << "walletTransfer.zeroConfirm";
        // A single letter case makes no checksum claim. The answer is no on purpose: any question
        // asked here would stop the send and fail the row.
        QTest::newRow("nothing to ask") << kTo.toLower() << "0.1" << false << "";
    }
    void mistakesAskedAbout()
    {
        QFETCH(QString, recipient);
        QFETCH(QString, amount);
        QFETCH(bool, answer);
        QFETCH(QString, asked);
        QStringList questions;
        TransferController::Deps d = deps();
        // The question list is captured by reference. It is declared before the dependencies and
        // the controller that hold this function, so it outlives both.
        d.confirmWarning = [&questions, answer](QString text) -> QCoro::Task<bool> {
            questions << text;
            co_return answer;
        };
        TransferController c(d, assets(), assets().first());
        c.open();
        QTRY_VERIFY(c.selectedFee());
        c.setRecipient(recipient);
        QVERIFY(c.setAmount(amount));
        // These are warnings and not refusals: Confirm stays on, and the question comes only after
        // it is pressed.
        QVERIFY(c.canConfirm());
        const bool sends = asked.isEmpty() || answer;
        QCOMPARE(await(c.confirm()).hash.has_value(), sends);
        // Comparing the full list also catches a question that is asked twice or together with
        // another.
        QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{AppStrings::s(asked)});
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), sends ? 1 : 0);
        QCOMPARE(pendingRows().size(), sends ? 1 : 0);
    }

    // "Transfer Successful" only once the receipt says so; a receipt of a
    // failed transaction is "Failed to send transaction"; no receipt within
    // the wait is said to be pending (it may still be mined). Each keeps the
    // pending record written when the node took it, which the history then
    // settles from the receipt.
    void successOnlyAfterTheReceipt_data()
    {
        // The two columns steer the fake node: how many polls go unanswered before there is a
        // receipt, and the status the receipt then carries. With -1 the status is of no account.
        QTest::addColumn<int>("receiptAfterPolls"); // -1: never
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hash");
        QTest::addColumn<QString>("notice");
        QTest::newRow("mined") << 2 << "0x1" << true << "Transfer Successful";
        QTest::newRow("mined as failed") << 0 << "0x0" << false << "Failed to send transaction";
        QTest::newRow("no receipt in time") << -1 << "0x1" << true
                                            << "The transaction was sent and is still pending; check its status before sending again";
    }
    void successOnlyAfterTheReceipt()
    {
        QFETCH(int, receiptAfterPolls);
        QFETCH(QString, status);
        QFETCH(bool, hash);
        QFETCH(QString, notice);
        m_node->receiptAfterPolls = receiptAfterPolls;
        m_node->receiptStatus = status;
        // Shortened before opened() copies it. At a poll every 20 ms, 300 ms still leave room for
        // about a dozen questions before the wait is given up.
        if (receiptAfterPolls < 0)
            m_receiptTimeout = Millis(300);
        auto c = opened(assets().first());
        c->setRecipient(kTo);
        QVERIFY(c->setAmount(QStringLiteral("0.25")));
        const TransferController::Sent sent = await(c->confirm());
        // A transaction mined as failed returns no hash, while one without a receipt does, since
        // it may still succeed.
        QCOMPARE(sent.hash.has_value(), hash);
        QCOMPARE(noticeText(sent.notice, m_core->kit.l10n()), notice);
        // A receipt after 2 polls needs at least 3 questions, one after 0 polls at least 1. For -1
        // qMax() gives 0, so at least one question is expected there too.
        QVERIFY(m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size() > qMax(receiptAfterPolls, 0));
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), 1);
        // The record stays in all three outcomes, also for the failed one; this test does not run
        // the history that would settle it.
        QCOMPARE(pendingRows().size(), 1);
        // Only a returned hash allows the key to be built here, so the failed row is checked by
        // its count alone.
        if (hash)
            QCOMPARE(pendingRows().first().uniqKey->toLower(), pendingKey(kTo, *sent.hash, QString(), QStringLiteral("0.25")));
    }

    // While the node holds the receipt the send is still running: no message
    // yet, but the record of the transfer the node took is already stored (the
    // program may end during the wait); the success comes with the receipt.
    void sendWaitsForAHeldReceipt()
    {
        m_node->receiptAfterPolls = -1;
        auto c = opened(assets().first());
        c->setRecipient(kTo);
        QVERIFY(c->setAmount(QStringLiteral("0.1")));
        std::optional<TransferController::Sent> sent;
        // The coroutine gets both pointers as parameters, which are copied into its frame. The
        // lambda itself is gone at the end of this statement, and anything it had captured would
        // be gone with it while the coroutine still waits.
        auto running = [](TransferController *controller, std::optional<TransferController::Sent> *out) -> QCoro::Task<void> {
            *out = co_await controller->confirm();
        }(c.get(), &sent);
        // Three polls without an answer show that the send keeps waiting and does not give up
        // after the first.
        QTRY_VERIFY_WITH_TIMEOUT(m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size() >= 3, 30000);
        QVERIFY(!sent);
        QVERIFY(c->isSending());
        QCOMPARE(pendingRows().size(), 1);
        // The next poll gets its receipt, which ends the wait without a new send.
        m_node->receiptAfterPolls = 0;
        QTRY_VERIFY_WITH_TIMEOUT(sent.has_value(), 30000);
        QVERIFY(sent->hash);
        QCOMPARE(noticeText(sent->notice, m_core->kit.l10n()), QStringLiteral("Transfer Successful"));
        // Still one row: the success must not store the transfer a second time.
        QCOMPARE(pendingRows().size(), 1);
    }

    // The page goes (another tab) while the send waits on the node: nothing
    // runs into the gone page, and the accepted transfer is still recorded.
    void pageGoneWhileTheSendWaits()
    {
        auto c = opened(assets().first());
        c->setRecipient(kTo);
        QVERIFY(c->setAmount(QStringLiteral("0.1")));
        // Set after opened(), so the fee tiers load at full speed and only the requests of the
        // send are slowed down.
        m_node->setPathDelay(QStringLiteral("/"), 150);
        QCoro::Task<TransferController::Sent> running = c->confirm();
        QTRY_VERIFY(c->isSending());
        // Shorter than the node's 150 ms, so a request is still on its way when the controller is
        // destroyed.
        QTest::qWait(60);
        // The coroutine is suspended here and goes on afterwards without its controller.
        c.reset();
        // These waits also keep the core and the node alive until the send has finished its work;
        // cleanup() would otherwise take them away in the middle of it.
        QTRY_COMPARE_WITH_TIMEOUT(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(pendingRows().size(), 1, 30000);
        // The transfer was accepted and recorded, but with its controller gone the send returns an
        // empty hash.
        QCOMPARE(await(std::move(running)).hash, std::nullopt);
    }

    // Confirm double-clicked on the send page: the second press lands on the
    // Confirm of the password sheet the first one opened, off while its field
    // is empty; the field keeps the keyboard, and the password typed and
    // Enter send the transfer once. The window then goes while the send waits
    // for its receipt: the send ends without its window's services.
    void doubleClickedConfirmLeavesTheKeyboardInThePassword()
    {
        m_node->receiptAfterPolls = -1;
        // A complete wallet window of its own, separate from m_core. It is held by a pointer
        // because the test destroys it halfway through, while the send is still waiting.
        auto fixture = std::make_unique<qv::test::WalletPagesFixture>(m_node->url());
        qv::test::WalletPagesFixture &f = *fixture;
        f.app->resize(430, 800);
        // Only an active window has a focus widget, and where the keyboard goes is what this test
        // is about.
        QApplication::setActiveWindow(f.app);
        QVERIFY(QTest::qWaitForWindowActive(f.app));
        // The development account's key behind the password "secret".
        WalletContainer *container = f.host->container();
        const WalletDialogs shown = container->dialogs();
        ScriptedPasswordPrompt setUp;
        setUp.newPassword = QStringLiteral("secret");
        // The import asks for a new password, which the scripted prompt supplies. The real dialogs
        // come back right afterwards: the send has to open the real sheet, and setUp is only a
        // local object.
        container->setDialogs({&setUp, shown.loading});
        WalletManager manager(f.data());
        QVERIFY(await(manager.importPrivateKeyCreateWallet(QStringLiteral("ETH-0"), kEvm, kChain,
                                                           CorePrivateKey::fromHex(kKey).value())));
        container->setDialogs(shown);
        // Two coins in wei, the same balance that assets() gives the page, so that page and node
        // agree. The key is the address in lower case.
        m_node->balances.insert(kFrom.toLower(), QStringLiteral("2000000000000000000"));

        TransferController::Deps deps = TransferPage::depsFor(f.host.get());
        // A check that says yes at once, so the password sheet is the first thing that Confirm
        // opens.
        deps.checkAddressRisk = [](QString) -> QCoro::Task<bool> { co_return true; };
        auto *page = new TransferPage(std::move(deps), assets(), assets().first());
        page->open();
        pushWalletPage(f.nav(), page);
        QTRY_COMPARE(f.nav()->topWidget(), page);
        page->findChild<QPlainTextEdit *>(QStringLiteral("transfer-recipient"))->setPlainText(kTo);
        page->findChild<QLineEdit *>(QStringLiteral("transfer-amount"))->setText(QStringLiteral("0.1"));
        auto *confirm = page->findChild<QAbstractButton *>(QStringLiteral("transfer-confirm"));
        // Recipient and amount are set, but the button comes on only when the fee tiers have
        // arrived.
        QTRY_VERIFY(confirm->isEnabled());

        // Each press lands on whatever is on top where the person clicks.
        QWidget *window = f.app->window();
        // Worked out once in window coordinates and used for both presses, because a person's
        // pointer does not move during a double click.
        const QPoint at = confirm->mapTo(window, confirm->rect().center());
        QWidget *top = window->childAt(at);
        // Makes sure that nothing lies over the button before the first press.
        QCOMPARE(top, confirm);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(window, at));
        InputPasswordDialog *sheet = nullptr;
        // The assignment sits inside the condition, so each attempt searches again and sheet holds
        // the dialog once the wait succeeds.
        QTRY_VERIFY((sheet = f.nav()->topWidget()->findChild<InputPasswordDialog *>()));
        // The second press comes a moment later: the sheet has settled, its
        // field has the keyboard.
        QVERIFY(qv::test::settle([] { return QApplication::focusWidget(); }));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(sheet->field()));
        top = window->childAt(at);
        // The sheet's button has to lie under the very same point; otherwise the second press
        // would land elsewhere and this test would prove nothing.
        QCOMPARE(top, sheet->confirmButton());
        QVERIFY(!top->isEnabled());
        const QPoint local = top->mapFrom(window, at);
        // The sequence of a double click's second half. The button is off, so the press must
        // neither submit the sheet nor draw the focus away from the field.
        QTest::mousePress(top, Qt::LeftButton, {}, local);
        QTest::mouseDClick(top, Qt::LeftButton, {}, local);
        QTest::mouseRelease(top, Qt::LeftButton, {}, local);

        // Typed into whatever has the focus and not into the field directly, so a lost focus would
        // show as a missing password.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
        QCOMPARE(sheet->field()->text(), QStringLiteral("secret"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_node->callsOf(QStringLiteral("eth_sendRawTransaction")).size(), 1, 30000);
        QTRY_VERIFY(!f.nav()->topWidget()->findChild<InputPasswordDialog *>());

        QTRY_VERIFY_WITH_TIMEOUT(!m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).isEmpty(), 30000);
        // Takes the window and its services away while the send waits for a receipt that the node
        // still holds back.
        fixture.reset();
        const qsizetype polled = m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size();
        // Lets the orphaned send finish. It has to end before cleanup() removes the node it is
        // asking.
        m_node->receiptAfterPolls = 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size() > polled, 30000);
        // Once the receipt has been given, the number of polls has to come to rest: the send has
        // ended and is not asking any more.
        QVERIFY(qv::test::settle([this] { return m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size(); }));
    }

    // The page is neither shown nor pushed. Keys are sent straight to its fields, and the labels
    // and the button are read after each change.
    void pageControls()
    {
        TransferPage page(deps(), assets(), assets().first());
        page.resize(430, 800);
        page.open();
        auto *amount = page.findChild<QLineEdit *>(QStringLiteral("transfer-amount"));
        auto *recipient = page.findChild<QPlainTextEdit *>(QStringLiteral("transfer-recipient"));
        auto *confirm = page.findChild<QAbstractButton *>(QStringLiteral("transfer-confirm"));
        auto *hint = page.findChild<QLabel *>(QStringLiteral("transfer-hint"));
        QVERIFY(amount && recipient && confirm && hint);
        // Confirm also depends on a selected tier. Waiting for it here means that from now on only
        // the recipient and the amount decide.
        QTRY_VERIFY(page.controller()->selectedFee());
        auto *refusal = page.findChild<QLabel *>(QStringLiteral("transfer-amount-refusal"));
        QVERIFY(refusal);
        // isHidden() and not isVisible(), because nothing on a page that is not shown counts as
        // visible.
        QVERIFY(refusal->isHidden());
        // What is typed stays as typed: a text that is no amount keeps its
        // refusal and Confirm stays off; nothing is turned into another number.
        recipient->setPlainText(kTo);
        const QString notDecimal = m_core->kit.l10n()->text(u"amount_not_decimal");
        const int decimals = int(page.controller()->selectedToken().decimals);
        // The message has a placeholder for the number of decimals, which is filled from the
        // selected asset: 18 for the coin.
        const QString tooMany =
            m_core->kit.l10n()->text(u"amount_too_many_decimals").replace(QStringLiteral("{count}"), QString::number(decimals));
        const struct
        {
            QString typed;
            QString refusal;
        } cases[] = {
            {QStringLiteral("1e3"), notDecimal},
            {QStringLiteral("1,5"), notDecimal},
            {QStringLiteral("1.2.3x"), notDecimal},
            {QStringLiteral("1 000.5"), notDecimal},
            {QStringLiteral("1,000.5"), notDecimal},
            {QStringLiteral("0.") + QString(decimals + 1, u'1'), tooMany},
            {QStringLiteral(".5"), QString()},
        };
        for (const auto &c : cases) {
            // Emptied first, so that the keys of one case are not added to the text of the one
            // before.
            amount->clear();
            // Sent key by key, so the text passes through its accepted beginnings: "1e3" starts as
            // "1" and becomes a refused text only at the e.
            QTest::keyClicks(amount, c.typed);
            QCOMPARE(amount->text(), c.typed);
            // The controller receives the refused text too, so that it cannot go on holding an
            // earlier amount that is no longer on the screen.
            QCOMPARE(page.controller()->amount(), c.typed);
            QCOMPARE(refusal->isHidden(), c.refusal.isEmpty());
            QCOMPARE(refusal->text(), c.refusal);
            QCOMPARE(confirm->isEnabled(), c.refusal.isEmpty());
        }
        // Pasted text is read or refused as it stands.
        amount->setText(QStringLiteral("1,000.5"));
        QCOMPARE(amount->text(), QStringLiteral("1,000.5"));
        QVERIFY(!confirm->isEnabled());
        // A new amount typed over the whole text leaves no stale reason under it.
        amount->selectAll();
        // The first key replaces the selected text, and with it the reason for the refusal has to
        // go.
        QTest::keyClicks(amount, QStringLiteral("1.5"));
        QCOMPARE(amount->text(), QStringLiteral("1.5"));
        QVERIFY(refusal->isHidden());
        amount->setText(QStringLiteral("1.23"));
        recipient->setPlainText(kTo);
        QVERIFY(confirm->isEnabled());
        // Above the balance: the red hint and Confirm off.
        amount->setText(QStringLiteral("3"));
        // 3 is well formed but above the balance of 2 coins, so the hint speaks and not the
        // refusal line.
        QCOMPARE(hint->text(), QStringLiteral("Insufficient Balance"));
        QVERIFY(!confirm->isEnabled());
        // "All": the balance less the tier's maximum fee.
        QTest::keyClicks(amount, QStringLiteral("x"));
        // The x makes the text "3x", which brings the refusal up first, so that fillAll() has
        // something to remove.
        QVERIFY(!refusal->isHidden());
        page.fillAll();
        QVERIFY(refusal->isHidden());
        // The coin's maximum is 2 less the selected tier's fee. Amount and fee together then come
        // to exactly the balance, which is still enough: no hint, and Confirm is on.
        QCOMPARE(amount->text(), page.controller()->maxAmount());
        QCOMPARE(hint->text(), QString());
        QVERIFY(confirm->isEnabled());
    }
};

QV_TEST_MAIN(TestWalletTransfer)

} // namespace tst_wallet_transfer

#include "tst_wallet_transfer.moc"
