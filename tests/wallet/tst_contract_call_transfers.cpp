// Token transfers read back from the receipts of the account's contract calls:
// the log filter, the stored records, and which calls are (not) asked again.

#include "app/wallet/services/history/contract_call_transfers.h"
#include "app/wallet/storage/db/app_database.h"
#include "fakes/fake_evm_node.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace tst_contract_call_transfers {

using namespace qv::wallet;
using qv::test::await;


namespace {

const QString kEvm = QStringLiteral("evm");
const QString kChain = QStringLiteral("777");
// The addresses are in lower case because the tests compare normalised output with them directly.
// Tests that need another casing upper-case them on the spot.
const QString kMe = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kPool = QStringLiteral("0x2222222222222222222222222222222222222222");
const QString kOther = QStringLiteral("0x3333333333333333333333333333333333333333");
const QString kTokenA = QStringLiteral("0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"); // 6 decimals
const QString kTokenB = QStringLiteral("0xbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"); // 18 decimals
const QString kTokenC = QStringLiteral("0xcccccccccccccccccccccccccccccccccccccccc"); // not stored

// An indexed address fills a 32-byte topic: 24 zero digits (12 bytes) and then the 40 digits of
// the address. mid(2) drops the prefix, so the address must come with its 0x.
QString topicOf(const QString &address)
{
    return QStringLiteral("0x000000000000000000000000") + address.mid(2);
}

// One 32-byte data word: the value in hex, padded on the left to 64 digits. word(1500000) ends in
// 16e360 after 58 zeros. The quint64 argument limits amounts to 2^64 - 1, about 18.4 tokens at 18
// decimals.
QString word(quint64 v)
{
    return QStringLiteral("0x") + QString::number(v, 16).rightJustified(64, u'0');
}

// Builds the ERC-20 layout: signature, sender and recipient are topics, and the amount is in the
// data. The callers bend single fields of the result to get logs that must be refused.
ReceiptLog transferLog(const QString &token, const QString &from, const QString &to, const QString &data,
                       qint64 index)
{
    ReceiptLog l;
    l.address = token;
    l.topics = {QString(kErc20TransferTopic), topicOf(from), topicOf(to)};
    l.data = data;
    l.logIndex = index;
    return l;
}

// The node sends the log index as hex text, so index 12 goes out as "0xc", while the record key is
// expected to end in the decimal "-12". An unset index is sent as 0.
Json logJson(const ReceiptLog &l)
{
    Json topics = Json::array();
    for (const QString &t : l.topics)
        topics.push_back(t.toStdString());
    return Json{{"address", l.address.toStdString()},
                {"topics", topics},
                {"data", l.data.toStdString()},
                {"logIndex", "0x" + QString::number(l.logIndex.value_or(0), 16).toStdString()},
                {"removed", l.removed}};
}

// Block 0x64 is 100, the same block that addCall stores for the call, so receipt and stored row
// agree.
Json receiptJson(const QString &hash, const QList<ReceiptLog> &logs, const char *status = "0x1")
{
    Json list = Json::array();
    for (const ReceiptLog &l : logs)
        list.push_back(logJson(l));
    return Json{{"transactionHash", hash.toStdString()}, {"blockNumber", "0x64"}, {"status", status},
                {"gasUsed", "0x5208"}, {"effectiveGasPrice", "0x1"}, {"logs", list}};
}

// A 32-byte hash made of one repeated digit. hashOf('A') and hashOf('a') differ in case alone,
// which lets recordFields see that hashes are lowered.
QString hashOf(char c)
{
    return QStringLiteral("0x") + QString(64, QChar::fromLatin1(c));
}

} // namespace

class TestContractCallTransfers : public QObject
{
    Q_OBJECT
private:
    // The directory outlives the single tests, so init has to remove the database file to give the
    // next test an empty one.
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<FakeEvmNode> m_node;

    AccountAddressData account() const
    {
        AccountAddressData a;
        a.address = kMe;
        a.chainType = kEvm;
        a.chainid = kChain;
        return a;
    }

    // The stored call that a backfill starts from. Its key is the bare hash and its type
    // "contract", so it can't be mistaken for a transfer row, which has type "erc20" and a key
    // with the log index added. Status 0 stands for a call that went through, -2 for a failed one.
    void addCall(const QString &hash, qint64 status, qint64 timestamp)
    {
        Transaction t;
        t.uniqKey = hash;
        t.hash = hash;
        t.fromAddress = kMe;
        t.toAddress = kPool;
        t.txType = QStringLiteral("contract");
        t.chainType = kEvm;
        t.chainid = kChain;
        t.blockNumber = QStringLiteral("100");
        t.amount = QStringLiteral("0");
        t.status = status;
        t.timestamp = timestamp;
        QVERIFY(m_db->insertOne(TransactionsCompanion::fromRow(t)));
    }

