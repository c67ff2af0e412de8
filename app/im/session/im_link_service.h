#pragma once

// The IM link of one window's session: the IM HTTP login (that trades the
// provider's token for the IM user and token), the TCP login of the IM client
// for the signed-in user, and what the IM client reports about the link
// (closed, kicked out, relogin refused). SessionLifecycle runs the logins in
// order with what follows them; main thread only.

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class ImLinkService : public QObject
{
    Q_OBJECT
public:
    ImLinkService(ServiceCommons &commons, SignInState &signIn, QObject *parent = nullptr);
    ~ImLinkService() override;
    Q_DISABLE_COPY(ImLinkService)

    bool online() const { return m_online; }
    bool reconnecting() const { return m_reconnecting; }
    // A reconnection starts or ends (SessionLifecycle::reconnect()).
    void setReconnecting(bool reconnecting);

    // The IM HTTP login with the provider's `token`: the authed_info of the
    // IM user. None with the sign-in state's lastError() set when refused or
    // failed.
    QCoro::Task<std::optional<Json>> loginHttp(QString token, QString email);
    // The TCP login of the signed-in user; the IM client's code: 0 when the
    // link is up (online()), -1 when the service went away meanwhile; any
    // other code leaves the error shown on the sign-in state.
    QCoro::Task<int> loginTcp();
    // The IM client's reports of the link come to this service from now on
    // (main window).
    void wire();
    // The IM client logged out; the link is offline.
    void close();
    // A manual reconnection's logout, before its new login: what the server
    // has not acknowledged yet stays queued for that login. True when the
    // transport was logged in, or logging in again by itself, before.
    bool logoutForReconnect();
    // The new login after logoutForReconnect() failed. When the transport
    // was `relogging` and a user is still signed in, it logs in again by
    // itself as before (and the failure shown goes once the link is back);
    // otherwise what awaited acknowledgement is given up, marked failed.
    void reconnectFailed(bool relogging);

    // The device texts of the IM login and the server sign-out.
    static inline const QString kDeviceInfo = QStringLiteral("Quorvex Desktop");
    static inline const QString kClientVersion = QStringLiteral("1.0.0-desktop");

Q_SIGNALS:
    // online() or reconnecting() changed.
    void stateChanged();
    // The link's state or the error shown with it changed (a session
    // notification about the link).
    void linkChanged();
    // The server ended the login (kick-out info of a companion login, code
    // and reason) or refused the transport's own relogin (code).
    void kickedOut(int code, const QString &reason);
    void reloginFailed(int code);
    // The transport logged in again by itself after a lost link (an IM
    // login like any other: what waited on the server is to be read).
    void relogged();

private:
    void setOnline(bool online);
    void unwire();
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    bool m_online = false;
    bool m_reconnecting = false;
    // The error a failed reconnection left while the transport goes on
    // logging in by itself: it is no longer true once the link is back.
    std::optional<QString> m_reconnectError;
};
