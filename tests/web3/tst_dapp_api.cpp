// DappApi against a fake open platform, IM server and DApp origin.
#include "app/web3/dapp/dapp_api.h"
#include "app/web3/dapp/dapp_http_once.h"
#include "app/web3/dapp/pkce_util.h"
#include "fakes/dropping_proxy.h"
#include "fakes/fake_rest_server.h"

#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_dapp_api {

namespace {

// Lets a plain test slot call a coroutine and get its result as an ordinary value. waitFor spins a
// local event loop until the task finishes, so sockets and timers on this thread keep running
// while the test function is blocked.
template<class T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

Json dappJson(const QString &id)
{
    return Json{{"id", qv::json::utf8(id)}, {"name", qv::json::utf8(id.toUpper())}, {"icon_url", "http://x/i.png"}};
}

} // namespace

// Qt Test runs these private slots in declaration order on one object, so both servers, the api
// and its settings are shared by all tests. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. Tests that change the token or the configuration
// depend on init() or a scope guard to put it back.
class TestDappApi : public QObject
{
    Q_OBJECT
private:
    FakeRestServer platform; // open platform and IM web API
    FakeRestServer origin;   // one DApp's own server
    // Declared after the two servers, so it is destroyed before them.
    DappApi api;
    // The product token as the api sees it. Tests sign the user out by clearing it, and init()
    // signs the user in again.
    QString token = QStringLiteral("jwt-1");

private slots:
    void initTestCase()
    {
        // Both servers must be listening before their origins are used, because the origin
        // contains the port that was bound.
        QVERIFY(platform.listen());
        QVERIFY(origin.listen());
        platform.pointConfigHere();
        // The base ends in a slash, while the expected addresses have a single slash before "api".
        // Joining base and path must therefore not double it.
        AppConfig::instance().set(QStringLiteral("dapp.base"), platform.origin() + QStringLiteral("/"));
        // The three limits are short so that the time-out rows finish quickly. Those rows delay
        // the reply by 1500 ms, well past 400 ms, and raising a limit above the delay would turn
        // them into ordinary successes.
        api.requestTimeoutMs = 400;
        api.originTimeoutMs = 400;
        api.paymentTimeoutMs = 400;
        // The lambda reads the member at each call, so a later assignment to token takes effect
        // without binding again. After token.clear() it returns an optional that holds an empty
        // string, not nullopt, so the signed-out tests check that an empty token counts as no
        // token.
        api.bindTokenProvider([this]() -> std::optional<QString> { return token; });
        api.bindImCredentialProvider([] { return std::optional<QString>(QStringLiteral("im-tok")); },
                                     [] { return std::optional<QString>(QStringLiteral("10001")); });
    }

    // Runs before each test function and also before each data row. The absolute request counts in
    // the payment tests, and the isEmpty() checks, hold because the records of earlier rows are
    // dropped here.
    void init()
    {
        platform.clearRecords();
        origin.clearRecords();
        token = QStringLiteral("jwt-1");
    }

