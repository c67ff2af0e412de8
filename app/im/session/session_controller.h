#pragma once

// The messenger's session of one window: the signed-in user, start-up,
// sign-out and received messages, over the window's session services, which
// it makes in dependency order and owns (gone in reverse):
//   EmailSignInService      e-mail code sign-in, the provider tokens' validity
//   ImTokenService          the IM token and its refresh
//   ImLinkService           the IM login, its restore, reconnection, link reports
//   RosterService           friends, groups, group creation, the user's profile
//   ConversationService     the conversation list, drafts, mutes, mention marks
//   MessageService          sending, uploads, revoke and delete, acknowledgements
//   CompanionDeviceService  QR login and companion-device mode
//   CallRecordService       call records
// Each change has its own signal: the controller's signInChanged() and
// linkChanged(), the conversations' conversationsChanged(), draftsChanged(),
// mutesChanged() and messagesChanged(), the roster's RosterService::changed()
// and the uploads' MessageService::uploadsChanged();
// partsChanged() comes once per notification with the mask of what changed,
// for listeners of several kinds. Pages listen to what they show.
//
// The main window opens the chat database and the IM link; a secondary window
// only restores the signed-in user (restoreForSubWindow). The controller's own
// part is split by concern:
//   session_controller.cpp      state, start-up, sign-out, IM callbacks, notifications
//   session_user.cpp            the signed-in user taken in, saved, its IM token renewed
//   session_receive.cpp         received IM messages, offline messages
//   session_window.cpp          the controller of a window, over that window's objects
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
#include "app/im/session/saved_user_store.h"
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
class RosterService;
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

    // --- state read by the pages ---------------------------------------------------
    const std::optional<UserEntity> &user() const { return m_user; }
    bool booting() const { return m_booting; }
    bool signingIn() const { return m_signingIn; }
    bool reconnecting() const;
    bool imOnline() const;
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QString> &savedLoginEmail() const { return m_savedLoginEmail; }

    RestClient &restClient() { return *m_rest; }
    const SessionEnvironment &environment() const { return m_env; }
    // The window's image cache, for dropping changed avatars (set by the
    // window's port; the session layer does not know the UI kit).
    void setCachedImageEviction(std::function<void(const QString &url)> evict)
    {
        m_env.evictCachedImage = std::move(evict);
    }

    std::optional<QString> displayMail() const;
    std::optional<QString> quorvexJwt() const;
    bool isQvVizoSession() const;
    bool walletFeaturesEnabled() const { return !isQvVizoSession(); }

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

    // What a change notification is about; each has its own signal, so a
    // page repaints only on what it shows.
    enum Change : unsigned {
        SignIn = 1,             // booting, signing in, code sending and cooldown, the user, the error
        Link = 2,               // the IM link online or reconnecting, the error
        Conversations = 4,      // the list, unread counts, drafts, mutes, mention marks
        Roster = 8,             // friends, groups, left groups
        Messages = 16,          // stored messages (revision())
        Uploads = 32,           // upload progress and failed marks
        Everything = 63,
    };
    // Emits the signal of each change in `what` (the roster's and the
    // uploads' on their services), then partsChanged(), then sets the badge
    // to the unread total.
    void notifyListeners(unsigned what = Everything);

    // --- steps shared by the session's units -----------------------------------------
    // The user of an IM login taken in (session_user.cpp): the refresh token of
    // `authed` and the saved user kept, the chat database, drafts and the
    // user's stores switched to them. False when the controller went away.
    QCoro::Task<bool> adoptSignedInUser(UserEntity user, Json authed);
    QCoro::Task<void> persistLocalUser();
    QCoro::Task<bool> reloadTokenFromMainWindow(std::optional<QString> rejectedToken);
    // The user's IM token (and IM login id when given) renewed: the REST
    // client and the IM link take it.
    void adoptImToken(std::optional<QString> loginId, const QString &token);
    // The favorites and mute stores follow the user `uid`.
    void switchUserStores(const QString &uid);
    // The signed-in user's record changed (a profile edit); kept in memory
    // (persistLocalUser() saves it).
    void replaceUser(UserEntity user);

    // Friends, groups, then the offline messages (or, in companion mode, the
    // history from the server) and the conversation list from the database.
    // After every IM login and when a page changed the roster.
    QCoro::Task<void> refreshRosterAndOffline();

    // Received messages (session_receive.cpp). A chat message is stored
    // before the first wait, so it is committed when the call returns.
    QCoro::Task<void> onImMessage(QString fingerPrint, QString from, QString content, qint64 typeu);
    QCoro::Task<void> loadOffline(QString uid);
    // Stores one offline or roamed record; ingestOfflineBatch stores a list
    // of them in one transaction.
    QCoro::Task<void> ingestOffline(Json record);
    QCoro::Task<void> ingestOfflineBatch(Json records);

    // The window's session services, made with the controller and living as
    // long as it.
    EmailSignInService &emailSignIn() { return *m_emailSignIn; }
    ImTokenService &tokens() { return *m_tokens; }
    ImLinkService &link() { return *m_link; }
    RosterService &roster() { return *m_roster; }
    const RosterService &roster() const { return *m_roster; }
    ConversationService &conversations() { return *m_conversations; }
    const ConversationService &conversations() const { return *m_conversations; }
    MessageService &messages() { return *m_messages; }
    CompanionDeviceService &companion() { return *m_companion; }
    CallRecordService &callRecords() { return *m_callRecords; }

    // --- steps the session's services share ------------------------------------------
    qint64 nowMs() const;
    // Local time at `ms` with its UTC offset fixed: comparing and sorting such
    // times does not ask the system's time zone again.
    static QDateTime localTimeAt(qint64 ms);
    // Whether `revoker` may recall or delete `stored` from the conversation `peer`.
    bool mayTakeBack(const ChatMessage &stored, const QString &revoker, const QString &peer, int chatType) const;
    // A sign-in starts (signingIn(), no error) and ends (with `error` shown
    // when given; otherwise the error stays).
    void beginSignIn();
    void endSignIn(std::optional<QString> error = std::nullopt);
    // The error shown next (listeners are told by the step's notification).
    void setLastError(std::optional<QString> error) { m_lastError = std::move(error); }
    // The e-mail of a sign-in, offered again on the login page.
    void rememberLoginEmail(const QString &email);
    // Stored messages changed: revision() moves on and listeners are told
    // (of the messages, the conversations and the changes in `also`).
    void noteMessagesChanged(unsigned also = 0);

