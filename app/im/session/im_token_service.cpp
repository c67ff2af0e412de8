/*
 * Renews the IM token on three occasions: before a REST request, after a refused one and on a
 * timer. They all meet in join(), which keeps a single run() going at a time and hands its result
 * to everyone waiting. run() trades the stored refresh token for a new pair, stores the new
 * refresh token and then puts the IM token into the sign-in state. It needs a refresh token left
 * by saveFromAuthed() or by an earlier refresh, and returns false without one.
 */
#include "app/im/session/im_token_service.h"

#include "app/im/account/jwt_util.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/sign_in_state.h"
#include "platform/log.h"

#include <QPointer>

namespace {

// Seven days, 604,800,000 ms: a token expiring on the 30th at noon is due for refresh after noon
// on the 23rd.
constexpr qint64 kImTokenSkewMs = 7LL * 24 * 3600 * 1000;

// Wraps a ready answer for places that must return a task.
QCoro::Task<bool> constant(bool value)
{
    co_return value;
}

QCoro::Task<void> discard(QCoro::Task<bool> task)
{
    co_await task;
}

// Runs one refresh to its end and hands the result to everyone waiting on
// `flight`, whether or not the service is still there.
QCoro::Task<void> runFlight(QPointer<ImTokenService> service, std::shared_ptr<SharedFlight> flight,
                            std::function<QCoro::Task<bool>()> refresh, std::function<void()> landed)
{
    bool result = false;
    if (service)
        result = co_await refresh();
    // Runs before finish(), so a waiter that resumes and needs another refresh starts a new flight
    // instead of joining this finished one.
    if (service)
        landed();
    flight->finish(result);
}

// The IM token's expiry in ms since the epoch; none when it cannot be read.
std::optional<qint64> imTokenExpiryMs(const QString &token)
{
    const std::optional<QDateTime> expiry = JwtUtil::expiry(token);
    return expiry ? std::optional<qint64>(expiry->toMSecsSinceEpoch()) : std::nullopt;
}

qint64 expiresFrom(const Json &object, std::string_view key)
{
    // A missing expiry becomes 0, which run() takes as unknown rather than expired.
    return qv::json::integer(object, {key}, 0);
}

} // namespace

