// Conversations, drafts, mutes, the conversation titles the roster gives, and
// the roster read again with the offline messages after an IM login.
#include "app/im/session/session_controller.h"

#include "app/media/emoji_text.h"

#include "app/im/session/companion_device_service.h"
#include "app/im/session/roster_service.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/im_client.h"
#include "app/im/lists/conversation_order.h"
#include "app/im/lists/roster_display.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

namespace {

// A draft's full key is this prefix, the owner's uid, a colon and the conversation's key; see
// draftPrefsKey().
const QString kDraftPrefix = QStringLiteral("chat_draft:");
const QString kRecentSearches = QStringLiteral("chat_search_recent");
// The message limit openConversation() passes to the database.
constexpr int kMessagePage = 200;

int chatTypeOf(int alarmType)
{
    return alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single;
}

bool sameConversation(const Conversation &c, int alarmType, const QString &dataId)
{
    return c.alarmType == alarmType && c.dataId == dataId;
}

// The time is the epoch, not now: a conversation without messages must not look recently active.
Conversation emptyConversation(int alarmType, const QString &dataId, const QString &title)
{
    Conversation c;
    c.alarmType = alarmType;
    c.dataId = dataId;
    c.title = title;
    c.lastContent = QString();
    c.updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime();
    c.unread = 0;
    c.alwaysTop = false;
    return c;
}

} // namespace

// --- conversations ------------------------------------------------------------------

QCoro::Task<QList<ChatMessage>> SessionController::openConversation(Conversation conversation)
{
    // Makes the conversation the active one, clears its unread count and mention mark, then
    // returns its stored messages. Memory is changed before the first wait, so other code sees the
    // chat as open while the database works. The result is empty without a database, on a failed
    // load or when the controller went away.
    QPointer<SessionController> guard(this);
    const int alarmType = conversation.alarmType;
    const QString dataId = conversation.dataId;
    m_activeConversationId = dataId;
    m_activeChatType = chatTypeOf(alarmType);
    for (Conversation &c : m_conversations)
        if (sameConversation(c, alarmType, dataId))
            c.unread = 0;
    m_atMeKeys.remove(ChatMuteStore::keyOf(alarmType, dataId));
    if (ChatDatabase *db = m_env.database) {
        const DbStatus cleared = co_await db->clearUnread(alarmType, dataId);
        if (!guard)
            co_return {};
        // A failed clear is only logged; the messages are still loaded.
        if (!cleared)
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearUnread failed: %1").arg(cleared.error()));
    }
    notifyListeners(Conversations);
    ChatDatabase *db = m_env.database;
    if (!db)
        co_return {};
    const int chatType = chatTypeOf(alarmType);
    const DbResult<QList<ChatMessage>> loaded = co_await db->loadMessages(chatType, kMessagePage, dataId);
    if (!guard || !loaded)
        co_return {};
    co_return loaded.value();
}

// Returns the friend's conversation, making it when there is none. An existing one takes the
// friend's current display name, but an empty name never replaces a title.
QCoro::Task<Conversation> SessionController::ensureFriendConversation(FriendEntity friendEntity)
{
    const QString name = friendEntity.displayName();
    for (Conversation &c : m_conversations) {
        if (!sameConversation(c, AlarmType::Single, friendEntity.userUid))
            continue;
        if (!name.isEmpty() && c.title != name) {
            c.title = name;
            // Copied before the wait: the list may change meanwhile and leave `c` dangling. For
            // the same reason the loop is not continued afterwards.
            Conversation updated = c;
            const bool alive = co_await storeConversation(updated);
            if (alive)
                notifyListeners(Conversations);
            co_return updated;
        }
        co_return c;
    }
    Conversation created = co_await addConversation(AlarmType::Single, friendEntity.userUid, name);
    co_return created;
}

// Unlike the friend's version, an existing conversation is returned with its title as it is.
QCoro::Task<Conversation> SessionController::ensureGroupConversation(GroupEntity group)
{
    for (const Conversation &c : std::as_const(m_conversations))
        if (sameConversation(c, AlarmType::Group, group.gId))
            co_return c;
    Conversation created = co_await addConversation(AlarmType::Group, group.gId, group.gName);
    co_return created;
}