    void addToken(const QString &address, qint64 decimals, const QString &symbol)
    {
        TokenData t;
        t.address = address;
        t.chainid = kChain;
        t.chainType = kEvm;
        t.name = symbol;
        t.symbol = symbol;
        t.decimals = decimals;
        QVERIFY(m_db->insertOne(TokenCompanion::fromRow(t)));
    }

    // Sorting by key fixes the row order for the index-based checks: with the same hash, "-3"
    // comes before "-4".
    QList<Transaction> transfers()
    {
        return m_db->select<Transaction>("SELECT * FROM transactions WHERE tx_type = 'erc20' ORDER BY uniq_key", {})
            .value();
    }

    // Counts the receipt requests for one hash since init created the node. The numbers add up
    // over several backfill runs in a test, so an unchanged count means that the last run didn't
    // ask.
    int receiptAsks(const QString &hash) const
    {
        int n = 0;
        for (const FakeEvmNode::Call &c : m_node->callsOf(QStringLiteral("eth_getTransactionReceipt")))
            n += c.params.at(0).get<std::string>() == hash.toStdString() ? 1 : 0;
        return n;
    }

    // Each call gives a new object on the same database. What an earlier object noted as checked
    // is not carried over, while the stored transfer rows are; the end of backfillRuns depends on
    // that difference.
    ContractCallTransfers makeBackfill()
    {
        ContractCallTransfers b(*m_db, nullptr, nullptr);
        b.providerTimings = std::pair{Millis(2000), Millis(4000)};
        return b;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so node, database and
    // request counts start anew each time.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // cleanup has closed the database by now. Before the first test there is no file yet, so
        // the result of the removal isn't checked.
        QFile::remove(m_dir.filePath(QStringLiteral("w.sqlite")));
        m_db = AppDatabase::openPlain(m_dir.filePath(QStringLiteral("w.sqlite"))).value();
        m_node = std::make_unique<FakeEvmNode>();
        QVERIFY(m_node->listenAll());
        // This row leads the backfill to the fake node. backfillWithoutNetworkOrCandidates deletes
        // it and then expects no request.
        NetworkCompanion net;
        net.set(&NetworkData::rpcUrl, m_node->url(QStringLiteral("/n")))
            .set(&NetworkData::chainid, kChain)
            .set(&NetworkData::chainType, kEvm)
            .set(&NetworkData::name, QStringLiteral("Test"))
            .set(&NetworkData::symbol, QStringLiteral("TST"))
            .set(&NetworkData::chainLogo, QString())
            .set(&NetworkData::coinLogo, QString())
            .set(&NetworkData::decimals, qint64(18))
            .set(&NetworkData::createdAt, qint64(1))
            .set(&NetworkData::updatedAt, qint64(1));
        QVERIFY(m_db->networks().batchInsertUpdateNetworkDatas({net}, true));
        addToken(QStringLiteral("native"), 18, QStringLiteral("TST"));
        addToken(kTokenA, 6, QStringLiteral("AAA"));
        // toUpper also turns the prefix into 0X, so replace puts 0x back. The token is thus stored
        // with upper-case digits, and its logs, which carry the lower-case address, must still
        // find it.
        addToken(kTokenB.toUpper().replace(QLatin1String("0X"), QLatin1String("0x")), 18, QStringLiteral("BBB"));
    }

    void cleanup()
    {
        m_node.reset();
        m_db.reset();
    }