Q_SIGNALS:
    // Once per notification, with the changes it is about (a listener of
    // several kinds tests the mask instead of taking each signal; each of
    // the signals below comes with it).
    void partsChanged(unsigned what);
    void signInChanged();
    void linkChanged();

private:
    // Start-up of both windows: the saved login e-mail, the auth gate and the
    // saved user with its token; true when a saved user was applied.
    QCoro::Task<bool> restoreSavedUser();
    void wireImHandlers();
    void unwireImHandlers();
    // The messages of one read from the IM link are stored in one
    // transaction, committed before the link acknowledges them.
    struct ReceiveBurst;
    void beginReceiveBurst();
    bool endReceiveBurst();

    // Receiving and sending helpers.
    QCoro::Task<void> handleChatMessage(QString fingerPrint, QString from, QString content, bool isGroup);
    QCoro::Task<void> storeOfflineRecord(Json record);
    QCoro::Task<void> notifyIncoming(ChatMessage message, bool isGroup, QString peer, QString title, bool isActive);


    SessionEnvironment m_env;
    std::unique_ptr<RestClient> m_rest;
    SavedUserStore m_savedUser;

    std::optional<UserEntity> m_user;
    std::optional<QString> m_lastError;
    bool m_booting = true;
    bool m_signingIn = false;
    std::optional<QString> m_savedLoginEmail;
    std::unique_ptr<ReceiveBurst> m_receiveBurst;
    // Made last, over the state above, in this order; gone first.
    std::unique_ptr<EmailSignInService> m_emailSignIn;
    std::unique_ptr<ImTokenService> m_tokens;
    std::unique_ptr<ImLinkService> m_link;
    std::unique_ptr<RosterService> m_roster;
    std::unique_ptr<ConversationService> m_conversations;
    std::unique_ptr<MessageService> m_messages;
    std::unique_ptr<CompanionDeviceService> m_companion;
    std::unique_ptr<CallRecordService> m_callRecords;
};