// The result tells whether the controller still exists, not whether the write succeeded. On false
// the caller must not touch a member again. Without a database there is no wait, so it is true.
QCoro::Task<bool> SessionController::storeConversation(Conversation conversation)
{
    ChatDatabase *db = m_env.database;
    if (!db)
        co_return true;
    QPointer<SessionController> guard(this);
    co_await db->upsertConversation(conversation);
    co_return !guard.isNull();
}

QCoro::Task<Conversation> SessionController::addConversation(int alarmType, QString dataId, QString title)
{
    Conversation created = emptyConversation(alarmType, dataId, title);
    // Listed before the wait, so a second request for the same chat during the write finds this
    // entry and adds no duplicate.
    m_conversations.prepend(created);
    const bool alive = co_await storeConversation(created);
    if (alive)
        notifyListeners(Conversations);
    co_return created;
}

// Removes the conversation from the list at once, then its row and its messages from the database,
// and last its mention mark and draft. A database failure is logged and does not bring the entry
// back.
QCoro::Task<void> SessionController::deleteConversation(Conversation conversation)
{
    QPointer<SessionController> guard(this);
    const int alarmType = conversation.alarmType;
    // alarmType and dataId are kept in locals because the lambda and the steps after the waits
    // need them.
    const QString dataId = conversation.dataId;
    m_conversations.removeIf([&](const Conversation &c) { return sameConversation(c, alarmType, dataId); });
    if (ChatDatabase *db = m_env.database) {
        const DbStatus removed = co_await db->deleteConversation(alarmType, dataId);
        if (!guard)
            co_return;
        const int chatType = chatTypeOf(alarmType);
        // Tried even when deleting the conversation failed; the log then shows the first of the
        // two errors.
        const DbStatus purged = co_await db->deleteMessagesOfPeer(chatType, dataId);
        if (!guard)
            co_return;
        if (!removed || !purged)
            qv::log::line(qv::log::im(), u"", QStringLiteral("deleteConversation failed: %1")
                                   .arg(!removed ? removed.error() : purged.error()));
    }
    const QString key = ChatMuteStore::keyOf(alarmType, dataId);
    m_atMeKeys.remove(key);
    // The preference is touched only when a draft was held in memory.
    if (m_drafts.remove(key) > 0)
        m_env.prefs.remove(draftPrefsKey(key));
    if (m_activeConversationId == dataId) {
        m_activeConversationId.reset();
        m_activeChatType.reset();
        // The open chat lost its messages, so the revision moves on with the active conversation
        // reset.
        ++m_revision;
    }
    notifyListeners(Conversations | Messages);
}

QCoro::Task<void> SessionController::togglePinConversation(Conversation conversation)
{
    for (Conversation &c : m_conversations) {
        if (!sameConversation(c, conversation.alarmType, conversation.dataId))
            continue;
        c.alwaysTop = !c.alwaysTop;
        // The write gets a copy, since `c` may dangle once the list changes during the wait.
        Conversation updated = c;
        const bool alive = co_await storeConversation(updated);
        if (!alive)
            co_return;
        // Leaving the loop is required: its iterators may be invalid after the wait. Sorting then
        // starts afresh on the current list.
        break;
    }
    sortConversations(m_conversations);
    notifyListeners(Conversations);
}

QString SessionController::displayTitleOf(const Conversation &conversation) const
{
    return RosterDisplay::conversationTitle(conversation, m_roster->friends(), m_roster->groups());
}

bool SessionController::isAtMe(int alarmType, const QString &dataId) const
{
    return m_atMeKeys.contains(ChatMuteStore::keyOf(alarmType, dataId));
}

bool SessionController::isConversationMuted(int alarmType, const QString &dataId) const
{
    // Without a mute store no conversation counts as muted.
    return m_env.mutes && m_env.mutes->isMuted(alarmType, dataId);
}

QCoro::Task<void> SessionController::setConversationMuted(int alarmType, QString dataId, bool muted)
{
    if (m_env.mutes)
        m_env.mutes->setMuted(alarmType, dataId, muted);
    notifyListeners(Conversations);
    // Makes this a coroutine, as its return type demands, although it waits for nothing.
    co_return;
}

