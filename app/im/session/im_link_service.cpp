/*
 * Turns a provider token into a live IM link in two steps: loginHttp() trades it for the
 * authed_info, and loginTcp() connects the IM client as the user the sign-in state holds by then,
 * so that user has to be set in between. wire() routes the client's callbacks here, where they
 * move the online flag, the shared sign-in error and the signals. The coroutines and callbacks
 * hold a QPointer to the service and check it before touching members, because the service may be
 * destroyed while they wait.
 */
#include "app/im/session/im_link_service.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"
#include "app/im/im_client.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/sign_in_state.h"
#include "platform/app_config.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

namespace {

// The IM application key agreed with the IM server; a deployment setting.
QString imAppKey()
{
    // The static's initialiser registers the default on the first call only, ahead of the read
    // below.
    static const bool registered = [] {
        AppConfig::instance().registerDefault(QStringLiteral("im.app_key"), QString());
        return true;
    }();
    Q_UNUSED(registered);
    return AppConfig::instance().text(QStringLiteral("im.app_key"));
}

QString tcpLoginFailedText(int code)
{
    return AppStrings::f(QStringLiteral("session.imTcpLoginFailed"), {{QStringLiteral("code"), QString::number(code)}});
}

} // namespace

ImLinkService::ImLinkService(ServiceCommons &commons, SignInState &signIn, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn)
{
    // The notification carries a bit mask: a Link change announced together with SignIn still
    // arrives here, one without the Link bit is ignored.
    connect(&commons, &ServiceCommons::changing, this, [this](unsigned what) {
        if (what & ServiceCommons::Link)
            Q_EMIT linkChanged();
    });
}

ImLinkService::~ImLinkService()
{
    // Goes through m_commons to reach the IM client, so the commons must outlive this service.
    unwire();
}

const SessionEnvironment &ImLinkService::env() const
{
    return m_commons.environment();
}

void ImLinkService::setOnline(bool online)
{
    // An unchanged state ends here, without a signal and with m_reconnectError left as it is.
    if (m_online == online)
        return;
    m_online = online;
    // "Not connected" was true of the link that went away: the link is back,
    // so the error goes with it (the caller's notification shows that).
    if (online && m_signIn.lastErrorIs(QStringLiteral("session.imOffline")))
        m_signIn.setLastError(std::nullopt);
    // Only the very error reconnectFailed() remembered is withdrawn; one that has replaced it
    // since stays shown.
    if (online && m_reconnectError && m_signIn.lastError() == m_reconnectError)
        m_signIn.setLastError(std::nullopt);
    // Going offline drops it too, so reconnectFailed() has to run after the failed loginTcp(),
    // whose setOnline(false) could otherwise erase what was just remembered.
    m_reconnectError.reset();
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
        guard->m_commons.notify(ServiceCommons::Link);
    };
    im->onKickOut = [guard](const QString &text) {
        if (!guard)
            return;
        // The offline state and the reason are both in place before the notification goes out, so
        // its listeners read the final state.
        guard->setOnline(false);
        guard->m_signIn.setLastError(
            AppStrings::f(QStringLiteral("session.kickedOut"), {{QStringLiteral("reason"), text}}));
        guard->m_commons.notify(ServiceCommons::Link | ServiceCommons::SignIn);
    };
    im->onKickOutInfo = [guard](int code, const QString &reason) {
        if (guard)
            Q_EMIT guard->kickedOut(code, reason);
    };
    im->onReloginFailed = [guard](int code) {
        if (guard)
            Q_EMIT guard->reloginFailed(code);
    };
    // The transport's own re-login brings the link back as a reconnect does.
    im->onRelogin = [guard] {
        // A relogin reported after the user signed out is ignored; the link must not count as
        // online without a user.
        if (!guard || !guard->m_signIn.user())
            return;
        guard->setOnline(true);
        guard->m_commons.notify(ServiceCommons::Link);
        // Checked again because a listener of the notification may have destroyed the service.
        if (guard)
            Q_EMIT guard->relogged();
    };
}

