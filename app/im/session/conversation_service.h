#pragma once

// The conversation list of one window's session: the conversations with their
// unread counts, the open conversation, drafts, mutes, unread mentions of the
// user, the titles the roster gives, and the revision of the stored messages
// the open chat shows. Titles follow the roster's names; main thread only. Every asynchronous step re-checks that the
// service still exists after each wait.
//
// Keys of drafts, mutes and mention marks are ChatMuteStore::keyOf(alarmType,
// dataId).

#include "app/core/models/chat_message.h"
#include "app/core/models/conversation.h"
#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "platform/preference_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <optional>

class RosterService;
class ServiceCommons;
class SignInState;
struct SessionEnvironment;

class ConversationService : public QObject
{
    Q_OBJECT
public:
    ConversationService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                        QObject *parent = nullptr);
    ~ConversationService() override;
    Q_DISABLE_COPY(ConversationService)

    // --- state ------------------------------------------------------------------------
    const QList<Conversation> &list() const { return m_conversations; }
    // The conversation the chat page shows (none: no page open); the
    // conversation operations set it.
    const std::optional<QString> &activeConversationId() const { return m_activeConversationId; }
    std::optional<int> activeChatType() const { return m_activeChatType; }
    void setActiveConversation(std::optional<QString> id, std::optional<int> chatType);
    // Moves on whenever the stored messages of the open conversation changed.
    int revision() const { return m_revision; }
    void bumpRevision() { ++m_revision; }
    // Stored messages changed: revision() moves on and listeners are told
    // (of the messages, the conversations and the changes in `also`).
    void noteMessagesChanged(unsigned also = 0);
    const QMap<QString, QString> &drafts() const { return m_drafts; }
    const QSet<QString> &atMeKeys() const { return m_atMeKeys; }
    // Sum of the unread counts of the conversations that are not muted.
    qint64 unreadTotal() const;
    // The draft when there is a non-empty one.
    std::optional<QString> draftFor(int alarmType, const QString &dataId) const;
    // The conversation holds an unread mention of the user.
    bool isAtMe(int alarmType, const QString &dataId) const;
    // Marks the conversation of `key` as holding an unread mention of the user.
    void markAtMe(const QString &key) { m_atMeKeys.insert(key); }
    bool isConversationMuted(int alarmType, const QString &dataId) const;
    // The group's or friend's current name, else the stored title.
    QString displayTitleOf(const Conversation &conversation) const;

    // --- the list ---------------------------------------------------------------------
    // Makes `conversation` the open one: its unread count and mention mark
    // are cleared (memory and database); answers its 200 newest messages.
    QCoro::Task<QList<ChatMessage>> openConversation(Conversation conversation);
    // The conversation's message with this fingerprint (or parent
    // fingerprint) and the window of up to 60 messages before it and 61 from
    // it on, oldest first; none when the message is not stored.
    QCoro::Task<std::optional<QList<ChatMessage>>> messagesAround(Conversation conversation, QString fingerprint);
    // The friend's (alarm type 4) or group's (9) conversation, made at the
    // front of the list (empty, dated at the epoch) when there is none.
    QCoro::Task<Conversation> ensureFriendConversation(FriendEntity friendEntity);
    QCoro::Task<Conversation> ensureGroupConversation(GroupEntity group);
    // A group of the user and `members` (RosterService::createGroup()) and
    // its conversation; none when it could not be made.
    QCoro::Task<std::optional<Conversation>> createGroup(QList<FriendEntity> members);
    // Removes the conversation, its messages, mention mark and draft.
    QCoro::Task<void> deleteConversation(Conversation conversation);
    QCoro::Task<void> togglePinConversation(Conversation conversation);
    // Stores `text` (unchanged, not trimmed) as the draft; "" removes it.
    // Notifies only when something changed.
    QCoro::Task<void> saveDraft(int alarmType, QString dataId, QString text);
    QCoro::Task<void> setConversationMuted(int alarmType, QString dataId, bool muted);
    // The list read again from the chat database; false when the service
    // went away meanwhile (a failed read keeps the list).
    QCoro::Task<bool> reload();
    void sort();
    // Conversation titles follow the roster's names (stored as they change).
    QCoro::Task<void> syncConversationTitlesFromRoster();
    // A friend's nickname seen on a received message renames the friend and
    // the title of the friend's conversation.
    void applyIncomingFriendNick(const QString &uid, const std::optional<QString> &nickname);
    // Wipes the local conversations, messages, drafts and recent searches of
    // the user; mutes and favorites stay.
    QCoro::Task<void> clearAllLocalChatHistory();
    // The drafts of the signed-in user read again.
    void reloadDrafts();
    // Sign-out: no conversation, draft, mention mark or open conversation kept.
    void clear();

    // --- updates from receiving, sending and roaming ----------------------------------
    // The conversation of `id` gets `preview` and `time` (made when missing,
    // titled from the roster or `titleHint`), its unread count moved on when
    // `bump`, and is stored.
    QCoro::Task<void> touchConversation(bool bump, bool isGroup, QString id, QString preview, QDateTime time,
                                        QString titleHint);
    // Between these two, touchConversation finds conversations through an
    // index and leaves the list unsorted; the end sorts it once (a batch of
    // records from many senders costs no list scan per record).
    void beginConversationBatch();
    void endConversationBatch();
    // The conversation's last-message text from its newest stored message.
    QCoro::Task<void> refreshConversationPreview(QString id, bool isGroup);

Q_SIGNALS:
    // The list, unread counts, drafts, mutes or mention marks changed.
    void conversationsChanged();
    // A draft was stored or removed (conversationsChanged() comes with it).
    void draftsChanged();
    // A conversation was muted or unmuted (conversationsChanged() comes with it).
    void mutesChanged();
    // Stored messages changed (revision()).
    void messagesChanged();

private:
    const SessionEnvironment &env() const;
    QString draftPrefsKey(const QString &key) const;
    // Writes the conversation to the database when there is one; false when
    // the service went away while it was written.
    QCoro::Task<bool> storeConversation(Conversation conversation);
    // A new empty conversation at the top of the list, stored and announced.
    QCoro::Task<Conversation> addConversation(int alarmType, QString dataId, QString title);

    ServiceCommons &m_commons;
    SignInState &m_signIn;
    RosterService &m_roster;
    PreferenceStore m_prefs; // drafts and recent searches
    QList<Conversation> m_conversations;
    // While a batch runs: the position of each conversation in m_conversations.
    std::optional<QHash<QPair<int, QString>, qsizetype>> m_conversationIndex;
    std::optional<QString> m_activeConversationId;
    std::optional<int> m_activeChatType;
    QMap<QString, QString> m_drafts;
    QSet<QString> m_atMeKeys;
    int m_revision = 0;
};
