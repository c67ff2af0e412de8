/*
 * Acts out e-mail sign-in, token refresh, profile and referral binding through handlers registered
 * on a FakeRestServer. The handlers capture this and read the public fields at request time, so a
 * test can change them between requests, and this object must outlive any request to those routes.
 * mint() puts each token into the set for its service and kind; refresh takes tokens out, and the
 * profile and referral routes look them up. Membership in a set is what makes a token valid here:
 * "exp" is written for the client and not checked by the handlers.
 */
#include "fakes/fake_account_services.h"

#include "fakes/fake_rest_server.h"

#include <QDateTime>

namespace {

using Reply = FakeRestServer::Reply;

// Gives the text after the 7 characters of "Bearer ", so "Bearer abc" yields "abc". The prefix is
// case-sensitive, and any other header yields an empty string.
QString bearer(const FakeRestServer::Request &r)
{
    const QByteArray h = r.header("authorization");
    return h.startsWith("Bearer ") ? QString::fromUtf8(h.mid(7)) : QString();
}

} // namespace

FakeAccountServices::FakeAccountServices(FakeRestServer &server)
{
    install(server);
}

// Builds header, payload and a fixed third part joined by dots. The token is not entered in any
// set, so a test that wants the profile route to accept it must insert it into halventoAccess
// itself.
QString FakeAccountServices::makeJwt(const QString &subject, qint64 expiresAtSeconds)
{
    // JWT parts use the URL-safe base64 alphabet without "=" padding.
    const auto part = [](const Json &j) {
        return QByteArray::fromStdString(qv::json::dump(j))
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray header = part(Json{{"alg", "none"}, {"typ", "JWT"}});
    const QByteArray payload = part(Json{{"sub", qv::json::utf8(subject)}, {"exp", expiresAtSeconds}});
    return QString::fromLatin1(header + '.' + payload + ".fake");
}

QString FakeAccountServices::mint(QSet<QString> &into, const QString &subject)
{
    // The counter goes into the subject, so two tokens made for one user within the same second
    // still differ. The first partner sign-in on a new object yields the subjects "hv-1001#1" for
    // access and "hv-1001#2" for refresh.
    ++issued;
    // A negative tokenLifetimeSeconds gives a token that has already expired.
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + tokenLifetimeSeconds;
    const QString token = makeJwt(subject + QLatin1Char('#') + QString::number(issued), exp);
    into.insert(token);
    return token;
}

void FakeAccountServices::install(FakeRestServer &server)
{
    // --- product account service -----------------------------------------------
    server.route("GET", QStringLiteral("/api/email/code"), [this](const FakeRestServer::Request &r) {
        // An unset acceptsAddress lets every address through. A refused one is not added to
        // codesSentTo.
        if (acceptsAddress && !acceptsAddress(r.param(QStringLiteral("email"))))
            return FakeRestServer::json(Json{{"code", 400}, {"msg", qv::json::utf8(kBadAddress)}});
        codesSentTo.append(r.param(QStringLiteral("email")));
        return FakeRestServer::json(Json{{"code", 200}, {"msg", "ok"}});
    });
    server.route("POST", QStringLiteral("/api/user/register/login"), [this](const FakeRestServer::Request &r) {
        // A missing body is treated as an empty object, so the field lookups always have an object
        // to work on.
        const Json body = r.json().value_or(Json::object());
        if (qv::json::text(body, {"captcha"}) != verificationCode)
            return FakeRestServer::json(Json{{"code", 400}, {"msg", "验证码错误"}});
        const QString email = qv::json::text(body, {"email"});
        Json data{{"token", qv::json::utf8(mint(quorvexAccess, email))},
                  {"refresh_token", qv::json::utf8(mint(quorvexRefresh, email))}};
        return FakeRestServer::json(Json{{"code", 200}, {"msg", "ok"}, {"data", data}});
    });
    server.route("POST", QStringLiteral("/api/token/refresh"), [this](const FakeRestServer::Request &r) {
        const QString refresh = qv::json::text(r.json().value_or(Json::object()), {"refresh_token"});
        // remove() reports whether the token was present, so checking and using it up are one
        // step: a second refresh with the same token is refused.
        if (!quorvexRefresh.remove(refresh))
            return FakeRestServer::json(Json{{"code", 401}, {"msg", "refresh token invalid"}});
        // The old token is not decoded, so the new pair carries the subject "refresh" instead of
        // the e-mail address. Access tokens issued earlier stay in their set.
        Json data{{"token", qv::json::utf8(mint(quorvexAccess, QStringLiteral("refresh")))},
                  {"refresh_token", qv::json::utf8(mint(quorvexRefresh, QStringLiteral("refresh")))}};
        return FakeRestServer::json(Json{{"code", 200}, {"msg", "ok"}, {"data", data}});
    });

    // --- partner account service -----------------------------------------------
    server.route("POST", QStringLiteral("/api/auth/v1/email/send-code"), [this](const FakeRestServer::Request &r) {
        const QString email = qv::json::text(r.json().value_or(Json::object()), {"email"});
        // Unlike the product route, a refusal here also passes 400 as the second argument of
        // json().
        if (acceptsAddress && !acceptsAddress(email))
            return FakeRestServer::json(Json{{"success", false}, {"errorMsg", qv::json::utf8(kBadAddress)}}, 400);
        codesSentTo.append(email);
        return FakeRestServer::json(Json{{"success", true}, {"cooldown", 60}});
    });
    server.route("POST", QStringLiteral("/api/auth/v1/login/email"), [this](const FakeRestServer::Request &r) {
        const Json body = r.json().value_or(Json::object());
        if (qv::json::text(body, {"code"}) != verificationCode)
            return FakeRestServer::json(Json{{"success", false}, {"errorMsg", "验证码错误"}}, 400);
        // The tokens are for halventoUserId whatever address was sent; the e-mail in the body is
        // not read.
        return FakeRestServer::json(Json{{"success", true},
                                         {"accessToken", qv::json::utf8(mint(halventoAccess, halventoUserId))},
                                         {"refreshToken", qv::json::utf8(mint(halventoRefresh, halventoUserId))}});
    });
    server.route("POST", QStringLiteral("/api/auth/v1/refresh"), [this](const FakeRestServer::Request &r) {
        const QString refresh = qv::json::text(r.json().value_or(Json::object()), {"refreshToken"});
        if (!halventoRefresh.remove(refresh))
            return FakeRestServer::json(Json{{"success", false}, {"message", "invalid refresh token"}}, 401);
        return FakeRestServer::json(Json{{"success", true},
                                         {"accessToken", qv::json::utf8(mint(halventoAccess, halventoUserId))},
                                         {"refreshToken", qv::json::utf8(mint(halventoRefresh, halventoUserId))}});
    });
    server.route("POST", QStringLiteral("/api/auth/v1/logout"), [this](const FakeRestServer::Request &r) {
        // Takes out just the access token named in the body and reports success even if it was
        // unknown. halventoRefresh is left as it is.
        halventoAccess.remove(qv::json::text(r.json().value_or(Json::object()), {"accessToken"}));
        return FakeRestServer::json(Json{{"success", true}});
    });
    // A ready reply instead of a handler, so no field can change it, whereas the capabilities
    // probe below reads its field on each request.
    server.route("GET", QStringLiteral("/api/auth/v1/email/supported"),
                 FakeRestServer::json(Json{{"enabled", true}}));
    server.route("GET", QStringLiteral("/api/user/v1/profile"), [this](const FakeRestServer::Request &r) {
        // Removing a token from halventoAccess is enough to make the next request with it fail
        // with 401.
        if (!halventoAccess.contains(bearer(r)))
            return FakeRestServer::json(Json{{"message", "unauthenticated"}}, 401);
        Json data{{"userId", qv::json::utf8(halventoUserId)}, {"username", "fake"}, {"nickname", "Fake User"},
                  {"email", "fake@example.invalid"}, {"roles", Json::array({"user"})}, {"hasPassword", false},
                  {"referrerId", qv::json::utf8(m_boundReferrer)}};
        return FakeRestServer::json(Json{{"success", true}, {"data", data}});
    });
    server.route("POST", QStringLiteral("/api/user/v1/referral/bind"), [this](const FakeRestServer::Request &r) {
        if (!halventoAccess.contains(bearer(r)))
            return FakeRestServer::json(Json{{"message", "unauthenticated"}}, 401);
        // Checked before the code is looked up, so once a referrer is bound every further attempt
        // gets 409, even with the same or an unknown code.
        if (!m_boundReferrer.isEmpty())
            return FakeRestServer::json(Json{{"code", "ALREADY_EXISTS"}, {"message", "already bound"}}, 409);
        const QString code = qv::json::text(r.json().value_or(Json::object()), {"referralCode"});
        if (!referralCodes.contains(code))
            return FakeRestServer::json(Json{{"code", 5}, {"message", "referral code not found"}}, 404);
        // With the default map, "FRIEND1" binds "hv-2002", which the profile route then returns as
        // referrerId.
        m_boundReferrer = referralCodes.value(code);
        return FakeRestServer::json(Json{{"success", true},
                                         {"referrerId", qv::json::utf8(m_boundReferrer)},
                                         {"referralAt", QDateTime::currentMSecsSinceEpoch()}});
    });

    // --- IM server's sign-in probe ---------------------------------------------
    server.route("GET", QStringLiteral("/lumivorchat-pro/auth_capabilities"),
                 [this](const FakeRestServer::Request &) { return FakeRestServer::json(capabilities); });
}
