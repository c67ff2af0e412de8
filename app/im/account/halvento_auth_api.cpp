/*
 * Sends JSON requests to the partner account service and turns each outcome, good or bad, into a
 * result value. Calls with a body go through post(), which gives back the decoded reply and,
 * through pointers, the HTTP status and transport error; its callers treat status 0 as a request
 * that failed to complete and test it before reading the reply. The GET calls test completed() on
 * the reply instead. The two capability fetches ask the IM web base rather than the partner
 * service and use no member state. No token is kept here, so callers store what a login or refresh
 * returns.
 */
#include "app/im/account/halvento_auth_api.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/account_http.h"
#include "app/im/rest/rest_endpoints.h"
#include "platform/app_config.h"
#include "platform/secure_origin.h"
#include "platform/log.h"

#include <QNetworkAccessManager>

namespace {

constexpr QStringView kTag = u"【Halvento】";
QString networkErrorText()
{
    return AppStrings::s(QStringLiteral("session.networkError"));
}

QString defaultBase()
{
    QString origin = qv::secureServiceBase(QStringLiteral("partner.origin")).trimmed();
    // The paths appended later begin with "/", so trailing slashes are cut first: "host//" becomes
    // "host" and the base "host/api".
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin + QStringLiteral("/api");
}

AccountHttp::Headers headersFor(bool post, const QString &bearer)
{
    AccountHttp::Headers h{{"Accept", "application/json"}};
    if (post)
        h.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    h.append(std::pair<QByteArray, QByteArray>("User-Agent", "Quorvex-Desktop/1.0"));
    // An empty bearer leaves the Authorization header out altogether, which is how the sign-in
    // calls go out without credentials.
    if (!bearer.isEmpty())
        h.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + bearer.toUtf8()));
    return h;
}

// Strict test: a missing key, the number 1 or the text "true" all give false, and only a JSON
// boolean true passes.
bool isTrue(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// Shared ending of login and refresh. Success needs both the flag and a non-empty access token, so
// {"success": true} alone is a failure that shows `fallback`. A text sent by the service wins over
// `fallback`.
HalventoLoginResult loginResult(const Json &reply, const QString &fallback)
{
    HalventoLoginResult r;
    const QString access = qv::json::text(reply, {"accessToken"});
    if (isTrue(reply, "success") && !access.isEmpty()) {
        r.success = true;
        r.accessToken = access;
        // Assigned from a plain QString, so the optional holds a value after each success; look at
        // the text itself to learn whether the reply carried a token.
        r.refreshToken = qv::json::text(reply, {"refreshToken"});
        return r;
    }
    r.message = HalventoAuthApi::errorText(reply).value_or(fallback);
    return r;
}

} // namespace

HalventoAuthApi::HalventoAuthApi() : HalventoAuthApi(defaultBase()) {}

HalventoAuthApi::HalventoAuthApi(QString base) : m_base(std::move(base)), m_nam(std::make_shared<QNetworkAccessManager>())
{
}

// The replacement objects have no "success" member, so isTrue() reads them as failures. A 502 with
// an HTML body becomes {"message": "HTTP 502"}, and errorText() passes that on to the user; "msg"
// is not a key errorText() reads, so a bare array or number leads to the caller's fallback text.
Json HalventoAuthApi::decodeReply(int status, const QByteArray &body)
{
    const std::optional<Json> parsed = qv::json::parse(body);
    if (!parsed) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("HalventoAuthApi decode error: invalid JSON body=%1")
                               .arg(QString::fromUtf8(body.left(200))));
        return Json{{"message", qv::json::utf8(QStringLiteral("HTTP %1").arg(status))}};
    }
    if (parsed->is_object())
        return *parsed;
    return Json{{"msg", "invalid json"}};
}

std::optional<QString> HalventoAuthApi::errorText(const Json &reply)
{
    for (const char *key : {"errorMsg", "message"}) {
        const std::optional<QString> t = qv::json::optText(reply, {key});
        if (t && !t->isEmpty())
            return t;
    }
    return std::nullopt;
}