// --- drafts ---------------------------------------------------------------------------

QString SessionController::draftPrefsKey(const QString &key) const
{
    // With user "u1" and conversation key "K" the result is "chat_draft:u1:K"; with no user, or an
    // empty uid, it is "chat_draft:guest:K". An empty key gives the common prefix of all the
    // owner's drafts, which clearAllLocalChatHistory() relies on.
    const QString owner = m_user && !m_user->userUid.isEmpty() ? m_user->userUid : QStringLiteral("guest");
    return kDraftPrefix + owner + QLatin1Char(':') + key;
}

// Keeps memory and preferences in step. Empty text deletes the draft, and text that changes
// nothing neither writes nor notifies.
QCoro::Task<void> SessionController::saveDraft(int alarmType, QString dataId, QString text)
{
    const QString key = ChatMuteStore::keyOf(alarmType, dataId);
    if (text.isEmpty()) {
        if (!m_drafts.contains(key))
            co_return;
        m_drafts.remove(key);
        m_env.prefs.remove(draftPrefsKey(key));
        notifyListeners(Conversations);
        co_return;
    }
    // A missing draft reads as an empty string, which cannot equal the text here, so a first draft
    // gets past this test.
    if (m_drafts.value(key) == text)
        co_return;
    m_drafts.insert(key, text);
    m_env.prefs.setString(draftPrefsKey(key), text);
    notifyListeners(Conversations);
}