    // A category of 0 and an empty keyword are left out of the query altogether, while page and
    // size are sent in both rows. The page size is 30 in each.
    void listQuery_data()
    {
        QTest::addColumn<qint64>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << qint64(0) << QString() << 1 << "page=1&size=30";
        // The keyword holds a space, an ampersand and non-ASCII text, so it arrives whole only if
        // it was percent-encoded.
        QTest::newRow("category+keyword") << qint64(7) << QStringLiteral("红包 a&b") << 2
                                          << "categoryId=7&keyword=红包 a&b&page=2&size=30";
    }
    void listQuery()
    {
        QFETCH(qint64, category);
        QFETCH(QString, keyword);
        QFETCH(int, page);
        QFETCH(QString, query);
        platform.route("GET", "/api/dapp/list", FakeRestServer::json({{"code", 0}, {"data", Json::object()}}));
        QVERIFY(run(api.listDapps(category, keyword, page)).ok());
        const FakeRestServer::Request &r = platform.requests().last();
        QStringList pairs;
        // The items are decoded one by one and joined in the order they arrived, so the order of
        // parameters is checked too. Had the ampersand in "a&b" gone out raw, the server would see
        // an extra item "b", and the joined text would read "a&b=&page=2" instead of "a&b&page=2".
        for (const auto &[k, v] : r.query.queryItems(QUrl::FullyDecoded))
            pairs << k + QLatin1Char('=') + v;
        QCOMPARE(pairs.join(QLatin1Char('&')), query);
        QCOMPARE(r.header("user-agent"), QByteArray("QuorvexApp/Flutter-Desktop"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QVERIFY(!r.hasHeader("authorization")); // the catalogue is public
    }

    // Success only for a numeric code 0; the failures and their codes.
    void listOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("items");
        // One body covers the lenient parsing: the text "1" is read as a true flag, the text "12"
        // as the number 12, and the bare 7 in the list is skipped, which leaves two items out of
        // three entries.
        const QByteArray good = "{\"code\":0,\"data\":{\"list\":[{\"id\":\"a\",\"is_featured\":\"1\"},7,{\"id\":\"b\"}],\"total\":\"12\"}}";
        QTest::newRow("ok") << 200 << good << 0 << QString() << 2;
        // The code is read strictly, unlike the fields inside data: the text "0" is not success.
        QTest::newRow("code as text") << 200 << QByteArray("{\"code\":\"0\",\"data\":{}}") << 0 << "load_failed" << 0;
        QTest::newRow("server msg") << 200 << QByteArray("{\"code\":3,\"msg\":\"维护中\"}") << 0 << "维护中" << 0;
        // The body says code 0, but the HTTP status is judged as well, so this is still a failure.
        QTest::newRow("http 500") << 500 << QByteArray("{\"code\":0}") << 0 << "load_failed" << 0;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << 0 << "network_error" << 0;
        // An unusable data value after code 0 gives an empty page without an error. The caller
        // sees no items, not a failed load.
        QTest::newRow("data not object") << 200 << QByteArray("{\"code\":0,\"data\":[1]}") << 0 << QString() << 0;
        QTest::newRow("time-out") << 200 << good << 1500 << "network_error" << 0;
    }
    void listOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delay);
        QFETCH(QString, error);
        QFETCH(int, items);
        platform.route("GET", "/api/dapp/list", FakeRestServer::Reply{status, body, delay});
        const DappApiOutcome<DappListPage> out = run(api.listDapps(0, {}, 1));
        // A missing error is mapped to an empty string so that success and failure rows can share
        // one column.
        QCOMPARE(out.error ? out.error->code() : QString(), error);
        QCOMPARE(out.value.items.size(), items);
        // The rows that expect items use the same body, so its details can be checked here for
        // whichever row it is.
        if (items) {
            QCOMPARE(out.value.total, 12);
            QVERIFY(out.value.items[0].isFeatured);
            QCOMPARE(out.value.items[1].id, QStringLiteral("b"));
        }
        if (out.error)
            QCOMPARE(out.error->toString(), QStringLiteral("DappApiException(%1)").arg(error));
    }

    // These calls have no error channel: a failure comes back as an empty list, an empty optional
    // or false. Callers cannot tell "none" from "could not load".
    void readersNeverFail()
    {
        platform.route("GET", "/api/dapp/categories", FakeRestServer::Reply{500, "{}"});
        QVERIFY(run(api.listCategories()).isEmpty());
        // The category id comes as text and is expected as the number 4. The stray 1 in the array
        // is dropped and does not spoil the rest of the list.
        platform.route("GET", "/api/dapp/categories",
                       FakeRestServer::json({{"code", 0}, {"data", Json::array({Json{{"id", "4"}, {"name", "工具"}}, 1})}}));
        const QList<DappCategory> cats = run(api.listCategories());
        QCOMPARE(cats.size(), 1);
        QCOMPARE(cats[0], (DappCategory{4, QStringLiteral("工具")}));

        // Authorizations need the product token: without it nothing is asked.
        token.clear();
        // Earlier calls in this test have already been recorded, so the checks compare with this
        // count and not with zero.
        const int before = int(platform.requests().size());
        QVERIFY(run(api.listMyAuthorizations()).isEmpty());
        QVERIFY(!run(api.revokeAuthorization(QStringLiteral("9"))));
        QCOMPARE(platform.requests().size(), before);

        // An id that would leave the detail path is not sent.
        QVERIFY(!run(api.getDetail(QStringLiteral("../my/authorizations"))));
        QVERIFY(!run(api.getDetail(QStringLiteral("a?b=1"))));
        QCOMPARE(platform.requests().size(), before);
        // The token is still cleared at this point, so this success also shows that the detail
        // call works for a user who is not signed in.
        platform.route("GET", "/api/dapp/detail/wk", FakeRestServer::json({{"code", 0}, {"data", dappJson("wk")}}));
        const std::optional<DappInfo> detail = run(api.getDetail(QStringLiteral("wk")));
        QVERIFY(detail);
        QCOMPARE(detail->iconUrl, QStringLiteral("https://x/i.png"));
    }

    void authorizationsAndRevoke()
    {
        // Each entry uses a different form of the same fields. Scopes come as one string split on
        // commas and spaces, or as an array where 3 becomes "3" and null is dropped. Times come as
        // epoch milliseconds or as ISO text, and ids as a number or text. The bare string at the
        // end is no entry, so two results are expected.
        const Json list = Json::array({Json{{"id", 5},
                                            {"open_id", "o5"},
                                            {"dapp_name", "Wallet Kit"},
                                            {"scopes", "profile,email wallet.read"},
                                            {"created_at", 1700000000000LL},
                                            {"last_used_at", "2024-03-05T09:07:00Z"}},
                                       Json{{"id", "6"}, {"scopes", Json::array({"a", 3, nullptr})}, {"created_at", 1.5}},
                                       "skip"});
        platform.route("GET", "/api/dapp/my/authorizations", FakeRestServer::json({{"code", 0}, {"data", list}}));
        const QList<DappAuthorization> auths = run(api.listMyAuthorizations());
        QCOMPARE(platform.requests().last().header("authorization"), QByteArray("Bearer jwt-1"));
        QCOMPARE(auths.size(), 2);
        QCOMPARE(auths[0].id, QStringLiteral("5"));
        QCOMPARE(auths[0].scopes, (QStringList{"profile", "email", "wallet.read"}));
        QCOMPARE(auths[0].createdAt->toMSecsSinceEpoch(), 1700000000000LL);
        // Both sides are brought to UTC, so the result does not depend on the time zone of the
        // machine running the test.
        QCOMPARE(auths[0].lastUsedAt->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC));
        QCOMPARE(auths[1].scopes, (QStringList{"a", "3"}));
        QVERIFY(!auths[1].createdAt); // a fraction is no time

        platform.route("POST", "/api/dapp/my/authorizations/5/revoke", FakeRestServer::json({{"code", 0}}));
        QVERIFY(run(api.revokeAuthorization(QStringLiteral("5"))));
        const FakeRestServer::Request &r = platform.requests().last();
        QCOMPARE(r.body, QByteArray("{}"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // The same path now answers HTTP 200 with a non-zero code, which must count as not
        // revoked. The transport status alone does not decide it.
        platform.route("POST", "/api/dapp/my/authorizations/5/revoke", FakeRestServer::json({{"code", 2}}));
        QVERIFY(!run(api.revokeAuthorization(QStringLiteral("5"))));
    }

    // RFC 7636 Appendix B, and the shape of generated values.
    void pkce()
    {
        QCOMPARE(PkceUtil::s256Challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // The alphabet is base64url without padding. Ordinary base64 would put a plus or a slash
        // in about one character of 32, so over 20 rounds of 65 characters a wrong alphabet would
        // almost surely show.
        const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        for (int i = 0; i < 20; ++i) {
            const QString verifier = PkceUtil::generateCodeVerifier();
            const QString state = PkceUtil::randomState();
            // Unpadded base64url carries 6 bits a character: 32 random bytes are 256 bits and give
            // 43 characters, and 16 bytes are 128 bits and give 22.
            QCOMPARE(verifier.size(), 43);
            QCOMPARE(state.size(), 22);
            QVERIFY(alphabet.match(verifier).hasMatch() && alphabet.match(state).hasMatch());
        }
    }

    void grantRequest()
    {
        platform.route("POST", "/api/oauth/authorize",
                       FakeRestServer::json({{"code", 0}, {"data", {{"code", "auth-code"}, {"state", "st"}}}}));
        // The client id, challenge, redirect address and state are all strings, so swapping two of
        // them would still compile. Their values differ here so that the body comparison below
        // would expose a swap.
        const auto out = run(api.grantAuthorization(QStringLiteral("cid"), QStringLiteral("chal"),
                                                    QStringLiteral("https://d.example/cb"),
                                                    {QStringLiteral("profile"), QStringLiteral("email")},
                                                    QStringLiteral("st")));
        QVERIFY(out.ok());
        // The value returned is the data object, not the whole reply: the outer "code" is the
        // number 0, while the inner one is the authorization code.
        QCOMPARE(qv::json::text(*out.value, {"code"}), QStringLiteral("auth-code"));
        const FakeRestServer::Request &r = platform.requests().last();
        // Compared byte for byte, so this fixes the order of the keys as well as their values. The
        // scope list is joined with a space.
        const QByteArray expected = "{\"client_id\":\"cid\",\"redirect_uri\":\"https://d.example/cb\",\"scope\":\"profile email\","
                                    "\"state\":\"st\",\"code_challenge\":\"chal\",\"code_challenge_method\":\"S256\"}";
        QCOMPARE(r.body, expected);
        QCOMPARE(r.header("authorization"), QByteArray("Bearer jwt-1"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=utf-8"));
    }

    // For an HTTP error the text after the status comes from the first usable source: error with
    // its description, then msg, then the raw JSON body, and http_ plus the status if the body is
    // not JSON. Under HTTP 200 a non-zero code gives msg as it stands, or grant_failed without
    // one.
    void grantErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("error");
        QTest::newRow("no token") << 200 << QByteArray("{}") << false << "user_not_logged_in";
        QTest::newRow("401 error+description")
            << 401 << QByteArray("{\"error\":\"invalid_client\",\"error_description\":\"unknown client\"}") << true
            << "authorize_failed(401): invalid_client: unknown client";
        QTest::newRow("400 msg only") << 400 << QByteArray("{\"msg\":\"bad scope\"}") << true
                                      << "authorize_failed(400): bad scope";
        QTest::newRow("403 empty texts") << 403 << QByteArray("{\"x\":1}") << true
                                         << "authorize_failed(403): {\"x\":1}";
        QTest::newRow("502 html") << 502 << QByteArray("<html>bad gateway</html>") << true
                                  << "authorize_failed(502): http_502";
        QTest::newRow("code without msg") << 200 << QByteArray("{\"code\":1003}") << true << "grant_failed";
        QTest::newRow("code with msg") << 200 << QByteArray("{\"code\":1003,\"msg\":\"scope_denied\"}") << true
                                       << "scope_denied";
        QTest::newRow("not an object") << 200 << QByteArray("[]") << true << "invalid_response";
    }
    void grantErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(QString, error);
        if (!signedIn)
            token.clear();
        platform.route("POST", "/api/oauth/authorize", FakeRestServer::Reply{status, body});
        // The difference between two counts shows whether this call sent anything. A signed-out
        // user must be refused locally, with no request at all.
        const int before = platform.requestCount("POST", "/api/oauth/authorize");
        const auto out = run(api.grantAuthorization("c", "ch", "r", {}, "s"));
        QVERIFY(out.error);
        QCOMPARE(out.error->code(), error);
        QCOMPARE(platform.requestCount("POST", "/api/oauth/authorize") - before, signedIn ? 1 : 0);
    }

    void paymentEnvelope()
    {
        // The three numbers select the stub and appear again in the envelope as processorId,
        // jobDispatchId and actionId. The status here is lower case while other tests use upper
        // case, and both must count as paid.
        platform.onEnvelope(1019, 28, 1,
                            FakeRestServer::envelopeReply(true, "{\"code\":0,\"status\":\"success\",\"trade_no\":\"T9\"}"));
        // Six strings in a row: amount, client id, currency, order id, PIN, subject. The compiler
        // cannot notice a swap, but the comparison of the inner JSON below does.
        const DappPaymentResult r = run(api.requestDappPayment("1.50", "cid", "USDT", "ord-1", "123456", "Gems"));
        QVERIFY(r.ok);
        QCOMPARE(r.orderId, QStringLiteral("ord-1")); // the request's, when the reply names none
        QCOMPARE(r.tradeNo, QStringLiteral("T9"));
        const FakeRestServer::Envelope &e = platform.envelopes().last();
        // The payment travels as JSON text inside a JSON envelope. The head is checked on the raw
        // bytes up to the opening quote of newData, and the inner text is checked separately after
        // unescaping. The IM token sits in the envelope and the product token in the inner object,
        // so no authorization header is sent.
        const QByteArray head =
            "{\"processorId\":1019,\"jobDispatchId\":28,\"actionId\":1,\"doInput\":true,\"device\":2,\"token\":\"im-tok\",\"newData\":\"";
        const QString inner = QStringLiteral("{\"open_platform_order_id\":\"ord-1\",\"amount\":\"1.50\",\"currency\":\"USDT\","
                                             "\"subject\":\"Gems\",\"im_uid\":\"10001\",\"quorvex_token\":\"jwt-1\","
                                             "\"pay_password\":\"123456\",\"client_id\":\"cid\"}");
        QVERIFY(e.rawBody.startsWith(head));
        QCOMPARE(e.newData, inner);
        QVERIFY(!e.request.hasHeader("authorization"));
    }

    // The outcomes fall into three groups: paid, certainly not paid, and unknown. A failure is
    // reported as certain when nothing was sent or when the answer clearly refuses. Moving a row
    // from unknown to failed would invite the user to pay twice.
    void paymentOutcomes_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        // returnValue is itself JSON held in a string, hence the two levels of escaping. Its order
        // id "o2" differs from the requested "o1", so the test can see that the reply's id wins.
        const QByteArray ok = "{\"success\":true,\"returnValue\":\"{\\\"code\\\":0,\\\"status\\\":\\\"SUCCESS\\\",\\\"order_id\\\":\\\"o2\\\"}\"}";
        // A PIN must be exactly six digits. These three rows expect zero requests although the
        // stub would answer with success, so the check has to come before sending.
        QTest::newRow("five digits") << "12345" << 200 << ok << 0 << false << "支付密码格式错误" << 0;
        QTest::newRow("a letter") << "12a456" << 200 << ok << 0 << false << "支付密码格式错误" << 0;
        QTest::newRow("seven digits") << "1234567" << 200 << ok << 0 << false << "支付密码格式错误" << 0;
        QTest::newRow("success") << "654321" << 200 << ok << 0 << true << QString() << 1;
        // The IM gateway's other spelling of its flag: the charge was made.
        QTest::newRow("misspelt success key")
            << "654321" << 200
            << QByteArray("{\"sucess\":true,\"returnValue\":\"{\\\"code\\\":0,\\\"status\\\":\\\"SUCCESS\\\",\\\"order_id\\\":\\\"o2\\\"}\"}")
            << 0 << true << QString() << 1;
        // Taken by the gateway, outcome unreadable or never answered: the
        // charge may have been made, so it is unknown, not a failure to retry.
        QTest::newRow("returnValue not json") << "654321" << 200 << QByteArray("{\"success\":true,\"returnValue\":\"not json\"}")
                                              << 0 << false << "payment_unknown" << 1;
        // The gateway took the request and the inner code is a readable refusal, so this is a
        // certain failure and the server's message is passed on to the user.
        QTest::newRow("declined") << "654321" << 200
                                  << QByteArray("{\"success\":true,\"returnValue\":\"{\\\"code\\\":2,\\\"message\\\":\\\"余额不足\\\"}\"}")
                                  << 0 << false << "余额不足" << 1;
        // The body reports success, yet with a 5xx status it is not believed, and the charge is
        // not ruled out either. A 403, by contrast, is taken as a plain refusal two rows below.
        QTest::newRow("http 500") << "654321" << 500 << ok << 0 << false << "payment_unknown" << 1;
        QTest::newRow("http 503") << "654321" << 503 << QByteArray() << 0 << false << "payment_unknown" << 1;
        QTest::newRow("http 403") << "654321" << 403 << ok << 0 << false << "网络异常(HTTP 403)" << 1;
        QTest::newRow("envelope not json") << "654321" << 200 << QByteArray("<html>bad gateway</html>") << 0 << false
                                           << "payment_unknown" << 1;
        QTest::newRow("envelope not an object") << "654321" << 200 << QByteArray("[1]") << 0 << false
                                                << "payment_unknown" << 1;
        QTest::newRow("envelope says failed") << "654321" << 200 << QByteArray("{\"success\":false}") << 0 << false
                                              << "网络异常" << 1;
        // Code 0 alone does not prove payment: the status must say success as well. Anything still
        // pending is unknown.
        QTest::newRow("code 0, pending")
            << "654321" << 200
            << QByteArray("{\"success\":true,\"returnValue\":\"{\\\"code\\\":0,\\\"status\\\":\\\"PENDING\\\"}\"}")
            << 0 << false << "payment_unknown" << 1;
        QTest::newRow("past the time-out") << "654321" << 200 << ok << 1500 << false << "payment_unknown" << 1;
    }
    void paymentOutcomes()
    {
        QFETCH(QString, pin);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, delay);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, requests);
        platform.onEnvelope(1019, 28, 1, FakeRestServer::Reply{status, reply, delay});
        const DappPaymentResult r = run(api.requestDappPayment("2", {}, "USDT", "o1", pin, "s"));
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.message.value_or(QString()), message);
        // The flag and the message must agree in both directions: unknown is set for
        // payment_unknown and for no other message in the table.
        QCOMPARE(r.unknown, message == QLatin1String("payment_unknown"));
        QCOMPARE(platform.envelopes(1019, 28, 1).size(), requests);
        if (ok)
            QCOMPARE(r.orderId, QStringLiteral("o2"));
    }

    // A proxy that passes the request on and closes the connection without
    // the answer: the request leaves once, the server books it once, and
    // the outcome is unknown (never a failure that invites paying again).
    // Each press is a request of its own.
    void paymentLeavesOnceThroughALossyProxy()
    {
        DroppingProxy proxy;
        QVERIFY(proxy.listen(platform.port()));
        // Only the origin part of the base address is replaced, so the path stays as the platform
        // expects it and the request still reaches the envelope stub behind the proxy.
        AppConfig::instance().set(QStringLiteral("web.base"), QString(platform.webBase()).replace(platform.origin(), proxy.origin()));
        // QVERIFY and QCOMPARE return from the function when they fail, so the restore has to be a
        // guard. Without it later tests would keep using the address of a proxy that no longer
        // exists.
        const auto restore = qScopeGuard([this] { platform.pointConfigHere(); });
        platform.onEnvelope(1019, 28, 1,
                            FakeRestServer::envelopeReply(true, "{\"code\":0,\"status\":\"SUCCESS\",\"trade_no\":\"T1\"}"));
        for (int press = 1; press <= 3; ++press) {
            const DappPaymentResult r = run(api.requestDappPayment("2", {}, "USDT", QStringLiteral("o%1").arg(press),
                                                                   "123456", "s"));
            // The platform booked a success, but the answer was lost on the way, so the client
            // must not claim either result.
            QVERIFY(r.unknown);
            // Both counts grow by exactly one for each press. An automatic resend would already
            // give 2 after the first press, and a reused connection would leave the proxy's count
            // behind.
            QCOMPARE(platform.envelopes(1019, 28, 1).size(), press);
            QCOMPARE(proxy.connections(), press);
        }
    }

    // The payment's own reader of an answer off its connection: the body by
    // Content-Length, chunks or the close; whatever is cut short or malformed
    // is no answer.
    void paymentAnswerReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed");
        // The numbers stand for the enum values of AnswerRead::state through a cast, so reordering
        // that enum breaks the table. In rows that are not complete, status and body are expected
        // to stay 0 and empty.
        QTest::addColumn<int>("state"); // 0 incomplete, 1 complete, 2 bad
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";
        QTest::newRow("length") << ok + "{}" << false << 1 << 200 << QByteArray("{}");
        QTest::newRow("length, bytes after") << ok + "{}xx" << false << 1 << 200 << QByteArray("{}");
        // The same bytes appear twice: while the connection is open more may come, so the answer
        // is incomplete, but once it has closed the missing byte can never arrive and the answer
        // is bad.
        QTest::newRow("length, short") << ok + "{" << false << 0 << 0 << QByteArray();
        QTest::newRow("length, short, closed") << ok + "{" << true << 2 << 0 << QByteArray();
        QTest::newRow("head cut, closed") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true << 2 << 0 << QByteArray();
        QTest::newRow("nothing, closed") << QByteArray() << true << 2 << 0 << QByteArray();
        // Chunk sizes are hexadecimal: 3 bytes, then B, which is 11 bytes, make the 14-byte body.
        // The row also covers an extension after the size, a list of codings with mixed case, and
        // a trailer line after the zero chunk.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
                                               "3;ext=1\r\n{\"a\r\nB\r\n\":12345678}\r\n0\r\nX-T: 1\r\n\r\n")
                                 << false << 1 << 200 << QByteArray("{\"a\":12345678}");
        // The JSON already looks whole, but without the zero chunk the end has not been confirmed,
        // so it must not be accepted yet.
        QTest::newRow("chunked, last chunk missing")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n") << false << 0 << 0
            << QByteArray();
        QTest::newRow("chunked, cut, closed")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n") << true << 2 << 0
            << QByteArray();
        QTest::newRow("chunk size not hex")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n") << false << 2
            << 0 << QByteArray();
        // After the one byte announced, a line break must follow. A brace stands there instead, so
        // the framing is broken and waiting for more data would not help.
        QTest::newRow("chunk longer than said")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{}\r\n0\r\n\r\n") << false << 2
            << 0 << QByteArray();
        // A 1xx answer is only a forerunner. The reader has to skip it and report the final
        // status, here 201.
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx") << false << 1
            << 201 << QByteArray("x");
        // With neither a length nor chunks, the close is what marks the end of the body. The same
        // bytes are therefore incomplete while open and complete once closed.
        QTest::newRow("to the close, open") << QByteArray("HTTP/1.0 502 Bad Gateway\r\n\r\ndown") << false << 0 << 0
                                            << QByteArray();
        QTest::newRow("to the close") << QByteArray("HTTP/1.0 502 Bad Gateway\r\n\r\ndown") << true << 1 << 502
                                      << QByteArray("down");
        // A 204 has no body by definition, so it is complete at the blank line even though the
        // connection is open and no length is given.
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << 1 << 204 << QByteArray();
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << 2 << 0 << QByteArray();
        QTest::newRow("status not three digits") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << true << 2 << 0 << QByteArray();
        // Two different lengths leave the end of the body ambiguous, so neither is chosen.
        QTest::newRow("two lengths") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n{}")
                                     << false << 2 << 0 << QByteArray();
        QTest::newRow("length not digits") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n") << false << 2
                                           << 0 << QByteArray();
        QTest::newRow("header without colon") << QByteArray("HTTP/1.1 200 OK\r\nbroken\r\n\r\n") << true << 2 << 0
                                              << QByteArray();
        // The head announces 2 bytes, and surplus bytes are ignored in an earlier row. Here the
        // total passes the limit, so the size limit takes precedence over a body that would
        // otherwise be complete.
        QTest::newRow("too large") << ok + QByteArray(DappHttp::kMaxAnswerBytes, 'x') << false << 2 << 0 << QByteArray();
    }
    void paymentAnswerReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const DappHttp::AnswerRead read = DappHttp::readAnswer(bytes, closed);
        QCOMPARE(int(read.state), state);
        QCOMPARE(read.status, status);
        QCOMPARE(read.body, body);
    }

    void paymentNeedsBothTokens()
    {
        token.clear();
        // The PIN is well formed and the IM credentials are still available, so the missing
        // product token is the one reason left for the refusal.
        const DappPaymentResult r = run(api.requestDappPayment("2", {}, "USDT", "o1", "123456", "s"));
        QCOMPARE(r.message, QStringLiteral("user_not_logged_in"));
        QVERIFY(platform.envelopes().isEmpty());
    }

    // An origin is scheme, host and explicit port, with path, query and fragment cut off. An
    // address lacking a scheme or a host yields an empty string, which callers can treat as no
    // origin.
    void originRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::newRow("port kept") << "https://pay.example.com:8443/app/home?x=1#f" << "https://pay.example.com:8443";
        QTest::newRow("no port") << "https://pay.example.com/app" << "https://pay.example.com";
        QTest::newRow("no scheme") << "pay.example.com/app" << "";
        QTest::newRow("empty host") << "https:///x" << "";
        QTest::newRow("garbage") << "::" << "";
    }
    void originRule()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        QCOMPARE(DappApi::originOf(url), origin);
    }

    // The product token goes to the DApp's own origin only; replies parse leniently.
    void subscription()
    {
        // The reply mixes spellings and types on purpose. Both expiry keys are present with
        // different dates to show which one takes precedence, and status, price and currency are
        // left out to exercise their defaults.
        origin.route("GET", "/api/dapp/subscription",
                     FakeRestServer::json({{"ok", true},
                                           {"data",
                                            {{"active", "true"},
                                             {"expiresAt", 1700000000000LL},
                                             {"expires_at", "2000-01-01T00:00:00Z"},
                                             {"periodDays", "30"}}}}));
        // The home page lies under /app/, but the stub is at the root of the server. The request
        // must be built from the origin, not relative to the page.
        const QString home = origin.origin() + QStringLiteral("/app/index.html");
        const std::optional<DappExternalSubscription> s = run(api.fetchExternalSubscription(home));
        QVERIFY(s);
        // The text "true" is not enough here, although the catalogue accepts "1" for is_featured.
        // A subscription must not become active through lenient parsing.
        QVERIFY(!s->active); // only the JSON boolean counts
        QCOMPARE(s->status, QStringLiteral("none"));
        QCOMPARE(s->price, QStringLiteral("0.01"));
        QCOMPARE(s->currency, QStringLiteral("USDT"));
        QCOMPARE(s->expiresAt->toMSecsSinceEpoch(), 1700000000000LL); // camelCase wins
        QCOMPARE(s->periodDays, 30);
        const FakeRestServer::Request &r = origin.requests().last();
        QCOMPARE(r.header("authorization"), QByteArray("Bearer jwt-1"));
        QVERIFY(platform.requests().isEmpty());

        origin.route("POST", "/api/dapp/subscription/cancel",
                     FakeRestServer::json({{"ok", true},
                                           {"data", {{"active", true}, {"cancel_at", "2025-01-02T03:04:05Z"}}}}));
        const std::optional<DappExternalSubscription> c = run(api.cancelExternalSubscription(home, "open-7"));
        QVERIFY(c && c->active && c->cancelAt);
        const QByteArray cancelBody = "{\"openId\":\"open-7\"}";
        QCOMPARE(origin.requests().last().body, cancelBody);
        QCOMPARE(origin.requests().last().header("content-type"), QByteArray("application/json"));
        // With no open id the key is left out, so the body is an empty object and not one with an
        // empty value.
        QVERIFY(run(api.cancelExternalSubscription(home, {})));
        QCOMPARE(origin.requests().last().body, QByteArray("{}"));

        // Not ok, a scheme-less home, or no token: none, and nothing sent for the last two.
        origin.route("GET", "/api/dapp/subscription", FakeRestServer::json({{"ok", false}, {"data", Json::object()}}));
        QVERIFY(!run(api.fetchExternalSubscription(home)));
        // Taken after the "ok": false fetch, which did reach the server, so the two refusals that
        // follow can be shown to add nothing.
        const int sent = int(origin.requests().size());
        // The token is still set here, so it is the missing scheme that stops this call. The next
        // one has a good address and stops for lack of a token.
        QVERIFY(!run(api.cancelExternalSubscription(QStringLiteral("example.com/app"), "o")));
        token.clear();
        QVERIFY(!run(api.fetchExternalSubscription(home)));
        QCOMPARE(origin.requests().size(), sent);
    }

    void iconProxyUrl()
    {
        // Surrounding blanks are trimmed, then the whole address is percent-encoded. Otherwise its
        // "&y=2" would be read as a second parameter of the proxy address and lost from the icon's
        // own.
        QCOMPARE(DappApi::iconProxyUrl(QStringLiteral(" https://a.example/i.svg?x=1&y=2 ")),
                 platform.origin() + QStringLiteral("/api/dapp/icon-proxy?url=https%3A%2F%2Fa.example%2Fi.svg%3Fx%3D1%26y%3D2"));
        QVERIFY(!DappApi::iconProxyUrl(QStringLiteral("  ")));
        // An address that already goes through the proxy gives no result, so it cannot be wrapped
        // a second time.
        QVERIFY(!DappApi::iconProxyUrl(platform.origin() + QStringLiteral("/api/dapp/icon-proxy?url=x")));
    }
};

QV_TEST_GUILESS_MAIN(TestDappApi)

} // namespace tst_dapp_api

#include "tst_dapp_api.moc"
