#include "app/im/session/im_link_service.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/companion_device_service.h"
#include "app/im/session/email_sign_in_service.h"
#include "app/im/session/im_token_service.h"
#include "app/im/session/optional_text.h"
#include "app/im/session/roster_service.h"
#include "app/im/session/session_lifecycle.h"
#include "app/im/session/session_services.h"
#include "app/im/session/sign_in_state.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

namespace {

// The IM application key agreed with the IM server; a deployment setting.
QString imAppKey()
{
    static const bool registered = [] {
        AppConfig::instance().registerDefault(QStringLiteral("im.app_key"), QString());
        return true;
    }();
    Q_UNUSED(registered);
    return AppConfig::instance().text(QStringLiteral("im.app_key"));
}

QString connectFailedText()
{
    return AppStrings::s(QStringLiteral("session.connectFailed"));
}
QString noLocalLoginText()
{
    return AppStrings::s(QStringLiteral("session.noLocalLogin"));
}
QString tcpLoginFailedText(int code)
{
    return AppStrings::f(QStringLiteral("session.imTcpLoginFailed"), {{QStringLiteral("code"), QString::number(code)}});
}

} // namespace

ImLinkService::ImLinkService(SessionServices &session, QObject *parent)
    : QObject(parent),
      m_session(session)
{
}

ImLinkService::~ImLinkService()
{
    unwire();
}

const SessionEnvironment &ImLinkService::env() const
{
    return m_session.environment();
}

void ImLinkService::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    Q_EMIT stateChanged();
}

void ImLinkService::setReconnecting(bool reconnecting)
{
    if (m_reconnecting == reconnecting)
        return;
    m_reconnecting = reconnecting;
    Q_EMIT stateChanged();
}

void ImLinkService::wire()
{
    ImClient *im = env().im;
    if (!im)
        return;
    QPointer<ImLinkService> guard(this);
    im->onLinkClose = [guard](int) {
        if (!guard)
            return;
        guard->setOnline(false);
        guard->m_session.notifyListeners(SessionServices::Link);
    };
    im->onKickOut = [guard](const QString &text) {
        if (!guard)
            return;
        guard->setOnline(false);
        guard->m_session.signIn().setLastError(
            AppStrings::f(QStringLiteral("session.kickedOut"), {{QStringLiteral("reason"), text}}));
        guard->m_session.notifyListeners(SessionServices::Link | SessionServices::SignIn);
    };
    im->onKickOutInfo = [guard](int code, const QString &reason) {
        if (guard)
            guard->m_session.companion().onKickOutInfo(code, reason);
    };
    im->onReloginFailed = [guard](int code) {
        if (guard)
            guard->m_session.companion().onReloginFailed(code);
    };
    // The transport's own re-login brings the link back as a reconnect does.
    im->onRelogin = [guard] {
        if (!guard || !guard->m_session.user())
            return;
        guard->setOnline(true);
        guard->m_session.notifyListeners(SessionServices::Link);
    };
}

void ImLinkService::unwire()
{
    // The callbacks hold only a weak reference; clearing them keeps the IM
    // client from calling into a later session's place by accident.
    if (ImClient *im = env().im; im && im->onLinkClose) {
        im->onLinkClose = nullptr;
        im->onKickOut = nullptr;
        im->onKickOutInfo = nullptr;
        im->onReloginFailed = nullptr;
        im->onRelogin = nullptr;
    }
}

void ImLinkService::close()
{
    if (env().im)
        env().im->logout();
    setOnline(false);
}

QCoro::Task<bool> ImLinkService::loginHttpThenTcp(QString token, QString email)
{
    QPointer<ImLinkService> guard(this);
    const SessionEnvironment &e = env();
    Json newData = Json::object();
    newData["appKey"] = qv::json::utf8(imAppKey());
    newData["loginName"] = qv::json::utf8(email);
    newData["loginPsw"] = qv::json::utf8(token);
    newData["loginType"] = qv::json::utf8(e.gate->imLoginType());
    newData["clientVersion"] = qv::json::utf8(kClientVersion);
    newData["deviceInfo"] = qv::json::utf8(kDeviceInfo);
    newData["slot"] = "pc";
    newData["installId"] = qv::json::utf8(e.gate->deviceId());

    const RestResponse reply = co_await m_session.restClient().post(1017, -1, -1, newData);
    if (!guard)
        co_return false;
    const std::optional<QString> returned = reply.returnValueAsString();
    if (!reply.success) {
        m_session.signIn().setLastError(returned.value_or(AppStrings::s(QStringLiteral("session.imHttpLoginFailed"))));
        co_return false;
    }
    if (!returned) {
        m_session.signIn().setLastError(AppStrings::s(QStringLiteral("session.imHttpEmpty")));
        co_return false;
    }
    const std::optional<Json> object = qv::json::parseObject(*returned);
    const Json *authed = object ? qv::json::find(*object, {"authed_info"}) : nullptr;
    std::optional<Json> info;
    if (authed && authed->is_object())
        info = *authed;
    else if (authed && authed->is_string())
        info = qv::json::parseObject(qv::json::toText(*authed));
    if (!info) {
        const QString code = object ? qv::json::text(*object, {"authed_code"}) : QString();
        m_session.signIn().setLastError(code == QLatin1String("-21")
                                   ? AppStrings::s(QStringLiteral("md.pcLoginUnavailable"))
                                   : AppStrings::f(QStringLiteral("session.imAuthFailed"),
                                                   {{QStringLiteral("code"), code}}));
        co_return false;
    }
    // A normal sign-in is never a delegated one.
    m_session.companion().clearDelegatedFlag();
    const bool entered = co_await enterWithAuthed(*info);
    co_return entered;
}