    // The rows start from a log that passes, and the refused ones break one condition each, so a
    // failing row names the condition that no longer holds.
    void logFilter_data()
    {
        QTest::addColumn<ReceiptLog>("log");
        QTest::addColumn<bool>("kept");
        const ReceiptLog sent = transferLog(kTokenA, kMe, kPool, word(1), 0);
        QTest::newRow("sent by the account") << sent << true;
        QTest::newRow("received by the account") << transferLog(kTokenA, kPool, kMe.toUpper(), word(1), 0) << true;
        ReceiptLog upperTopic = sent;
        upperTopic.topics[0] = QStringLiteral("0x") + upperTopic.topics[0].mid(2).toUpper();
        QTest::newRow("topic in upper case") << upperTopic << true;
        ReceiptLog removed = sent;
        removed.removed = true;
        QTest::newRow("removed") << removed << false;
        ReceiptLog nft = sent;
        nft.topics.append(word(7)); // ERC-721: the token id is indexed
        QTest::newRow("four topics") << nft << false;
        ReceiptLog approval = sent;
        // Topic count, addresses and data stay as in the accepted log, so the first topic alone
        // must cause the refusal.
        approval.topics[0] = QStringLiteral("0x8c5be1e5ebec7d5bd14f71427d1e84f3dd0314c0f7b2291e5b200ac8c7c3b925");
        QTest::newRow("other event") << approval << false;
        ReceiptLog shortTopic = sent;
        // The bare address has 42 characters instead of the 66 of a full topic. It is the
        // account's own address, so a lenient parser would accept it.
        shortTopic.topics[1] = kMe;
        QTest::newRow("address topic not 32 bytes") << shortTopic << false;
        QTest::newRow("neither side is the account") << transferLog(kTokenA, kPool, kOther, word(1), 0) << false;
        QTest::newRow("token not in the list") << transferLog(kTokenC, kMe, kPool, word(1), 0) << false;
        // "0x" has no digits to read an amount from. Such a log is dropped, not recorded as a
        // transfer of 0.
        QTest::newRow("empty data") << transferLog(kTokenA, kMe, kPool, QStringLiteral("0x"), 0) << false;
        QTest::newRow("data not hex") << transferLog(kTokenA, kMe, kPool, QStringLiteral("0xzz"), 0) << false;
    }
    void logFilter()
    {
        QFETCH(ReceiptLog, log);
        QFETCH(bool, kept);
        const QHash<QString, int> decimals{{kTokenA, 6}};
        // The arguments after the account are block number, timestamp, logs, success flag,
        // decimals by lower-case token address, and the call's hash. Token C is missing from the
        // map, which is what refuses its row.
        const auto out = erc20TransfersFromLogs(kMe, QStringLiteral("5"), QStringLiteral("9"), {log}, true, decimals,
                                                hashOf('A'));
        QCOMPARE(out.size(), kept ? 1 : 0);
    }

    void recordFields()
    {
        // Token, account and hash all come in with upper-case letters, and the record must hold
        // them in lower case. kMe consists of the digit 1, so for the account just the 0X prefix
        // changes.
        ReceiptLog l = transferLog(kTokenA.toUpper().replace(QLatin1String("0X"), QLatin1String("0x")), kMe, kPool,
                                   word(1500000), 12);
        const auto out = erc20TransfersFromLogs(kMe.toUpper(), QStringLiteral("100"), QStringLiteral("1700000000"),
                                                {l}, false, {{kTokenA, 6}}, hashOf('A'));
        // Must come before constFirst, which needs a non-empty list; a failed QCOMPARE leaves the
        // test here.
        QCOMPARE(out.size(), 1);
        const TransactionInfo &r = out.constFirst();
        QCOMPARE(r.hash, hashOf('a'));
        QCOMPARE(r.from, kMe);
        QCOMPARE(r.to, kPool);
        // 1500000 units at 6 decimals are 1500000 / 10^6 = 1.5, written without trailing zeros.
        QCOMPARE(r.value, QStringLiteral("1.5"));
        QCOMPARE(r.type, QStringLiteral("erc20"));
        QCOMPARE(r.blockNumber, QStringLiteral("100"));
        QCOMPARE(r.blockTimestamp, QStringLiteral("1700000000"));
        QCOMPARE(r.tokenAddress, kTokenA);
        // The log index keeps several transfers of one call apart, since they share the hash.
        QCOMPARE(r.uniqueId, hashOf('a') + QStringLiteral("-12"));
        // The success flag was false: the record is still made and is marked as failed. Leaving
        // out failed calls is up to the backfill, not to this function.
        QCOMPARE(r.status, QStringLiteral("failed"));
        QVERIFY(r.gasUsed.isEmpty() && r.gasPrice.isEmpty() && r.note.isEmpty());
    }

    void tokenDecimalsLeaveOutTheCoin()
    {
        ContractCallTransfers b = makeBackfill();
        const auto decimals = b.tokenDecimals(account()).value();
        // Three token rows are stored, but the "native" one must be missing here. Token B's key is
        // in lower case although its row isn't.
        QCOMPARE(decimals, (QHash<QString, int>{{kTokenA, 6}, {kTokenB, 18}}));
    }

