// Fee tiers, signing and submission with fee bumps and the receipt wait,
// ERC-20 reads, and the node helpers, against the fake node.

#include "app/wallet/services/blockchain/erc20_provider.h"
#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/evm_service.h"
#include "app/wallet/services/blockchain/node_utils.h"
#include "app/wallet/services/l10n/app_localizations.h"
#include "app/wallet/storage/keys/hex_codec.h"
#include "fakes/fake_evm_node.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_evm_service {

using namespace qv::wallet;

namespace {

// Runs an event loop until the task is done and returns its value, so replies and timers are
// served while the test waits.
template <class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Hardhat / anvil development account 0 (a published test key, never funded on a real chain).
const char *const kKey = "ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80";
const char *const kFrom = "0xf39Fd6e51aad88F6F4ce6aB8827279cffFb92266";
const char *const kTo = "0x70997970C51812dc3A010C7d01b50e0d17dc79C8";
const char *const kToken = "0x5FbDB2315678afecb367f032d93F642f64180aa3";

// Wraps a ready value in the task type that the key hook has to return. The parameter is taken by
// value, so the coroutine frame owns it once the hook's temporaries are gone. With the coroutine
// outside the lambda, it does not depend on the lambda's captures staying alive either.
QCoro::Task<KeyHex> keyTask(KeyHex key)
{
    co_return key;
}

struct CountingOverlay : LoadingOverlay
{
    int shown = 0;
    int dismissed = 0;
    void show() override { ++shown; }
    void dismiss() override { ++dismissed; }
};

BigInt big(const char *text)
{
    return BigInt(text);
}

// Tip and maximum are set separately, so a test can follow each through the raises. The gas limit
// of 21000 is the estimate; the transaction is signed with 1.8 times that, 37800.
GasOption eip1559Tier(const BigInt &tip, const BigInt &max)
{
    GasOption g;
    g.mode = FeeMode::eip1559;
    g.gasLimit = 21000;
    g.baseFeePerGas = 1;
    g.maxPriorityFeePerGas = tip;
    g.maxFeePerGas = max;
    return g;
}

GasOption legacyTier(const BigInt &price)
{
    return buildLegacyGasOption(21000, price);
}

} // namespace

// The tests share these members: sends fill m_notices, m_events and m_overlay, and the two key
// members steer the key hook. init() resets them for each test and data row, while initTestCase()
// loads m_l10n once for the run. A test made of several blocks has to clear m_notices itself
// between them.
class TestEvmService : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeEvmNode> m_node;
    // The texts of the notices the sends handed back, for the page to show.
    QStringList m_notices;
    std::shared_ptr<const AppLocalizations> m_l10n;
    CountingOverlay m_overlay;
    QList<QPair<QString, Json>> m_events;
    bool m_keyAvailable = true;
    Notice m_keyNotice; // of a key not read

    // Each service gets a provider of its own, hence a fresh start index, and the chain id of the
    // node. The short receipt timings end the wait for a receipt that does not come in a fraction
    // of a second.
    EvmService service()
    {
        EvmService s(m_node->chainId, MultiRPCProvider::create({m_node->url()}));
        s.setReceiptTimings(Millis(20), Millis(300));
        return s;
    }

    // The hooks point back into the test object. The key lambda reads m_keyAvailable and
    // m_keyNotice when the service calls it, so a change made after hooks() still counts, and
    // loading is a plain pointer to m_overlay, which has to outlive the send.
    SubmitHooks hooks()
    {
        SubmitHooks h;
        h.privateKeyHex = [this](QString, QString, QString) {
            return keyTask(m_keyAvailable ? KeyHex{QString::fromLatin1(kKey), Notice{}} : KeyHex{std::nullopt, m_keyNotice});
        };
        h.trackEvent = [this](const QString &event, const Json &params) { m_events.append({event, params}); };
        h.loading = &m_overlay;
        return h;
    }

    // Sends 12345 wei without call data and keeps the text of a notice whatever the outcome, as a
    // pending transaction has both a result and a notice. The hooks() temporary lives until the
    // full expression ends, which covers the whole wait inside await().
    SubmitResult send(EvmService &s, const GasOption &gas, bool wait = true)
    {
        SubmitResult result = await(s.submitAndWatchTransaction(QString::fromLatin1(kFrom), gas, QString::fromLatin1(kTo),
                                                                std::nullopt, BigInt(12345), wait, hooks()));
        if (result.notice)
            m_notices.append(noticeText(result.notice, m_l10n.get()));
        return result;
    }

