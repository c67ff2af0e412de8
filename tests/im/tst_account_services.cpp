/*
 * Runs the account clients against a local fake HTTP server and checks both what they send and
 * what they make of the reply. A test usually awaits a client call through wait(), then reads the
 * recorded request through last() and the captured log through m_log. Replies come from
 * FakeAccountServices by default, and a test that needs a special one overrides the route first.
 * Failure tests call stopServer(), which leaves the global configuration pointing at a closed port
 * until the next init(). The token expiry, profile parsing and surface filter tests need no
 * request at all.
 */
#include "app/im/account/halvento_auth_api.h"
#include "app/im/account/halvento_surface_policy.h"
#include "app/im/account/jwt_util.h"
#include "app/im/account/quorvex_auth_api.h"
#include "fakes/fake_account_services.h"
#include "fakes/fake_rest_server.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include "app/core/models/epoch_clamp.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_account_services {

namespace {

// Blocks the test until the coroutine ends and hands back its result. QCoro::waitFor runs an event
// loop meanwhile, so network events are still delivered while the test function waits.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Builds a three-part token whose header and signature are dummies, so tests that use it depend on
// the payload alone. The padding is dropped as in real JWTs: the 10 bytes of {"exp":12} become 14
// characters, and a decoder has to cope without the two missing pad signs.
QString jwtWithPayload(const QByteArray &payloadJson)
{
    return QStringLiteral("h.") + QString::fromLatin1(payloadJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".s");
}

} // namespace

// Qt Test calls init() and cleanup() around each test and around each data row. Request counts,
// issued tokens and log lines therefore start from nothing every time, and a route overridden in
// one row does not reach the next.
class TestAccountServices : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeRestServer> m_server;
    std::unique_ptr<FakeAccountServices> m_accounts;
    QStringList m_log;

    // Needs at least one recorded request and a live m_server, so it cannot be used after
    // stopServer(). When a call is expected to send nothing, compare requestCount() instead,
    // because last() would still show the request before it.
    const FakeRestServer::Request &last() const { return m_server->requests().last(); }
    // Turns the rest of the current test into an offline test by closing the server and aiming the
    // clients at the port it used. Both m_server and m_accounts are null afterwards.
    void stopServer()
    {
        // The port must be read before the reset, since the dead address is built from it once the
        // server is gone.
        const quint16 port = m_server->port();
        m_server.reset();
        m_accounts.reset();
        const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(port);
        // All three settings are changed because the clients under test use different bases: the
        // two sign-in services have their own origins and the capability probe goes through
        // web.base. One left unset would still hold the address from init().
        AppConfig::instance().set(QStringLiteral("account.origin"), dead);
        AppConfig::instance().set(QStringLiteral("partner.origin"), dead);
        AppConfig::instance().set(QStringLiteral("web.base"), dead + QStringLiteral("/lumivorchat-pro"));
    }

