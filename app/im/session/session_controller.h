#pragma once

// The messenger's session of one window: start-up, sign-out and the IM
// callbacks, over the window's session services, which it makes in dependency
// order and owns (gone in reverse):
//   SignInState             the signed-in user, booting, signing in, the error shown
//   EmailSignInService      e-mail code sign-in, the provider tokens' validity
//   ImTokenService          the IM token and its refresh
//   ImLinkService           the IM login, its restore, reconnection, link reports
//   RosterService           friends, groups, group creation, the user's profile
//   ConversationService     the conversation list, drafts, mutes, mention marks
//   ReceiveService          received and offline messages, their notifications
//   MessageService          sending, uploads, revoke and delete, acknowledgements
//   CompanionDeviceService  QR login and companion-device mode
//   CallRecordService       call records
// The services reach each other through the controller. Each change has its
// own signal on the service it belongs to: SignInState::signInChanged(),
// ImLinkService::linkChanged(), ConversationService::conversationsChanged(),
// draftsChanged(), mutesChanged() and messagesChanged(), RosterService::changed()
// and MessageService::uploadsChanged(); the controller's partsChanged() comes
// once per notification with the mask of what changed, for listeners of
// several kinds. Pages listen to what they show.
//
// The main window opens the chat database and the IM link; a secondary window
// only restores the signed-in user (restoreForSubWindow). session_window.cpp
// makes the controller of a window over that window's objects.
//
// Main thread only. Every asynchronous step re-checks that the controller
// still exists after each wait.

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/core/models/user_entity.h"
#include "app/core/models/voip_record_meta.h"
#include "app/im/account/halvento_auth_api.h"
#include "app/im/account/quorvex_auth_api.h"
#include "app/im/api/api_records.h"
#include "app/im/rest/rest_client.h"
#include "app/im/session/session_environment.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class CallRecordService;
class CompanionDeviceService;
class ConversationService;
class EmailSignInService;
class ImLinkService;
class ImTokenService;
class MessageService;
class ReceiveService;
class RosterService;
class SignInState;
class WindowContext;

class SessionController : public QObject
{
    Q_OBJECT
public:
    explicit SessionController(SessionEnvironment env, QObject *parent = nullptr);
    // The window's controller, made on first use over the window's own
    // objects (secure storage, provider gate, and in the main window the IM
    // client, the chat database, the favorites and mute stores and the badge
    // of the window's notification service). Call bootstrap() (main window)
    // or restoreForSubWindow() once after making it.
    static SessionController &instance(WindowContext &window);
    static SessionEnvironment environmentFor(WindowContext &window);
    ~SessionController() override;
    Q_DISABLE_COPY(SessionController)

    // --- state read by the pages (the sign-in state's and the link's) ----------------
    const std::optional<UserEntity> &user() const;
    const std::optional<QString> &lastError() const;
    bool reconnecting() const;
    bool imOnline() const;

    RestClient &restClient() { return *m_rest; }
    const SessionEnvironment &environment() const { return m_env; }
    // The window's image cache, for dropping changed avatars (set by the
    // window's port; the session layer does not know the UI kit).
    void setCachedImageEviction(std::function<void(const QString &url)> evict)
    {
        m_env.evictCachedImage = std::move(evict);
    }

    // --- start-up, sign-out, reconnection --------------------------------------------
    // Main window: database, saved user, drafts, conversations, IM callbacks and
    // token hooks, then the IM login with the stored credentials.
    QCoro::Task<void> bootstrap();
    // Secondary window: the saved user and its token only.
    QCoro::Task<void> restoreForSubWindow();
    // Signs out; `remote` also tells the servers.
    QCoro::Task<void> logout(bool remote = true);
    // Local sign-out that leaves `reason` as the error shown afterwards.
    QCoro::Task<void> forceLocalLogout(QString reason);
    // Drops and re-creates the IM login (ImLinkService::reconnect).
    QCoro::Task<bool> reconnect();
    // Friends, groups, then the offline messages (or, in companion mode, the
    // history from the server) and the conversation list from the database.
    // After every IM login and when a page changed the roster.
    QCoro::Task<void> refreshRosterAndOffline();

    // What a change notification is about; each has its own signal, so a
    // page repaints only on what it shows.
    enum Change : unsigned {
        SignIn = 1,             // booting, signing in, code sending and cooldown, the user, the error
        Link = 2,               // the IM link online or reconnecting, the error
        Conversations = 4,      // the list, unread counts, drafts, mutes, mention marks
        Roster = 8,             // friends, groups, left groups
        Messages = 16,          // stored messages (ConversationService::revision())
        Uploads = 32,           // upload progress and failed marks
        Everything = 63,
    };
    // Emits the signal of each change in `what` on the service it belongs
    // to, then partsChanged(), then sets the badge to the unread total.
    void notifyListeners(unsigned what = Everything);
    // Stored messages changed: the conversations' revision() moves on and
    // listeners are told (of the messages, the conversations and the
    // changes in `also`).
    void noteMessagesChanged(unsigned also = 0);

    // The window's session services, made with the controller in this order
    // and living as long as it.
    SignInState &signIn() { return *m_signIn; }
    const SignInState &signIn() const { return *m_signIn; }
    EmailSignInService &emailSignIn() { return *m_emailSignIn; }
    ImTokenService &tokens() { return *m_tokens; }
    ImLinkService &link() { return *m_link; }
    RosterService &roster() { return *m_roster; }
    const RosterService &roster() const { return *m_roster; }
    ConversationService &conversations() { return *m_conversations; }
    const ConversationService &conversations() const { return *m_conversations; }
    ReceiveService &receive() { return *m_receive; }
    MessageService &messages() { return *m_messages; }
    CompanionDeviceService &companion() { return *m_companion; }
    CallRecordService &callRecords() { return *m_callRecords; }

    // --- what the session's services share ------------------------------------------
    qint64 nowMs() const;
    // Local time at `ms` with its UTC offset fixed: comparing and sorting such
    // times does not ask the system's time zone again.
    static QDateTime localTimeAt(qint64 ms);

Q_SIGNALS:
    // Once per notification, with the changes it is about (a listener of
    // several kinds tests the mask instead of taking each signal; each
    // service's own signal comes with it).
    void partsChanged(unsigned what);

private:
    void wireImHandlers();

    SessionEnvironment m_env;
    std::unique_ptr<RestClient> m_rest;
    // Made after the environment, in this order; gone first.
    std::unique_ptr<SignInState> m_signIn;
    std::unique_ptr<EmailSignInService> m_emailSignIn;
    std::unique_ptr<ImTokenService> m_tokens;
    std::unique_ptr<ImLinkService> m_link;
    std::unique_ptr<RosterService> m_roster;
    std::unique_ptr<ConversationService> m_conversations;
    std::unique_ptr<ReceiveService> m_receive;
    std::unique_ptr<MessageService> m_messages;
    std::unique_ptr<CompanionDeviceService> m_companion;
    std::unique_ptr<CallRecordService> m_callRecords;
};
