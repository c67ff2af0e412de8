#pragma once

// Start-up, sign-out and the roster refresh of one window's session, over the
// other services of its SessionServices (made last, gone first). The main
// window opens the chat database and the IM link at start-up; a secondary
// window only restores the signed-in user (restoreForSubWindow).
//
// Main thread only. Every asynchronous step re-checks that the lifecycle
// still exists after each wait.

#include <QCoroTask>
#include <QObject>
#include <QString>

class SessionServices;
struct SessionEnvironment;

class SessionLifecycle : public QObject
{
    Q_OBJECT
public:
    explicit SessionLifecycle(SessionServices &session, QObject *parent = nullptr);
    Q_DISABLE_COPY(SessionLifecycle)

    // Main window: database, saved user, drafts, conversations, IM callbacks and
    // token hooks, then the IM login with the stored credentials.
    QCoro::Task<void> bootstrap();
    // Secondary window: the saved user and its token only.
    QCoro::Task<void> restoreForSubWindow();
    // Signs out; `remote` also tells the servers.
    QCoro::Task<void> logout(bool remote = true);
    // Local sign-out that leaves `reason` as the error shown afterwards.
    QCoro::Task<void> forceLocalLogout(QString reason);
    // Friends, groups, then the offline messages (or, in companion mode, the
    // history from the server) and the conversation list from the database.
    // After every IM login and when a page changed the roster.
    QCoro::Task<void> refreshRosterAndOffline();

private:
    void wireImHandlers();
    const SessionEnvironment &env() const;

    SessionServices &m_session;
};