void ImLinkService::unwire()
{
    // The callbacks hold only a weak reference; clearing them keeps the IM
    // client from calling into a later session's place by accident.
    if (ImClient *im = env().im; im && im->onLinkClose) {
        // onLinkClose stands for the whole set in the check above: wire() assigns all five
        // together.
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
    // Reset here as well, since setOnline(false) returns early when the link is already down.
    m_reconnectError.reset();
    setOnline(false);
}

bool ImLinkService::logoutForReconnect()
{
    ImClient *im = env().im;
    // Without an IM client the answer is false, the same as for a transport that was not logged
    // in.
    return im && im->logoutForReconnect();
}

void ImLinkService::reconnectFailed(bool relogging)
{
    ImClient *im = env().im;
    if (!im)
        return;
    const std::optional<UserEntity> &user = m_signIn.user();
    // Resuming needs both a transport that was logged in before and a user whose credentials it
    // can use; lacking either, the waiting messages are given up.
    if (!relogging || !user) {
        im->giveUpUnacknowledged();
        return;
    }
    im->resumeRelogin(user->imLoginId.value_or(QString()), user->token, user->userUid);
    // Remembers the error now shown so that setOnline(true) can recognise it later; when none is
    // shown, there is nothing to withdraw.
    m_reconnectError = m_signIn.lastError();
}

QCoro::Task<std::optional<Json>> ImLinkService::loginHttp(QString token, QString email)
{
    QPointer<ImLinkService> guard(this);
    // This reference is used only up to the co_await; after it the guard comes first.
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

    const RestResponse reply = co_await m_commons.restClient().post(1017, -1, -1, newData);
    if (!guard)
        co_return std::nullopt;
    // On a refusal the returned text, if there is one, is shown in place of the general message.
    const std::optional<QString> returned = reply.returnValueAsString();
    if (!reply.success) {
        m_signIn.setLastError(returned.value_or(AppStrings::s(QStringLiteral("session.imHttpLoginFailed"))));
        co_return std::nullopt;
    }
    if (!returned) {
        m_signIn.setLastError(AppStrings::s(QStringLiteral("session.imHttpEmpty")));
        co_return std::nullopt;
    }
    // The authed_info may be a JSON object or a string that itself contains JSON, which is parsed
    // a second time. Both forms end in info; a missing field or an unparsable string leaves it
    // empty and is handled as a refusal.
    const std::optional<Json> object = qv::json::parseObject(*returned);
    const Json *authed = object ? qv::json::find(*object, {"authed_info"}) : nullptr;
    std::optional<Json> info;
    if (authed && authed->is_object())
        info = *authed;
    else if (authed && authed->is_string())
        info = qv::json::parseObject(qv::json::toText(*authed));
    if (!info) {
        // A reply that is not a JSON object leaves the code empty and so gets the general text.
        const QString code = object ? qv::json::text(*object, {"authed_code"}) : QString();
        m_signIn.setLastError(code == QLatin1String("-21")
                                   ? AppStrings::s(QStringLiteral("md.pcLoginUnavailable"))
                                   : AppStrings::f(QStringLiteral("session.imAuthFailed"),
                                                   {{QStringLiteral("code"), code}}));
        co_return std::nullopt;
    }
    co_return info;
}

QCoro::Task<int> ImLinkService::loginTcp()
{
    QPointer<ImLinkService> guard(this);
    // This -1 sets no error and leaves the online flag alone.
    if (!m_signIn.user())
        co_return -1;
    // A copy, because the sign-in state may change its user while the login is awaited.
    const UserEntity user = *m_signIn.user();
    int code = 203; // no IM client: not initialised
    if (ImClient *im = env().im) {
        const QString loginId = user.imLoginId.value_or(QString());
        code = co_await im->login(loginId, user.token, user.userUid);
    }
    if (!guard)
        co_return -1;
    // The preset 203 takes this path too, so a missing IM client shows up as a failed login with
    // that code.
    if (code != 0) {
        m_signIn.setLastError(tcpLoginFailedText(code));
        setOnline(false);
        co_return code;
    }
    setOnline(true);
    co_return 0;
}

