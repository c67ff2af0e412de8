// Chain, token, balance and history sync against the fake chain-data service:
// single-flight fetches, the row mappings, balance updates, the keep rules of
// replaceLocalRecords and the second balance request of a new account.

#include "app/wallet/services/data/api_impl.h"
#include "app/wallet/services/data/server_data_manager.h"
#include "app/wallet/services/events/event_bus.h"
#include "app/wallet/services/events/wallet_events.h"
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/storage/keys/crypto_hash.h"
#include "fakes/fake_chain_data.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "wallet_core_fixture.h"

#include <QTest>

namespace tst_chain_sync {

using namespace qv::wallet;
using qv::test::await;

namespace {

// The fake service keys its tables by family and chain id joined with a colon, as in "evm:56",
// while the database queries take the two parts separately. The constants below must stay in that
// form, or the service finds no tokens, balances or transactions for the chain.
const QString kEvm = QStringLiteral("evm");
const QString kBsc = QStringLiteral("evm:56");
const QString kEth = QStringLiteral("evm:1");
// The last two digits differ in letter case on purpose, so that transactionRows can check that
// token addresses are matched without regard to case.
const QString kToken = QStringLiteral("0x00000000000000000000000000000000000000Aa");

// Builds a transaction as the service would report it, always sent from "0xme", the address
// history() looks up. Gas price and gas used stay unset, so such a row gets an empty fee unless
// the test fills them in. Without a status argument the row is stored with status 1.
TransactionInfo record(const QString &hash, const QString &type, const QString &uniqueId, const QString &status = {})
{
    TransactionInfo r;
    r.hash = hash;
    r.from = QStringLiteral("0xme");
    r.to = QStringLiteral("0xyou");
    r.value = QStringLiteral("5");
    r.type = type;
    r.blockNumber = QStringLiteral("10");
    r.blockTimestamp = QStringLiteral("1700000000");
    r.uniqueId = uniqueId;
    r.status = status;
    // Only an ERC-20 record names a token. A plain record leaves the address empty, and its symbol
    // then comes from the coin of the chain.
    r.tokenAddress = type == u"erc20" ? kToken : QString();
    return r;
}

} // namespace

// One fake service serves the whole class, while every test gets a new core and with it its own
// database state. Only requests and faults are cleared between tests, so anything a test adds to
// the service's tables is still there for the tests after it.
class TestChainSync : public QObject
{
    Q_OBJECT
private:
    // Declared before m_core so that it is destroyed after it: the core never outlives the service
    // it talks to.
    FakeChainData m_service;
    std::unique_ptr<qv::test::WalletCoreFixture> m_core;

