#pragma once

// The messenger's state holder and the only owner of the IM login; one per
// window, kept by the window's context and read by its pages, which listen to
// changed(). The main window opens the chat database and the IM link; a
// secondary window only restores the signed-in user (restoreForSubWindow).
//
// E-mail sign-in (EmailSignInService), the IM token (ImTokenService), call
// records (CallRecordService) and companion-device mode
// (CompanionDeviceService) are services of their own that the controller
// makes and owns, in that order. The controller itself is split by concern over several files:
//   session_controller.cpp      state, start-up, sign-out, reconnect, IM callbacks
//   session_im_login.cpp        IM HTTP login then TCP login, the saved user
//   session_im_restore.cpp      the IM login restored with a renewed IM token
//   session_conversations.cpp   conversations, drafts, mutes, roster
//   session_receive.cpp         received IM messages, offline messages, conversation touch
//   session_send.cpp            text, voice and forwarded messages, the send result texts
//   session_uploads.cpp         image, file and album messages, their uploads, retry
//   session_revoke.cpp          revoke, delete for everybody, local delete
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
class EmailSignInService;
class ImLinkService;
class ImTokenService;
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
    const QList<Conversation> &conversations() const { return m_conversations; }
    const QList<FriendEntity> &friends() const { return m_friends; }
    const QList<GroupEntity> &groups() const { return m_groups; }
    const std::optional<QString> &activeConversationId() const { return m_activeConversationId; }
    std::optional<int> activeChatType() const { return m_activeChatType; }
    int revision() const { return m_revision; }
    const std::optional<QString> &savedLoginEmail() const { return m_savedLoginEmail; }
    const QMap<QString, QString> &drafts() const { return m_drafts; }
    const QSet<QString> &atMeKeys() const { return m_atMeKeys; }
    const QHash<QString, int> &uploadProgress() const { return m_uploadProgress; }
    const QSet<QString> &uploadFailed() const { return m_uploadFailed; }

    RestClient &restClient() { return *m_rest; }
    const SessionEnvironment &environment() const { return m_env; }
    // The window's image cache, for dropping changed avatars (set by the
    // window's port; the session layer does not know the UI kit).
    void setCachedImageEviction(std::function<void(const QString &url)> evict)
    {
        m_env.evictCachedImage = std::move(evict);
    }

    // Sum of the unread counts of the conversations that are not muted.
    qint64 chatUnreadTotal() const;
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
    // Emits the signal of each change in `what`, then changed(), then sets
    // the badge to the unread total.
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

    // Conversations, drafts, mutes, roster, groups and profile
    // (session_conversations.cpp). Keys of drafts, mutes and mention marks
    // are ChatMuteStore::keyOf(alarmType, dataId).
    //
    // Makes `conversation` the open one: its unread count and mention mark
    // are cleared (memory and database); answers its 200 newest messages.
    QCoro::Task<QList<ChatMessage>> openConversation(Conversation conversation);
    // The friend's (alarm type 4) or group's (9) conversation, made at the
    // front of the list (empty, dated at the epoch) when there is none.
    QCoro::Task<Conversation> ensureFriendConversation(FriendEntity friendEntity);
    QCoro::Task<Conversation> ensureGroupConversation(GroupEntity group);
    // Removes the conversation, its messages, mention mark and draft.
    QCoro::Task<void> deleteConversation(Conversation conversation);
    QCoro::Task<void> togglePinConversation(Conversation conversation);
    // Stores `text` (unchanged, not trimmed) as the draft; "" removes it.
    // Notifies only when something changed.
    QCoro::Task<void> saveDraft(int alarmType, QString dataId, QString text);
    // The draft when there is a non-empty one.
    std::optional<QString> draftFor(int alarmType, const QString &dataId) const;
    // The conversation holds an unread mention of the user.
    bool isAtMe(int alarmType, const QString &dataId) const;
    bool isConversationMuted(int alarmType, const QString &dataId) const;
    QCoro::Task<void> setConversationMuted(int alarmType, QString dataId, bool muted);
    // The group's or friend's current name, else the stored title.
    QString displayTitleOf(const Conversation &conversation) const;
    // Friends, groups, then the offline messages (or, in companion mode, the
    // history from the server) and the conversation list from the database.
    // After every IM login and when a page changed the roster.
    QCoro::Task<void> refreshRosterAndOffline();
    // Friends and groups only; does nothing within 12 s of the last roster
    // load (the roster timer calls it every 45 s).
    QCoro::Task<void> refreshRosterProfiles();
    // A group of the user and `members`; its conversation, or none with
    // lastError() set.
    QCoro::Task<std::optional<Conversation>> createGroup(QList<FriendEntity> members);
    // The group panel reports whether the user administers the group.
    void rememberMyGroupAdmin(const QString &groupId, bool isAdmin);
    // The user is no longer a member of the group: a roster load no longer
    // held it while its conversation was listed (left, removed or dismissed).
    // Its chat is read-only; sends to it are refused without a request.
    bool hasLeftGroup(const QString &groupId) const { return m_leftGroups.contains(groupId); }
    // The first 200 members of the group (empty on failure).
    QCoro::Task<QList<GroupMemberInfo>> loadGroupMembers(QString groupId);
    // Profile changes; false for every refusal (no user, a name of more than
    // 20 or a signature of more than 50 characters, blank text, a refused
    // request). Blank or too long texts send nothing.
    QCoro::Task<bool> updateNickname(QString name);
    QCoro::Task<bool> updateWhatsUp(QString text);
    QCoro::Task<bool> updateAvatarFromJpeg(QByteArray jpeg);
    // Wipes the local conversations, messages, drafts and recent searches of
    // the user; mutes and favorites stay.
    QCoro::Task<void> clearAllLocalChatHistory();
    void reloadDrafts();
    void startRosterTimer();
    void stopRosterTimer();
    std::optional<qint64> lastRosterRefreshMs() const { return m_lastRosterRefresh; }

    // The conversation the chat page shows (none: no page open) and the
    // in-memory roster; the conversation and roster operations set them.
    void setActiveConversation(std::optional<QString> id, std::optional<int> chatType);
    void setRoster(QList<FriendEntity> friends, QList<GroupEntity> groups);

    // Received messages (session_receive.cpp). A chat message is stored
    // before the first wait, so it is committed when the call returns.
    QCoro::Task<void> onImMessage(QString fingerPrint, QString from, QString content, qint64 typeu);
    QCoro::Task<void> loadOffline(QString uid);
    // Stores one offline or roamed record; ingestOfflineBatch stores a list
    // of them in one transaction.
    QCoro::Task<void> ingestOffline(Json record);
    QCoro::Task<void> ingestOfflineBatch(Json records);
    QCoro::Task<void> touchConversation(bool bump, bool isGroup, QString id, QString preview, QDateTime time,
                                        QString titleHint);
    // Between these two, touchConversation finds conversations through an
    // index and leaves the list unsorted; the end sorts it once (a batch of
    // records from many senders costs no list scan per record).
    void beginConversationBatch();
    void endConversationBatch();
    void applyIncomingFriendNick(const QString &uid, const std::optional<QString> &nickname);

    // Sending (session_send.cpp, session_uploads.cpp). Results are none (or
    // false) with lastError() set when refused or failed.
    using CreatedCallback = std::function<void(const ChatMessage &message)>;
    QCoro::Task<std::optional<ChatMessage>> sendText(QString text, QStringList mentioned = {});
    QCoro::Task<std::optional<ChatMessage>> sendVoice(QString fileName, QString localPath);
    QCoro::Task<std::optional<ChatMessage>> sendImageOrFile(QByteArray bytes, QString fileName, QString localPath,
                                                            bool isImage, CreatedCallback onCreated = {});
    QCoro::Task<std::optional<ChatMessage>> sendImageAlbum(QStringList paths, CreatedCallback onCreated = {});
    QCoro::Task<bool> retryOutgoingSend(ChatMessage message);
    std::optional<int> uploadProgressOf(const QString &fingerprint) const;
    bool uploadFailedOf(const QString &fingerprint) const;
    QCoro::Task<std::optional<ChatMessage>> forwardMessage(ChatMessage message, Conversation target);
    static QString imSendFailText(int code);

    // Revoke and delete (session_revoke.cpp).
    QCoro::Task<bool> revokeMessage(ChatMessage message);
    QCoro::Task<bool> deleteMessageForAll(ChatMessage message);
    QCoro::Task<void> deleteMessageLocal(ChatMessage message);

    // The window's session services, made with the controller and living as
    // long as it.
    EmailSignInService &emailSignIn() { return *m_emailSignIn; }
    ImTokenService &tokens() { return *m_tokens; }
    ImLinkService &link() { return *m_link; }
    CallRecordService &callRecords() { return *m_callRecords; }
    CompanionDeviceService &companion() { return *m_companion; }

    // Upload pacing (tests shorten them).
    int createdPauseMs = 32;
    int uploadOverlayMinMs = 360;
    // Where sent pictures are kept (empty: the application's own folder).
    QString outgoingImageFolder;

    // A friend request to or from the user was made or answered: the roster
    // is read again, then friendRequestsChanged().
    QCoro::Task<void> onFriendCommand(qint64 typeu);

    // --- steps the session's services share ------------------------------------------
    qint64 nowMs() const;
    // Local time at `ms` with its UTC offset fixed: comparing and sorting such
    // times does not ask the system's time zone again.
    static QDateTime localTimeAt(qint64 ms);
    // Whether `revoker` may recall or delete `stored` from the conversation `peer`.
    bool mayTakeBack(const ChatMessage &stored, const QString &revoker, const QString &peer, int chatType) const;
    // Marks the conversation of `key` (ChatMuteStore::keyOf) as holding an
    // unread mention of the user.
    void markAtMe(const QString &key) { m_atMeKeys.insert(key); }
    // Sends one IM packet of the user; the link's result code.
    int sendOutgoing(const QString &content, const QString &fingerprint, bool isGroup, int msgType,
                     const QString &toId, const std::optional<QStringList> &at = std::nullopt);
    // A sign-in starts (signingIn(), no error) and ends (with `error` shown
    // when given; otherwise the error stays).
    void beginSignIn();
    void endSignIn(std::optional<QString> error = std::nullopt);
    // The error shown next (listeners are told by the step's notification).
    void setLastError(std::optional<QString> error) { m_lastError = std::move(error); }
    // The e-mail of a sign-in, offered again on the login page.
    void rememberLoginEmail(const QString &email);
    // Stored messages changed: revision() moves on and listeners are told.
    void noteMessagesChanged();

    // --- intervals (tests scale them) --------------------------------------------------
    int rosterRefreshIntervalMs = 45'000;

    const QTimer &rosterTimer() const { return m_rosterTimer; }