// Accepts a number, a status name or digits in a text. " not_found " is trimmed and upper-cased to
// give 5, "6" gives 6, and "ABORTED" gives none because it is neither a mapped name nor a number.
// The three mapped names are the ones bindReferral() tells apart.
std::optional<int> HalventoAuthApi::grpcCode(const Json &reply)
{
    const auto it = reply.find("code");
    if (it == reply.end())
        return std::nullopt;
    if (it->is_number_integer())
        return int(it->get<qint64>());
    // A floating number such as 5.0 ends here with none, as it is neither an integer nor a string.
    if (!it->is_string())
        return std::nullopt;
    const QString t = qv::json::qstr(it->get<std::string>()).trimmed().toUpper();
    if (t == QLatin1String("INVALID_ARGUMENT"))
        return 3;
    if (t == QLatin1String("NOT_FOUND"))
        return 5;
    if (t == QLatin1String("ALREADY_EXISTS"))
        return 6;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// `status` and `error` are written after the suspension, so they must point at variables that live
// until the task ends; the callers use locals of their own coroutine and await at once. The other
// parameters are taken by value so that they live in this coroutine's frame.
QCoro::Task<Json> HalventoAuthApi::post(QString path, Json body, QString bearer, int *status, QString *error)
{
    const QString url = m_base + path;
    const AccountHttp::Headers headers = headersFor(true, bearer);
    const QByteArray bytes = QByteArray::fromStdString(qv::json::dump(body));
    const QByteArray method = "POST";
    const AccountHttp::Reply reply = co_await AccountHttp::send(m_nam, method, url, headers, bytes);
    *status = reply.status;
    *error = reply.error;
    // The null value returned here has no members, which is why callers look at `status` before
    // they judge the reply.
    if (!reply.completed())
        co_return Json();
    co_return decodeReply(reply.status, reply.body);
}

QCoro::Task<HalventoSendCodeResult> HalventoAuthApi::sendEmailCode(QString email)
{
    int status = 0;
    QString error;
    const QString path = QStringLiteral("/auth/v1/email/send-code");
    Json body = Json::object();
    body["email"] = qv::json::utf8(email);
    const QString noBearer;
    const Json reply = co_await post(path, std::move(body), noBearer, &status, &error);
    HalventoSendCodeResult r;
    if (status == 0) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("发送验证码异常: ") + error);
        r.message = networkErrorText();
        co_return r;
    }
    if (isTrue(reply, "success")) {
        r.success = true;
        // A success reply without a cooldown gets 60 seconds, the same as the record's default.
        r.cooldown = int(qv::json::integer(reply, {"cooldown"}, 60));
        co_return r;
    }
    r.message = errorText(reply).value_or(AppStrings::s(QStringLiteral("session.sendCodeFailed")));
    co_return r;
}

// The code comes first and the e-mail last. All three are QString, so swapped arguments would
// still compile.
QCoro::Task<HalventoLoginResult> HalventoAuthApi::loginWithEmailCode(QString code, QString deviceId, QString email)
{
    Json body = Json::object();
    body["email"] = qv::json::utf8(email);
    body["code"] = qv::json::utf8(code);
    body["deviceId"] = qv::json::utf8(deviceId);
    int status = 0;
    QString error;
    const QString path = QStringLiteral("/auth/v1/login/email");
    const QString noBearer;
    const Json reply = co_await post(path, std::move(body), noBearer, &status, &error);
    if (status == 0) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("登录异常: ") + error);
        HalventoLoginResult failed;
        failed.message = networkErrorText();
        co_return failed;
    }
    // The HTTP status is not consulted beyond the zero test; the body's flag and token decide the
    // outcome.
    co_return loginResult(reply, AppStrings::s(QStringLiteral("session.loginFailed")));
}

