// JSON-RPC transport: the node list of a network, ordered sticky failover with
// its time limits, HTTP and WebSocket services, EthClient readers.

#include "app/wallet/services/blockchain/eth_client.h"
#include "app/wallet/services/blockchain/multi_rpc_provider.h"
#include "app/wallet/services/blockchain/rpc_http_service.h"
#include "app/wallet/services/blockchain/rpc_websocket_service.h"
#include "app/wallet/storage/db/wallet_rows.h"
#include "fakes/fake_evm_node.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QTest>

namespace tst_evm_rpc {

using namespace qv::wallet;
using Fault = FakeHttpResponder::Fault;

namespace {

// Runs an event loop until the task is done, so sockets and timers are served while the test
// waits. The task is an rvalue, so a named one has to be moved in.
template <class T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Without a timeout argument nullopt is passed on, which leaves the limits to the provider's own
// timings.
Result<Json> callOn(JsonRpc &rpc, const char *method, Json params = Json::array(),
                    std::optional<Millis> timeout = std::nullopt)
{
    return await(rpc.call(QString::fromLatin1(method), std::move(params), timeout));
}

} // namespace

// Qt Test runs the private slots as tests, except init, cleanup and those ending in _data, which
// feed rows to the slot they are named after. init() and cleanup() run around each test and each
// row, so faults and counts do not carry over.
class TestEvmRpc : public QObject
{
    Q_OBJECT
private:
    // cleanup() dereferences this, so a test that destroys the node has to put a new one in place
    // before it ends.
    std::unique_ptr<FakeEvmNode> m_node;

    // Shows which URLs a walk tried and in what order: the recorded requests are filtered by the
    // method in their JSON body, and repeats are kept. A body that is not JSON or names no method
    // is skipped.
    QStringList pathsOf(const QString &method) const
    {
        QStringList out;
        for (const auto &r : m_node->requests()) {
            const auto body = r.json();
            if (body && body->value("method", std::string()) == method.toStdString())
                out.append(r.path);
        }
        return out;
    }

private slots:
    void init()
    {
        m_node = std::make_unique<FakeEvmNode>();
        QVERIFY(m_node->listenAll());
    }
    void cleanup()
    {
        m_node->releaseHung();
        m_node.reset();
    }

    void requestShape()
    {
        // Members in order, absent parameters dropped, ids counted per layer from 0.
        const Json r = JsonRpc::buildRequest(QStringLiteral("eth_getBalance"), Json::array({"0xab", nullptr, "latest"}), 7);
        // Comparing the dumped text pins the member order as well as the values. The null in the
        // middle is gone, which leaves two of the three parameters.
        QCOMPARE(QString::fromStdString(qv::json::dump(r)),
                 QStringLiteral("{\"jsonrpc\":\"2.0\",\"method\":\"eth_getBalance\",\"params\":[\"0xab\",\"latest\"],\"id\":7}"));
        JsonRpc rpc(MultiRPCProvider::create({m_node->url()}));
        QVERIFY(callOn(rpc, "eth_chainId").ok());
        QVERIFY(callOn(rpc, "eth_chainId").ok());
        QCOMPARE(m_node->calls().at(0).id, Json(0));
        QCOMPARE(m_node->calls().at(1).id, Json(1));
        QCOMPARE(m_node->requests().at(0).header("content-type"), QByteArray("application/json"));
    }