    // A swap (token A out, token B in) gives two records; a call with only an
    // ERC-721 log and a foreign token is looked at once; a failed call never;
    // a call without its receipt yet is asked again on the next run.
    void backfillRuns()
    {
        const QString swap = hashOf('a'), nft = hashOf('b'), failed = hashOf('c'), pending = hashOf('d');
        addCall(swap, 0, 4000);
        addCall(nft, 0, 3000);
        addCall(failed, -2, 2000);
        addCall(pending, 0, 1000);
        // Logs 3 and 4 touch the account, log 5 runs between two strangers and must give no row.
        // 2000000000000000000 units at 18 decimals are 2 tokens.
        m_node->receipts.insert(swap, receiptJson(swap, {transferLog(kTokenA, kMe, kPool, word(1500000), 3),
                                                         transferLog(kTokenB, kPool, kMe, word(2000000000000000000ULL), 4),
                                                         transferLog(kTokenA, kPool, kOther, word(9), 5)}));
        // Token A is in the list and the account is the recipient, so neither token nor address
        // rules this log out; the fourth topic and the missing amount do.
        ReceiptLog erc721 = transferLog(kTokenA, kPool, kMe, QString(), 1);
        erc721.topics.append(word(42));
        m_node->receipts.insert(nft, receiptJson(nft, {erc721, transferLog(kTokenC, kPool, kMe, word(5), 2)}));

        ContractCallTransfers b = makeBackfill();
        // The result is true when the run stored something new, as the later runs show.
        QVERIFY(await(b.backfill(account())));
        const QList<Transaction> rows = transfers();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].uniqKey.value(), swap + QStringLiteral("-3"));
        QCOMPARE(rows[0].fromAddress, kMe);
        QCOMPARE(rows[0].toAddress, kPool);
        QCOMPARE(rows[0].amount, QStringLiteral("1.5"));
        QCOMPARE(rows[0].symbol.value(), QStringLiteral("AAA"));
        QCOMPARE(rows[0].contractAddress.value(), kTokenA);
        // The receipt holds no time, so the transfer takes the timestamp of the stored call.
        QCOMPARE(rows[0].timestamp, qint64(4000));
        QCOMPARE(rows[0].status.value(), qint64(0));
        QCOMPARE(rows[1].uniqKey.value(), swap + QStringLiteral("-4"));
        QCOMPARE(rows[1].fromAddress, kPool);
        QCOMPARE(rows[1].toAddress, kMe);
        QCOMPARE(rows[1].amount, QStringLiteral("2"));
        QCOMPARE(rows[1].symbol.value(), QStringLiteral("BBB"));

        const auto key = [](const QString &h) { return ContractCallTransfers::checkKey(kEvm, kChain, h); };
        QVERIFY(b.isChecked(key(swap)));
        // A receipt without usable transfers settles the call as well; otherwise it would be
        // fetched on every run.
        QVERIFY(b.isChecked(key(nft)));
        QVERIFY(!b.isChecked(key(pending)));
        QCOMPARE(receiptAsks(failed), 0);
        QCOMPARE(receiptAsks(pending), 1);

        // Second run: only the pending call is asked again; it still has nothing.
        QVERIFY(!await(b.backfill(account())));
        QCOMPARE(receiptAsks(swap), 1);
        QCOMPARE(receiptAsks(nft), 1);
        QCOMPARE(receiptAsks(pending), 2);

        // Its receipt arrives: its transfer is stored.
        m_node->receipts.insert(pending, receiptJson(pending, {transferLog(kTokenA, kOther, kMe, word(7), 0)}));
        // The same object asks for this call a third time, since a missing receipt didn't mark it
        // as checked.
        QVERIFY(await(b.backfill(account())));
        QCOMPARE(transfers().size(), 3);
        QVERIFY(b.isChecked(key(pending)));

        // A new window: the stored transfers keep their calls from being asked
        // again; the call without transfers is looked at once more.
        ContractCallTransfers fresh = makeBackfill();
        QVERIFY(!await(fresh.backfill(account())));
        QCOMPARE(receiptAsks(swap), 1);
        // Still 3, the request of the run before: the transfer stored then now keeps the call from
        // being asked again.
        QCOMPARE(receiptAsks(pending), 3);
        // This call left no row behind, so nothing in the database tells the new object that it
        // was looked at.
        QCOMPARE(receiptAsks(nft), 2);
        QCOMPARE(transfers().size(), 3);
    }

    void backfillWithoutNetworkOrCandidates()
    {
        ContractCallTransfers b = makeBackfill();
        QVERIFY(!await(b.backfill(account()))); // no calls at all
        addCall(hashOf('e'), 0, 1);
        AccountAddressData elsewhere = account();
        elsewhere.chainid = QStringLiteral("778");
        QVERIFY(!await(b.backfill(elsewhere))); // no calls on that chain
        // The call from above is still stored, so from here on the missing network row is the one
        // thing that stops the backfill.
        QVERIFY(m_db->networks().deleteNetWorkByChain(kChain).value() == 1);
        QVERIFY(!await(b.backfill(account())));
        QVERIFY(m_node->calls().isEmpty());
        // A call that couldn't be asked must stay unchecked, or it would be skipped once the
        // network is back.
        QVERIFY(!b.isChecked(ContractCallTransfers::checkKey(kEvm, kChain, hashOf('e'))));
    }
};

QV_TEST_GUILESS_MAIN(TestContractCallTransfers)

} // namespace tst_contract_call_transfers

#include "tst_contract_call_transfers.moc"
