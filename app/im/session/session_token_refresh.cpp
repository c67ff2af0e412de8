// The IM token refresh: the refresh token from the IM login, the REST
// client's token hooks, the 6-hour timer and the restore of an IM login from
// the refresh token alone.
#include "app/im/session/session_controller.h"

#include "app/im/account/auth_provider_gate.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/im_client.h"
#include "app/im/account/jwt_util.h"
#include "platform/log.h"

#include <QPointer>

namespace {

// With a 7-day margin, a token with 10 days left is kept and one with 6 days left is due for
// renewal. Both the request hook and the timer compare against this same margin.
constexpr qint64 kImTokenSkewMs = 7LL * 24 * 3600 * 1000;

QCoro::Task<bool> constant(bool value)
{
    co_return value;
}

// The pre-request hook must return a task without a value, so the refresh result is awaited and
// dropped here. The REST client therefore waits for the refresh but is not told whether it
// succeeded.
QCoro::Task<void> discard(QCoro::Task<bool> task)
{
    co_await task;
}

// Runs one refresh to its end and hands the result to everyone waiting on
// `flight`, whether or not the controller is still there.
QCoro::Task<void> runFlight(QPointer<SessionController> session, std::shared_ptr<SharedFlight> flight,
                            std::function<QCoro::Task<bool>()> refresh, std::function<void()> landed)
{
    // A controller that is already gone counts as a failed refresh, so waiters still get an
    // answer.
    const bool result = session ? co_await refresh() : false;
    // `landed` empties the controller's slot before finish() wakes the waiters. In the other
    // order, a waiter that asked for another refresh straight away would join this ended flight
    // and get its old result.
    if (session)
        landed();
    flight->finish(result);
}

// The IM token's expiry in ms since the epoch; none when it cannot be read.
std::optional<qint64> imTokenExpiryMs(const QString &token)
{
    const std::optional<QDateTime> expiry = JwtUtil::expiry(token);
    return expiry ? std::optional<qint64>(expiry->toMSecsSinceEpoch()) : std::nullopt;
}

// A missing expiry becomes 0, which doRefreshImToken() reads as "no known expiry" and not as
// "expired".
qint64 expiresFrom(const Json &object, std::string_view key)
{
    return qv::json::integer(object, {key}, 0);
}

} // namespace

void SessionController::wireImTokenRefreshHooks()
{
    // The hooks are stored in the REST client and may be called after the controller is gone, so
    // they hold a guarded pointer and not `this`.
    QPointer<SessionController> guard(this);
    m_rest->preRequest = [guard]() -> QCoro::Task<> {
        if (!guard)
            return discard(constant(false));
        return discard(guard->refreshImToken());
    };
    m_rest->onAuthFailure = [guard](std::optional<QString> usedToken) -> QCoro::Task<bool> {
        if (!guard)
            return constant(false);
        // Forced, because the server has already refused the token: neither its expiry nor the
        // retry pause may hold the refresh back. The refused token goes along to detect a renewal
        // that happened in the meantime.
        return guard->refreshImToken(true, std::move(usedToken));
    };
}

QCoro::Task<bool> SessionController::refreshImToken(bool force, std::optional<QString> rejectedToken)
{
    if (!m_user)
        co_return false;
    const QString current = m_user->token;
    // Example: a request left with token A, was refused, and another call has meanwhile stored B.
    // Since B differs from A, true is returned without using up the refresh token again. Without a
    // rejected token this shortcut is skipped.
    if (force && rejectedToken && !current.isEmpty() && current != *rejectedToken)
        co_return true; // refreshed since that request left: it is repeated with the current token
    if (!force) {
        // A token whose expiry cannot be read is refreshed by the timer and
        // after a refusal only, not before every request.
        const std::optional<qint64> expiry = imTokenExpiryMs(current);
        if (!expiry || nowMs() <= *expiry - kImTokenSkewMs)
            co_return false;
        // After a temporary failure, unforced calls wait out the pause, or else each request would
        // first sit through another failing refresh.
        if (m_lastImTokenRefreshFailure && nowMs() - *m_lastImTokenRefreshFailure < imTokenRetryBackoffMs)
            co_return false;
    }
    const bool result = co_await joinImTokenRefresh();
    co_return result;
}