    void rpcList_data()
    {
        QTest::addColumn<QString>("rpcUrl");
        QTest::addColumn<std::optional<QString>>("serverRpcs");
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("https://a.example/rpc");
        const QString b = QStringLiteral("https://b.example");
        const QString c = QStringLiteral("wss://c.example");
        // The network's own URL comes first, then the server list, then the custom URLs, and a
        // repeat is dropped in favour of its first place: a; then b, as a is known; then c, as a
        // and b are known.
        QTest::newRow("order and de-dup")
            << a << std::optional<QString>(QStringLiteral("[{\"uri\":\"https://b.example\"},{\"uri\":\"https://a.example/rpc\"}]"))
            << QStringList{a, c, b} << QStringList{a, b, c};
        // Two URLs are the same if they match character for character, so the upper-case form
        // counts as another URL and the leading blank is kept.
        QTest::newRow("no trimming or case folding")
            << a << std::optional<QString>(QStringLiteral("[{\"uri\":\"HTTPS://A.EXAMPLE/RPC\"},{\"uri\":\" https://b.example\"}]"))
            << QStringList{} << QStringList{a, QStringLiteral("HTTPS://A.EXAMPLE/RPC"), QStringLiteral(" https://b.example")};
        QTest::newRow("absent server list") << a << std::optional<QString>() << QStringList{b} << QStringList{a, b};
        QTest::newRow("not JSON") << a << std::optional<QString>(QStringLiteral("[{")) << QStringList{c} << QStringList{a, c};
        QTest::newRow("not an array") << a << std::optional<QString>(QStringLiteral("{\"uri\":\"x\"}")) << QStringList{}
                                      << QStringList{a};
    }
    void rpcList()
    {
        QFETCH(QString, rpcUrl);
        QFETCH(std::optional<QString>, serverRpcs);
        QFETCH(QStringList, custom);
        QFETCH(QStringList, expected);
        NetworkData network;
        network.rpcUrl = rpcUrl;
        network.chainid = QStringLiteral("1");
        network.chainType = QStringLiteral("evm");
        network.serverRpcs = serverRpcs;
        QList<CustomRPCModel> customRpcs;
        for (const QString &url : custom)
            customRpcs.append(CustomRPCModel{QStringLiteral("n"), url, QStringLiteral("1"), QStringLiteral("evm")});
        QCOMPARE(MultiRPCProvider::rpcList(network, customRpcs), expected);
    }

    void hashUrlsResolveAgainstTheBackend()
    {
        const RpcUrlResolver resolve = [](const QString &url) {
            return url.startsWith(u'#') ? QStringLiteral("https://backend.example") + url.mid(1) : url;
        };
        const auto provider = MultiRPCProvider::create({QStringLiteral("#/rpc/eth"), QStringLiteral("wss://n.example")},
                                                       resolve);
        QCOMPARE(provider->urls(), (QStringList{QStringLiteral("https://backend.example/rpc/eth"),
                                                QStringLiteral("wss://n.example")}));
        QVERIFY(isWebSocketUrl(QStringLiteral("wss://x")));
        QVERIFY(isWebSocketUrl(QStringLiteral("ws://x")));
        QVERIFY(!isWebSocketUrl(QStringLiteral("WSS://x")));
        QVERIFY(!isWebSocketUrl(QStringLiteral("https://x")));
    }

    void failoverIsOrderedAndSticky()
    {
        const auto provider = MultiRPCProvider::create({m_node->url("/a"), m_node->url("/b"), m_node->url("/c")});
        // 300 ms for one try and 3000 ms for the whole walk, so the hang on /a leaves time for /b.
        provider->setTimings(Millis(300), Millis(3000));
        JsonRpc rpc(provider);
        // A times out, B answers: B becomes the start URL.
        m_node->scriptFaults("/a", {Fault::hang()});
        QVERIFY(callOn(rpc, "eth_chainId").ok());
        QCOMPARE(provider->startIndex(), 1);
        QCOMPARE(pathsOf("eth_chainId"), (QStringList{"/a", "/b"}));
        // Next request starts at B; B fails (HTTP 500, skipped), so C, then ...
        m_node->clearRequests();
        m_node->scriptFaults("/b", {Fault::status(500)});
        m_node->scriptFaults("/c", {Fault::status(503)});
        QVERIFY(callOn(rpc, "eth_chainId").ok());
        // The walk wraps round: from index 1 it goes to /b, /c and then index 0. The one hang
        // scripted for /a was spent by the first request, so /a answers now and becomes the start
        // again.
        QCOMPARE(pathsOf("eth_chainId"), (QStringList{"/b", "/c", "/a"}));
        QCOMPARE(provider->startIndex(), 0);
    }

    // A transport failure moves the walk on, while a JSON-RPC error ends it, because the node has
    // answered. So the 500 of /a is skipped, the error of /b is returned with its message and
    // code, and /c is not asked. Having answered, /b becomes the start at index 1.
    void jsonRpcErrorEndsTheWalk()
    {
        const auto provider = MultiRPCProvider::create({m_node->url("/a"), m_node->url("/b"), m_node->url("/c")});
        JsonRpc rpc(provider);
        m_node->scriptFaults("/a", {Fault::status(500)});
        m_node->setRpcError("/b", -32000, QStringLiteral("execution reverted"));
        const Result<Json> r = callOn(rpc, "eth_chainId");
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains(QLatin1String("execution reverted")), qPrintable(r.error()));
        QVERIFY(r.error().contains(QLatin1String("-32000")));
        QCOMPARE(pathsOf("eth_chainId"), (QStringList{"/a", "/b"}));
        QCOMPARE(provider->startIndex(), 1);
    }

