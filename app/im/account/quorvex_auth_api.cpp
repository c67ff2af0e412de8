/*
 * Calls the product account service and answers each request with a JSON object, so callers read
 * failures and replies in the same way. The POST calls build a body and hand it to post(); the
 * code request is a GET of its own. Both paths end in networkFailure() when the request did not
 * complete, else in decodeReply(). Tokens in a reply are passed on, not kept.
 */
#include "app/im/account/quorvex_auth_api.h"

#include "app/im/account/account_http.h"
#include "platform/app_config.h"
#include "platform/secure_origin.h"
#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QUrl>

namespace {

QString trimmedOrigin(QString origin)
{
    origin = origin.trimmed();
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return origin;
}

// A request that did not complete: {"code": 0, "msg": <error>}.
Json networkFailure(const QString &error)
{
    Json out = Json::object();
    out["code"] = 0;
    out["msg"] = qv::json::utf8(error);
    return out;
}

} // namespace

QuorvexAuthApi::QuorvexAuthApi()
    : QuorvexAuthApi(qv::secureServiceBase(QStringLiteral("account.origin")))
{
}

// The origin is kept bare because the paths below bring their own "/api"; HalventoAuthApi's base
// already ends in it.
QuorvexAuthApi::QuorvexAuthApi(QString origin)
    : m_origin(trimmedOrigin(std::move(origin))), m_nam(std::make_shared<QNetworkAccessManager>())
{
}

// An object is returned untouched, so its "code" is the service's own and the HTTP status is
// dropped. Other JSON is kept under "data": [1] with status 200 gives code 200, "invalid json" and
// [1].
Json QuorvexAuthApi::decodeReply(int status, const QByteArray &body)
{
    const std::optional<Json> parsed = qv::json::parse(body);
    if (!parsed) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("QuorvexAuthApi decode error: invalid JSON body=%1")
                               .arg(QString::fromUtf8(body.left(200))));
        Json out = Json::object();
        out["code"] = status;
        out["msg"] = qv::json::utf8(QStringLiteral("HTTP %1").arg(status));
        return out;
    }
    if (parsed->is_object())
        return *parsed;
    Json out = Json::object();
    out["code"] = status;
    out["msg"] = "invalid json";
    out["data"] = *parsed;
    return out;
}

QCoro::Task<Json> QuorvexAuthApi::getEmailCode(QString email)
{
    // The address is percent-encoded so that its characters cannot be taken for query syntax:
    // "a+b@c" goes out as "a%2Bb%40c".
    const QString url = m_origin + QStringLiteral("/api/email/code?email=")
                        + QString::fromLatin1(QUrl::toPercentEncoding(email)) + QStringLiteral("&event=register-login");
    AccountHttp::Headers headers;
    headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
    const QByteArray method = "GET";
    const AccountHttp::Reply reply = co_await AccountHttp::send(m_nam, method, url, headers);
    if (!reply.completed())
        co_return networkFailure(reply.error);
    co_return decodeReply(reply.status, reply.body);
}

// The captcha comes before the e-mail; both are QString, so a swap would compile.
QCoro::Task<Json> QuorvexAuthApi::loginWithEmailCode(QString captcha, QString email, std::optional<QString> inviteCode)
{
    Json body = Json::object();
    body["email"] = qv::json::utf8(email);
    body["captcha"] = qv::json::utf8(captcha);
    body["device"] = kDevice;
    // An empty invite code is treated like none, and the key is left out of the body.
    if (inviteCode && !inviteCode->isEmpty())
        body["invite_code"] = qv::json::utf8(*inviteCode);
    const QString path = QStringLiteral("/api/user/register/login");
    co_return co_await post(path, std::move(body));
}

QCoro::Task<Json> QuorvexAuthApi::refreshToken(QString refreshToken)
{
    Json body = Json::object();
    body["refresh_token"] = qv::json::utf8(refreshToken);
    body["device"] = kDevice;
    const QString path = QStringLiteral("/api/token/refresh");
    co_return co_await post(path, std::move(body));
}

// Path and body are taken by value, so they stay alive in this coroutine's frame while the request
// runs.
QCoro::Task<Json> QuorvexAuthApi::post(QString path, Json body)
{
    const QString url = m_origin + path;
    AccountHttp::Headers headers;
    headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    headers.append(std::pair<QByteArray, QByteArray>("Accept", "application/json"));
    const QByteArray bytes = QByteArray::fromStdString(qv::json::dump(body));
    const QByteArray method = "POST";
    const AccountHttp::Reply reply = co_await AccountHttp::send(m_nam, method, url, headers, bytes);
    if (!reply.completed())
        co_return networkFailure(reply.error);
    co_return decodeReply(reply.status, reply.body);
}