    ChainDataService &chains() { return *m_core->chainData; }
    // Each call builds a new manager over the current core's database and event bus. What one call
    // saves reaches the next through the database, so tests can chain calls without keeping a
    // manager.
    ServerDataManager manager() { return ServerDataManager(m_core->db(), &m_core->kit.eventBus()); }
    // Reads the stored transactions of "0xme" on chain 56. value() needs the query to have
    // succeeded, so a database error is not reported here as an empty list.
    QList<Transaction> history()
    {
        return m_core->db().transactions().findTransactionByChainAddress(kEvm, QStringLiteral("56"), QStringLiteral("0xme"),
                                                          std::nullopt, true, 100, 0).value();
    }

private slots:
    // The origin is read after listen() and put into the settings before init() starts the first
    // core. The tables filled here are the data the mapping tests compare against.
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        AppConfig::instance().set(QLatin1String(HalventoStrandnetRequest::kOriginSetting), m_service.origin());
        Json custom = FakeChainData::chain(QStringLiteral("777"), QStringLiteral("Custom"), QStringLiteral("https://c.example"));
        // The "custom" category is expected to be stored as source 2, and the rate that is no
        // number as a missing price rather than as zero.
        custom["category"] = "custom";
        custom["rate"] = "abc";
        Json unknownFamily = FakeChainData::chain(QStringLiteral("9"), QStringLiteral("Other"), QStringLiteral("https://o.example"));
        unknownFamily["chainType"] = "cosmos";
        // The chain of the unknown family stands between two usable ones. Chain 777 comes after
        // it, so finding 777 in the database proves that the skip does not end the whole import.
        m_service.chains = Json::array({FakeChainData::chain(QStringLiteral("56"), QStringLiteral("BSC"),
                                                             QStringLiteral("https://bsc.node.example")),
                                        unknownFamily, custom});
        // The first token fills in the optional fields. The second leaves out pin, logo and name
        // and has an unreadable rate, which covers the defaults.
        m_service.tokens.insert(kBsc, Json::array({Json{{"address", kToken.toStdString()}, {"symbol", "USDT"},
                                                        {"decimals", 6}, {"isPin", true}, {"rate", "1.5"},
                                                        {"logo", "https://logo.example/usdt.png"}, {"name", "Tether"}},
                                                   Json{{"address", "0xother"}, {"symbol", "OTH"}, {"decimals", 18},
                                                        {"rate", "n/a"}}}));
        // Chain 1 is not part of the chain list above, yet its tokens can be fetched by chain id.
        // It gives tokenListSingleFlightPerChain a second chain with a list of a different length.
        m_service.tokens.insert(kEth, Json::array({Json{{"address", "0xeth1"}, {"symbol", "E1"}, {"decimals", 18}}}));
    }