private slots:
    void init()
    {
        m_server = std::make_unique<FakeRestServer>();
        QVERIFY(m_server->listen());
        // AppConfig is a process-wide singleton, so this has to be repeated for each test. It also
        // replaces the dead addresses that an earlier stopServer() left behind.
        m_server->pointConfigHere();
        m_accounts = std::make_unique<FakeAccountServices>(*m_server);
        m_log.clear();
        // The sink captures this and appends to m_log, so cleanup() has to remove it before the
        // test object goes away.
        qv::log::setSink([this](const QString &line) { m_log.append(line); });
    }
    void cleanup()
    {
        qv::log::setSink({});
        // The fake services were built on a reference to the server, so they are released first.
        m_accounts.reset();
        m_server.reset();
    }

    // Walks the product sign-in from code request to token renewal. Bodies are compared as bytes,
    // so the order of the fields and the fixed device value are part of what is checked, not just
    // the parsed content.
    void quorvexSignInAndRefresh()
    {
        QuorvexAuthApi api;
        // The address holds characters that have a meaning in a query. Left raw, the & would end
        // the parameter and a server may read + as a space, so they must arrive as %2B, %26 and
        // %3D, while @ may stay. The codesSentTo check then confirms that decoding gives back the
        // same address.
        Json r = wait(api.getEmailCode(QStringLiteral("a+b&c=d@x.com")));
        QCOMPARE(r["code"], Json(200));
        QCOMPARE(last().target, QByteArray("/api/email/code?email=a%2Bb%26c%3Dd%40x.com&event=register-login"));
        QCOMPARE(m_accounts->codesSentTo.last(), QStringLiteral("a+b&c=d@x.com"));
        QCOMPARE(last().header("accept"), QByteArray("application/json"));

        // A refused code comes back as an ordinary reply with code 400 and a message. With no
        // invite code given, the body has no invite_code field at all, rather than an empty one.
        r = wait(api.loginWithEmailCode(QStringLiteral("000000"), QStringLiteral("a@x.com")));
        QCOMPARE(r["code"], Json(400));
        QCOMPARE(r["msg"], Json("验证码错误"));
        QCOMPARE(last().body, QByteArray(R"({"email":"a@x.com","captcha":"000000","device":"macOS"})"));

        r = wait(api.loginWithEmailCode(QStringLiteral("123456"), QStringLiteral("a@x.com"), QStringLiteral("INV")));
        QCOMPARE(last().body, QByteArray(R"({"email":"a@x.com","captcha":"123456","device":"macOS","invite_code":"INV"})"));
        QCOMPARE(last().header("content-type"), QByteArray("application/json"));
        QCOMPARE(r["code"], Json(200));
        const QString refresh = qv::json::text(r["data"], {"refresh_token"});
        // A newly issued token must lie outside the default refresh margin, otherwise a client
        // would renew it straight after signing in.
        QVERIFY(!JwtUtil::needsRefresh(qv::json::text(r["data"], {"token"})));

        // A refresh token works once. The first use answers 200 and the second use of the same
        // text answers 401, so a caller has to store the replacement from the first reply.
        r = wait(api.refreshToken(refresh));
        QCOMPARE(last().body, QByteArray(R"({"refresh_token":")" + refresh.toUtf8() + R"(","device":"macOS"})"));
        QCOMPARE(r["code"], Json(200));
        r = wait(api.refreshToken(refresh)); // used once already
        QCOMPARE(r["code"], Json(401));
    }

    // Covers the three shapes a reply body can take: JSON that is not an object is wrapped under
    // data, text that is not JSON becomes a code and message made from the HTTP status plus a log
    // line, and an object passes through as it is.
    void quorvexReplyDecoding()
    {
        QCOMPARE(QuorvexAuthApi::decodeReply(200, "[1,2]"), (Json{{"code", 200}, {"msg", "invalid json"}, {"data", {1, 2}}}));
        QCOMPARE(QuorvexAuthApi::decodeReply(502, "<html>"), (Json{{"code", 502}, {"msg", "HTTP 502"}}));
        QVERIFY(m_log.last().startsWith(QStringLiteral("QuorvexAuthApi decode error: ")));
        // The code stays the text "200" and is not turned into a number. Callers comparing with
        // Json(200) would not match it.
        QCOMPARE(QuorvexAuthApi::decodeReply(200, R"({"code":"200"})"), (Json{{"code", "200"}}));
        stopServer();
        // With nothing listening the call still returns a Json value instead of throwing, and its
        // code is anything but 200, so callers can test the code alone.
        const Json r = wait(QuorvexAuthApi().refreshToken(QStringLiteral("rt")));
        QVERIFY(r["code"] != Json(200));
    }

    // Follows one partner account through code, login, profile, renewal and logout. The steps
    // depend on each other: the profile needs the access token from the login, and the logout ends
    // the renewed token, not the first one.
    void halventoSignIn()
    {
        HalventoAuthApi api;
        HalventoSendCodeResult sent = wait(api.sendEmailCode(QStringLiteral("a@x.com")));
        QVERIFY(sent.success);
        QCOMPARE(sent.cooldown, 60);
        QCOMPARE(last().path, QStringLiteral("/api/auth/v1/email/send-code"));
        QCOMPARE(last().header("user-agent"), QByteArray("Quorvex-Desktop/1.0"));
        QCOMPARE(last().header("content-type"), QByteArray("application/json"));
        QCOMPARE(last().header("accept"), QByteArray("application/json"));

        // The arguments go code, device, address, while the body lists address, code, device. All
        // three are strings, so swapping two would still compile, and the exact body comparison
        // below is what catches it.
        HalventoLoginResult login = wait(api.loginWithEmailCode(QStringLiteral("999"), QStringLiteral("dev-1"), QStringLiteral("a@x.com")));
        QVERIFY(!login.success);
        QCOMPARE(login.message.value_or(""), QStringLiteral("验证码错误"));
        QCOMPARE(last().body, QByteArray(R"({"email":"a@x.com","code":"999","deviceId":"dev-1"})"));
        login = wait(api.loginWithEmailCode(QStringLiteral("123456"), QStringLiteral("dev-1"), QStringLiteral("a@x.com")));
        QVERIFY(login.success);
        QVERIFY(m_accounts->halventoAccess.contains(login.accessToken.value_or("")));

        const auto profile = wait(api.getProfile(*login.accessToken));
        QVERIFY(profile);
        QCOMPARE(profile->userId, QStringLiteral("hv-1001"));
        QCOMPARE(last().header("authorization"), "Bearer " + login.accessToken->toUtf8());

        const HalventoLoginResult refreshed = wait(api.refreshAccessToken(*login.refreshToken));
        QVERIFY(refreshed.success);
        QVERIFY(*refreshed.accessToken != *login.accessToken);
        // The refresh token was used up by the call before, so the same text is now refused, and
        // the server's own message reaches the caller.
        const HalventoLoginResult again = wait(api.refreshAccessToken(*login.refreshToken));
        QVERIFY(!again.success);
        QCOMPARE(again.message.value_or(""), QStringLiteral("invalid refresh token"));

        // An empty token must not cause a request. The count is taken before and after, because
        // last() cannot show that nothing was sent.
        const int before = m_server->requestCount("POST", QStringLiteral("/api/auth/v1/logout"));
        wait(api.logout(QString()));
        QCOMPARE(m_server->requestCount("POST", QStringLiteral("/api/auth/v1/logout")), before);
        wait(api.logout(*refreshed.accessToken));
        QCOMPARE(last().body, QByteArray(R"({"accessToken":")" + refreshed.accessToken->toUtf8() + R"("})"));
        // After the logout the service refuses the token with 401. The client reports that as no
        // profile plus a log line with the status, and an empty token also gives no profile.
        QVERIFY(!wait(api.getProfile(*refreshed.accessToken)));
        QCOMPARE(m_log.last(), QStringLiteral("【Halvento】GetProfile HTTP 401"));
        QVERIFY(!wait(api.getProfile(QString())));

        // The probe has three outcomes: true, false, and no value when the answer could not be
        // learned. Comparing with the full optional keeps the last two apart.
        QCOMPARE(wait(api.probeEmailLogin()), std::optional<bool>(true));
        // Checks the lines logged so far in this test against the three tokens it handled. An
        // empty token would fail here too, since each string contains the empty string.
        for (const QString &line : m_log) {
            for (const QString &token : {*login.accessToken, *login.refreshToken, *refreshed.accessToken})
                QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }

    // Failure texts and values of the partner service's calls.
    void halventoFailures()
    {
        HalventoAuthApi api;
        // A cooldown sent as the text "30" is read as the number 30. Routing the same method and
        // path again replaces the previous reply, which is how the cases below follow one another.
        m_server->route("POST", QStringLiteral("/api/auth/v1/email/send-code"), FakeRestServer::json(Json{{"success", true}, {"cooldown", "30"}}));
        QCOMPARE(wait(api.sendEmailCode("a")).cooldown, 30);
        // The empty errorMsg is passed over and message is used, so an empty field does not hide a
        // usable text.
        m_server->route("POST", QStringLiteral("/api/auth/v1/email/send-code"), FakeRestServer::json(Json{{"success", false}, {"errorMsg", ""}, {"message", "slow down"}}, 429));
        QCOMPARE(wait(api.sendEmailCode("a")).message.value_or(""), QStringLiteral("slow down"));
        // The body is not JSON, so the message falls back to the HTTP status, and the decode
        // failure is logged. The next case is valid JSON without any text and gets the fixed
        // message of that call instead.
        m_server->route("POST", QStringLiteral("/api/auth/v1/email/send-code"), FakeRestServer::Reply{500, "oops", 0, "text/plain"});
        QCOMPARE(wait(api.sendEmailCode("a")).message.value_or(""), QStringLiteral("HTTP 500"));
        QVERIFY(m_log.last().startsWith(QStringLiteral("HalventoAuthApi decode error: ")));
        m_server->route("POST", QStringLiteral("/api/auth/v1/email/send-code"), FakeRestServer::json(Json{{"success", false}}));
        QCOMPARE(wait(api.sendEmailCode("a")).message.value_or(""), QStringLiteral("发送验证码失败"));
        // A success flag without a usable access token counts as a failed login. Otherwise callers
        // would store an empty token and believe they were signed in.
        m_server->route("POST", QStringLiteral("/api/auth/v1/login/email"), FakeRestServer::json(Json{{"success", true}, {"accessToken", ""}}));
        QCOMPARE(wait(api.loginWithEmailCode("1", "d", "e")).message.value_or(""), QStringLiteral("登录失败"));
        // A JSON list has no fields to read, and it must end in the ordinary failure text for a
        // refresh.
        m_server->route("POST", QStringLiteral("/api/auth/v1/refresh"), FakeRestServer::json(Json::array()));
        QCOMPARE(wait(api.refreshAccessToken("r")).message.value_or(""), QStringLiteral("Token 刷新失败"));
        // A readable answer whose enabled field is not a true boolean means false. The 503 that
        // follows means not known, so it gives no value rather than false.
        m_server->route("GET", QStringLiteral("/api/auth/v1/email/supported"), FakeRestServer::json(Json{{"enabled", "yes"}}));
        QCOMPARE(wait(api.probeEmailLogin()), std::optional<bool>(false));
        m_server->route("GET", QStringLiteral("/api/auth/v1/email/supported"), FakeRestServer::Reply{503, ""});
        QCOMPARE(wait(api.probeEmailLogin()), std::nullopt);
        // The numeric id 7 becomes the text "7", and fields that are absent stay empty. An empty
        // id makes the whole profile unusable, because nothing else identifies the account.
        m_server->route("GET", QStringLiteral("/api/user/v1/profile"), FakeRestServer::json(Json{{"data", {{"user_id", 7}}}}));
        const auto profile = wait(api.getProfile("t"));
        QVERIFY(profile);
        QCOMPARE(profile->userId, QStringLiteral("7"));
        QVERIFY(profile->nickname.isEmpty() && profile->roles.isEmpty() && !profile->createdAt);
        m_server->route("GET", QStringLiteral("/api/user/v1/profile"), FakeRestServer::json(Json{{"data", {{"user_id", ""}}}}));
        QVERIFY(!wait(api.getProfile("t")));

        stopServer();
        // Unreachable service: each call ends in a result rather than an exception and logs a line
        // with its own prefix. The client is built after the settings changed, so the test does
        // not depend on when a client reads its origin.
        HalventoAuthApi down;
        QCOMPARE(wait(down.sendEmailCode("a")).message.value_or(""), QStringLiteral("网络错误，请稍后重试"));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】发送验证码异常: ")));
        QCOMPARE(wait(down.loginWithEmailCode("1", "d", "e")).message.value_or(""), QStringLiteral("网络错误，请稍后重试"));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】登录异常: ")));
        QCOMPARE(wait(down.refreshAccessToken("r")).message.value_or(""), QStringLiteral("网络错误，请稍后重试"));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】刷新 token 异常: ")));
        // A logout has no result to inspect, so a failed one shows up only in the log.
        wait(down.logout("t"));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】远端登出失败（本地仍会清除 token）: ")));
        QVERIFY(!wait(down.getProfile("t")));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】获取用户资料异常: ")));
        QCOMPARE(wait(down.probeEmailLogin()), std::nullopt);
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】邮箱登录能力未探到: ")));
        // A lost connection has its own failure value, apart from unknown, which stands for an
        // answer that arrived but did not confirm the binding.
        QCOMPARE(wait(down.bindReferral("t", "CODE")).failure, std::optional(HalventoReferralBindFailure::network));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】绑定推荐人异常: ")));
    }

    // Each row gives the code typed, the reply served and the expected outcome. In rows where sent
    // is false the served reply is irrelevant, because the code has to be turned down before any
    // request.
    void referralBinding_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("alreadyBound");
        QTest::addColumn<int>("failure"); // -1 none
        // The failures are stored as int so that -1 can stand for no failure in the same column.
        // That works as long as no enum value is -1.
        const int notFound = int(HalventoReferralBindFailure::notFound), invalid = int(HalventoReferralBindFailure::invalid),
                  already = int(HalventoReferralBindFailure::alreadyBound), unknown = int(HalventoReferralBindFailure::unknown);
        // Spaces are trimmed on both sides: " ABC " is sent as ABC and " r-9 " is returned as r-9.
        // The reply also mixes referrerId with referral_at, so both spellings of field names must
        // be understood.
        QTest::newRow("bound") << " ABC " << 200 << QByteArray(R"({"referrerId":" r-9 ","referral_at":1700000000000})") << true << true << false << -1;
        // The longest accepted code has 16 characters. 17 are refused locally, and so is a code
        // that is empty once trimmed.
        QTest::newRow("17 characters") << QString(17, 'A') << 200 << QByteArray("{}") << false << false << false << invalid;
        QTest::newRow("16 characters") << QString(16, 'A') << 200 << QByteArray(R"({"referrerId":"r"})") << true << true << false << -1;
        QTest::newRow("empty code") << "   " << 200 << QByteArray("{}") << false << false << false << invalid;
        QTest::newRow("409") << "A" << 409 << QByteArray("{}") << true << false << true << already;
        // The code in the body is looked at even when the status is 200. In the next row the code
        // 6 outweighs the status 400, which on its own would give invalid.
        QTest::newRow("code already_exists on 200") << "A" << 200 << QByteArray(R"({"code":"already_exists"})") << true << false << true << already;
        QTest::newRow("code 6") << "A" << 400 << QByteArray(R"({"code":6})") << true << false << true << already;
        QTest::newRow("404") << "A" << 404 << QByteArray(R"({"message":"no such code"})") << true << false << false << notFound;
        // Text codes are compared after trimming and without regard to case, so " not_found "
        // matches.
        QTest::newRow("NOT_FOUND") << "A" << 200 << QByteArray(R"({"code":" not_found "})") << true << false << false << notFound;
        QTest::newRow("400") << "A" << 400 << QByteArray("{}") << true << false << false << invalid;
        // A numeric code may also arrive as text, and it outweighs the status 500.
        QTest::newRow("code 3") << "A" << 500 << QByteArray(R"({"code":"3"})") << true << false << false << invalid;
        // An explicit success of false wins over a referrer id in the same reply. The row after it
        // shows the reverse: success of true without a referrer id does not count as bound either.
        QTest::newRow("success false") << "A" << 200 << QByteArray(R"({"success":false,"referrerId":"r"})") << true << false << false << unknown;
        QTest::newRow("no referrer") << "A" << 200 << QByteArray(R"({"success":true})") << true << false << false << unknown;
    }
    void referralBinding()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, sent);
        QFETCH(bool, success);
        QFETCH(bool, alreadyBound);
        QFETCH(int, failure);
        m_server->route("POST", QStringLiteral("/api/user/v1/referral/bind"), FakeRestServer::Reply{status, reply});
        const HalventoBindReferralResult r = wait(HalventoAuthApi().bindReferral(QStringLiteral("tok"), code));
        // Exactly one request is expected, which also rules out a silent retry. The count starts
        // at zero because each row has its own server.
        QCOMPARE(m_server->requestCount("POST", QStringLiteral("/api/user/v1/referral/bind")), sent ? 1 : 0);
        QCOMPARE(r.success, success);
        QCOMPARE(r.alreadyBound, alreadyBound);
        QCOMPARE(r.failure ? int(*r.failure) : -1, failure);
        // The body must carry the trimmed code, and it is checked only for rows that send
        // something, as last() needs a recorded request.
        if (sent)
            QCOMPARE(last().body, QByteArray(R"({"referralCode":")") + code.trimmed().toUtf8() + "\"}");
        if (QTest::currentDataTag() == QByteArray("bound")) {
            QCOMPARE(r.referrerId, QStringLiteral("r-9"));
            QCOMPARE(r.referralAt.value_or(0), 1700000000000);
        }
        if (QTest::currentDataTag() == QByteArray("404"))
            QCOMPARE(r.message.value_or(""), QStringLiteral("no such code"));
    }

    // Leaves the default routes in place, so the binding is remembered between calls: the second
    // FRIEND1 is reported as already bound, and the profile then shows a referrer.
    void referralAgainstTheFakeService()
    {
        HalventoAuthApi api;
        const QString token = *wait(api.loginWithEmailCode("123456", "d", "e")).accessToken;
        QCOMPARE(wait(api.bindReferral(token, "NOPE")).failure, std::optional(HalventoReferralBindFailure::notFound));
        const HalventoBindReferralResult bound = wait(api.bindReferral(token, "FRIEND1"));
        QVERIFY(bound.success);
        QCOMPARE(bound.referrerId, QStringLiteral("hv-2002"));
        QVERIFY(wait(api.bindReferral(token, "FRIEND1")).alreadyBound);
        QVERIFY(wait(api.getProfile(token))->hasReferrer());
    }

    void loginEntry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("quorvex");
        QTest::addColumn<bool>("halvento");
        // A 404 is a valid answer here, with product login offered and partner login not. A 500,
        // broken JSON or a list gives ok false and offers neither.
        QTest::newRow("no probe on the server") << 404 << QByteArray("not found") << true << true << false;
        // Product login is turned off only by an explicit false. Null, or a missing field as in
        // the "halvento on" row, leaves it offered, while partner login needs an explicit true
        // under either of its two names.
        QTest::newRow("quorvex null still offered") << 200 << QByteArray(R"({"quorvexLoginEnabled":null})") << true << true << false;
        QTest::newRow("quorvex off, qvlife on") << 200 << QByteArray(R"({"quorvexLoginEnabled":false,"qvlifeLoginEnabled":true})") << true << false << true;
        QTest::newRow("halvento on") << 200 << QByteArray(R"({"halventoLoginEnabled":true})") << true << true << true;
        QTest::newRow("server error") << 500 << QByteArray("{}") << false << false << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << false << false;
        QTest::newRow("JSON list") << 200 << QByteArray("[]") << false << false << false;
    }
    void loginEntry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, quorvex);
        QFETCH(bool, halvento);
        m_server->route("GET", QStringLiteral("/lumivorchat-pro/auth_capabilities"), FakeRestServer::Reply{status, body});
        QCOMPARE(wait(HalventoAuthApi::fetchLoginEntry()), (LoginEntryConfig{ok, quorvex, halvento}));
    }

    void capabilityProbes()
    {
        // The base ends in a slash and the path starts with one, so plain joining would ask for a
        // double slash. The path check below makes sure one of them is dropped.
        AppConfig::instance().set(QStringLiteral("web.base"), m_server->webBase() + QStringLiteral("/")); // one "/" only
        QCOMPARE(wait(HalventoAuthApi::fetchLoginEntry()), (LoginEntryConfig{true, true, true}));
        QCOMPARE(last().path, QStringLiteral("/lumivorchat-pro/auth_capabilities"));
        const auto caps = wait(HalventoAuthApi::fetchAuthCapabilities());
        QVERIFY(caps);
        QCOMPARE((*caps)["halventoLoginEnabled"], Json(true));
        // The same 404 means different things to the two calls: fetchLoginEntry() takes it as an
        // answer, as its table shows, while fetchAuthCapabilities() returns no value.
        m_server->route("GET", QStringLiteral("/lumivorchat-pro/auth_capabilities"), FakeRestServer::Reply{404, "{}"});
        QVERIFY(!wait(HalventoAuthApi::fetchAuthCapabilities()));
        stopServer();
        QCOMPARE(wait(HalventoAuthApi::fetchLoginEntry()), LoginEntryConfig::unknown());
        QVERIFY(m_log.last().startsWith(QStringLiteral("【登录】auth_capabilities 未探到: ")));
        QVERIFY(!wait(HalventoAuthApi::fetchAuthCapabilities()));
        QVERIFY(m_log.last().startsWith(QStringLiteral("【Halvento】服务端能力探测失败: ")));
    }

    void jwtExpiry_data()
    {
        QTest::addColumn<QString>("jwt");
        QTest::addColumn<qint64>("expiryMs"); // -1: none
        // The claim counts seconds and the result is compared in milliseconds, so 1700000000
        // becomes 1700000000000. A fraction is cut off, not rounded: 1700000000.9 gives the same
        // result.
        QTest::newRow("integer exp") << jwtWithPayload(R"({"exp":1700000000})") << qint64(1700000000000);
        QTest::newRow("float exp truncated") << jwtWithPayload(R"({"exp":1700000000.9})") << qint64(1700000000000);
        QTest::newRow("padding 2") << jwtWithPayload(R"({"exp":1})") << qint64(1000);
        QTest::newRow("padding 1") << jwtWithPayload(R"({"exp":12})") << qint64(12000);
        QTest::newRow("no exp") << jwtWithPayload(R"({"sub":"x"})") << qint64(-1);
        // A number written as text is not accepted as an expiry, unlike the lenient reading of
        // times in profiles.
        QTest::newRow("text exp") << jwtWithPayload(R"({"exp":"1700000000"})") << qint64(-1);
        QTest::newRow("two parts") << "a.b" << qint64(-1);
        QTest::newRow("not base64") << "a.***.c" << qint64(-1);
        QTest::newRow("payload not JSON") << "a.bm90IGpzb24.c" << qint64(-1);
    }
    void jwtExpiry()
    {
        QFETCH(QString, jwt);
        QFETCH(qint64, expiryMs);
        const std::optional<QDateTime> exp = JwtUtil::expiry(jwt);
        QCOMPARE(exp ? exp->toMSecsSinceEpoch() : -1, expiryMs);
        // A token without a readable expiry must count as due for renewal, so that a damaged one
        // is not kept in use indefinitely.
        if (expiryMs < 0)
            QVERIFY(JwtUtil::needsRefresh(jwt));
    }

    // Passes the current time in, so the outcome does not depend on the clock. With a margin of 60
    // seconds, 61 seconds before expiry is still early enough and 59 is not. With a margin of 0
    // the change comes at the expiry itself.
    void jwtNeedsRefresh()
    {
        const QString jwt = jwtWithPayload(R"({"exp":1700000000})");
        const QDateTime exp = QDateTime::fromSecsSinceEpoch(1700000000);
        QVERIFY(!JwtUtil::needsRefresh(jwt, std::chrono::seconds(60), exp.addSecs(-61)));
        QVERIFY(JwtUtil::needsRefresh(jwt, std::chrono::seconds(60), exp.addSecs(-59)));
        QVERIFY(!JwtUtil::needsRefresh(jwt, std::chrono::seconds(0), exp.addSecs(-1)));
        QVERIFY(JwtUtil::needsRefresh(jwt, std::chrono::seconds(0), exp.addSecs(1)));
    }

    void profileRecord()
    {
        // One record with mixed input: userId wins over user_id, the number 1 is dropped from the
        // roles, and times are read from a float and from text. A referral time of 0 means none.
        const Json reply{{"userId", "u1"}, {"user_id", "ignored"}, {"roles", {"a", 1, "b"}}, {"created_at", 1.7e12},
                         {"lastLoginAt", "1700000000001"}, {"has_password", true}, {"referralAt", 0},
                         {"evm_address", "0xabc"}, {"activeRole", "admin"}};
        const auto p = HalventoProfile::tryParse(reply);
        QVERIFY(p);
        QCOMPARE(p->userId, QStringLiteral("u1"));
        QCOMPARE(p->roles, QStringList({"a", "b"}));
        QCOMPARE(p->createdAt.value_or(0), qint64(1700000000000));
        QCOMPARE(p->lastLoginAt.value_or(0), qint64(1700000000001));
        QVERIFY(p->hasPassword);
        QVERIFY(!p->referralAt);
        QVERIFY(!p->hasReferrer());
        // Output uses one spelling and a fixed order, and it includes fields that have no value,
        // such as referralAt here. Reading it back must give an equal profile, so a new field has
        // to be added to both directions.
        const Json out = p->toJson();
        QStringList keys;
        for (auto it = out.begin(); it != out.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, QStringList({"userId", "username", "nickname", "avatar", "email", "phone", "roles", "activeRole",
                                    "createdAt", "lastLoginAt", "evmAddress", "hasPassword", "referralCode",
                                    "referrerId", "referralAt"}));
        QCOMPARE(HalventoProfile::fromJson(out), *p);
        // Times beyond what a date holds are clamped or dropped where they enter.
        const auto far = HalventoProfile::tryParse(Json{{"userId", "u1"}, {"createdAt", 1e300}, {"lastLoginAt", 9.2e18},
                                                        {"referralAt", "9223372036854775807"}});
        QVERIFY(far);
        // 1e300 does not fit a 64-bit integer and is dropped. 9.2e18 and the largest 64-bit value,
        // given as text, do fit, so they are clamped to kLatestEpochMs.
        QVERIFY(!far->createdAt);
        QCOMPARE(far->lastLoginAt.value_or(0), kLatestEpochMs);
        QCOMPARE(far->referralAt.value_or(0), kLatestEpochMs);
        QVERIFY(!HalventoProfile::tryParse(Json{{"data", "x"}}));
        QVERIFY(!HalventoProfile::tryParse(Json::array()));
    }

    // With true the list comes back unchanged. With false just the entries with the WEB3
    // capability remain, in their old order: w, p, w2 becomes w, w2.
    void surfacePolicy()
    {
        DappInfo web3;
        web3.id = QStringLiteral("w");
        web3.capabilities = {QStringLiteral("WEB3")};
        DappInfo plain;
        plain.id = QStringLiteral("p");
        DappInfo web3b = web3;
        web3b.id = QStringLiteral("w2");
        const QList<DappInfo> all{web3, plain, web3b};
        QCOMPARE(HalventoSurfacePolicy::visibleDappInfos(all, true), all);
        QCOMPARE(HalventoSurfacePolicy::visibleDappInfos(all, false), (QList<DappInfo>{web3, web3b}));
    }
};

QV_TEST_GUILESS_MAIN(TestAccountServices)

} // namespace tst_account_services

#include "tst_account_services.moc"