private slots:
    void initTestCase()
    {
        auto l10n = AppLocalizations::load(QStringLiteral("en"));
        QVERIFY(l10n.ok());
        m_l10n = l10n.value();
    }
    void init()
    {
        m_node = std::make_unique<FakeEvmNode>();
        QVERIFY(m_node->listenAll());
        m_notices.clear();
        m_events.clear();
        m_overlay = CountingOverlay();
        m_keyAvailable = true;
        m_keyNotice = Notice{};
    }
    void cleanup()
    {
        m_node->releaseHung();
        m_node.reset();
    }

    // ---- fee tiers ------------------------------------------------------------

    void workedFigures()
    {
        // Base fee 10 gwei, tip 1 gwei, 21000 gas. The effective price is 10 + 1 = 11 gwei and the
        // maximum 1.8 × 11 = 19.8 gwei; the gas limit grows by the same factor to 37800. The most
        // that can be charged is 19.8 × 37800 = 748440 gwei, and the estimate is 11 × 21000 =
        // 231000 gwei.
        const GasOption g = buildEip1559GasOption(big("10000000000"), 21000, big("1000000000"));
        QCOMPARE(*g.maxFeePerGas, big("19800000000"));
        QCOMPARE(g.maxGasLimit(), BigInt(37800));
        QCOMPARE(g.maxFeeWei(), big("748440000000000"));
        QCOMPARE(g.effectiveGasPrice(), big("11000000000"));
        QCOMPARE(g.estimatedFeeWei(), big("231000000000000"));
        QVERIFY(qFuzzyCompare(g.maxFeeEth(), 0.00074844));
        const NetworkFeeOption shown = buildGasOption(g, QStringLiteral("ETH"), std::nullopt);
        // Without a price there is no dollar figure. With 2000 the maximum fee is converted, not
        // the estimate: 0.00074844 × 2000 is about 1.50.
        QVERIFY(!shown.maxFeeUsd());
        QVERIFY(qFuzzyCompare(*buildGasOption(g, std::nullopt, 2000.0).maxFeeUsd(), 0.00074844 * 2000.0));
    }

    // Each row gives gas-used ratios and rewards per block, then the slow, standard and fast tips
    // expected at a base fee of 100. In the first row two blocks average to 15, 30 and 45, where
    // (20 + 41) / 2 is cut to 30. Its gas price of 50 is below the base fee, so it sets no floor.
    void tips_data()
    {
        QTest::addColumn<QList<double>>("ratios");
        QTest::addColumn<QList<QList<BigInt>>>("rewards");
        QTest::addColumn<qint64>("gasPrice");
        QTest::addColumn<QList<qint64>>("expected");
        const qint64 base = 100;
        Q_UNUSED(base)
        QTest::newRow("plain means, gas price below base fee")
            << QList<double>{0.5, 0.9} << QList<QList<BigInt>>{{10, 20, 30}, {20, 41, 60}} << qint64(50)
            << QList<qint64>{15, 30, 45};
        // A ratio of 0 means that the block used no gas, so its rewards say nothing about what
        // senders pay, and the 1000s are left out.
        QTest::newRow("empty blocks ignored")
            << QList<double>{0.0, 0.5} << QList<QList<BigInt>>{{1000, 1000, 1000}, {10, 20, 30}} << qint64(0)
            << QList<qint64>{10, 20, 30};
        // With no usable block the tips fall back to gas price minus base fee, 125 − 100 = 25, for
        // all three tiers. In the next row the same floor lifts 10 and 20, while 30 is above it
        // and stays.
        QTest::newRow("all blocks empty: the floor")
            << QList<double>{0.0, 0.0} << QList<QList<BigInt>>{{10, 20, 30}, {10, 20, 30}} << qint64(125)
            << QList<qint64>{25, 25, 25};
        QTest::newRow("means below the floor are raised")
            << QList<double>{0.5} << QList<QList<BigInt>>{{10, 20, 30}} << qint64(125) << QList<qint64>{25, 25, 30};
        // A row needs a reward for each of the three tiers; the one with two is dropped whole.
        QTest::newRow("short reward rows skipped")
            << QList<double>{0.5, 0.5} << QList<QList<BigInt>>{{1000, 1000}, {10, 20, 30}} << qint64(0)
            << QList<qint64>{10, 20, 30};
        // Sorted, the slow column is 10, 12, 1000000, and its middle value is 12. A mean would be
        // above 333000.
        QTest::newRow("medians: one block of outsized tips does not carry them")
            << QList<double>{0.5, 0.5, 0.5} << QList<QList<BigInt>>{{10, 20, 30}, {1000000, 1000000, 1000000}, {12, 22, 32}}
            << qint64(0) << QList<qint64>{12, 22, 32};
        // The second reward row has no ratio to show whether its block was empty, so it is left
        // out.
        QTest::newRow("lengths differ: the shorter counts")
            << QList<double>{0.5} << QList<QList<BigInt>>{{10, 20, 30}, {1000, 1000, 1000}} << qint64(0)
            << QList<qint64>{10, 20, 30};
    }
    void tips()
    {
        QFETCH(QList<double>, ratios);
        QFETCH(QList<QList<BigInt>>, rewards);
        QFETCH(qint64, gasPrice);
        QFETCH(QList<qint64>, expected);
        // The base fee is fixed here, and the floors in the rows are reckoned from it, so changing
        // the 100 changes the expected tips.
        const Eip1559TipEstimate t = eip1559TipsIgnoringEmptyBlocks(100, ratios, rewards, gasPrice);
        QCOMPARE(t.slow, BigInt(expected[0]));
        QCOMPARE(t.standard, BigInt(expected[1]));
        QCOMPARE(t.fast, BigInt(expected[2]));
        QCOMPARE(t.baseFee, BigInt(100));
    }

    // Follows an estimate from the node's replies to the three tiers, then looks at the requests
    // that were made for it. The slow maximum of 19.8 gwei is 1.8 × (10 + 1), so it rests on a
    // base fee of 10 gwei.
    void eip1559TiersFromTheNode()
    {
        EvmService s = service();
        const auto fee = await(s.getNetworkFee(QString::fromLatin1(kFrom), QString::fromLatin1(kTo),
                                               QStringLiteral("ETH"), 2000.0, std::nullopt, BigInt(5)));
        QVERIFY(fee);
        QCOMPARE(fee->slow.gas.mode, FeeMode::eip1559);
        QCOMPARE(*fee->slow.gas.maxPriorityFeePerGas, big("1000000000"));
        QCOMPARE(*fee->standard.gas.maxPriorityFeePerGas, big("2000000000"));
        QCOMPARE(*fee->fast.gas.maxPriorityFeePerGas, big("3000000000"));
        QCOMPARE(*fee->slow.gas.maxFeePerGas, big("19800000000"));
        QCOMPARE(fee->standard.gas.gasLimit, BigInt(21000));
        QCOMPARE(fee->standard.symbol, std::optional<QString>(QStringLiteral("ETH")));
        // The requests as sent.
        const auto history = m_node->callsOf(QStringLiteral("eth_feeHistory")).first().params;
        // 0x14 asks for 20 blocks, and the percentiles 25, 50 and 70 yield the slow, standard and
        // fast tips. Comparing the text also pins that they go out as 25.0 and not 25.
        QCOMPARE(QString::fromStdString(qv::json::dump(history)), QStringLiteral("[\"0x14\",\"latest\",[25.0,50.0,70.0]]"));
        const Json estimate = m_node->callsOf(QStringLiteral("eth_estimateGas")).first().params;
        QCOMPARE(estimate.at(1), Json("pending"));
        QCOMPARE(estimate.at(0).at("value"), Json("0x5"));
        QVERIFY(!estimate.at(0).contains("data"));
    }

    void legacyTiersWhenBaseFeesAreZero()
    {
        // A history with base fees of 0 is treated as a chain without EIP-1559, so the tiers carry
        // a gas price instead. The factors are 1, 1.05 and 1.1, cut to whole wei: 5000000001 ×
        // 1.05 = 5250000001.05 becomes 5250000001.
        Json history = m_node->feeHistory;
        for (Json &b : history["baseFeePerGas"])
            b = "0x0";
        m_node->feeHistory = history;
        m_node->gasPrice = QStringLiteral("5000000001");
        EvmService s = service();
        const auto fee = await(s.getNetworkFee(QString(), QString(), std::nullopt, std::nullopt, std::nullopt, BigInt(0)));
        QVERIFY(fee);
        QCOMPARE(fee->slow.gas.mode, FeeMode::legacy);
        QCOMPARE(*fee->slow.gas.gasPrice, big("5000000001"));
        QCOMPARE(*fee->standard.gas.gasPrice, big("5250000001"));
        QCOMPARE(*fee->fast.gas.gasPrice, big("5500000001"));
        // Empty addresses are the placeholder.
        const Json estimate = m_node->callsOf(QStringLiteral("eth_estimateGas")).first().params;
        QCOMPARE(estimate.at(0).at("from"), Json(EvmService::kPlaceholderAddress));
    }

    void legacyAsksTheGasPriceAgainAfterAFailure()
    {
        // An empty history leaves the legacy path, which cannot do without a gas price. The first
        // failure is not taken as final: eth_gasPrice is asked once more before the estimate gives
        // up, hence 2 calls.
        m_node->feeHistory = Json{{"oldestBlock", "0x1"}, {"baseFeePerGas", Json::array()}, {"gasUsedRatio", Json::array()},
                                  {"reward", Json::array()}};
        m_node->gasPriceFails = true;
        EvmService s = service();
        // The second gas-price request fails too: the estimate fails.
        QVERIFY(!await(s.getNetworkFeeOrError(QString(), QString(), std::nullopt, std::nullopt, std::nullopt, BigInt(0))).ok());
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_gasPrice")).size(), 2);
    }

    void estimateFailures()
    {
        m_node->estimateError = QStringLiteral("insufficient funds for transfer");
        EvmService s = service();
        QVERIFY(!await(s.getNetworkFee(QString::fromLatin1(kFrom), QString::fromLatin1(kTo), std::nullopt, std::nullopt,
                                       std::nullopt, BigInt(1))));
        // getNetworkFee() turns a failure into none, while this variant keeps the reason. The bad
        // address is reported as such although the node is still set to fail the estimate.
        const Result<NetworkFee> r = await(s.getNetworkFeeOrError(QString::fromLatin1(kFrom), QStringLiteral("0x12"),
                                                                  std::nullopt, std::nullopt, std::nullopt, BigInt(1)));
        QVERIFY(r.error().contains(QLatin1String("invalid EVM address")));
        // Token transfer tiers carry the transfer call data to the contract.
        m_node->estimateError.reset();
        // No recipient is given, yet the call data is still that of a transfer. The estimate goes
        // to the token contract with value 0, because the token amount travels in the data;
        // 0xa9059cbb is the ERC-20 selector of transfer(address,uint256).
        const auto tokenFee = await(s.getErc20TransferNetworkFee(QString::fromLatin1(kFrom), std::nullopt,
                                                                 QString::fromLatin1(kToken), std::nullopt, std::nullopt,
                                                                 std::nullopt));
        QVERIFY(tokenFee);
        const Json call = m_node->callsOf(QStringLiteral("eth_estimateGas")).last().params.at(0);
        QCOMPARE(QString::fromStdString(call.at("to")).toLower(), QString::fromLatin1(kToken).toLower());
        QVERIFY(QString::fromStdString(call.at("data")).startsWith(QLatin1String("0xa9059cbb")));
        QCOMPARE(call.at("value"), Json("0x0"));
    }

    // ---- submission -----------------------------------------------------------

    void bumpsOnUnderpriced_data()
    {
        // Each row holds an error that a higher fee can cure. The second scripted error is the
        // same in all rows, so each of them takes two raises and three sends.
        QTest::addColumn<bool>("eip1559");
        QTest::addColumn<QString>("message");
        QTest::newRow("1559, underpriced") << true << QStringLiteral("replacement transaction underpriced");
        QTest::newRow("1559, fee cap") << true << QStringLiteral("Fee cap less than block base fee");
        QTest::newRow("legacy, max fee per gas")
            << false << QStringLiteral("max fee per gas less than block base fee: address 0x..");
    }
    void bumpsOnUnderpriced()
    {
        QFETCH(bool, eip1559);
        QFETCH(QString, message);
        // The two counts differ, so nonce 7 in the sends proves that the pending one is used.
        // Nonce 4 would compete with transactions that are still waiting.
        m_node->latestNonce = QStringLiteral("4");
        m_node->pendingNonce = QStringLiteral("7");
        m_node->scriptSendErrors({message, QStringLiteral("transaction underpriced")});
        EvmService s = service();
        const BigInt first = big("1000000001");
        const GasOption gas = eip1559 ? eip1559Tier(first, big("3000000001")) : legacyTier(first);
        const auto outcome = send(s, gas);
        QVERIFY(outcome);
        QCOMPARE(outcome->state, SubmitState::confirmed);
        const auto &sent = m_node->sent();
        QCOMPARE(sent.size(), 3);
        // One nonce, read at "pending"; fees × 1, × 1.125, × 1.265625 (each step truncated).
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_getTransactionCount")).first().params.at(1), Json("pending"));
        // 1000000001 × 1.125 = 1125000001.125 is cut to 1125000001, and that × 1.125 =
        // 1265625001.125 is cut to 1265625001.
        const QStringList expected{QStringLiteral("1000000001"), QStringLiteral("1125000001"),
                                   QStringLiteral("1265625001")};
        for (int i = 0; i < 3; ++i) {
            // Sharing one nonce, the three compete for the same slot, so at most one of them can
            // be mined and the value is paid once.
            QCOMPARE(sent[i].nonce, QStringLiteral("7"));
            QCOMPARE(eip1559 ? sent[i].maxPriorityFeePerGas : sent[i].gasPrice, expected[i]);
            QCOMPARE(sent[i].gasLimit, QStringLiteral("37800"));
            QCOMPARE(sent[i].value, QStringLiteral("12345"));
        }
        if (eip1559)
            QCOMPARE(sent[2].maxFeePerGas, QStringLiteral("3796875001")); // 3000000001 → 3375000001 → 3796875001
        // A raise changes the signed content and with it the hash, so the hash reported has to be
        // that of the last send, the one the node took. The event is tracked once, not for each
        // try.
        QCOMPARE(outcome->hash, sent[2].hash);
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_events[0].first, QStringLiteral("evm_submit_tr"));
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(m_overlay.shown, 1);
        QVERIFY(m_overlay.dismissed >= 1);
    }

    void bumpKeepsMaxFeeAboveTip()
    {
        // 112.5 is cut to 112 and 101.25 to 101. EIP-1559 does not allow a tip above the maximum
        // fee, so the maximum is lifted to 112.
        EvmTransaction tx;
        tx.mode = FeeMode::eip1559;
        tx.maxPriorityFeePerGas = 100;
        tx.maxFeePerGas = 90;
        EvmService::bumpSignedFees(tx);
        QCOMPARE(*tx.maxPriorityFeePerGas, BigInt(112));
        QCOMPARE(*tx.maxFeePerGas, BigInt(112)); // 101 would be below the tip
    }

    void finalErrors_data()
    {
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("sends");
        QTest::newRow("insufficient funds") << QStringList{QStringLiteral("insufficient funds for gas * price + value")} << 1;
        QTest::newRow("nonce too low") << QStringList{QStringLiteral("nonce too low")} << 1;
        // Five errors are scripted but four sends expected, the first and three raises. The node
        // would refuse a fifth as well, so the stop is the service's own limit.
        QTest::newRow("still underpriced on the 4th send")
            << QStringList(5, QStringLiteral("transaction underpriced")) << 4;
    }
    void finalErrors()
    {
        QFETCH(QStringList, errors);
        QFETCH(int, sends);
        m_node->scriptSendErrors(errors);
        EvmService s = service();
        QVERIFY(!send(s, eip1559Tier(big("1000000000"), big("3000000000"))));
        QCOMPARE(m_node->sent().size(), sends);
        QCOMPARE(m_notices, QStringList{QStringLiteral("Failed to send transaction")});
        QVERIFY(m_events.isEmpty());
        QCOMPARE(m_overlay.shown, 1);
        QCOMPARE(m_overlay.dismissed, 1);
    }

    void receiptOutcomes()
    {
        // Appears after a few polls: confirmed.
        {
            // Three polls find nothing and the fourth gets the receipt, which makes the 4 requests
            // checked below.
            m_node->receiptAfterPolls = 3;
            EvmService s = service();
            const auto outcome = send(s, legacyTier(big("1000000000")));
            QVERIFY(outcome);
            QCOMPARE(outcome->state, SubmitState::confirmed);
            QCOMPARE(m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size(), 4);
        }
        // Never within the wait: pending with its hash, the user told so, not failed.
        {
            // With −1 the receipt stays away. That does not prove a failure, since the transaction
            // may still be mined, so the result counts as a success with the state pending and
            // carries the hash together with a notice.
            m_node->receiptAfterPolls = -1;
            m_notices.clear();
            EvmService s = service();
            const auto outcome = send(s, legacyTier(big("1000000000")));
            QVERIFY(outcome);
            QCOMPARE(outcome->state, SubmitState::pending);
            QCOMPARE(outcome->hash, m_node->sent().last().hash);
            QCOMPARE(m_notices, QStringList{m_l10n->text(u"transaction_pending_notice")});
        }
        // A reverted receipt: failed.
        {
            // The receipt is there at once, but status 0x0 means that the transaction was mined
            // and reverted.
            m_node->receiptAfterPolls = 0;
            m_node->receiptStatus = QStringLiteral("0x0");
            m_notices.clear();
            EvmService s = service();
            QVERIFY(!send(s, legacyTier(big("1000000000"))));
            QCOMPARE(m_notices, QStringList{QStringLiteral("Failed to send transaction")});
        }
    }

    // Only the signed transaction's own hash is believed; a lost answer is
    // settled by looking that hash up, never by a second payment.
    void answersAboutTheSignedHash()
    {
        // A node naming another hash for a transaction it does not have: refused.
        {
            // The hash of a signed transaction follows from its bytes, so it is known before the
            // node answers. A reply of 64 a's does not match it, and taking it over would have the
            // app watch some other transaction.
            m_node->sendAnswerHash = QStringLiteral("0x") + QString(64, u'a');
            EvmService s = service();
            QVERIFY(!send(s, legacyTier(big("1000000000"))));
            QCOMPARE(m_notices, QStringList{QStringLiteral("Failed to send transaction")});
            m_node->sendAnswerHash.reset();
        }
        // "already known" (a node that has it from an earlier try): accepted
        // under the signed hash.
        {
            m_node->scriptSendErrors({QStringLiteral("already known")});
            EvmService s = service();
            const auto outcome = send(s, legacyTier(big("1000000000")), false);
            QVERIFY(outcome);
            QCOMPARE(outcome->hash, m_node->sent().last().hash.toLower());
            QCOMPARE(outcome->state, SubmitState::sent);
        }
        // The answer is lost, the node has the transaction: confirmed, and
        // whatever reached the node (the HTTP layer may repeat a request whose
        // connection closed) is that one signed transaction.
        {
            // The node still holds the sends of the blocks above, so the checks look at those from
            // this index on. Equal hashes mean equal signed bytes, which cannot be mined twice.
            const qsizetype before = m_node->sent().size();
            m_node->loseSendAnswers = 1;
            EvmService s = service();
            const auto outcome = send(s, legacyTier(big("1000000000")));
            QVERIFY(outcome);
            QCOMPARE(outcome->state, SubmitState::confirmed);
            QVERIFY(m_node->sent().size() > before);
            for (qsizetype i = before; i < m_node->sent().size(); ++i)
                QCOMPARE(m_node->sent().at(i).hash.toLower(), outcome->hash);
        }
        // The answer and the look-up are lost: pending, never failed.
        {
            const qsizetype before = m_node->sent().size();
            // Faults on a path are used up one per request, so this list depends on the order
            // nonce, send, look-up; another request in between would shift it. The delay of 0 lets
            // the nonce through.
            m_node->scriptFaults(QStringLiteral("/"), {FakeHttpResponder::Fault::delay(0), // nonce
                                                       FakeHttpResponder::Fault::hang(),   // send
                                                       FakeHttpResponder::Fault::hang()}); // look-up
            auto provider = MultiRPCProvider::create({m_node->url()});
            provider->setTimings(Millis(300), Millis(600));
            EvmService s(m_node->chainId, provider);
            const auto outcome = send(s, legacyTier(big("1000000000")), false);
            QVERIFY(outcome);
            // The service cannot tell whether the send arrived, so it says pending, even though
            // the node recorded nothing here. Calling it failed would invite a second payment in
            // the case where it did arrive.
            QCOMPARE(outcome->state, SubmitState::pending);
            QCOMPARE(m_node->sent().size(), before);
        }
        // Nonce too low and the node does not know the hash: another
        // transaction took the nonce, a plain failure.
        {
            // The error alone does not settle it, because a node gives the same answer when this
            // very transaction has already been mined. The failed look-up of its hash decides.
            m_node->scriptSendErrors({QStringLiteral("nonce too low")});
            EvmService s = service();
            QVERIFY(!send(s, legacyTier(big("1000000000"))));
        }
        // A receipt that names another transaction is not the one asked for.
        {
            // The receipt is complete and has status 0x1, but its transactionHash of c's is not
            // the hash of b's asked for, so the reader gives none.
            m_node->receipts.insert(QStringLiteral("0x") + QString(64, u'b'),
                                    Json{{"transactionHash", "0x" + std::string(64, 'c')}, {"blockNumber", "0x1"},
                                         {"status", "0x1"}});
            EthClient client = EthClient::fromUrl(m_node->url());
            QVERIFY(!await(client.getBlockInfoByHash(QStringLiteral("0x") + QString(64, u'b'))));
        }
    }

    void feeLimit()
    {
        // The limit is checked against the gas limit with its margin. Reckoned with the bare 21000
        // the fee would be 21,000 gwei and pass the first limit of 30,000.
        SubmitHooks h = hooks();
        EvmService s = service();
        // 1 gwei × 37,800 gas is above a limit of 30,000 gwei: nothing signed.
        h.maxFeeWei = big("30000000000000");
        QVERIFY(!await(s.submitAndWatchTransaction(QString::fromLatin1(kFrom), legacyTier(big("1000000000")),
                                                   QString::fromLatin1(kTo), std::nullopt, BigInt(1), true, h)));
        QVERIFY(m_node->sent().isEmpty());
        // Within the limit, but its raise on "underpriced" would not be.
        h.maxFeeWei = big("40000000000000");
        // The first send costs at most 37,800 gwei, under the 40,000 allowed. A raise to 1.125
        // gwei would make it 42,525 gwei, so the service gives up after one send.
        m_node->scriptSendErrors({QStringLiteral("transaction underpriced")});
        QVERIFY(!await(s.submitAndWatchTransaction(QString::fromLatin1(kFrom), legacyTier(big("1000000000")),
                                                   QString::fromLatin1(kTo), std::nullopt, BigInt(1), true, h)));
        QCOMPARE(m_node->sent().size(), 1);
    }

    void inflatedFeeHistoryIsBounded()
    {
        // The history comes from the node and could hold figures of any size, so they are bounded
        // by its plain gas price and tip. The bound applies to each tier, so slow and fast both
        // end at 3 gwei.
        Json history = m_node->feeHistory;
        for (Json &b : history["baseFeePerGas"])
            b = "0x21e19e0c9bab2400000"; // 10,000 ETH per gas
        for (Json &row : history["reward"])
            row = Json::array({"0x21e19e0c9bab2400000", "0x21e19e0c9bab2400000", "0x21e19e0c9bab2400000"});
        m_node->feeHistory = history;
        EvmService s = service();
        const auto fee = await(s.getNetworkFee(QString::fromLatin1(kFrom), QString::fromLatin1(kTo), std::nullopt,
                                               std::nullopt, std::nullopt, BigInt(1)));
        QVERIFY(fee);
        // Base fee at most 2 × the gas price (11 gwei), tips at most 3 × the node's tip.
        QCOMPARE(*fee->fast.gas.baseFeePerGas, big("22000000000"));
        QCOMPARE(*fee->fast.gas.maxPriorityFeePerGas, big("3000000000"));
        QCOMPARE(*fee->slow.gas.maxPriorityFeePerGas, big("3000000000"));
    }

    void pageTransactionDoesNotWait()
    {
        // A call that waited would end as pending here. The state sent and the 0 receipt requests
        // show that it returned after the send.
        m_node->receiptAfterPolls = -1;
        EvmService s = service();
        const auto outcome = send(s, legacyTier(big("1000000000")), false);
        QVERIFY(outcome);
        QCOMPARE(outcome->state, SubmitState::sent);
        QCOMPARE(m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")).size(), 0);
    }

    void missingKeyOrFees()
    {
        m_keyAvailable = false;
        EvmService s = service();
        QVERIFY(!send(s, legacyTier(big("1000000000"))));
        QCOMPARE(m_notices, QStringList{QStringLiteral("取消交易")});
        // The key is asked for before the overlay appears, so a closed prompt leaves nothing to
        // dismiss.
        QCOMPARE(m_overlay.shown, 0);
        // A tier without its fee fields: nothing sent, nothing shown.
        m_keyAvailable = true;
        m_notices.clear();
        // The mode says EIP-1559, but neither tip nor maximum is set. The check comes before the
        // nonce request, so the node is not asked for one, and the missing result is the one sign
        // of it.
        GasOption noFees;
        noFees.mode = FeeMode::eip1559;
        noFees.gasLimit = 21000;
        QVERIFY(!send(s, noFees));
        QVERIFY(m_notices.isEmpty());
        QVERIFY(m_node->sent().isEmpty());
        QVERIFY(m_node->callsOf(QStringLiteral("eth_getTransactionCount")).isEmpty());
    }

    // Without a key nothing is signed; the user learns why: a key that is
    // stored but does not open says so, anything else is a cancelled signing.
    void keyNotReadNotice_data()
    {
        // No reason given counts as a cancelled signing. A notice that comes with the missing key
        // takes the place of the cancel text, as the second row shows.
        QTest::addColumn<QString>("keyNotice"); // of the app's table; empty: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("prompt closed") << QString() << QStringLiteral("取消交易");
        QTest::newRow("entry does not open") << QStringLiteral("wallet.privateKeyUnreadable")
                                             << QStringLiteral("获取私钥错误");
    }

    void keyNotReadNotice()
    {
        QFETCH(QString, keyNotice);
        QFETCH(QString, shown);
        m_keyAvailable = false;
        m_keyNotice = keyNotice.isEmpty() ? Notice{} : Notice::app(keyNotice);
        EvmService s = service();
        QVERIFY(!send(s, legacyTier(big("1000000000"))));
        QCOMPARE(m_notices, QStringList{shown});
        QVERIFY(m_node->sent().isEmpty());
    }

    void erc20TransferAndReads()
    {
        EvmService s = service();
        // A token transfer is a transaction to the contract: recipient and amount sit in the call
        // data and the value is 0. The event carries the amount as text, because token amounts can
        // outgrow the numbers that JSON readers hold exactly.
        const auto outcome = await(s.erc20Transfer(QString::fromLatin1(kFrom), legacyTier(big("1000000000")),
                                                   QString::fromLatin1(kTo), QString::fromLatin1(kToken),
                                                   BigInt(1500000), hooks()));
        QVERIFY(outcome);
        const auto &tx = m_node->sent().last();
        QCOMPARE(tx.to.toLower(), QString::fromLatin1(kToken).toLower());
        QCOMPARE(tx.value, QStringLiteral("0"));
        QCOMPARE(tx.data, hex::encode(*s.erc20Abi().transferData(QString::fromLatin1(kTo), BigInt(1500000)), true));
        QCOMPARE(m_events.first().first, QStringLiteral("erc20_transfer"));
        QCOMPARE(m_events.first().second.at("value"), Json("1500000"));

        // Reads: a real token answers, an address without code gives none.
        const QString token = QString::fromLatin1(kToken).toLower();
        // Replies are looked up by lower-case contract address, then by ERC-20 selector: decimals,
        // balanceOf, symbol. They are made of 32-byte words, so 62 zeros and 06 give 6, and 58
        // zeros and 16e360 give 1500000. The symbol is a dynamic string: offset 0x20, length 4,
        // then 55544543, the bytes of UTEC, filled up with zeros to a full word.
        m_node->callResults[token] = {
            {QStringLiteral("0x313ce567"), QStringLiteral("0x") + QString(62, u'0') + QStringLiteral("06")},
            {QStringLiteral("0x70a08231"), QStringLiteral("0x") + QString(58, u'0') + QStringLiteral("16e360")},
            {QStringLiteral("0x95d89b41"),
             QStringLiteral("0x") + QString(62, u'0') + QStringLiteral("20") + QString(63, u'0') + QStringLiteral("4")
                 + QStringLiteral("55544543") + QString(56, u'0')},
        };
        Erc20Provider erc20 = Erc20Provider::fromProvider(MultiRPCProvider::create({m_node->url()}), token);
        QCOMPARE(await(erc20.decimals()), std::optional<BigInt>(6));
        QCOMPARE(await(erc20.balanceOf(QString::fromLatin1(kFrom))), std::optional<BigInt>(1500000));
        QCOMPARE(await(erc20.symbol()), std::optional<QString>(QStringLiteral("UTEC")));
        Erc20Provider notAToken = Erc20Provider::fromProvider(MultiRPCProvider::create({m_node->url()}),
                                                              QString::fromLatin1(kTo));
        QVERIFY(!await(notAToken.symbol()));
        QVERIFY(!await(notAToken.decimals()));
        QVERIFY(!await(notAToken.balanceOf(QString::fromLatin1(kFrom))));
        const Json call = m_node->callsOf(QStringLiteral("eth_call")).last().params;
        QCOMPARE(call.at(1), Json("latest"));
    }

    // ---- node helpers ---------------------------------------------------------

    void speedTest()
    {
        // The test fetches the latest block with true as the second parameter, which asks for full
        // transactions and not just their hashes, so the time measured includes a larger reply.
        const NodeSpeedResult ok = await(testSingleNodeSpeed(m_node->url("/fast"), {}, Millis(2000)));
        QVERIFY(ok.success);
        QCOMPARE(ok.blockNumber, std::optional<qint64>(100));
        QVERIFY(ok.durationMs < 500);
        const Json params = m_node->callsOf(QStringLiteral("eth_getBlockByNumber")).first().params;
        QCOMPARE(params, Json::array({"latest", true}));

        // The reply takes 800 ms against a limit of 100 ms. A failed test reports the fixed
        // kFailedDuration, 99999999, and not the time spent, which sets it far behind nodes that
        // answered.
        m_node->setPathDelay(QStringLiteral("/slow"), 800, 1);
        const NodeSpeedResult slow = await(testSingleNodeSpeed(m_node->url("/slow"), {}, Millis(100)));
        QVERIFY(!slow.success);
        QCOMPARE(slow.durationMs, NodeSpeedResult::kFailedDuration);
        QCOMPARE(slow.toString(), QStringLiteral("NodeSpeedResult(rpcUrl: %1, durationMs: 99999999ms, blockNumber: null, "
                                                 "success: false)")
                                      .arg(m_node->url("/slow")));

        // A quarter of the measured time.
        m_node->setPathDelay(QStringLiteral("/quarter"), 400, 1);
        const NodeSpeedResult quarter = await(testSingleNodeSpeed(m_node->url("/quarter"), {}, Millis(3000)));
        QVERIFY(quarter.success);
        // The node waits 400 ms, and a quarter of that is 100. The upper bound rules out that the
        // full time is reported.
        QVERIFY2(quarter.durationMs >= 100 && quarter.durationMs < 400, qPrintable(quarter.toString()));

        // Over a WebSocket too.
        QVERIFY(await(testSingleNodeSpeed(m_node->wsUrl(), {}, Millis(2000))).success);
    }

    void chainIds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("hex with blanks") << QStringLiteral("  0x38 ") << QStringLiteral("56");
        QTest::newRow("upper-case prefix") << QStringLiteral("0X38") << QStringLiteral("56");
        // Without 0x the digits are decimal: 56 stays 56, where hex would make it 86. That is also
        // why 5a below gives none.
        QTest::newRow("decimal") << QStringLiteral("56") << QStringLiteral("56");
        QTest::newRow("0x alone") << QStringLiteral("0x") << QString();
        QTest::newRow("bad hex") << QStringLiteral("0xzz") << QString();
        QTest::newRow("empty") << QStringLiteral("   ") << QString();
        QTest::newRow("not a number") << QStringLiteral("5a") << QString();
        // A 1 and 21 zeros in hex is 16^21 = 2^84, more than 64 bits hold, so the id has to be a
        // big integer throughout.
        QTest::newRow("large") << QStringLiteral("0x1000000000000000000000")
                               << QStringLiteral("19342813113834066795298816");
    }
    void chainIds()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto id = parseEip155ChainId(text);
        QCOMPARE(id ? toDecimalText(*id) : QString(), expected);
    }

    // The decoder returns its input unchanged unless the bytes form readable ASCII text, so the
    // caller has something to show in either case. 61 0a 09 62 passes because line breaks and tabs
    // are accepted.
    void hexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << QStringLiteral("0x48656c6c6f") << QStringLiteral("Hello");
        QTest::newRow("line breaks and tab") << QStringLiteral("0x610a0962") << QStringLiteral("a\n\tb");
        QTest::newRow("invalid utf-8") << QStringLiteral("0x00ff") << QStringLiteral("0x00ff");
        QTest::newRow("odd length") << QStringLiteral("0x1") << QStringLiteral("0x1");
        QTest::newRow("no prefix") << QStringLiteral("Hello") << QStringLiteral("Hello");
        // The prefix has to be lower-case here, whereas parseEip155ChainId() takes 0X too.
        QTest::newRow("upper-case prefix") << QStringLiteral("0X48") << QStringLiteral("0X48");
        QTest::newRow("empty decoding") << QStringLiteral("0x") << QStringLiteral("0x");
        // Two blanks decode without error but show nothing, so the hex is kept. In the same way
        // c3a9 below is valid UTF-8 for one accented letter, yet not ASCII.
        QTest::newRow("blank") << QStringLiteral("0x2020") << QStringLiteral("0x2020");
        QTest::newRow("non-ascii utf-8") << QStringLiteral("0xc3a9") << QStringLiteral("0xc3a9");
        QTest::newRow("bad digit") << QStringLiteral("0x4g") << QStringLiteral("0x4g");
    }
    void hexText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(hexDecodeUtf8(text), expected);
    }
};

QV_TEST_GUILESS_MAIN(TestEvmService)

} // namespace tst_evm_service

#include "tst_evm_service.moc"
