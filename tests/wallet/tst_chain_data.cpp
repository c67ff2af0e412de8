/*
 * Tests the chain and account services against a fake HTTP server that records every request. A
 * service asks HalventoWalletAuth for a token, the auth object gets it from two hooks that the
 * test binds, and only with a token does a request go out. The answers then pass through the JSON
 * readers, whose rules are also tested directly without the server. The server and its data are
 * set up once, while requests, faults, hooks and the network fixture are reset before each test
 * function, so a test that needs a token has to call bindHooks() itself.
 */
#include "app/wallet/services/network/halvento_strandnet_request.h"
#include "app/wallet/services/network/halvento_wallet_auth.h"
#include "fakes/fake_chain_data.h"
#include "testutil/test_main.h"
#include "wallet_net_fixture.h"

#include <QTest>

namespace tst_chain_data {

using namespace qv::wallet;
using qv::test::await;
using Fault = FakeHttpResponder::Fault;

namespace {

// Wraps a value that is already known in a task, so that an ordinary lambda can serve as the
// refresher. The parameter is taken by value because the coroutine then owns it, even if it runs
// after the caller's temporary is gone.
QCoro::Task<std::optional<QString>> immediate(std::optional<QString> value)
{
    co_return value;
}

// Builds a token with the three parts of a JWT, where only the expiry matters: the header is fixed
// and the signature is just the text "sig". Base64url without padding is the form the JWT standard
// asks for.
QString jwtWithExpiry(qint64 exp)
{
    const QByteArray header = QByteArray(R"({"alg":"none"})").toBase64(QByteArray::Base64UrlEncoding
                                                                      | QByteArray::OmitTrailingEquals);
    const QByteArray payload = QByteArray::fromStdString(qv::json::dump(Json{{"exp", exp}}))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(header + '.' + payload + ".sig");
}

// Returns the names in the order they were sent, as the tests compare the order too.
QStringList queryKeys(const FakeHttpResponder::Request &r)
{
    QStringList keys;
    for (const auto &[k, v] : r.query)
        keys.append(k);
    return keys;
}

// QCoro::waitFor never returns when its task throws: catch inside.
QCoro::Task<bool> chainListThrows(WalletChainService &service)
{
    // Turns the expected exception into a plain true. The service is held by reference, so it has
    // to outlive the task; the caller ensures this by waiting for the result.
    try {
        QCoro::Task<std::optional<QList<ChainData>>> task = service.getChainList();
        co_await task;
    } catch (const RequestError &) {
        co_return true;
    }
    // Reached for a list as well as for an empty answer: both mean that the error was not passed
    // on.
    co_return false;
}

} // namespace

class TestChainData : public QObject
{
    Q_OBJECT
private:
    // Lives for the whole run. Its chains, tokens, balances and transactions are filled once in
    // initTestCase(), and the tests only read them.
    FakeChainData m_service;
    // Replaced by init() for each test function, so no configuration or network state is carried
    // over. The services get a reference to its config and must therefore be created inside the
    // test.
    std::unique_ptr<qv::test::WalletNetFixture> m_net;
    HalventoWalletAuth m_auth;
    QString m_token;       // what the reader hands out
    QString m_renewedTo;   // what the refresher stores and returns
    // Counts each call of the refresher, including those that bring no token.
    int m_refreshes = 0;

    // Valid only once init() has created the fixture.
    ConfigService &config() { return *m_net->config; }
    // The fake server files its tokens, balances and transactions under chain type and chain id
    // joined by a colon.
    const QString kEth = QStringLiteral("evm:1");

