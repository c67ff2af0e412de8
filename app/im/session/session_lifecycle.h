#pragma once

// Start-up, sign-in and what follows it, reconnection and sign-out of one
// window's session, over the services made before it (the last of the set).
// The main window opens the chat database and the IM link at start-up; a
// secondary window only restores the signed-in user (restoreForSubWindow).
//
// Every sign-in ends here: the e-mail code sign-in (the provider's side in
// EmailSignInService), a QR login the phone confirmed (CompanionDeviceService
// signals it) and the IM login with stored credentials. The user is taken in,
// the user's stores switched, the TCP link opened, and the roster and the
// messages missed read before the refresh timers start.
//
// Main thread only. Every asynchronous step re-checks that the lifecycle
// still exists after each wait.

#include "app/core/json/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class CompanionDeviceService;
class ConversationService;
class EmailSignInService;
class ImLinkService;
class ImTokenService;
class MessageService;
class ReceiveService;
class RosterService;
class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class SessionLifecycle : public QObject
{
    Q_OBJECT
public:
    SessionLifecycle(ServiceCommons &commons, SignInState &signIn, ImTokenService &tokens,
                     EmailSignInService &emailSignIn, ImLinkService &link, RosterService &roster,
                     ConversationService &conversations, MessageService &messages, CompanionDeviceService &companion,
                     ReceiveService &receive, QObject *parent = nullptr);
    Q_DISABLE_COPY(SessionLifecycle)

    // Main window: database, saved user, drafts, conversations, IM callbacks and
    // token hooks, then the IM login with the stored credentials.
    QCoro::Task<void> bootstrap();
    // Secondary window: the saved user and its token only.
    QCoro::Task<void> restoreForSubWindow();

    // Signs in with the code sent to `email` by `provider` (see
    // EmailSignInService::signInAtProvider()), then logs in to IM.
    QCoro::Task<bool> loginWithEmailCode(QString code, QString email, std::optional<QString> referralCode,
                                         QString provider);
    // The IM HTTP login with the provider's `token`, then enterWithAuthed().
    // False with the sign-in state's lastError() set when refused or failed.
    QCoro::Task<bool> loginHttpThenTcp(QString token, QString email);
    // The user of an IM login's authed_info taken in (its IM refresh token
    // and the saved user kept, the chat database, failed sends, drafts and
    // the user's stores switched to it), then the TCP login.
    QCoro::Task<bool> enterWithAuthed(Json info);
    // The TCP login again with the IM token renewed from the refresh token
    // alone; a login the server refuses with 1101 signs out locally.
    QCoro::Task<bool> restoreWithRefreshToken();
    // Drops and re-creates the IM login; false at once while one runs. What
    // the server has not acknowledged yet goes again on the new login; a
    // failure after the drop leaves the transport logging in again by
    // itself, as it did before, when it did.
    QCoro::Task<bool> reconnect();

    // Signs out; `remote` also tells the servers.
    QCoro::Task<void> logout(bool remote = true);
    // Local sign-out that leaves `reason` as the error shown afterwards.
    QCoro::Task<void> forceLocalLogout(QString reason);
    // Friends, groups, then the offline messages (or, in companion mode, the
    // history from the server) and the conversation list from the database.
    // After every IM login and when a page changed the roster.
    QCoro::Task<void> refreshRosterAndOffline();

private:
    // The TCP login of the signed-in user, then the roster, the offline
    // messages and the timers of a live link. The IM client's code: 0 when
    // the link is up, -1 when the lifecycle went away meanwhile.
    QCoro::Task<int> open();
    // The phone confirmed the QR login of `generation`.
    QCoro::Task<void> completeQrLogin(Json authed, int generation);
    void wireImHandlers();
    const SessionEnvironment &env() const;

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    ImTokenService &m_tokens;
    EmailSignInService &m_emailSignIn;
    ImLinkService &m_link;
    RosterService &m_roster;
    ConversationService &m_conversations;
    MessageService &m_messages;
    CompanionDeviceService &m_companion;
    ReceiveService &m_receive;
};