    // Clearing the faults keeps one that a test left unused from hitting the next test, and
    // clearing the requests lets the request counts start from zero.
    void init()
    {
        m_service.clearRequests();
        m_service.clearFaults();
        m_core = std::make_unique<qv::test::WalletCoreFixture>();
        // Must be bound before startCore(). The first function reads the service's token at the
        // time it is called, not when it is bound; the second one yields no value.
        m_core->auth.bind([this]() -> std::optional<QString> { return m_service.accessToken; },
                          []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        QVERIFY(m_core->startCore());
    }
    void cleanup() { m_core.reset(); }

    void chainListSingleFlightAndMappings()
    {
        // Declared before the subscription, whose handler refers to it, so the counter outlives
        // the handler.
        int events = 0;
        auto sub = m_core->kit.eventBus().listen<ChainListChangeEvent>([&](const ChainListChangeEvent &) { ++events; });
        // The delay keeps the first request open while the second call is made. Without it the
        // first could be finished by then, and the test would no longer show that calls are
        // joined.
        m_service.scriptFaults(FakeChainData::kChainListPath, {FakeHttpResponder::Fault::delay(100)});
        // A QCoro task starts running when it is called, not when it is awaited, so both fetches
        // are already under way before the first await.
        QCoro::Task<void> first = chains().fetchChainList();
        QCoro::Task<void> second = chains().fetchChainList();
        await(std::move(first));
        await(std::move(second));
        QCOMPARE(m_service.countTo(FakeChainData::kChainListPath), 1);
        QVERIFY(chains().loaded());
        // The token lists of the stored chains follow without being awaited.
        QTRY_VERIFY(m_core->db().tokens().findTokenByChain(kEvm, QStringLiteral("56")).value().size() == 2);

        const NetworkData bsc = m_core->db().networks().oneNetWorkByChain(kEvm, QStringLiteral("56")).value().value();
        QCOMPARE(bsc.name, QStringLiteral("BSC"));
        QCOMPARE(bsc.rpcUrl, QStringLiteral("https://bsc-dataseed.bnbchain.org/")); // a stored chain keeps its node
        // The key is the node's name, then "_rpc_", then its address. The comparison is on dumped
        // text, so the stored string has to match character for character.
        const Json rpcs = Json::array({Json{{"uri", "https:" "//bsc.node.example"},
                                            {"name", "main"},
                                            {"key", "main_rpc_https:" "//bsc.node.example"}}});
        QCOMPARE(bsc.serverRpcs, std::optional<QString>(qv::json::dumpText(rpcs)));
        // Chain 777 takes its node address from the service, in contrast to chain 56 above, which
        // already had one.
        const NetworkData custom = m_core->db().networks().oneNetWorkByChain(kEvm, QStringLiteral("777")).value().value();
        QCOMPARE(custom.rpcUrl, QStringLiteral("https://c.example"));
        QCOMPARE(custom.source, std::optional<qint64>(2));
        QCOMPARE(custom.decimals, qint64(18));
        QCOMPARE(custom.usdPrice, std::optional<double>()); // "abc" does not read
        QCOMPARE(custom.showStatus, std::optional<qint64>(1));
        // A chain of an unknown family is skipped; the others are stored.
        QVERIFY(!m_core->db().networks().oneNetWorkByChain(QStringLiteral("cosmos"), QStringLiteral("9")).value());

        // The row shows the conversions: the rate arrives as the text "1.5" and is stored as the
        // number 1.5, and isPin becomes isMain.
        const TokenData usdt = m_core->db().tokens().oneTokenByChainAddress(kEvm, QStringLiteral("56"), kToken).value().value();
        QCOMPARE(usdt.symbol, QStringLiteral("USDT"));
        QCOMPARE(usdt.coinLogo, QStringLiteral("https://logo.example/usdt.png"));
        QCOMPARE(usdt.isMain, std::optional<bool>(true));
        QCOMPARE(usdt.usdPrice, std::optional<double>(1.5));
        QCOMPARE(usdt.source, std::optional<qint64>(0));
        const TokenData other = m_core->db().tokens().oneTokenByChainAddress(kEvm, QStringLiteral("56"), QStringLiteral("0xother")).value().value();
        // A missing pin is stored as false, not as null, whereas the unreadable rate "n/a" leaves
        // the price null.
        QCOMPARE(other.isMain, std::optional<bool>(false));
        QCOMPARE(other.usdPrice, std::optional<double>());
        // Events arrive through the event loop, hence the retrying check. The bound is a minimum,
        // so further events from other chains do not fail the test.
        QTRY_VERIFY(events >= 2); // the chain list and the token list of chain 56

        // loadChainList does nothing once a list is stored.
        await(chains().loadChainList());
        QCOMPARE(m_service.countTo(FakeChainData::kChainListPath), 1);
    }

    void tokenListSingleFlightPerChain()
    {
        // Two delays, one for each request that is expected: chain 56 and chain 1. They keep both
        // requests open while all three calls are being made.
        m_service.scriptFaults(FakeChainData::kTokenListPath,
                               {FakeHttpResponder::Fault::delay(100), FakeHttpResponder::Fault::delay(100)});
        // The first two calls ask for the same chain and share one request; the third asks for
        // another chain and needs its own. Three calls therefore lead to two requests.
        auto a = chains().getChainTokenList(QStringLiteral("56"), kEvm);
        auto b = chains().getChainTokenList(QStringLiteral("56"), kEvm);
        auto c = chains().getChainTokenList(QStringLiteral("1"), kEvm);
        const auto ra = await(std::move(a));
        const auto rb = await(std::move(b));
        const auto rc = await(std::move(c));
        QCOMPARE(m_service.countTo(FakeChainData::kTokenListPath), 2);
        // Checked before the lists are dereferenced below, because a failed fetch gives no list.
        QVERIFY(ra && rb && rc);
        // Both callers of the shared request get the full list, not only the one that started it.
        QCOMPARE(ra->size(), 2);
        QCOMPARE(rb->size(), 2);
        QCOMPARE(rc->size(), 1);
        // Once finished, a new call asks again.
        QVERIFY(await(chains().getChainTokenList(QStringLiteral("56"), kEvm)));
        // Calls are joined only while a request is running. The finished answer is not reused, so
        // the count goes from two to three.
        QCOMPARE(m_service.countTo(FakeChainData::kTokenListPath), 3);
        // A chain the service does not serve gives none.
        QVERIFY(!await(chains().getChainTokenList(QStringLiteral("5216"), kEvm)));
    }

    void transactionMappings_data()
    {
        // Three words have codes of their own: success 0, pending -1 and failed -2. The other two
        // inputs, "confirmed" and the empty text, both give 1.
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("success") << "success" << qint64(0);
        QTest::newRow("pending") << "pending" << qint64(-1);
        QTest::newRow("failed") << "failed" << qint64(-2);
        QTest::newRow("confirmed") << "confirmed" << qint64(1);
        QTest::newRow("empty") << "" << qint64(1);
    }
    void transactionMappings()
    {
        QFETCH(QString, status);
        QFETCH(qint64, stored);
        QCOMPARE(ServerDataManager::transactionStatus(status), stored);
    }

    void transactionRows()
    {
        // Without a unique id the key is the hash of sender, receiver, hash, token address and
        // value, joined with underscores in exactly that order. Changing the order or the
        // separator would give known transactions new keys and store them twice.
        TransactionInfo r;
        r.from = QStringLiteral("a");
        r.to = QStringLiteral("b");
        r.hash = QStringLiteral("c");
        r.tokenAddress = QStringLiteral("d");
        r.value = QStringLiteral("e");
        QCOMPARE(ServerDataManager::transactionKey(r), hash256(QStringLiteral("a_b_c_d_e")));
        // Once the service gives a unique id, it is the key as it stands and the other fields no
        // longer matter.
        r.uniqueId = QStringLiteral("u1");
        QCOMPARE(ServerDataManager::transactionKey(r), QStringLiteral("u1"));
        // The fee is price times gas, scaled by the decimals: 1000000000 * 21000 = 21000000000000,
        // and divided by 10^18 that is 0.000021.
        QCOMPARE(ServerDataManager::transactionFee(QStringLiteral("1000000000"), QStringLiteral("21000"), 18),
                 QStringLiteral("0.000021"));
        // A missing gas price gives an empty fee instead of "0", so an unknown fee can be told
        // apart from a free transaction.
        QCOMPARE(ServerDataManager::transactionFee(QString(), QStringLiteral("21000"), 18), QString());

        // Symbols: the stored token (letter case ignored), the coin, or "unknown".
        await(chains().getChainTokenList(QStringLiteral("56"), kEvm));
        // The token list has to be stored before this record is saved, because the symbol "USDT"
        // is looked up there and the record itself carries none.
        TransactionInfo erc20 = record(QStringLiteral("0xH1"), QStringLiteral("erc20"), QStringLiteral("k1"), QStringLiteral("success"));
        // toUpper() also turns the prefix into "0X", so that is put back. What remains is an
        // address ending in "AA" where the stored one ends in "Aa".
        erc20.tokenAddress = kToken.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
        erc20.gasPrice = QStringLiteral("1000000000");
        erc20.gasUsed = QStringLiteral("21000");
        TransactionInfo coin = record(QStringLiteral("0xH2"), QStringLiteral("native"), QStringLiteral("k2"));
        // Covers two fallbacks in one row: a token that is not stored, and a timestamp that is no
        // number and is expected to be stored as 0.
        TransactionInfo unknownToken = record(QStringLiteral("0xH3"), QStringLiteral("erc20"), QStringLiteral("k3"));
        unknownToken.tokenAddress = QStringLiteral("0xnone");
        unknownToken.blockTimestamp = QStringLiteral("soon");
        QVERIFY(manager().saveTransactionDatas(kEvm, QStringLiteral("56"), {erc20, coin, unknownToken}));
        // Indexed by key so that the checks below do not depend on the order in which history()
        // returns the rows.
        QHash<QString, Transaction> byKey;
        for (const Transaction &t : history())
            byKey.insert(t.uniqKey.value_or(QString()), t);
        QCOMPARE(byKey.value(QStringLiteral("k1")).symbol, std::optional<QString>(QStringLiteral("USDT")));
        QCOMPARE(byKey.value(QStringLiteral("k1")).transactionFee, std::optional<QString>(QStringLiteral("0.000021")));
        QCOMPARE(byKey.value(QStringLiteral("k1")).status, std::optional<qint64>(0));
        QCOMPARE(byKey.value(QStringLiteral("k1")).timestamp, qint64(1700000000));
        QCOMPARE(byKey.value(QStringLiteral("k2")).symbol, std::optional<QString>(QStringLiteral("BNB")));
        // The fee is present but empty: without gas data the column holds an empty string, not
        // null.
        QCOMPARE(byKey.value(QStringLiteral("k2")).transactionFee, std::optional<QString>(QString()));
        QCOMPARE(byKey.value(QStringLiteral("k3")).symbol, std::optional<QString>(QStringLiteral("unknown")));
        QCOMPARE(byKey.value(QStringLiteral("k3")).timestamp, qint64(0));
        // The sender of this record is "0xme" itself, and still isSend is false: the flag is not
        // worked out from the addresses.
        QCOMPARE(byKey.value(QStringLiteral("k2")).isSend, std::optional<bool>(false));
        // An empty list counts as success, so an address without any transactions is not reported
        // as an error.
        QVERIFY(manager().saveTransactionDatas(kEvm, QStringLiteral("56"), {}));
    }

    // A local record is dropped when a fetched one has the same hash, letter case ignored, unless
    // the local one is an ERC-20 transfer and the service reports only a plain transaction for
    // that hash. Records that the service does not mention stay.
    void replaceLocalRecordsKeepRules()
    {
        // The wallet's own records: a pending plain send, an ERC-20 transfer
        // and an unrelated record.
        QVERIFY(manager().saveTransactionDatas(kEvm, QStringLiteral("56"),
                                               {record(QStringLiteral("0xAA"), QStringLiteral("native"), QStringLiteral("local-aa"), QStringLiteral("pending")),
                                                record(QStringLiteral("0xbb"), QStringLiteral("erc20"), QStringLiteral("local-bb"), QStringLiteral("pending")),
                                                record(QStringLiteral("0xcc"), QStringLiteral("erc20"), QStringLiteral("local-cc"), QStringLiteral("pending")),
                                                record(QStringLiteral("0xdd"), QStringLiteral("native"), QStringLiteral("local-dd"))}));
        // The service reports 0xaa (other key), 0xBB only as a plain
        // transaction, and 0xcc as an ERC-20 transfer.
        const QList<TransactionInfo> fetched{record(QStringLiteral("0xaa"), QStringLiteral("native"), QStringLiteral("srv-aa"), QStringLiteral("success")),
                                             record(QStringLiteral("0xBB"), QStringLiteral("native"), QStringLiteral("srv-bb"), QStringLiteral("success")),
                                             record(QStringLiteral("0xcc"), QStringLiteral("erc20"), QStringLiteral("srv-cc"), QStringLiteral("success"))};
        // The fetched records have keys of their own, so they are added beside the local ones: 4 +
        // 3 = 7.
        QVERIFY(manager().saveTransactionDatas(kEvm, QStringLiteral("56"), fetched, false));
        QCOMPARE(history().size(), 7); // without the flag nothing is replaced
        // Saving the same records again adds no rows, since their keys are already stored. The
        // flag then removes local-aa and local-cc, so 7 becomes 5. local-bb stays because it is
        // ERC-20 and its match is plain, and local-dd because nothing matches it.
        QVERIFY(manager().saveTransactionDatas(kEvm, QStringLiteral("56"), fetched, true));
        QStringList keys;
        for (const Transaction &t : history())
            keys.append(t.uniqKey.value_or(QString()));
        keys.sort();
        QCOMPARE(keys, (QStringList{"local-bb", "local-dd", "srv-aa", "srv-bb", "srv-cc"}));
    }

    void balanceUpdates()
    {
        // The account has to exist first: the balance row below carries its id, and
        // updateBalanceDatas returns false for an address without an account.
        const AccountAddressData account = m_core->addAccount(QStringLiteral("0xme"), QStringLiteral("56"));
        AddressBalanceCompanion row;
        // The key is family, chain id, account address and token address joined with underscores;
        // the chain's own coin uses the word "native" as its token address. The price of 300 is
        // there to be kept by the first update and replaced by the second.
        row.set(&AddressBalanceData::uniqKey, QStringLiteral("evm_56_0xme_native"))
            .set(&AddressBalanceData::accountId, account.accountId)
            .set(&AddressBalanceData::accountAddress, account.address)
            .set(&AddressBalanceData::tokenAddress, QStringLiteral("native"))
            .set(&AddressBalanceData::chainid, QStringLiteral("56"))
            .set(&AddressBalanceData::chainType, kEvm)
            .set(&AddressBalanceData::usdPrice, std::optional<double>(300.0))
            .set(&AddressBalanceData::decimals, qint64(18))
            .set(&AddressBalanceData::createdAt, qint64(1))
            .set(&AddressBalanceData::updatedAt, qint64(1));
        QVERIFY(m_core->db().insertOne(row));
        QList<AccountBalanceChangeEvent> events;
        auto sub = m_core->kit.eventBus().listen<AccountBalanceChangeEvent>(
            [&](const AccountBalanceChangeEvent &e) { events.append(e); });

        BalanceInfo native{QStringLiteral("1000"), QStringLiteral("BNB"), QStringLiteral("native"), std::nullopt};
        // No balance row exists for this token. The update skips it without failing and without
        // creating a row, which the count of one further down confirms.
        BalanceInfo noRow{QStringLiteral("7"), QStringLiteral("X"), QStringLiteral("0xnorow"), QStringLiteral("2")};
        QVERIFY(manager().updateBalanceDatas(QStringLiteral("0xme"), {native, noRow}, kEvm, QStringLiteral("56")));
        AddressBalanceData stored = m_core->db().balances().findBalanceByChainAddress(kEvm, QStringLiteral("56"), QStringLiteral("0xme")).value().constFirst();
        QCOMPARE(stored.balance, QStringLiteral("1000"));
        QCOMPARE(stored.symbol, QStringLiteral("BNB"));
        QCOMPARE(stored.usdPrice, std::optional<double>(300.0)); // a null price keeps the stored one
        // The price arrives as text and is stored as a number, replacing the 300 from the seeded
        // row.
        native.price = QStringLiteral("310.5");
        QVERIFY(manager().updateBalanceDatas(QStringLiteral("0xme"), {native}, kEvm, QStringLiteral("56")));
        stored = m_core->db().balances().findBalanceByChainAddress(kEvm, QStringLiteral("56"), QStringLiteral("0xme")).value().constFirst();
        QCOMPARE(stored.usdPrice, std::optional<double>(310.5));
        QCOMPARE(m_core->db().balances().findBalanceByChainAddress(kEvm, QStringLiteral("56"), QStringLiteral("0xme")).value().size(), 1);

        // No account: false and no event.
        QVERIFY(!manager().updateBalanceDatas(QStringLiteral("0xnobody"), {native}, kEvm, QStringLiteral("56")));
        QTRY_COMPARE(events.size(), 2);
        // The first check passes as soon as two events have arrived. The extra wait gives a wrong
        // third event, from the call for the unknown address, time to show up.
        QTest::qWait(20);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.constFirst().address, QStringLiteral("0xme"));
        QCOMPARE(events.constFirst().isFetch, false);
    }