    void failureMessages()
    {
        // Empty list.
        {
            JsonRpc rpc(MultiRPCProvider::create({}));
            QCOMPARE(callOn(rpc, "eth_chainId").error(), QStringLiteral("No RPC URLs available"));
        }
        // Every URL fails.
        {
            const QStringList urls{m_node->url("/a"), m_node->url("/b")};
            m_node->scriptFaults("/a", {Fault::status(500)});
            m_node->scriptFaults("/b", {Fault::status(404)});
            JsonRpc rpc(MultiRPCProvider::create(urls));
            QCOMPARE(callOn(rpc, "eth_chainId").error(),
                     QStringLiteral("All RPC requests failed. Attempted URLs: [%1, %2]").arg(urls[0], urls[1]));
        }
    }

    void timeBudget()
    {
        // Three hanging URLs inside the budget: each gets its try, then all failed.
        const QStringList three{m_node->url("/h1"), m_node->url("/h2"), m_node->url("/h3")};
        // Two hangs each, because the first two blocks both walk over /h1 to /h3 with a new
        // provider, and each try uses up one.
        for (const QString &p : {QStringLiteral("/h1"), QStringLiteral("/h2"), QStringLiteral("/h3"), QStringLiteral("/h4")})
            m_node->scriptFaults(p, {Fault::hang(), Fault::hang()});
        {
            const auto provider = MultiRPCProvider::create(three);
            // Three tries of 200 ms just fill the 600 ms. The third starts at about 400 ms, inside
            // the budget, and no URL is left afterwards to run into the limit, so the message is
            // the one for failed URLs.
            provider->setTimings(Millis(200), Millis(600));
            JsonRpc rpc(provider);
            const Result<Json> r = callOn(rpc, "eth_chainId");
            QCOMPARE(r.error(), QStringLiteral("All RPC requests failed. Attempted URLs: [%1]").arg(three.join(", ")));
        }
        // A fourth URL: the walk stops before it, counting it.
        {
            QStringList four = three;
            four.append(m_node->url("/h4"));
            const auto provider = MultiRPCProvider::create(four);
            // The tries start at about 0, 200 and 400 ms. When /h4 is due the 550 ms are used up,
            // so it gets no request, yet the message counts it among the 4.
            provider->setTimings(Millis(200), Millis(550));
            JsonRpc rpc(provider);
            const Result<Json> r = callOn(rpc, "eth_chainId");
            QCOMPARE(r.error(), QStringLiteral("Total timeout exceeded (0.55s). Attempted 4 URLs."));
            QCOMPARE(m_node->countTo("/h4"), 0);
        }
        // The caller's shorter timeout bounds each try.
        {
            m_node->releaseHung();
            m_node->scriptFaults("/h1", {Fault::hang()});
            const auto provider = MultiRPCProvider::create({m_node->url("/h1"), m_node->url("/ok")});
            // The provider alone would give /h1 5 s. The caller's 150 ms end that try early, and
            // /ok answers well before the 5 s checked below.
            provider->setTimings(Millis(5000), Millis(20000));
            JsonRpc rpc(provider);
            QElapsedTimer clock;
            clock.start();
            QVERIFY(callOn(rpc, "eth_chainId", Json::array(), Millis(150)).ok());
            QVERIFY2(clock.elapsed() < 5000, "the try was not bounded by the caller's timeout");  // the provider's own bound is 5 s
        }
    }

    void webSocketInTheList()
    {
        // A wss/ws URL in the list goes over a WebSocket of its own, as binary
        // frames, and the connection is closed when the try ends.
        const auto provider = MultiRPCProvider::create({m_node->url("/down"), m_node->wsUrl()});
        m_node->scriptFaults("/down", {Fault::status(502), Fault::status(502)});
        JsonRpc rpc(provider);
        const Result<Json> r = callOn(rpc, "eth_chainId");
        QVERIFY2(r.ok(), qPrintable(r.error()));
        QCOMPARE(r.value(), Json("0x7a69"));
        QCOMPARE(m_node->wsBinaryFrames(), 1);
        QCOMPARE(m_node->callsOf("eth_chainId").last().path, QStringLiteral("ws"));
        // The close may reach the node after the reply has been handed back, so the count is
        // polled through the event loop until it drops to 0.
        QTRY_COMPARE(m_node->wsOpenConnections(), 0);
        // The next request starts at the WebSocket URL, on a new connection.
        QVERIFY(callOn(rpc, "eth_blockNumber").ok());
        QCOMPARE(m_node->wsConnections(), 2);
        QTRY_COMPARE(m_node->wsOpenConnections(), 0);
    }