// The refresh token in the body is the only credential sent, so the call does not depend on the
// access token still being accepted. Nothing is stored here: a failed result leaves the caller's
// tokens untouched.
QCoro::Task<HalventoLoginResult> HalventoAuthApi::refreshAccessToken(QString refreshToken)
{
    int status = 0;
    QString error;
    const QString path = QStringLiteral("/auth/v1/refresh");
    Json body = Json::object();
    body["refreshToken"] = qv::json::utf8(refreshToken);
    const QString noBearer;
    const Json reply = co_await post(path, std::move(body), noBearer, &status, &error);
    if (status == 0) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("刷新 token 异常: ") + error);
        HalventoLoginResult failed;
        failed.message = networkErrorText();
        co_return failed;
    }
    co_return loginResult(reply, AppStrings::s(QStringLiteral("session.refreshFailed")));
}

QCoro::Task<> HalventoAuthApi::logout(QString accessToken)
{
    // Without a token there is no session to end, so no request is made.
    if (accessToken.isEmpty())
        co_return;
    int status = 0;
    QString error;
    const QString path = QStringLiteral("/auth/v1/logout");
    Json body = Json::object();
    body["accessToken"] = qv::json::utf8(accessToken);
    const QString noBearer;
    co_await post(path, std::move(body), noBearer, &status, &error);
    // Only a failed request is logged; a refusal by the service, such as a 401, passes silently
    // because the local sign-out goes ahead anyway.
    if (status == 0)
        qv::log::line(qv::log::im(), kTag, QStringLiteral("远端登出失败（本地仍会清除 token）: ") + error);
}

// None stands for an empty token, a failed request, a status outside 200 to 299 and a reply
// without a user id alike; the log tells the middle two apart.
QCoro::Task<std::optional<HalventoProfile>> HalventoAuthApi::getProfile(QString accessToken)
{
    if (accessToken.isEmpty())
        co_return std::nullopt;
    const QString url = m_base + QStringLiteral("/user/v1/profile");
    const AccountHttp::Headers headers = headersFor(false, accessToken);
    const QByteArray method = "GET";
    const AccountHttp::Reply reply = co_await AccountHttp::send(m_nam, method, url, headers);
    if (!reply.completed()) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("获取用户资料异常: ") + reply.error);
        co_return std::nullopt;
    }
    if (reply.status < 200 || reply.status > 299) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("GetProfile HTTP %1").arg(reply.status));
        co_return std::nullopt;
    }
    // The objects decodeReply() substitutes for unusable bodies hold no user id and no "data", so
    // a 200 with the body "[]" ends as none here.
    co_return HalventoProfile::tryParse(decodeReply(reply.status, reply.body));
}

QCoro::Task<HalventoBindReferralResult> HalventoAuthApi::bindReferral(QString accessToken, QString referralCode)
{
    HalventoBindReferralResult r;
    const QString code = referralCode.trimmed();
    // The length is measured after trimming: 16 characters pass, while 17 give `invalid` with no
    // request and no message.
    if (accessToken.isEmpty() || code.isEmpty() || code.size() > kMaxReferralCodeLength) {
        r.failure = HalventoReferralBindFailure::invalid;
        co_return r;
    }
    int status = 0;
    QString error;
    const QString path = QStringLiteral("/user/v1/referral/bind");
    Json body = Json::object();
    body["referralCode"] = qv::json::utf8(code);
    const Json reply = co_await post(path, std::move(body), accessToken, &status, &error);
    if (status == 0) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("绑定推荐人异常: ") + error);
        r.failure = HalventoReferralBindFailure::network;
        co_return r;
    }
    const std::optional<int> grpc = grpcCode(reply);
    // Tested before success, by HTTP status or by body code, so a 200 carrying "ALREADY_EXISTS"
    // also counts as already bound. An absent code compares unequal to 6.
    if (status == 409 || grpc == 6) {
        r.alreadyBound = true;
        r.failure = HalventoReferralBindFailure::alreadyBound;
        r.message = errorText(reply);
        co_return r;
    }
    const QString referrer = qv::json::text(reply, {"referrerId", "referrer_id"}).trimmed();
    const auto success = reply.find("success");
    // Only an explicit false blocks success; a missing flag is accepted because the referrer id is
    // the real proof. {"referrerId": "u1"} with status 200 succeeds, whereas {"success": true}
    // without an id falls through to the failures below.
    const bool successFalse = success != reply.end() && success->is_boolean() && !success->get<bool>();
    if (status >= 200 && status <= 299 && !successFalse && !referrer.isEmpty()) {
        r.success = true;
        r.referrerId = referrer;
        r.referralAt = qv::json::optInteger(reply, {"referralAt", "referral_at"});
        co_return r;
    }
    // The order matters when status and code disagree: status 400 with code 5 is reported as
    // notFound, not invalid.
    if (status == 404 || grpc == 5)
        r.failure = HalventoReferralBindFailure::notFound;
    else if (status == 400 || grpc == 3)
        r.failure = HalventoReferralBindFailure::invalid;
    else
        r.failure = HalventoReferralBindFailure::unknown;
    r.message = errorText(reply);
    co_return r;
}