    void newAccountAsksAgainAfterEmptyBalance()
    {
        // Shortens the pause before the second request, so the test does not have to sit through
        // the normal one.
        m_core->chainData->balanceRetryDelay = std::chrono::milliseconds(50);
        // This is what the service answers once the scripted reply below is used up.
        m_service.balances[kBsc].insert(QStringLiteral("0xme"),
                                        Json{{kToken.toStdString(),
                                              {{"balance", "42"}, {"symbol", "USDT"}, {"tokenAddress", kToken.toStdString()}}}});
        await(chains().getChainTokenList(QStringLiteral("56"), kEvm));
        const AccountAddressData account = m_core->addAccount(QStringLiteral("0xme"), QStringLiteral("56"));
        AddressBalanceCompanion row;
        // The row is seeded without a balance, so the 42 checked at the end can only come from a
        // fetch.
        row.set(&AddressBalanceData::uniqKey, QStringLiteral("evm_56_0xme_") + kToken)
            .set(&AddressBalanceData::accountId, account.accountId)
            .set(&AddressBalanceData::accountAddress, account.address)
            .set(&AddressBalanceData::tokenAddress, kToken)
            .set(&AddressBalanceData::chainid, QStringLiteral("56"))
            .set(&AddressBalanceData::chainType, kEvm)
            .set(&AddressBalanceData::decimals, qint64(6))
            .set(&AddressBalanceData::createdAt, qint64(1))
            .set(&AddressBalanceData::updatedAt, qint64(1));
        QVERIFY(m_core->db().insertOne(row));
        // Only one reply is scripted, a successful one with an empty balance object. The first
        // request gets it, and the second falls through to the table with the balance of 42.
        m_service.scriptFaults(FakeChainData::kBalancePath,
                               {FakeHttpResponder::Fault::status(200, Json{{"code", 0}, {"data", Json::object()}})});
        await(chains().fetchAssetsForNewAccount(QStringLiteral("0xme"), kEvm, QStringLiteral("56")));
        const QList<FakeHttpResponder::Request> asked = m_service.requestsTo(FakeChainData::kBalancePath);
        // One request for the empty answer and one after the delay. The second answer has a
        // balance, so no third request follows.
        QCOMPARE(asked.size(), 2);
        const AddressBalanceData stored = m_core->db().balances().findBalanceByChainAddress(kEvm, QStringLiteral("56"), QStringLiteral("0xme")).value().constFirst();
        QCOMPARE(stored.balance, QStringLiteral("42"));
    }