// Differs from the unforced refreshImToken() in one case: a token whose expiry cannot be read goes
// on to the refresh here, since the timer fires rarely enough for that.
QCoro::Task<bool> SessionController::refreshImTokenOnTimer()
{
    if (!m_user)
        co_return false;
    const std::optional<qint64> expiry = imTokenExpiryMs(m_user->token);
    if (expiry && nowMs() <= *expiry - kImTokenSkewMs)
        co_return false;
    if (m_lastImTokenRefreshFailure && nowMs() - *m_lastImTokenRefreshFailure < imTokenRetryBackoffMs)
        co_return false;
    const bool result = co_await joinImTokenRefresh();
    co_return result;
}

// Callers that arrive while a refresh runs share its flight, so one stored refresh token is not
// sent twice at the same time.
QCoro::Task<bool> SessionController::joinImTokenRefresh()
{
    std::shared_ptr<SharedFlight> flight = m_imTokenRefreshInFlight;
    if (!flight) {
        flight = std::make_shared<SharedFlight>();
        // The slot is filled before runFlight() starts, because the coroutine runs at once and may
        // end without suspending. Filled afterwards, it would keep a finished flight, and later
        // callers would get that result without a refresh.
        m_imTokenRefreshInFlight = flight;
        QPointer<SessionController> guard(this);
        // The returned task is dropped on purpose: a QCoro task keeps running without its handle,
        // and the result reaches the callers through the flight.
        runFlight(guard, flight, [guard]() { return guard ? guard->doRefreshImToken() : constant(false); },
                  [guard, flight]() {
                      // Only its own flight is removed, so a newer one in the slot stays.
                      if (guard && guard->m_imTokenRefreshInFlight == flight)
                          guard->m_imTokenRefreshInFlight.reset();
                  });
    }
    const bool result = co_await SharedFlight::wait(flight);
    co_return result;
}

// Three outcomes: a temporary failure keeps the refresh token and starts the retry pause, a
// refusal or a mismatched answer clears it, and success replaces both tokens. The user is tested
// again after the waits, since a sign-out may happen during them.
QCoro::Task<bool> SessionController::doRefreshImToken()
{
    if (!m_user)
        co_return false;
    QPointer<SessionController> guard(this);
    const ImRefreshToken stored = co_await m_refreshTokens.read();
    if (!guard || !m_user)
        co_return false;
    // A refresh token saved for another user is left in place but not used for this one.
    if (stored.token.isEmpty() || stored.uid != m_user->userUid)
        co_return false;
    // An expiry of 0 skips this test, and the server then decides whether the token still counts.
    if (stored.expiresMs > 0 && stored.expiresMs <= nowMs()) {
        co_await clearImRefreshToken();
        co_return false;
    }

    Json body = Json::object();
    body["refresh_token"] = qv::json::utf8(stored.token);
    body["uid"] = qv::json::utf8(stored.uid);
    // A refresh that stalls must not hold every hooked call of the window:
    // it fails after imTokenRefreshTimeoutMs, and the next call tries again.
    const RestResponse reply = co_await m_rest->post(1021, -1, -1, body, std::nullopt, imTokenRefreshTimeoutMs);
    if (!guard || !m_user)
        co_return false;

    std::optional<Json> object;
    if (reply.success)
        object = qv::json::parseObject(reply.returnValueAsString().value_or(QString()));
    const QString code = object ? qv::json::text(*object, {"code"}) : QString();
    if (!object || code == QLatin1String("retry")) {
        if (reply.failed())
            qv::log::line(u"", QStringLiteral("IM token 刷新请求异常: %1").arg(reply.error));
        // The refresh token stays stored, as the server has not refused it. The time noted here
        // starts the pause that unforced and timer refreshes respect.
        m_lastImTokenRefreshFailure = nowMs();
        qv::log::line(u"", QStringLiteral("IM token 刷新暂时失败（网络或并发），稍后再试 code=%1").arg(code));
        co_return false;
    }
    if (code != QLatin1String("ok")) {
        qv::log::line(u"", QStringLiteral("IM refresh token 被服务端拒绝 code=%1，清除本地 refresh token").arg(code));
        co_await clearImRefreshToken();
        co_return false;
    }
    const QString uid = qv::json::text(*object, {"uid"});
    const QString token = qv::json::text(*object, {"token"});
    const QString next = qv::json::text(*object, {"refresh_token"});
    // The user may have changed while the request was out, so the answer is compared with both the
    // uid that was sent and the one signed in now. An answer without either token is also
    // unusable.
    if (uid != stored.uid || m_user->userUid != stored.uid || token.isEmpty() || next.isEmpty()) {
        qv::log::line(u"", QStringLiteral("IM token 刷新结果与当前用户不一致或字段缺失，丢弃并清除 refresh token"));
        co_await clearImRefreshToken();
        co_return false;
    }
    const ImRefreshToken nextToken{next, uid, expiresFrom(*object, "refresh_expires")};
    // The new refresh token is stored before the user in memory changes. If the controller goes
    // away during this write, the next start still finds the replacement.
    co_await m_refreshTokens.write(nextToken);
    if (!guard || !m_user)
        co_return false;

    const std::optional<QString> loginId = qv::json::optText(*object, {"im_login_id"});
    // An empty login id is passed on as none, just like a missing one.
    m_user = m_user->copyWith(loginId && !loginId->isEmpty() ? loginId : std::nullopt, std::nullopt, token);
    // The user, the REST client and the IM client each hold the token, so all of them are updated
    // before the next wait.
    m_rest->token = token;
    if (m_env.im)
        m_env.im->updateLoginToken(m_user->userUid, token);
    m_lastImTokenRefreshFailure.reset();
    qv::log::line(u"", QStringLiteral("IM token 已刷新 uid=%1 tokenLen=%2").arg(uid).arg(token.size()));
    co_await persistLocalUser();
    co_return true;
}

