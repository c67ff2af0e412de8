// The IM login: the HTTP login that trades the provider's token for the IM
// user and token, then the TCP login of the IM client.
#include "app/im/session/session_controller.h"

#include "app/im/session/companion_device_service.h"
#include "app/im/session/im_token_service.h"

#include "app/im/account/auth_provider_gate.h"

#include "app/core/db/chat_database.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/im_client.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QPointer>

namespace {

// The IM application key agreed with the IM server; a deployment setting.
QString imAppKey()
{
    // The static's initialiser runs on the first call alone, so the default is registered once,
    // before the first read below.
    static const bool registered = [] {
        AppConfig::instance().registerDefault(QStringLiteral("im.app_key"), QString());
        return true;
    }();
    Q_UNUSED(registered);
    return AppConfig::instance().text(QStringLiteral("im.app_key"));
}

} // namespace

// Gets `authed_info` for the email and token, then returns what enterImWithAuthed makes of it. A
// failure found here leaves its text in m_lastError and the current user untouched, since m_user
// is first set in enterImWithAuthed.
QCoro::Task<bool> SessionController::loginImHttpThenTcp(QString token, QString email)
{
    // The controller may be destroyed while a co_await is suspended; the QPointer then reads null,
    // so it is checked before members are touched again.
    QPointer<SessionController> guard(this);
    Json newData = Json::object();
    newData["appKey"] = qv::json::utf8(imAppKey());
    newData["loginName"] = qv::json::utf8(email);
    newData["loginPsw"] = qv::json::utf8(token);
    newData["loginType"] = qv::json::utf8(m_env.gate->imLoginType());
    newData["clientVersion"] = qv::json::utf8(kClientVersion);
    newData["deviceInfo"] = qv::json::utf8(kDeviceInfo);
    newData["slot"] = "pc";
    newData["installId"] = qv::json::utf8(m_env.gate->deviceId());

    const RestResponse reply = co_await m_rest->post(1017, -1, -1, newData);
    if (!guard)
        co_return false;
    const std::optional<QString> returned = reply.returnValueAsString();
    // A failed reply may bring a text as its return value; that one is preferred, and the general
    // message fills in without it.
    if (!reply.success) {
        m_lastError = returned.value_or(AppStrings::s(QStringLiteral("session.imHttpLoginFailed")));
        co_return false;
    }
    if (!returned) {
        m_lastError = AppStrings::s(QStringLiteral("session.imHttpEmpty"));
        co_return false;
    }
    const std::optional<Json> object = qv::json::parseObject(*returned);
    const Json *authed = object ? qv::json::find(*object, {"authed_info"}) : nullptr;
    std::optional<Json> info;
    // `authed_info` may arrive as an object or as a string that itself holds JSON, which is parsed
    // a second time. Other types leave `info` empty.
    if (authed && authed->is_object())
        info = *authed;
    else if (authed && authed->is_string())
        info = qv::json::parseObject(qv::json::toText(*authed));
    // Code "-21" has a message of its own, while "-5", say, is put into the general one. A reply
    // that is not an object gives an empty code.
    if (!info) {
        const QString code = object ? qv::json::text(*object, {"authed_code"}) : QString();
        m_lastError = code == QLatin1String("-21")
                          ? AppStrings::s(QStringLiteral("md.pcLoginUnavailable"))
                          : AppStrings::f(QStringLiteral("session.imAuthFailed"), {{QStringLiteral("code"), code}});
        co_return false;
    }
    // A normal sign-in is never a delegated one.
    m_companion->clearDelegatedFlag();
    const bool entered = co_await enterImWithAuthed(*info);
    co_return entered;
}

// Memory is switched first, then the stored tokens and user, the database and at last the TCP
// login. A failed TCP login therefore returns false with the new user already current and saved.
QCoro::Task<bool> SessionController::enterImWithAuthed(Json info)
{
    QPointer<SessionController> guard(this);
    UserEntity user = UserEntity::fromJson(info);
    if (user.userUid.isEmpty()) {
        m_lastError = AppStrings::s(QStringLiteral("session.imNoUserId"));
        co_return false;
    }
    m_user = user;
    m_rest->token = user.token;
    co_await m_tokens->saveFromAuthed(info);
    if (!guard)
        co_return false;
    co_await m_savedUser.save(user);
    if (!guard)
        co_return false;
    if (ChatDatabase *db = m_env.database) {
        co_await db->switchUser(user.userUid);
        if (!guard)
            co_return false;
        co_await reloadFailedSends();
        if (!guard)
            co_return false;
    }
    reloadDrafts();
    switchUserStores(user.userUid);

    if (!m_env.im) {
        m_lastError = AppStrings::f(QStringLiteral("session.imTcpLoginFailed"),
                                    {{QStringLiteral("code"), QStringLiteral("203")}});
        m_imOnline = false;
        co_return false;
    }
    const QString loginId = user.imLoginId.value_or(QString());
    const int code = co_await m_env.im->login(loginId, user.token, user.userUid);
    if (!guard)
        co_return false;
    if (code != 0) {
        m_lastError = AppStrings::f(QStringLiteral("session.imTcpLoginFailed"),
                                    {{QStringLiteral("code"), QString::number(code)}});
        m_imOnline = false;
        co_return false;
    }
    m_imOnline = true;
    co_await refreshRosterAndOffline();
    if (!guard)
        co_return false;
    startRosterTimer();
    m_tokens->startTimer();
    m_companion->startDelegatedCredentialTimer();
    co_return true;
}

QCoro::Task<void> SessionController::persistLocalUser()
{
    if (!m_user)
        co_return;
    co_await m_savedUser.save(*m_user);
}

// The saved token must belong to the same user, be non-empty and differ from the rejected one:
// with "A" rejected, a saved "A" gives false and a saved "B" is adopted.
QCoro::Task<bool> SessionController::reloadTokenFromMainWindow(std::optional<QString> rejectedToken)
{
    if (!m_user)
        co_return false;
    QPointer<SessionController> guard(this);
    const std::optional<UserEntity> saved = co_await m_savedUser.load(true);
    // The user may be gone after the load, so m_user is checked again before it is read.
    if (!guard || !m_user || !saved)
        co_return false;
    if (saved->userUid != m_user->userUid || saved->token.isEmpty() || saved->token == rejectedToken)
        co_return false;
    m_user = m_user->copyWith(std::nullopt, std::nullopt, saved->token);
    m_rest->token = saved->token;
    co_return true;
}