    void historyFetchReplacesLocalRecord()
    {
        // The hash differs from the local one in letter case only, and the unique id differs
        // altogether. The two can therefore be matched by hash but not by key.
        m_service.transactions[kBsc].insert(QStringLiteral("0xme"),
                                            Json::array({Json{{"hash", "0xAA"}, {"from", "0xme"}, {"to", "0xyou"},
                                                              {"value", "5"}, {"type", "native"}, {"status", "success"},
                                                              {"uniqueId", "srv-aa"}}}));
        QVERIFY(manager().saveTransactionDatas(kEvm, QStringLiteral("56"),
                                               {record(QStringLiteral("0xaa"), QStringLiteral("native"), QStringLiteral("local-aa"), QStringLiteral("pending"))}));
        // Built by hand and never stored: fetchTransactions gets by with the address, the chain id
        // and the family.
        AccountAddressData account;
        account.address = QStringLiteral("0xme");
        account.chainid = QStringLiteral("56");
        account.chainType = kEvm;
        await(m_core->data->api().fetchTransactions(account));
        // A single row shows that this path saves with the replace flag on; without it, the local
        // and the fetched record would both be there.
        QCOMPARE(history().size(), 1);
        QCOMPARE(history().constFirst().uniqKey, std::optional<QString>(QStringLiteral("srv-aa")));
        QCOMPARE(history().constFirst().status, std::optional<qint64>(0));
        // Nothing is asked for an incomplete account.
        m_service.clearRequests();
        // Clearing the family alone is enough to make the account incomplete, although address and
        // chain id are still set. The call without any account must be just as quiet.
        account.chainType.clear();
        await(m_core->data->api().fetchTransactions(account));
        await(m_core->data->api().fetchTransactions(std::nullopt));
        QCOMPARE(m_service.requests().size(), 0);
    }
};

QV_TEST_GUILESS_MAIN(TestChainSync)

} // namespace tst_chain_sync

#include "tst_chain_sync.moc"