QCoro::Task<void> SessionController::saveImRefreshTokenFromAuthed(Json info)
{
    const QString uid = qv::json::text(info, {"user_uid"});
    const QString refresh = qv::json::text(info, {"imRefreshToken"});
    if (uid.isEmpty() || refresh.isEmpty()) {
        // A login without a refresh token also removes the stored one, so a token from an earlier
        // login does not remain beside the new user.
        co_await clearImRefreshToken();
        co_return;
    }
    QPointer<SessionController> guard(this);
    const ImRefreshToken stored{refresh, uid, expiresFrom(info, "imRefreshTokenExpires")};
    co_await m_refreshTokens.write(stored);
    if (guard)
        m_lastImTokenRefreshFailure.reset();
}

QCoro::Task<void> SessionController::clearImRefreshToken()
{
    co_await m_refreshTokens.clear();
}

QCoro::Task<bool> SessionController::restoreImWithRefreshToken()
{
    if (!m_user)
        co_return false;
    QPointer<SessionController> guard(this);
    // Forced without a rejected token, so the refresh runs even when the current IM token has
    // plenty of time left.
    const bool refreshed = co_await refreshImToken(true);
    if (!guard || !refreshed || !m_user)
        co_return false;
    switchUserStores(m_user->userUid);

    // A copy, because m_user may be changed or reset while the login is awaited.
    const UserEntity user = *m_user;
    // Stays in place when the window has no IM client, so the restore takes the same failure path
    // as a refused login.
    int code = 203; // no IM client: not initialised
    if (m_env.im) {
        const QString loginId = user.imLoginId.value_or(QString());
        code = co_await m_env.im->login(loginId, user.token, user.userUid);
    }
    if (!guard)
        co_return false;
    if (code != 0) {
        m_lastError = AppStrings::f(QStringLiteral("session.imTcpLoginFailed"),
                                    {{QStringLiteral("code"), QString::number(code)}});
        m_imOnline = false;
        if (code == 1101) {
            const QString revoked = AppStrings::s(QStringLiteral("md.sessionRevoked"));
            co_await forceLocalLogout(revoked);
        }
        co_return false;
    }
    m_imOnline = true;
    co_await refreshRosterAndOffline();
    if (!guard)
        co_return false;
    // The timers start only after a successful login and the first roster refresh; the earlier
    // returns leave them untouched.
    startRosterTimer();
    startImTokenTimer();
    m_companion->startDelegatedCredentialTimer();
    co_return true;
}

void SessionController::startImTokenTimer()
{
    // Restarting puts the next tick a full interval away, counted from now.
    m_imTokenTimer.stop();
    m_imTokenTimer.start(imTokenRefreshIntervalMs);
}

void SessionController::stopImTokenTimer()
{
    m_imTokenTimer.stop();
}