Q_SIGNALS:
    // Any change (each of the signals below comes with it).
    void changed();
    // Once per notification, with the changes it is about (a listener of
    // several kinds tests the mask instead of taking each signal).
    void partsChanged(unsigned what);
    void signInChanged();
    void linkChanged();
    void conversationsChanged();
    void rosterChanged();
    void messagesChanged();
    void uploadsChanged();
    // A friend request to or from the user was made, accepted or declined
    // (the roster is already read again when this comes).
    void friendRequestsChanged();

private:
    // Start-up of both windows: the saved login e-mail, the auth gate and the
    // saved user with its token; true when a saved user was applied.
    QCoro::Task<bool> restoreSavedUser();
    void wireImHandlers();
    void unwireImHandlers();
    void onPacketAcknowledged(const QString &fingerprint);
    void onPacketsLost(const QStringList &fingerprints);
    // The messages of one read from the IM link are stored in one
    // transaction, committed before the link acknowledges them.
    struct ReceiveBurst;
    void beginReceiveBurst();
    bool endReceiveBurst();

    // Receiving and sending helpers.
    QCoro::Task<void> handleChatMessage(QString fingerPrint, QString from, QString content, bool isGroup);
    QCoro::Task<void> storeOfflineRecord(Json record);
    QCoro::Task<void> notifyIncoming(ChatMessage message, bool isGroup, QString peer, QString title, bool isActive);
    std::optional<QString> rosterName(bool isGroup, const QString &id) const;
    const GroupEntity *groupById(const QString &id) const;
    // A message of a group the roster does not list yet (the user was just
    // added to it): the group list is read again, at most once per group in
    // the roster's throttle period, so the chat gets the group's name.
    QCoro::Task<void> learnUnknownGroup(QString groupId);
    bool hasGroupRights(const ChatMessage &message) const;
    bool canSendHere() const;
    ChatMessage newOutgoing(int msgType, QString content, std::optional<QString> localPath) const;
    QCoro::Task<std::optional<ChatMessage>> storeAndUpload(ChatMessage message, QByteArray data,
                                                           CreatedCallback onCreated);
    QCoro::Task<bool> uploadAndSendImage(QByteArray jpeg, ChatMessage message);
    QCoro::Task<bool> uploadAndSendFile(QByteArray data, ChatMessage message);
    QCoro::Task<bool> uploadAndSendAlbum(ChatMessage message);
    void setUploadProgress(const QString &fingerprint, int progress);
    // Clears an earlier failure, shows 0 % and returns the upload's progress
    // callback, which shows the bytes sent as a percentage.
    RestClient::Progress startUploadProgress(const QString &fingerprint);
    void clearUploadState(const QString &fingerprint);
    void markUploadFailed(const QString &fingerprint, const QString &text);
    // Keeps a message's failed mark in the chat database, or drops it.
    void storeSendFailed(const QString &fingerprint, bool failed);
    // The failed marks of the signed-in user's database (after a switch).
    QCoro::Task<void> reloadFailedSends();
    QCoro::Task<void> holdUploadOverlay(qint64 startMs);
    // After the upload: progress 100, the message sent, the overlay held its
    // minimum time, the upload state cleared. False when the link refused it.
    QCoro::Task<bool> sendUploaded(ChatMessage message, QString content, int msgType, qint64 startMs);
    QCoro::Task<void> refreshConversationPreview(QString id, bool isGroup);
    void refuse(const QString &text);

    // Roster and profile helpers (session_conversations.cpp).
    QString draftPrefsKey(const QString &key) const;
    // The roster list the service returns for `uid` (an empty list when it has
    // none); none when the reply is unsuccessful or its return value empty, or
    // the controller went away meanwhile.
    QCoro::Task<std::optional<QList<Json>>> fetchRosterList(int processorId, int jobDispatchId, int actionId,
                                                            QString uid);
    QCoro::Task<void> loadFriends(QString uid);
    QCoro::Task<void> loadGroups(QString uid);
    QCoro::Task<void> syncConversationTitlesFromRoster();
    // Writes the conversation to the database when there is one; false when
    // the controller went away while it was written.
    QCoro::Task<bool> storeConversation(Conversation conversation);
    // A new empty conversation at the top of the list, stored and announced.
    QCoro::Task<Conversation> addConversation(int alarmType, QString dataId, QString title);
    void evictAvatarCache(const QString &uid, const QString &oldAvatar);
    QCoro::Task<bool> updateProfileText(QString text, int maxLength, int actionId, QString field, QString logPrefix);

    SessionEnvironment m_env;
    std::unique_ptr<RestClient> m_rest;
    SavedUserStore m_savedUser;

    std::optional<UserEntity> m_user;
    std::optional<QString> m_lastError;
    bool m_booting = true;
    bool m_signingIn = false;
    std::optional<QString> m_savedLoginEmail;
    QList<Conversation> m_conversations;
    // While a batch runs: the position of each conversation in m_conversations.
    std::optional<QHash<QPair<int, QString>, qsizetype>> m_conversationIndex;
    std::unique_ptr<ReceiveBurst> m_receiveBurst;
    QList<FriendEntity> m_friends;
    QList<GroupEntity> m_groups;
    QTimer m_rosterTimer;
    std::optional<qint64> m_lastRosterRefresh;
    std::optional<QString> m_activeConversationId;
    std::optional<int> m_activeChatType;
    QMap<QString, QString> m_drafts;
    QSet<QString> m_atMeKeys;
    QHash<QString, int> m_uploadProgress;
    QSet<QString> m_uploadFailed;
    // Groups the user no longer belongs to (see hasLeftGroup()).
    QSet<QString> m_leftGroups;
    // Fingerprints of sent messages the server has not acknowledged yet; a
    // message the link gives up on is marked failed.
    QSet<QString> m_awaitingAck;
    // When each unknown group was last looked up (see learnUnknownGroup()).
    QHash<QString, qint64> m_unknownGroupLookups;
    int m_revision = 0;
    // Made last, over the state above, in this order; gone first.
    std::unique_ptr<EmailSignInService> m_emailSignIn;
    std::unique_ptr<ImTokenService> m_tokens;
    std::unique_ptr<ImLinkService> m_link;
    std::unique_ptr<CallRecordService> m_callRecords;
    std::unique_ptr<CompanionDeviceService> m_companion;
};
