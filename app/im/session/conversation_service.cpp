#include "app/im/session/conversation_service.h"

#include "app/im/session/service_commons.h"
#include "app/im/session/sign_in_state.h"

#include "app/media/emoji_text.h"

#include "app/im/session/roster_service.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"

#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/lists/conversation_title.h"
#include "app/im/lists/conversation_order.h"
#include "app/im/lists/roster_display.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

namespace {

// Receiving writes the conversations; its log lines carry its tag.
const QString kConversationStoreTag = QStringLiteral("【IM收包】");
const QString kDraftPrefix = QStringLiteral("chat_draft:");
const QString kRecentSearches = QStringLiteral("chat_search_recent");
constexpr int kMessagePage = 200;

int chatTypeOf(int alarmType)
{
    return alarmType == AlarmType::Group ? ChatType::Group : ChatType::Single;
}

bool sameConversation(const Conversation &c, int alarmType, const QString &dataId)
{
    return c.alarmType == alarmType && c.dataId == dataId;
}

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

ConversationService::ConversationService(ServiceCommons &commons, SignInState &signIn, RosterService &roster,
                                         QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn),
      m_roster(roster),
      m_prefs(commons.environment().prefs)
{
    connect(&commons, &ServiceCommons::changing, this, [this](unsigned what) {
        if (what & ServiceCommons::Conversations)
            Q_EMIT conversationsChanged();
        if (what & ServiceCommons::Messages)
            Q_EMIT messagesChanged();
    });
    connect(&roster, &RosterService::namesReloaded, this, [this]() { syncConversationTitlesFromRoster(); });
    roster.setGroupChats([this]() {
        QSet<QString> chats;
        for (const Conversation &c : std::as_const(m_conversations))
            if (c.alarmType == AlarmType::Group)
                chats.insert(c.dataId);
        return chats;
    });
}

ConversationService::~ConversationService()
{
    // The roster outlives the list it asked.
    m_roster.setGroupChats({});
}

void ConversationService::noteMessagesChanged(unsigned also)
{
    bumpRevision();
    m_commons.notify(ServiceCommons::Messages | ServiceCommons::Conversations | also);
}

QCoro::Task<std::optional<Conversation>> ConversationService::createGroup(QList<FriendEntity> members)
{
    QPointer<ConversationService> guard(this);
    const std::optional<GroupEntity> group = co_await m_roster.createGroup(std::move(members));
    if (!guard || !group)
        co_return std::nullopt;
    const GroupEntity made = *group;
    Conversation conversation = co_await ensureGroupConversation(made);
    if (!guard)
        co_return std::nullopt;
    m_commons.notify(ServiceCommons::Roster | ServiceCommons::Conversations);
    co_return conversation;
}

const SessionEnvironment &ConversationService::env() const
{
    return m_commons.environment();
}

void ConversationService::setActiveConversation(std::optional<QString> id, std::optional<int> chatType)
{
    m_activeConversationId = std::move(id);
    m_activeChatType = chatType;
}

qint64 ConversationService::unreadTotal() const
{
    qint64 total = 0;
    for (const Conversation &c : m_conversations)
        if (!isConversationMuted(c.alarmType, c.dataId))
            total += c.unread;
    return total;
}

void ConversationService::clear()
{
    m_conversations.clear();
    m_conversationIndex.reset();
    m_drafts.clear();
    m_atMeKeys.clear();
    m_activeConversationId.reset();
    m_activeChatType.reset();
}

QCoro::Task<bool> ConversationService::reload()
{
    ChatDatabase *db = env().database;
    if (!db)
        co_return true;
    QPointer<ConversationService> guard(this);
    const DbResult<QList<Conversation>> loaded = co_await db->loadConversations();
    if (!guard)
        co_return false;
    if (loaded)
        m_conversations = loaded.value();
    co_return true;
}

void ConversationService::sort()
{
    sortConversations(m_conversations);
}

// --- conversations ------------------------------------------------------------------

QCoro::Task<QList<ChatMessage>> ConversationService::openConversation(Conversation conversation)
{
    QPointer<ConversationService> guard(this);
    const int alarmType = conversation.alarmType;
    const QString dataId = conversation.dataId;
    m_activeConversationId = dataId;
    m_activeChatType = chatTypeOf(alarmType);
    for (Conversation &c : m_conversations)
        if (sameConversation(c, alarmType, dataId))
            c.unread = 0;
    m_atMeKeys.remove(ChatMuteStore::keyOf(alarmType, dataId));
    // An error about another conversation (a send it refused) stays with it.
    if (m_signIn.lastErrorConversation() && *m_signIn.lastErrorConversation() != ChatMuteStore::keyOf(alarmType, dataId)) {
        m_signIn.setLastError(std::nullopt);
        m_commons.notify(ServiceCommons::SignIn);
    }
    if (ChatDatabase *db = env().database) {
        const DbStatus cleared = co_await db->clearUnread(alarmType, dataId);
        if (!guard)
            co_return {};
        if (!cleared)
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearUnread failed: %1").arg(cleared.error()));
    }
    m_commons.notify(ServiceCommons::Conversations);
    ChatDatabase *db = env().database;
    if (!db)
        co_return {};
    const int chatType = chatTypeOf(alarmType);
    const DbResult<QList<ChatMessage>> loaded = co_await db->loadMessages(chatType, kMessagePage, dataId);
    if (!guard || !loaded)
        co_return {};
    co_return loaded.value();
}

QCoro::Task<std::optional<QList<ChatMessage>>> ConversationService::messagesAround(Conversation conversation,
                                                                                  QString fingerprint)
{
    QPointer<ConversationService> guard(this);
    ChatDatabase *db = env().database;
    if (!db || fingerprint.isEmpty())
        co_return std::nullopt;
    const auto anchor = co_await db->messageByFingerprintOrParent(fingerprint);
    if (!guard || !anchor || !anchor.value())
        co_return std::nullopt;
    const qint64 anchorMs = anchor.value()->time.toMSecsSinceEpoch();
    const auto rows = co_await db->loadMessagesAround(chatTypeOf(conversation.alarmType), conversation.dataId, anchorMs);
    if (!guard || !rows)
        co_return std::nullopt;
    co_return rows.value();
}

QCoro::Task<Conversation> ConversationService::ensureFriendConversation(FriendEntity friendEntity)
{
    const QString name = friendEntity.displayName();
    for (Conversation &c : m_conversations) {
        if (!sameConversation(c, AlarmType::Single, friendEntity.userUid))
            continue;
        if (!name.isEmpty() && c.title != name) {
            c.title = name;
            Conversation updated = c;
            const bool alive = co_await storeConversation(updated);
            if (alive)
                m_commons.notify(ServiceCommons::Conversations);
            co_return updated;
        }
        // A copy: co_return of a non-const lvalue moves it out (the task's
        // promise takes it as a forwarding reference), which left the list
        // with a blank entry in place of this chat.
        co_return Conversation(c);
    }
    Conversation created = co_await addConversation(AlarmType::Single, friendEntity.userUid, name);
    co_return created;
}

QCoro::Task<Conversation> ConversationService::ensureGroupConversation(GroupEntity group)
{
    for (const Conversation &c : std::as_const(m_conversations))
        if (sameConversation(c, AlarmType::Group, group.gId))
            co_return c;
    Conversation created = co_await addConversation(AlarmType::Group, group.gId, group.gName);
    co_return created;
}

QCoro::Task<bool> ConversationService::storeConversation(Conversation conversation)
{
    ChatDatabase *db = env().database;
    if (!db)
        co_return true;
    QPointer<ConversationService> guard(this);
    co_await db->upsertConversation(conversation);
    co_return !guard.isNull();
}

QCoro::Task<Conversation> ConversationService::addConversation(int alarmType, QString dataId, QString title)
{
    Conversation created = emptyConversation(alarmType, dataId, title);
    m_conversations.prepend(created);
    const bool alive = co_await storeConversation(created);
    if (alive)
        m_commons.notify(ServiceCommons::Conversations);
    co_return created;
}

QCoro::Task<void> ConversationService::deleteConversation(Conversation conversation)
{
    QPointer<ConversationService> guard(this);
    const int alarmType = conversation.alarmType;
    const QString dataId = conversation.dataId;
    m_conversations.removeIf([&](const Conversation &c) { return sameConversation(c, alarmType, dataId); });
    if (ChatDatabase *db = env().database) {
        const DbStatus removed = co_await db->deleteConversation(alarmType, dataId);
        if (!guard)
            co_return;
        const int chatType = chatTypeOf(alarmType);
        const DbStatus purged = co_await db->deleteMessagesOfPeer(chatType, dataId);
        if (!guard)
            co_return;
        if (!removed || !purged)
            qv::log::line(qv::log::im(), u"", QStringLiteral("deleteConversation failed: %1")
                                   .arg(!removed ? removed.error() : purged.error()));
    }
    const QString key = ChatMuteStore::keyOf(alarmType, dataId);
    m_atMeKeys.remove(key);
    if (m_drafts.remove(key) > 0) {
        m_prefs.remove(draftPrefsKey(key));
        Q_EMIT draftsChanged();
    }
    if (m_activeConversationId == dataId) {
        m_activeConversationId.reset();
        m_activeChatType.reset();
        ++m_revision;
    }
    m_commons.notify(ServiceCommons::Conversations | ServiceCommons::Messages);
}

QCoro::Task<void> ConversationService::togglePinConversation(Conversation conversation)
{
    for (Conversation &c : m_conversations) {
        if (!sameConversation(c, conversation.alarmType, conversation.dataId))
            continue;
        c.alwaysTop = !c.alwaysTop;
        Conversation updated = c;
        const bool alive = co_await storeConversation(updated);
        if (!alive)
            co_return;
        break;
    }
    sortConversations(m_conversations);
    m_commons.notify(ServiceCommons::Conversations);
}

QString ConversationService::displayTitleOf(const Conversation &conversation) const
{
    return RosterDisplay::conversationTitle(conversation, m_roster.friends(), m_roster.groups());
}

bool ConversationService::isAtMe(int alarmType, const QString &dataId) const
{
    return m_atMeKeys.contains(ChatMuteStore::keyOf(alarmType, dataId));
}

bool ConversationService::isConversationMuted(int alarmType, const QString &dataId) const
{
    return env().mutes && env().mutes->isMuted(alarmType, dataId);
}

QCoro::Task<void> ConversationService::setConversationMuted(int alarmType, QString dataId, bool muted)
{
    if (env().mutes)
        env().mutes->setMuted(alarmType, dataId, muted);
    Q_EMIT mutesChanged();
    m_commons.notify(ServiceCommons::Conversations);
    co_return;
}

// --- drafts ---------------------------------------------------------------------------

QString ConversationService::draftPrefsKey(const QString &key) const
{
    const std::optional<UserEntity> &user = m_signIn.user();
    const QString owner = user && !user->userUid.isEmpty() ? user->userUid : QStringLiteral("guest");
    return kDraftPrefix + owner + QLatin1Char(':') + key;
}

QCoro::Task<void> ConversationService::saveDraft(int alarmType, QString dataId, QString text)
{
    const QString key = ChatMuteStore::keyOf(alarmType, dataId);
    // Only spaces or line breaks are no draft: the list would show "[Draft]" and nothing.
    if (text.trimmed().isEmpty()) {
        if (!m_drafts.contains(key))
            co_return;
        m_drafts.remove(key);
        m_prefs.remove(draftPrefsKey(key));
        Q_EMIT draftsChanged();
        m_commons.notify(ServiceCommons::Conversations);
        co_return;
    }
    if (m_drafts.value(key) == text)
        co_return;
    m_drafts.insert(key, text);
    m_prefs.setString(draftPrefsKey(key), text);
    Q_EMIT draftsChanged();
    m_commons.notify(ServiceCommons::Conversations);
}

std::optional<QString> ConversationService::draftFor(int alarmType, const QString &dataId) const
{
    const QString text = m_drafts.value(ChatMuteStore::keyOf(alarmType, dataId));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void ConversationService::reloadDrafts()
{
    m_drafts.clear();
    const std::optional<UserEntity> &user = m_signIn.user();
    if (!user || user->userUid.isEmpty())
        return;
    const QString prefix = kDraftPrefix + user->userUid + QLatin1Char(':');
    const QStringList keys = m_prefs.keys();
    for (const QString &key : keys) {
        if (!key.startsWith(prefix))
            continue;
        const QString text = m_prefs.getString(key);
        if (!text.trimmed().isEmpty())
            m_drafts.insert(key.mid(prefix.size()), text);
    }
}

// --- roster titles -------------------------------------------------------------------

QCoro::Task<void> ConversationService::syncConversationTitlesFromRoster()
{
    QHash<QString, QString> friendNames;
    for (const FriendEntity &f : std::as_const(m_roster.friends())) {
        const QString name = f.remark && !f.remark->isEmpty() ? *f.remark : f.nickname;
        if (!name.isEmpty())
            friendNames.insert(f.userUid, name);
    }
    QHash<QString, QString> groupNames;
    for (const GroupEntity &g : std::as_const(m_roster.groups()))
        if (!g.gName.isEmpty())
            groupNames.insert(g.gId, g.gName);
    const QList<Conversation> snapshot = m_conversations;
    for (const Conversation &c : snapshot) {
        const QHash<QString, QString> &names = c.alarmType == AlarmType::Group ? groupNames : friendNames;
        const QString name = names.value(c.dataId);
        if (name.isEmpty() || name == c.title)
            continue;
        Conversation renamed = c;
        renamed.title = name;
        for (Conversation &live : m_conversations)
            if (sameConversation(live, c.alarmType, c.dataId))
                live.title = name;
        const bool alive = co_await storeConversation(renamed);
        if (!alive)
            co_return;
    }
}

// --- updates from receiving, sending and roaming ---------------------------------

void ConversationService::beginConversationBatch()
{
    QHash<QPair<int, QString>, qsizetype> index;
    index.reserve(m_conversations.size());
    for (qsizetype i = 0; i < m_conversations.size(); ++i)
        index.insert({m_conversations[i].alarmType, m_conversations[i].dataId}, i);
    m_conversationIndex = std::move(index);
}

void ConversationService::endConversationBatch()
{
    if (!m_conversationIndex)
        return;
    m_conversationIndex.reset();
    sortConversations(m_conversations);
}

QCoro::Task<void> ConversationService::touchConversation(bool bump, bool isGroup, QString id, QString preview,
                                                       QDateTime time, QString titleHint)
{
    const int alarmType = isGroup ? AlarmType::Group : AlarmType::Single;
    const auto matches = [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; };
    qsizetype at = -1;
    if (m_conversationIndex) {
        const qsizetype known = m_conversationIndex->value({alarmType, id}, -1);
        if (known >= 0 && known < m_conversations.size() && matches(m_conversations[known]))
            at = known;
    }
    if (at < 0) {
        // Also when the list changed under a batch (the index is then rebuilt).
        const auto it = std::find_if(m_conversations.cbegin(), m_conversations.cend(), matches);
        at = it == m_conversations.cend() ? -1 : qsizetype(it - m_conversations.cbegin());
        if (at >= 0 && m_conversationIndex)
            beginConversationBatch();
    }
    const std::optional<QString> stored = at >= 0 ? std::optional<QString>(m_conversations[at].title) : std::nullopt;
    const QString title = ConversationTitle::resolve(stored, titleHint, id, m_roster.nameOf(isGroup, id));
    Conversation updated;
    if (at < 0) {
        updated.alarmType = alarmType;
        updated.dataId = id;
        updated.unread = bump ? 1 : 0;
        updated.alwaysTop = false;
    } else {
        updated = m_conversations[at];
        updated.unread += bump ? 1 : 0;
    }
    updated.title = title;
    updated.lastContent = EmojiText::replace(preview);
    updated.updatedAt = time;
    if (m_conversationIndex) {
        // In a batch: updated in place or added at the end; sorted when it ends.
        if (at >= 0) {
            m_conversations[at] = updated;
        } else {
            m_conversationIndex->insert({alarmType, id}, m_conversations.size());
            m_conversations.append(updated);
        }
    } else {
        // The entry moves to its place; a list that was out of order (an
        // empty chat opened from the contacts sits at the top) is sorted.
        if (at >= 0)
            m_conversations.removeAt(at);
        const auto place = std::lower_bound(m_conversations.begin(), m_conversations.end(), updated,
                                            [](const Conversation &a, const Conversation &b) {
                                                return compareConversations(a, b) < 0;
                                            });
        m_conversations.insert(place, updated);
        if (!std::is_sorted(m_conversations.cbegin(), m_conversations.cend(),
                            [](const Conversation &a, const Conversation &b) { return compareConversations(a, b) < 0; }))
            sortConversations(m_conversations);
    }
    if (env().database) {
        QPointer<ConversationService> guard(this);
        const auto saved = co_await env().database->upsertConversation(updated);
        if (!guard)
            co_return;
        if (!saved)
            qv::log::line(qv::log::im(), kConversationStoreTag, QStringLiteral("conversation not stored: ") + saved.error());
    }
}

void ConversationService::applyIncomingFriendNick(const QString &uid, const std::optional<QString> &nickname)
{
    if (!nickname || nickname->isEmpty())
        return;
    const std::optional<QString> renamed = m_roster.renameFriend(uid, nickname);
    if (!renamed)
        return;
    const QString title = *renamed;
    for (Conversation &c : m_conversations)
        if (c.alarmType == AlarmType::Single && c.dataId == uid)
            c.title = title;
}

// --- local history --------------------------------------------------------------------

QCoro::Task<void> ConversationService::clearAllLocalChatHistory()
{
    QPointer<ConversationService> guard(this);
    m_conversations.clear();
    m_drafts.clear();
    m_atMeKeys.clear();
    m_activeConversationId.reset();
    m_activeChatType.reset();
    ++m_revision;
    if (ChatDatabase *db = env().database) {
        const DbStatus cleared = co_await db->clearAllLocalChat();
        if (!guard)
            co_return;
        if (!cleared)
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearAllLocalChatHistory: %1").arg(cleared.error()));
    }
    // Drafts of the signed-in user (or of nobody, "guest") and the recent
    // searches, which are kept whoever is signed in.
    const QString prefix = draftPrefsKey(QString());
    const QStringList keys = m_prefs.keys();
    for (const QString &key : keys)
        if (key.startsWith(prefix))
            m_prefs.remove(key);
    m_prefs.remove(kRecentSearches);
    Q_EMIT draftsChanged();
    if (env().clearMediaCaches) {
        try {
            env().clearMediaCaches();
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearAllLocalChatHistory media: ") + QString::fromUtf8(e.what()));
        }
    }
    m_commons.notify(ServiceCommons::Conversations | ServiceCommons::Messages);
}

QCoro::Task<void> ConversationService::refreshConversationPreview(QString id, bool isGroup)
{
    const int alarmType = isGroup ? AlarmType::Group : AlarmType::Single;
    auto it = std::find_if(m_conversations.begin(), m_conversations.end(),
                           [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; });
    if (it == m_conversations.end() || !env().database)
        co_return;
    QPointer<ConversationService> guard(this);
    const int chatType = isGroup ? ChatType::Group : ChatType::Single;
    auto loading = env().database->loadMessages(chatType, 1, id);
    const auto newest = co_await loading;
    if (!guard)
        co_return;
    it = std::find_if(m_conversations.begin(), m_conversations.end(),
                      [&](const Conversation &c) { return c.alarmType == alarmType && c.dataId == id; });
    if (it == m_conversations.end())
        co_return;
    const std::optional<UserEntity> &user = m_signIn.user();
    const std::optional<QString> me = user ? std::optional<QString>(user->userUid) : std::nullopt;
    it->lastContent = newest && !newest->isEmpty() ? EmojiText::replace(ChatMessage::previewFor(newest->last(), me))
                                                   : QString();
    const Conversation updated = *it;
    co_await env().database->upsertConversation(updated);
}