// Three answers: none when the request failed or the status is not 200, true when "enabled" is
// true, and false for any other 200 reply, including one that does not parse.
QCoro::Task<std::optional<bool>> HalventoAuthApi::probeEmailLogin()
{
    const QString url = m_base + QStringLiteral("/auth/v1/email/supported");
    const AccountHttp::Headers headers = headersFor(false, {});
    const QByteArray method = "GET";
    const AccountHttp::Reply reply = co_await AccountHttp::send(m_nam, method, url, headers, QByteArray(), kProbeTimeoutMs);
    if (!reply.completed()) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("邮箱登录能力未探到: ") + reply.error);
        co_return std::nullopt;
    }
    if (reply.status != 200)
        co_return std::nullopt;
    co_return isTrue(decodeReply(reply.status, reply.body), "enabled");
}

QCoro::Task<LoginEntryConfig> HalventoAuthApi::fetchLoginEntry()
{
    // A static call has no m_nam to use. The coroutine frame holds this manager, so it lives until
    // the reply has been read.
    auto own = std::make_shared<QNetworkAccessManager>();
    const QString url = RestEndpoints::imWebBase() + QStringLiteral("auth_capabilities");
    const AccountHttp::Headers headers = headersFor(false, QString());
    const QByteArray method = "GET";
    const AccountHttp::Reply reply = co_await AccountHttp::send(own, method, url, headers, QByteArray(), kProbeTimeoutMs);
    if (!reply.completed()) {
        qv::log::line(qv::log::im(), u"【登录】", QStringLiteral("auth_capabilities 未探到: ") + reply.error);
        co_return LoginEntryConfig::unknown();
    }
    // The body goes through the plain parser, not decodeReply(): that would turn broken JSON into
    // an object, and fromHttp() would take it for a valid answer with the product login on.
    co_return LoginEntryConfig::fromHttp(reply.status, qv::json::parse(reply.body));
}

// Asks the same address as fetchLoginEntry() but waits 2000 ms instead of 8000 and returns the raw
// object. Here a 404 gives none, while fetchLoginEntry() reads it as a usable answer.
QCoro::Task<std::optional<Json>> HalventoAuthApi::fetchAuthCapabilities()
{
    auto own = std::make_shared<QNetworkAccessManager>();
    const QString url = RestEndpoints::imWebBase() + QStringLiteral("auth_capabilities");
    const AccountHttp::Headers headers = headersFor(false, QString());
    const QByteArray method = "GET";
    const AccountHttp::Reply reply =
        co_await AccountHttp::send(own, method, url, headers, QByteArray(), kCapabilitiesTimeoutMs);
    if (!reply.completed()) {
        qv::log::line(qv::log::im(), kTag, QStringLiteral("服务端能力探测失败: ") + reply.error);
        co_return std::nullopt;
    }
    if (reply.status != 200)
        co_return std::nullopt;
    const std::optional<Json> json = qv::json::parse(reply.body);
    if (!json || !json->is_object())
        co_return std::nullopt;
    co_return json;
}