    void webSocketMatchesRepliesById()
    {
        // One connection, two requests in flight, replies in reverse order.
        m_node->setWsDelay(50, true);
        JsonRpc rpc = getEthProvider(m_node->wsUrl());
        // QCoro tasks start when called, not when awaited, so both requests are out before the
        // first await. Awaiting the first before making the second would leave one in flight and
        // the reversed replies untested.
        QCoro::Task<Result<Json>> first = rpc.call(QStringLiteral("eth_chainId"), Json::array());
        QCoro::Task<Result<Json>> second = rpc.call(QStringLiteral("eth_blockNumber"), Json::array());
        const Result<Json> a = await(std::move(first));
        const Result<Json> b = await(std::move(second));
        QVERIFY(a.ok() && b.ok());
        // Matched by arrival the two values would be swapped, since 0x64, the block number, comes
        // back first.
        QCOMPARE(a.value(), Json("0x7a69"));
        QCOMPARE(b.value(), Json("0x64"));
        QCOMPARE(m_node->wsConnections(), 1);
    }

    void webSocketClosedByTheServer()
    {
        auto service = RPCWebSocketService::connect(m_node->wsUrl());
        const Json ping = JsonRpc::buildRequest(QStringLiteral("eth_chainId"), Json::array(), 0);
        // A completed exchange makes sure that the socket was open, so the rest tests a closed
        // connection and not one that never came up.
        QVERIFY(await(service->doRequest(ping, Millis(2000))).ok());
        m_node.reset(); // closes the connection
        QTRY_VERIFY(service->isClosed());
        const Result<RpcReply> r = await(service->doRequest(ping, Millis(200)));
        // The text is matched letter for letter, so a change of its spelling in the service has to
        // be made here too.
        QVERIFY(r.error().contains(QLatin1String("socket has beed discounected")));
        QVERIFY(!service->add(ping).ok());
        m_node = std::make_unique<FakeEvmNode>(); // for cleanup()
    }

    void webSocketTimeout()
    {
        m_node->setWsDelay(1000);
        auto service = RPCWebSocketService::connect(m_node->wsUrl());
        const Json ping = JsonRpc::buildRequest(QStringLiteral("eth_chainId"), Json::array(), 3);
        // The reply is due after 1000 ms and the limit is 100 ms. Running out of time comes back
        // as an error in the Result, not as a thrown exception.
        const Result<RpcReply> r = await(service->doRequest(ping, Millis(100)));
        QVERIFY(r.error().contains(QLatin1String("TimeoutException")));
    }

    void ethClientReaders()
    {
        m_node->balances.insert(QStringLiteral("0x00000000000000000000000000000000000000aa"),
                                QStringLiteral("1500000000000000000"));
        EthClient client = EthClient::fromProvider(MultiRPCProvider::create({m_node->url()}));
        QCOMPARE(await(client.balance(QStringLiteral("0x00000000000000000000000000000000000000aa"))),
                 std::optional<BigInt>(BigInt("1500000000000000000")));
        QCOMPARE(await(client.getChainid()), std::optional<BigInt>(BigInt(31337)));
        // A hash the node does not know: none, no failure.
        QCOMPARE(await(client.getBlockInfoByHash(QStringLiteral("0x") + QString(64, u'1'))).has_value(), false);
        // Errors give none.
        m_node->setRpcError("/", -32000, QStringLiteral("boom"));
        // The readers return an optional, so to the caller a node error looks just like an unknown
        // value.
        QVERIFY(!await(client.balance(QStringLiteral("0x00000000000000000000000000000000000000aa"))));
        QVERIFY(!await(client.getChainid()));
    }

    void httpServiceReportsStatus()
    {
        RPCHttpService service(m_node->url("/x"));
        m_node->scriptFaults("/x", {Fault::status(500)});
        const Json ping = JsonRpc::buildRequest(QStringLiteral("eth_chainId"), Json::array(), 0);
        // At this level an HTTP error is a completed exchange that carries its status. Moving on
        // to another URL after a 500 is left to the walk over the list.
        const Result<RpcReply> r = await(service.doRequest(ping, std::nullopt));
        QVERIFY(r.ok());
        QCOMPARE(r->status, 500);
    }
};

QV_TEST_GUILESS_MAIN(TestEvmRpc)

} // namespace tst_evm_rpc

#include "tst_evm_rpc.moc"
