#pragma once

// The IM token of one window's session: the refresh token from the IM login
// (in secure storage), the refresh of the IM token before it runs out, after
// the server refused it and every 6 hours, with one refresh at a time shared
// by everyone waiting on it, and the REST client's hooks that ask for it.
// Renews the user of the window's SignInState; main thread only.

#include "app/core/json/json.h"
#include "app/im/session/im_refresh_token_store.h"
#include "app/im/session/shared_flight.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class ServiceCommons;
class SignInState;

class ImTokenService : public QObject
{
    Q_OBJECT
public:
    ImTokenService(ServiceCommons &commons, SignInState &signIn, QObject *parent = nullptr);
    Q_DISABLE_COPY(ImTokenService)

    // The session's REST client refreshes a token near its end before each
    // request, and a refused one (forced) before repeating the request.
    void hookRestClient();
    // Refreshes the IM token with the stored refresh token. Not forced: only
    // within 7 days of the token's expiry and not within the back-off after
    // a temporary failure. Forced with the token a refused request used:
    // true at once when the token has changed since.
    QCoro::Task<bool> refresh(bool force = false, std::optional<QString> rejectedToken = std::nullopt);
    // Keeps the refresh token of an IM login's authed_info (none there: the
    // stored one is removed).
    QCoro::Task<void> saveFromAuthed(Json info);
    QCoro::Task<void> clear();
    void startTimer();
    void stopTimer();
    bool refreshRunning() const { return bool(m_inFlight); }
    std::optional<qint64> lastFailureMs() const { return m_lastFailure; }
    const QTimer &timer() const { return m_timer; }

    // Intervals (tests scale them): the timer's period; a refresh request
    // that has not completed after this long fails; non-forced refreshes wait
    // this long after a temporary failure.
    int refreshIntervalMs = 6 * 3600 * 1000;
    int refreshTimeoutMs = 20'000;
    qint64 retryBackoffMs = 5 * 60 * 1000;

Q_SIGNALS:
    // The user's IM token was renewed.
    void tokenRefreshed();

private:
    // The timer's refresh: like a non-forced one, but also when the token's
    // expiry cannot be read.
    QCoro::Task<bool> refreshOnTimer();
    QCoro::Task<bool> join();
    QCoro::Task<bool> run();
    bool inBackoff() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    ImRefreshTokenStore m_store;
    std::shared_ptr<SharedFlight> m_inFlight;
    std::optional<qint64> m_lastFailure;
    QTimer m_timer;
};
