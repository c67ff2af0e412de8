#pragma once

// The IM link of one window's session: the IM login (the HTTP login that
// trades the provider's token for the IM user and token, then the TCP login
// of the IM client), its restore with a renewed IM token, reconnection, and
// what the IM client reports about the link (closed, kicked out, relogin
// refused). Owned by the window's SessionServices after its sign-in and
// token services; main thread only.

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class SessionServices;
struct SessionEnvironment;

class ImLinkService : public QObject
{
    Q_OBJECT
public:
    explicit ImLinkService(SessionServices &session, QObject *parent = nullptr);
    ~ImLinkService() override;
    Q_DISABLE_COPY(ImLinkService)

    bool online() const { return m_online; }
    bool reconnecting() const { return m_reconnecting; }

    // The IM HTTP login with the provider's `token`, then enterWithAuthed().
    // False with the session's lastError() set when refused or failed.
    QCoro::Task<bool> loginHttpThenTcp(QString token, QString email);
    // The user of an IM login's authed_info taken in, then the TCP login.
    QCoro::Task<bool> enterWithAuthed(Json info);
    // The TCP login again with the IM token renewed from the refresh token
    // alone; a login the server refuses with 1101 signs out locally.
    QCoro::Task<bool> restoreWithRefreshToken();
    // Drops and re-creates the IM login; false at once while one runs.
    QCoro::Task<bool> reconnect();
    // The IM client's reports of the link go to this service and the
    // companion-device service from now on (main window).
    void wire();
    // The IM client logged out; the link is offline.
    void close();

    // The device texts of the IM login and the server sign-out.
    static inline const QString kDeviceInfo = QStringLiteral("Quorvex Desktop");
    static inline const QString kClientVersion = QStringLiteral("1.0.0-desktop");

Q_SIGNALS:
    // online() or reconnecting() changed.
    void stateChanged();
    // The link's state or the error shown with it changed (a session
    // notification about the link).
    void linkChanged();

private:
    // The TCP login of the session's user, then the roster, the offline
    // messages and the timers of a live link. The IM client's code: 0 when
    // the link is up, -1 when the service went away meanwhile.
    QCoro::Task<int> open();
    void setOnline(bool online);
    void setReconnecting(bool reconnecting);
    void unwire();
    const SessionEnvironment &env() const;

    SessionServices &m_session;
    bool m_online = false;
    bool m_reconnecting = false;
};