QCoro::Task<bool> ImLinkService::enterWithAuthed(Json info)
{
    QPointer<ImLinkService> guard(this);
    UserEntity user = UserEntity::fromJson(info);
    if (user.userUid.isEmpty()) {
        m_session.signIn().setLastError(AppStrings::s(QStringLiteral("session.imNoUserId")));
        co_return false;
    }
    const bool adopted = co_await m_session.signIn().adoptSignedInUser(std::move(user), std::move(info));
    if (!guard || !adopted)
        co_return false;
    const int code = co_await open();
    co_return code == 0;
}

QCoro::Task<bool> ImLinkService::restoreWithRefreshToken()
{
    if (!m_session.user())
        co_return false;
    QPointer<ImLinkService> guard(this);
    const bool refreshed = co_await m_session.tokens().refresh(true);
    if (!guard || !refreshed || !m_session.user())
        co_return false;
    m_session.signIn().switchUserStores(m_session.user()->userUid);
    const int code = co_await open();
    if (!guard)
        co_return false;
    if (code == 1101) {
        const QString revoked = AppStrings::s(QStringLiteral("md.sessionRevoked"));
        co_await m_session.lifecycle().forceLocalLogout(revoked);
    }
    co_return code == 0;
}

QCoro::Task<int> ImLinkService::open()
{
    QPointer<ImLinkService> guard(this);
    const UserEntity user = *m_session.user();
    int code = 203; // no IM client: not initialised
    if (ImClient *im = env().im) {
        const QString loginId = user.imLoginId.value_or(QString());
        code = co_await im->login(loginId, user.token, user.userUid);
    }
    if (!guard)
        co_return -1;
    if (code != 0) {
        m_session.signIn().setLastError(tcpLoginFailedText(code));
        setOnline(false);
        co_return code;
    }
    setOnline(true);
    co_await m_session.lifecycle().refreshRosterAndOffline();
    if (!guard)
        co_return -1;
    m_session.roster().startTimer();
    m_session.tokens().startTimer();
    m_session.companion().startDelegatedCredentialTimer();
    co_return 0;
}

QCoro::Task<bool> ImLinkService::reconnect()
{
    if (m_reconnecting)
        co_return false;
    QPointer<ImLinkService> guard(this);
    SessionServices &s = m_session;
    // Ends a reconnection with `ok`, listeners told.
    const auto finish = [this](bool ok) {
        setReconnecting(false);
        m_session.notifyListeners();
        return ok;
    };

    if (s.companion().isDelegatedCredential() && s.user()) {
        setReconnecting(true);
        s.signIn().setLastError(std::nullopt);
        s.notifyListeners(SessionServices::Link | SessionServices::SignIn);
        if (env().im)
            env().im->logout();
        const bool ok = co_await restoreWithRefreshToken();
        if (!guard)
            co_return false;
        if (!ok && !s.signIn().lastError())
            s.signIn().setLastError(connectFailedText());
        co_return finish(ok);
    }

    if (!hasText(s.signIn().savedLoginEmail())) {
        s.signIn().setLastError(noLocalLoginText());
        s.notifyListeners(SessionServices::Link | SessionServices::SignIn);
        co_return false;
    }

    setReconnecting(true);
    s.signIn().setLastError(std::nullopt);
    s.notifyListeners(SessionServices::Link | SessionServices::SignIn);
    bool ok = false;
    try {
        const bool valid = co_await s.emailSignIn().ensureJwtValid();
        if (!guard)
            co_return false;
        if (!valid)
            co_return finish(false);
        if (env().im)
            env().im->logout();
        const std::optional<QString> token = env().gate->currentAuthToken();
        if (!hasText(token)) {
            s.signIn().setLastError(noLocalLoginText());
            co_return finish(false);
        }
        const QString email = *s.signIn().savedLoginEmail();
        ok = co_await loginHttpThenTcp(*token, email);
        if (!guard)
            co_return false;
        if (!ok) {
            qv::log::line(qv::log::im(), u"",
                          QStringLiteral("reconnect IM failed: %1").arg(s.signIn().lastError().value_or(QString())));
            if (!s.signIn().lastError())
                s.signIn().setLastError(connectFailedText());
        }
    } catch (const std::exception &e) {
        if (!guard)
            co_return false;
        qv::log::line(qv::log::im(), u"", QStringLiteral("reconnect error: %1").arg(QString::fromUtf8(e.what())));
        s.signIn().setLastError(connectFailedText());
        ok = false;
    }
    co_return finish(ok);
}