    // Both hooks read the members when they are called, not when they are bound, so a test may
    // still change m_token or m_renewedTo afterwards. An empty m_renewedTo makes the refresher
    // fail.
    void bindHooks()
    {
        // An empty m_token comes out as a present but empty text, which the service must treat
        // like no token at all.
        m_auth.bind([this]() -> std::optional<QString> { return m_token; },
                    [this]() {
                        ++m_refreshes;
                        if (!m_renewedTo.isEmpty()) // a failed renewal keeps the stored tokens
                            m_token = m_renewedTo;
                        return immediate(m_renewedTo.isEmpty() ? std::nullopt : std::optional<QString>(m_renewedTo));
                    });
    }

private slots:
    // The server must listen before its origin is read, and the setting must point to it before
    // any service sends a request.
    void initTestCase()
    {
        QVERIFY(m_service.listen());
        AppConfig::instance().set(QLatin1String(HalventoStrandnetRequest::kOriginSetting), m_service.origin());
        m_service.chains = Json::array({FakeChainData::chain(QStringLiteral("1"), QStringLiteral("Ethereum"),
                                                             QStringLiteral("https://eth.node.example")),
                                        FakeChainData::chain(QStringLiteral("56"), QStringLiteral("BSC"),
                                                             QStringLiteral("https://bsc.node.example"))});
        // The second token is untidy on purpose: its decimals and pin flag are texts. endpoints()
        // checks that the first is accepted as a number and the second is not accepted as true.
        m_service.tokens.insert(kEth, Json::array({Json{{"address", "native"}, {"symbol", "ETH"}, {"decimals", 18},
                                                        {"isPin", true}, {"usdPrice", "3000.5"}},
                                                   Json{{"address", "0xToken"}, {"symbol", "USDT"},
                                                        {"decimals", "6"}, {"isPin", "true"}, {"rate", 1}}}));
        // The second balance has a "price" of 0 beside a usable "usdPrice", to show that the first
        // one ends the search for a price.
        m_service.balances[kEth].insert(
            QStringLiteral("0xme"), Json{{"native", {{"balance", "1000"}, {"symbol", "ETH"}, {"price", "3000"}}},
                                         {"0xToken", {{"balance", 5}, {"symbol", "USDT"}, {"price", "0"},
                                                      {"usdPrice", "1.5"}}}});
        // The text in the list is not an object and has to be dropped without losing the real
        // transaction.
        m_service.transactions[kEth].insert(QStringLiteral("0xme"),
                                            Json::array({Json{{"hash", "0xh1"}, {"type", "erc20"}, {"value", 12}},
                                                         "not a transaction"}));
    }

    void init()
    {
        m_service.clearRequests();
        m_service.clearFaults();
        // Every test starts without hooks; one that forgets bindHooks() gets no answers and sends
        // nothing.
        m_auth.unbind();
        // The token the fake server accepts. A test that wants a refusal or a renewal overwrites
        // it.
        m_token = m_service.accessToken;
        m_renewedTo.clear();
        m_refreshes = 0;
        m_net = std::make_unique<qv::test::WalletNetFixture>();
        QVERIFY(m_net->start());
    }

    // The two ways of having no token: nobody to ask, and a reader that answers with empty text.
    void nothingSentWithoutPartnerToken_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::newRow("hooks unbound") << false;
        QTest::newRow("reader gives empty text") << true;
    }
    // The refresher cannot help either, since init() leaves m_renewedTo empty. All five calls must
    // end without an answer, and the server must not have seen a single request.
    void nothingSentWithoutPartnerToken()
    {
        QFETCH(bool, bound);
        if (bound) {
            bindHooks();
            m_token.clear();
        }
        WalletChainService chains(config(), m_auth);
        WalletAccountService accounts(config(), m_auth);
        QCOMPARE(await(chains.getChainList()).has_value(), false);
        QCOMPARE(await(chains.getChainTokenList(QStringLiteral("1"), QStringLiteral("evm"))).has_value(), false);
        QCOMPARE(await(chains.getChainTokenInfo(QStringLiteral("0xToken"), QStringLiteral("1"), QStringLiteral("evm")))
                     .has_value(),
                 false);
        QCOMPARE(await(accounts.getBalance(QStringLiteral("0xme"), QStringLiteral("1"), QStringLiteral("evm"), {}))
                     .has_value(),
                 false);
        QCOMPARE(await(accounts.getTransactionList(QStringLiteral("0xme"), QStringLiteral("1"), QStringLiteral("evm")))
                     .has_value(),
                 false);
        QCOMPARE(m_service.requests().size(), 0);
    }