std::optional<QString> SessionController::draftFor(int alarmType, const QString &dataId) const
{
    const QString text = m_drafts.value(ChatMuteStore::keyOf(alarmType, dataId));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Replaces the drafts in memory by those stored for the current user. With nobody signed in the
// map stays empty; drafts stored under "guest" are not read. It does not notify.
void SessionController::reloadDrafts()
{
    m_drafts.clear();
    if (!m_user || m_user->userUid.isEmpty())
        return;
    // The closing colon keeps uids apart: the prefix for "1" does not match a key of "12".
    const QString prefix = kDraftPrefix + m_user->userUid + QLatin1Char(':');
    const QStringList keys = m_env.prefs.keys();
    for (const QString &key : keys) {
        if (!key.startsWith(prefix))
            continue;
        const QString text = m_env.prefs.getString(key);
        // The map is keyed without the prefix: for "u1" that is 14 characters, so
        // "chat_draft:u1:K" is held under "K", the form saveDraft() and draftFor() look up.
        if (!text.isEmpty())
            m_drafts.insert(key.mid(prefix.size()), text);
    }
}

// --- roster ---------------------------------------------------------------------------

QCoro::Task<void> SessionController::refreshRosterAndOffline()
{
    if (!m_user)
        co_return;
    // The order matters: roster first, then the missed messages, then the conversation list from
    // the database, then titles, sorting and one notification. Each wait is followed by a check
    // that the controller still exists.
    QPointer<SessionController> guard(this);
    // Copied so that the whole run uses one uid, even if the user changes during a wait.
    const QString uid = m_user->userUid;
    const bool alive = co_await m_roster->reload(uid);
    if (!guard || !alive)
        co_return;
    if (m_env.im && m_env.im->pcMode())
        co_await m_companion->roamFromServer(uid);
    else
        co_await loadOffline(uid);
    if (!guard)
        co_return;
    if (ChatDatabase *db = m_env.database) {
        const DbResult<QList<Conversation>> loaded = co_await db->loadConversations();
        if (!guard)
            co_return;
        // A failed load keeps the list already in memory.
        if (loaded)
            m_conversations = loaded.value();
    }
    // Must follow the load, which replaces the list and with it the titles in memory.
    co_await syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    sortConversations(m_conversations);
    notifyListeners();
}

// Gives conversations the names of the roster, in memory and in the database. Conversations the
// roster has no name for, such as groups the user left, keep their title.
QCoro::Task<void> SessionController::syncConversationTitlesFromRoster()
{
    QHash<QString, QString> friendNames;
    for (const FriendEntity &f : std::as_const(m_roster->friends())) {
        // A remark wins over the nickname: remark "Boss" and nickname "Sam" give "Boss", an empty
        // remark gives "Sam".
        const QString name = f.remark && !f.remark->isEmpty() ? *f.remark : f.nickname;
        if (!name.isEmpty())
            friendNames.insert(f.userUid, name);
    }
    QHash<QString, QString> groupNames;
    for (const GroupEntity &g : std::as_const(m_roster->groups()))
        if (!g.gName.isEmpty())
            groupNames.insert(g.gId, g.gName);
    // The loop runs over a copy because each store waits, and the live list may change meanwhile.
    const QList<Conversation> snapshot = m_conversations;
    for (const Conversation &c : snapshot) {
        const QHash<QString, QString> &names = c.alarmType == AlarmType::Group ? groupNames : friendNames;
        const QString name = names.value(c.dataId);
        if (name.isEmpty() || name == c.title)
            continue;
        Conversation renamed = c;
        renamed.title = name;
        // The live entry is looked up by type and id, not by position; if it was removed in the
        // meantime, nothing in memory is renamed.
        for (Conversation &live : m_conversations)
            if (sameConversation(live, c.alarmType, c.dataId))
                live.title = name;
        const bool alive = co_await storeConversation(renamed);
        if (!alive)
            co_return;
    }
}

// --- local history --------------------------------------------------------------------

QCoro::Task<void> SessionController::clearAllLocalChatHistory()
{
    // Empties memory first, then the database, the stored drafts, the recent searches and the
    // media caches. A failure of the database or of the media caches is logged and does not stop
    // the remaining steps.
    QPointer<SessionController> guard(this);
    m_conversations.clear();
    m_drafts.clear();
    m_atMeKeys.clear();
    m_activeConversationId.reset();
    m_activeChatType.reset();
    ++m_revision;
    if (ChatDatabase *db = m_env.database) {
        const DbStatus cleared = co_await db->clearAllLocalChat();
        if (!guard)
            co_return;
        if (!cleared)
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearAllLocalChatHistory: %1").arg(cleared.error()));
    }
    // Drafts of the signed-in user (or of nobody, "guest") and the recent
    // searches, which are kept whoever is signed in.
    const QString prefix = draftPrefsKey(QString());
    // The keys are taken as a list beforehand, so removing entries does not disturb the loop.
    const QStringList keys = m_env.prefs.keys();
    for (const QString &key : keys)
        if (key.startsWith(prefix))
            m_env.prefs.remove(key);
    m_env.prefs.remove(kRecentSearches);
    if (m_env.clearMediaCaches) {
        // A standard exception is caught here so that the notification below still goes out.
        try {
            m_env.clearMediaCaches();
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearAllLocalChatHistory media: ") + QString::fromUtf8(e.what()));
        }
    }
    notifyListeners(Conversations | Messages);
}

// Sets the preview from the newest stored message and saves the conversation. Does nothing when
// the conversation is not listed or there is no database. It sends no notification itself.
QCoro::Task<void> SessionController::refreshConversationPreview(QString id, bool isGroup)
{
    const int alarmType = isGroup ? AlarmType::Group : AlarmType::Single;
    auto it = std::find_if(m_conversations.begin(), m_conversations.end(),
                           [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; });
    if (it == m_conversations.end() || !m_env.database)
        co_return;
    QPointer<SessionController> guard(this);
    const int chatType = isGroup ? ChatType::Group : ChatType::Single;
    auto loading = m_env.database->loadMessages(chatType, 1, id);
    const auto newest = co_await loading;
    if (!guard)
        co_return;
    // Searched again because the wait may have changed the list, leaving the earlier iterator
    // invalid or the conversation removed.
    it = std::find_if(m_conversations.begin(), m_conversations.end(),
                      [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; });
    if (it == m_conversations.end())
        co_return;
    const std::optional<QString> me = m_user ? std::optional<QString>(m_user->userUid) : std::nullopt;
    // With no message left, or after a failed load, the preview becomes empty.
    it->lastContent = newest && !newest->isEmpty() ? EmojiText::replace(ChatMessage::previewFor(newest->last(), me))
                                                   : QString();
    // A copy, so the write does not depend on the list. No member is used after the last wait,
    // hence no further guard check.
    const Conversation updated = *it;
    co_await m_env.database->upsertConversation(updated);
}