ImTokenService::ImTokenService(ServiceCommons &commons, SignInState &signIn, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_store(commons.environment().prefs, commons.environment().secrets)
{
    m_timer.setSingleShot(false);
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    connect(&m_timer, &QTimer::timeout, this, [this]() { refreshOnTimer(); });
}

void ImTokenService::hookRestClient()
{
    QPointer<ImTokenService> guard(this);
    RestClient &rest = m_commons.restClient();
    // The result is discarded, so the request waits for the refresh but does not learn whether it
    // succeeded.
    rest.preRequest = [guard]() -> QCoro::Task<> {
        if (!guard)
            return discard(constant(false));
        return discard(guard->refresh());
    };
    rest.onAuthFailure = [guard](std::optional<QString> usedToken) -> QCoro::Task<bool> {
        if (!guard)
            return constant(false);
        // Forced, so neither the expiry nor the backoff is looked at; the token the request used
        // tells whether a refresh is still needed.
        return guard->refresh(true, std::move(usedToken));
    };
}

bool ImTokenService::inBackoff() const
{
    // Only a temporary failure in run() sets m_lastFailure, so a rejected refresh token does not
    // start a backoff.
    return m_lastFailure && m_commons.nowMs() - *m_lastFailure < retryBackoffMs;
}

QCoro::Task<bool> ImTokenService::refresh(bool force, std::optional<QString> rejectedToken)
{
    if (!m_signIn.user())
        co_return false;
    const QString current = m_signIn.user()->token;
    // Example: a request leaves with token A, a refresh installs B, then A is refused. B differs
    // from A, so true is returned without a second refresh.
    if (force && rejectedToken && !current.isEmpty() && current != *rejectedToken)
        co_return true; // refreshed since that request left: it is repeated with the current token
    if (!force) {
        // A token whose expiry cannot be read is refreshed by the timer and
        // after a refusal only, not before every request.
        const std::optional<qint64> expiry = imTokenExpiryMs(current);
        // False here means that no refresh was due, not that one failed.
        if (!expiry || m_commons.nowMs() <= *expiry - kImTokenSkewMs || inBackoff())
            co_return false;
    }
    const bool result = co_await join();
    co_return result;
}

QCoro::Task<bool> ImTokenService::refreshOnTimer()
{
    if (!m_signIn.user())
        co_return false;
    const std::optional<qint64> expiry = imTokenExpiryMs(m_signIn.user()->token);
    // Unlike refresh(), an unreadable expiry passes this check and leads to a refresh; only the
    // backoff holds it back.
    if ((expiry && m_commons.nowMs() <= *expiry - kImTokenSkewMs) || inBackoff())
        co_return false;
    const bool result = co_await join();
    co_return result;
}

QCoro::Task<bool> ImTokenService::join()
{
    std::shared_ptr<SharedFlight> flight = m_inFlight;
    if (!flight) {
        flight = std::make_shared<SharedFlight>();
        // Set before runFlight(), which may finish without ever suspending; set afterwards, the
        // finished flight would stay here and block later refreshes.
        m_inFlight = flight;
        QPointer<ImTokenService> guard(this);
        runFlight(guard, flight, [guard]() { return guard ? guard->run() : constant(false); },
                  [guard, flight]() {
                      // Clears only its own flight, never a newer one.
                      if (guard && guard->m_inFlight == flight)
                          guard->m_inFlight.reset();
                  });
    }
    const bool result = co_await SharedFlight::wait(flight);
    co_return result;
}

QCoro::Task<bool> ImTokenService::run()
{
    if (!m_signIn.user())
        co_return false;
    QPointer<ImTokenService> guard(this);
    const ImRefreshToken stored = co_await m_store.read();
    // The user may have signed out while the store was read.
    if (!guard || !m_signIn.user())
        co_return false;
    // A refresh token belonging to another uid is not sent, but it is left in the store.
    if (stored.token.isEmpty() || stored.uid != m_signIn.user()->userUid)
        co_return false;
    // An expiry of 0 is unknown, so the token is tried and the server decides.
    if (stored.expiresMs > 0 && stored.expiresMs <= m_commons.nowMs()) {
        co_await clear();
        co_return false;
    }

    Json body = Json::object();
    body["refresh_token"] = qv::json::utf8(stored.token);
    body["uid"] = qv::json::utf8(stored.uid);
    // A refresh that stalls must not hold every hooked call of the window:
    // it fails after refreshTimeoutMs, and the next call tries again.
    const RestResponse reply =
        co_await m_commons.restClient().post(1021, -1, -1, body, std::nullopt, refreshTimeoutMs);
    if (!guard || !m_signIn.user())
        co_return false;

    std::optional<Json> object;
    if (reply.success)
        object = qv::json::parseObject(reply.returnValueAsString().value_or(QString()));
    const QString code = object ? qv::json::text(*object, {"code"}) : QString();
    // A failed request, an unparsable reply and the code "retry" all count as temporary: the
    // refresh token is kept and the backoff starts.
    if (!object || code == QLatin1String("retry")) {
        if (reply.failed())
            qv::log::line(qv::log::im(), u"", QStringLiteral("IM token 刷新请求异常: %1").arg(reply.error));
        m_lastFailure = m_commons.nowMs();
        qv::log::line(qv::log::im(), u"", QStringLiteral("IM token 刷新暂时失败（网络或并发），稍后再试 code=%1").arg(code));
        co_return false;
    }
    // Any other code is final, including a reply with no code at all; the refresh token is erased
    // so that it is not sent again.
    if (code != QLatin1String("ok")) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("IM refresh token 被服务端拒绝 code=%1，清除本地 refresh token").arg(code));
        co_await clear();
        co_return false;
    }
    const QString uid = qv::json::text(*object, {"uid"});
    const QString token = qv::json::text(*object, {"token"});
    const QString next = qv::json::text(*object, {"refresh_token"});
    // The user is compared once more because another one may have signed in during the request;
    // the result must not end up in that account.
    if (uid != stored.uid || m_signIn.user()->userUid != stored.uid || token.isEmpty() || next.isEmpty()) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("IM token 刷新结果与当前用户不一致或字段缺失，丢弃并清除 refresh token"));
        co_await clear();
        co_return false;
    }
    const ImRefreshToken nextToken{next, uid, expiresFrom(*object, "refresh_expires")};
    // The new refresh token is stored before the new IM token is adopted, so the next refresh does
    // not depend on the old one.
    co_await m_store.write(nextToken);
    if (!guard || !m_signIn.user())
        co_return false;

    const std::optional<QString> loginId = qv::json::optText(*object, {"im_login_id"});
    // An empty login id is passed on as none.
    m_signIn.adoptImToken(loginId && !loginId->isEmpty() ? loginId : std::nullopt, token);
    m_lastFailure.reset();
    qv::log::line(qv::log::im(), u"", QStringLiteral("IM token 已刷新 uid=%1 tokenLen=%2").arg(uid).arg(token.size()));
    Q_EMIT tokenRefreshed();
    // Listeners of tokenRefreshed() run before the user is saved. Nothing of this object is used
    // after the wait, so no guard check follows.
    co_await m_signIn.persistLocalUser();
    co_return true;
}

QCoro::Task<void> ImTokenService::saveFromAuthed(Json info)
{
    const QString uid = qv::json::text(info, {"user_uid"});
    const QString refresh = qv::json::text(info, {"imRefreshToken"});
    // Without both fields, whatever an earlier login stored is erased, so no stale refresh token
    // outlives a new login.
    if (uid.isEmpty() || refresh.isEmpty()) {
        co_await clear();
        co_return;
    }
    QPointer<ImTokenService> guard(this);
    const ImRefreshToken stored{refresh, uid, expiresFrom(info, "imRefreshTokenExpires")};
    co_await m_store.write(stored);
    // A failure from before this login must not delay the first refresh with the new token.
    if (guard)
        m_lastFailure.reset();
}

QCoro::Task<void> ImTokenService::clear()
{
    co_await m_store.clear();
}

void ImTokenService::startTimer()
{
    // Calling this again starts a full interval from now.
    m_timer.stop();
    m_timer.start(refreshIntervalMs);
}

void ImTokenService::stopTimer()
{
    // Stops further ticks only; a refresh already under way runs to its end.
    m_timer.stop();
}