    // Makes six calls, then checks what each one sent. The requests are looked up by position: 0
    // is the chain list, 1 the token list, 2 and 3 the token lookups, 4 the balance and 5 the
    // history. A call added in between shifts these numbers.
    void endpoints()
    {
        bindHooks();
        WalletChainService chains(config(), m_auth);
        const auto list = await(chains.getChainList());
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0).chainId, QStringLiteral("1"));
        QCOMPARE(list->at(0).rpcs.value(0).key, QStringLiteral("main_rpc_https://eth.node.example"));
        QCOMPARE(list->at(0).rate, QString()); // "0" is no price

        const auto tokens = await(chains.getChainTokenList(QStringLiteral("1"), QStringLiteral("evm")));
        QVERIFY(tokens);
        QCOMPARE(tokens->size(), 2);
        // The first token has no "rate", so its "usdPrice" is used.
        QCOMPARE(tokens->at(0).rate, QStringLiteral("3000.5"));
        QCOMPARE(tokens->at(0).isPin, true);
        QCOMPARE(tokens->at(1).decimals, 6);
        QCOMPARE(tokens->at(1).isPin, false); // the text "true" is not the JSON value

        // Asks in lower case for the token stored as 0xToken: the lookup must not depend on the
        // case of the address.
        const auto token = await(chains.getChainTokenInfo(QStringLiteral("0xtoken"), QStringLiteral("1"),
                                                          QStringLiteral("evm")));
        QVERIFY(token);
        QCOMPARE(token->symbol, QStringLiteral("USDT"));
        QCOMPARE(await(chains.getChainTokenInfo(QStringLiteral("0xnone"), QStringLiteral("1"), QStringLiteral("evm"))),
                 std::nullopt); // "data" null

        WalletAccountService accounts(config(), m_auth);
        const auto balances = await(accounts.getBalance(QStringLiteral("0xme"), QStringLiteral("1"),
                                                        QStringLiteral("evm"),
                                                        {QStringLiteral("native"), QStringLiteral("0xToken")}));
        QVERIFY(balances);
        QCOMPARE(balances->entries.size(), 2);
        QCOMPARE(balances->value(QStringLiteral("native"))->price, std::optional<QString>(QStringLiteral("3000")));
        // The server sends the number 5; amounts are handed on as text.
        QCOMPARE(balances->value(QStringLiteral("0xToken"))->balance, QStringLiteral("5"));
        QCOMPARE(balances->value(QStringLiteral("0xToken"))->price, std::nullopt); // only "price" counts

        const auto history = await(accounts.getTransactionList(QStringLiteral("0xme"), QStringLiteral("1"),
                                                               QStringLiteral("evm")));
        QVERIFY(history);
        QCOMPARE(history->list.size(), 1);
        QCOMPARE(history->list[0].value, QStringLiteral("12"));
        QCOMPARE(history->list[0].type, QStringLiteral("erc20"));

        // Query parameters in their order, the bearer and the fixed headers.
        const auto &r = m_service.requests();
        QCOMPARE(r.size(), 6);
        QCOMPARE(queryKeys(r[0]), QStringList{QStringLiteral("category")});
        QCOMPARE(queryKeys(r[1]), (QStringList{QStringLiteral("chainType"), QStringLiteral("chainId")}));
        QCOMPARE(queryKeys(r[2]), (QStringList{QStringLiteral("chainType"), QStringLiteral("chainId"),
                                               QStringLiteral("address")}));
        // The body is compared as text, so the order of its keys counts as well as their values.
        QCOMPARE(r[4].json()->dump(),
                 std::string(R"({"chainType":"evm","chainId":"1","address":"0xme","tokenAddresses":["native","0xToken"]})"));
        // The call named neither a page nor a page size, so 1 and 50 are what the service fills
        // in.
        QCOMPARE(r[5].query, (QList<QPair<QString, QString>>{{QStringLiteral("chainType"), QStringLiteral("evm")},
                                                              {QStringLiteral("chainId"), QStringLiteral("1")},
                                                              {QStringLiteral("address"), QStringLiteral("0xme")},
                                                              {QStringLiteral("page"), QStringLiteral("1")},
                                                              {QStringLiteral("pageSize"), QStringLiteral("50")}}));
        for (const auto &request : r) {
            QCOMPARE(request.bearer(), std::optional<QString>(m_service.accessToken));
            QCOMPARE(request.header("user-agent"), QByteArray("Quorvex-Wallet/1.0"));
            QCOMPARE(request.header("accept"), QByteArray("application/json"));
        }
    }

    // The hooks are bound and the token is good, so the empty request list can only come from the
    // check of the inputs. A chain id that is just a space counts as empty.
    void emptyInputsSendNothing()
    {
        bindHooks();
        WalletChainService chains(config(), m_auth);
        WalletAccountService accounts(config(), m_auth);
        QCOMPARE(await(chains.getChainTokenInfo(QString(), QStringLiteral("1"), QStringLiteral("evm"))), std::nullopt);
        QCOMPARE(await(accounts.getBalance(QStringLiteral("0xme"), QStringLiteral(" "), QStringLiteral("evm"), {}))
                     .has_value(),
                 false);
        QCOMPARE(await(accounts.getBalance(QStringLiteral("0xme"), QStringLiteral("1"), QString(), {})).has_value(),
                 false);
        QCOMPARE(m_service.requests().size(), 0);
    }

    // The server knows only chains 1 and 56. Its refusal must reach the caller as an empty answer,
    // not as an exception or an empty balance list.
    void chainNotSupportedGivesNull()
    {
        bindHooks();
        WalletAccountService accounts(config(), m_auth);
        const auto balances = await(accounts.getBalance(QStringLiteral("0xme"), QStringLiteral("999"),
                                                        QStringLiteral("evm"), {QStringLiteral("native")}));
        QVERIFY(!balances);
        QCOMPARE(m_service.countTo(FakeChainData::kBalancePath), 1); // a 400 is not retried
    }

    // A 401 renews through the refresher once and repeats with its token; a
    // refresher that brings nothing new ends the request.
    void unauthorizedRenewsPartnerToken_data()
    {
        // The stored token looks fresh (its expiry is an hour away) but the server refuses it.
        const QString stale = jwtWithExpiry(QDateTime::currentSecsSinceEpoch() + 3600);
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("renewedTo");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("sends");
        // Two sends are the refused one and its repeat with the new token. The other rows stop
        // after one, because without a different token a repeat would only be refused again.
        QTest::newRow("renewed") << stale << FakeChainData().accessToken << true << 2;
        QTest::newRow("refresher fails") << stale << QString() << false << 1;
        QTest::newRow("same token again") << stale << stale << false << 1;
    }
    // One refresh is expected in every row: a refresher that fails or returns the old token is not
    // asked a second time.
    void unauthorizedRenewsPartnerToken()
    {
        QFETCH(QString, stored);
        QFETCH(QString, renewedTo);
        QFETCH(bool, answered);
        QFETCH(int, sends);
        bindHooks();
        m_token = stored;
        m_renewedTo = renewedTo;
        WalletChainService chains(config(), m_auth);
        QCOMPARE(await(chains.getChainTokenList(QStringLiteral("1"), QStringLiteral("evm"))).has_value(), answered);
        QCOMPARE(m_refreshes, 1);
        QCOMPARE(m_service.countTo(FakeChainData::kTokenListPath), sends);
    }

    // The same scripted answer, a 201 with an error code in its body, goes to both endpoints. The
    // chain list lets the RequestError out to its caller, while the token list turns it into an
    // empty answer.
    void chainListPassesRequestErrorOn()
    {
        bindHooks();
        const Fault created = Fault::status(201, Json{{"code", 9}, {"message", "later"}});
        m_service.scriptFaults(FakeChainData::kChainListPath, {created});
        m_service.scriptFaults(FakeChainData::kTokenListPath, {created});
        WalletChainService chains(config(), m_auth);
        QVERIFY(await(chainListThrows(chains)));
        QCOMPARE(await(chains.getChainTokenList(QStringLiteral("1"), QStringLiteral("evm"))).has_value(), false);
    }

    // An unusable item costs only itself, never the list: the number 5 is skipped and both chains
    // around it stay. In the last row a text in "rpcs" drops chain 1, while an empty list there is
    // fine and keeps chain 2.
    void chainListReading_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("object, number, object") << R"([{"chainId":1},5,{"chainId":"56"}])"
                                                << QStringList{QStringLiteral("1"), QStringLiteral("56")};
        // Data of the wrong kind reads as an empty list and not as an error.
        QTest::newRow("an object instead of a list") << R"({"chainId":1})" << QStringList{};
        QTest::newRow("bad rpcs skip the item") << R"([{"chainId":1,"rpcs":"x"},{"chainId":2,"rpcs":[]}])"
                                                << QStringList{QStringLiteral("2")};
    }
    void chainListReading()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, ids);
        QStringList got;
        // The loop binds directly to the data member of the temporary response, which keeps the
        // response alive until the loop ends. Going through a function that returns a reference
        // would not give that guarantee in older C++ standards.
        for (const ChainData &c : ChainResponse::fromData(*qv::json::parse(data)).list)
            got.append(c.chainId);
        QCOMPARE(got, ids);
    }

    // Shows how loosely typed fields are read. The rate is the first positive price found, kept as
    // text; the sort value becomes a whole number, with 0 for unreadable text; an RPC entry
    // without a key gets one made from its name and address.
    void valueRules_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<qint64>("sort");
        QTest::addColumn<QString>("rpcKey");
        // A rate of "0" is no price, so the search goes on to "usd_price". The result stays
        // "2.10", not 2.1, since the text is not turned into a number and back.
        QTest::newRow("rate 0, usd_price text") << R"({"rate":"0","usd_price":"2.10"})" << "2.10" << qint64(0) << "";
        // Spaces around the price are trimmed, and a sort value of 3.9 is cut to 3.
        QTest::newRow("rate padded") << R"({"rate":" 1.5 ","sort":3.9})" << "1.5" << qint64(3) << "";
        // Neither -1 nor "abc" is a positive price, so the rate ends up empty. The sort value may
        // be given as text.
        QTest::newRow("no positive price") << R"({"rate":"-1","price":"abc","sort":"7"})" << "" << qint64(7) << "";
        QTest::newRow("rpc without key") << R"({"sort":"x","rpcs":[{"name":"N","uri":"U"}]})" << "" << qint64(0)
                                         << "N_rpc_U";
        // A key that is present wins over the derived "N_rpc_U", even when it is the number 7,
        // which becomes text.
        QTest::newRow("rpc key kept") << R"({"rpcs":[{"name":"N","uri":"U","key":7}]})" << "" << qint64(0) << "7";
    }
    void valueRules()
    {
        QFETCH(QString, item);
        QFETCH(QString, rate);
        QFETCH(qint64, sort);
        QFETCH(QString, rpcKey);
        const Result<ChainData> c = ChainData::fromJson(*qv::json::parse(item));
        QVERIFY(c);
        QCOMPARE(c->rate, rate);
        QCOMPARE(c->sort, sort);
        // value(0) gives a default entry when the list is empty, so rows without "rpcs" expect an
        // empty key and need no branch.
        QCOMPARE(c->rpcs.value(0).key, rpcKey);
        // Writes the entry back and compares it as text, so the field order and the filled-in key
        // are both fixed.
        if (!c->rpcs.isEmpty())
            QCOMPARE(c->rpcs[0].toJson().dump(),
                     Json({{"uri", "U"}, {"name", "N"}, {"key", rpcKey.toStdString()}}).dump());
    }

    // A balance follows another rule than a chain's rate: the first key that is present and not
    // null decides, even if its value is no price. So "0" in the first row ends the search with no
    // price, while the null in the second lets "usdPrice" be used.
    void balancePrice_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("price"); // "-" for none
        QTest::newRow("first present key only") << R"({"price":"0","usdPrice":"1.5"})" << "-";
        QTest::newRow("null price skipped") << R"({"price":null,"usdPrice":"1.5"})" << "1.5";
        QTest::newRow("rate last") << R"({"rate":2})" << "2";
        QTest::newRow("none") << R"({"balance":"1"})" << "-";
    }
    void balancePrice()
    {
        QFETCH(QString, item);
        QFETCH(QString, price);
        QCOMPARE(BalanceInfo::fromJson(*qv::json::parse(item)).price.value_or(QStringLiteral("-")), price);
    }

    // The standard loader: the stored token while it is not due for renewal
    // within 10 minutes, else the refresher's.
    void loaderRenewsTokensDueSoon_data()
    {
        // The expiries lie well away from the ten-minute limit, one hour and five minutes ahead,
        // so the time that passes between building the table and running a row cannot change a
        // result.
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("fresh");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QTest::newRow("expires in an hour") << jwtWithExpiry(now + 3600) << true;
        QTest::newRow("expires in 5 minutes") << jwtWithExpiry(now + 300) << false;
        QTest::newRow("expired") << jwtWithExpiry(now - 10) << false;
        QTest::newRow("not a jwt") << QStringLiteral("opaque") << false;
        // These three are spelled out because jwtWithExpiry() only produces a numeric expiry. A
        // token whose expiry cannot be read is treated as due for renewal.
        QTest::newRow("payload without exp") << QStringLiteral("eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1MSJ9.sig") << false;
        QTest::newRow("payload not json") << QStringLiteral("eyJhbGciOiJub25lIn0.bm90IGpzb24.sig") << false;
        QTest::newRow("exp as text") << QStringLiteral("eyJhbGciOiJub25lIn0.eyJleHAiOiJzb29uIn0.sig") << false;
        QTest::newRow("empty") << QString() << false;
    }
    // Exactly one source must be used: a fresh token is returned without calling the refresher,
    // and anything else calls it once.
    void loaderRenewsTokensDueSoon()
    {
        QFETCH(QString, token);
        QFETCH(bool, fresh);
        bindHooks();
        m_token = token;
        // This text is no JWT itself, yet it must be returned as it is: the loader takes the
        // refresher's answer without checking its expiry again.
        m_renewedTo = QStringLiteral("renewed");
        const std::optional<QString> loaded = await(m_auth.accessTokenLoader());
        QCOMPARE(loaded, std::optional<QString>(fresh ? token : QStringLiteral("renewed")));
        QCOMPARE(m_refreshes, fresh ? 0 : 1);
    }
};

// The test class is defined in a source file, so the moc output has to be included below it;
// without that include the meta-object code for Q_OBJECT would be missing at link time.
QV_TEST_GUILESS_MAIN(TestChainData)

} // namespace tst_chain_data

#include "tst_chain_data.moc"
