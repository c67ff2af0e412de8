// Conversations, drafts, mutes, the roster (friends and groups with their
// periodic refresh), group creation and the user's own profile.
#include "app/im/session/session_controller.h"

#include "app/im/session/companion_device_service.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/account/auth_provider_gate.h"

#include "app/media/media_url_helper.h"
#include "app/core/db/chat_database.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/api/group_api.h"
#include "app/im/im_client.h"
#include "app/im/lists/conversation_order.h"
#include "app/im/lists/roster_display.h"
#include "app/im/session/avatar_encode.h"
#include "platform/log.h"

#include <QPointer>

#include <exception>

namespace {

const QString kDraftPrefix = QStringLiteral("chat_draft:");
const QString kRecentSearches = QStringLiteral("chat_search_recent");
QString createGroupFailedText()
{
    return AppStrings::s(QStringLiteral("session.createGroupFailed"));
}
constexpr qint64 kRosterThrottleMs = 12'000;
constexpr int kMaxNicknameLength = 20;
constexpr int kMaxWhatsUpLength = 50;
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

// The reply's list of objects; none for an unsuccessful reply or an empty
// return value (the previous lists stay).
std::optional<QList<Json>> rosterList(const RestResponse &reply)
{
    if (!reply.success || reply.returnValue.is_null())
        return std::nullopt;
    Json list = reply.returnValue;
    if (list.is_string()) {
        const QString text = qv::json::qstr(list.get<std::string>());
        if (text.trimmed().isEmpty())
            return std::nullopt;
        std::optional<Json> decoded = qv::json::parse(text);
        if (!decoded)
            return std::nullopt;
        list = std::move(*decoded);
    }
    if (!list.is_array())
        return std::nullopt;
    QList<Json> out;
    for (const Json &item : list)
        if (item.is_object())
            out.append(item);
    return out;
}

bool returnedOne(const RestResponse &reply)
{
    return reply.success && reply.returnValueAsString().value_or(QString()).trimmed() == QStringLiteral("1");
}

} // namespace

// --- conversations ------------------------------------------------------------------

QCoro::Task<QList<ChatMessage>> SessionController::openConversation(Conversation conversation)
{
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

QCoro::Task<Conversation> SessionController::ensureFriendConversation(FriendEntity friendEntity)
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
                notifyListeners(Conversations);
            co_return updated;
        }
        co_return c;
    }
    Conversation created = co_await addConversation(AlarmType::Single, friendEntity.userUid, name);
    co_return created;
}

QCoro::Task<Conversation> SessionController::ensureGroupConversation(GroupEntity group)
{
    for (const Conversation &c : std::as_const(m_conversations))
        if (sameConversation(c, AlarmType::Group, group.gId))
            co_return c;
    Conversation created = co_await addConversation(AlarmType::Group, group.gId, group.gName);
    co_return created;
}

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
    m_conversations.prepend(created);
    const bool alive = co_await storeConversation(created);
    if (alive)
        notifyListeners(Conversations);
    co_return created;
}

QCoro::Task<void> SessionController::deleteConversation(Conversation conversation)
{
    QPointer<SessionController> guard(this);
    const int alarmType = conversation.alarmType;
    const QString dataId = conversation.dataId;
    m_conversations.removeIf([&](const Conversation &c) { return sameConversation(c, alarmType, dataId); });
    if (ChatDatabase *db = m_env.database) {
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
    if (m_drafts.remove(key) > 0)
        m_env.prefs.remove(draftPrefsKey(key));
    if (m_activeConversationId == dataId) {
        m_activeConversationId.reset();
        m_activeChatType.reset();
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
        Conversation updated = c;
        const bool alive = co_await storeConversation(updated);
        if (!alive)
            co_return;
        break;
    }
    sortConversations(m_conversations);
    notifyListeners(Conversations);
}

QString SessionController::displayTitleOf(const Conversation &conversation) const
{
    return RosterDisplay::conversationTitle(conversation, m_friends, m_groups);
}

bool SessionController::isAtMe(int alarmType, const QString &dataId) const
{
    return m_atMeKeys.contains(ChatMuteStore::keyOf(alarmType, dataId));
}

bool SessionController::isConversationMuted(int alarmType, const QString &dataId) const
{
    return m_env.mutes && m_env.mutes->isMuted(alarmType, dataId);
}

QCoro::Task<void> SessionController::setConversationMuted(int alarmType, QString dataId, bool muted)
{
    if (m_env.mutes)
        m_env.mutes->setMuted(alarmType, dataId, muted);
    notifyListeners(Conversations);
    co_return;
}

// --- drafts ---------------------------------------------------------------------------

QString SessionController::draftPrefsKey(const QString &key) const
{
    const QString owner = m_user && !m_user->userUid.isEmpty() ? m_user->userUid : QStringLiteral("guest");
    return kDraftPrefix + owner + QLatin1Char(':') + key;
}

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

void SessionController::reloadDrafts()
{
    m_drafts.clear();
    if (!m_user || m_user->userUid.isEmpty())
        return;
    const QString prefix = kDraftPrefix + m_user->userUid + QLatin1Char(':');
    const QStringList keys = m_env.prefs.keys();
    for (const QString &key : keys) {
        if (!key.startsWith(prefix))
            continue;
        const QString text = m_env.prefs.getString(key);
        if (!text.isEmpty())
            m_drafts.insert(key.mid(prefix.size()), text);
    }
}

// --- roster ---------------------------------------------------------------------------

QCoro::Task<void> SessionController::refreshRosterAndOffline()
{
    if (!m_user)
        co_return;
    QPointer<SessionController> guard(this);
    const QString uid = m_user->userUid;
    m_lastRosterRefresh = nowMs();
    co_await loadFriends(uid);
    if (!guard)
        co_return;
    co_await loadGroups(uid);
    if (!guard)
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
        if (loaded)
            m_conversations = loaded.value();
    }
    co_await syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    sortConversations(m_conversations);
    notifyListeners();
}

QCoro::Task<void> SessionController::learnUnknownGroup(QString groupId)
{
    if (!m_user || m_user->userUid.isEmpty())
        co_return;
    const qint64 at = nowMs();
    const auto last = m_unknownGroupLookups.constFind(groupId);
    if (last != m_unknownGroupLookups.cend() && at - *last < kRosterThrottleMs)
        co_return;
    m_unknownGroupLookups.insert(groupId, at);
    QPointer<SessionController> guard(this);
    const QString uid = m_user->userUid;
    co_await loadGroups(uid);
    if (!guard)
        co_return;
    co_await syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    notifyListeners(Roster | Conversations);
}

QCoro::Task<void> SessionController::refreshRosterProfiles()
{
    if (!m_user)
        co_return;
    const qint64 at = nowMs();
    if (m_lastRosterRefresh && at - *m_lastRosterRefresh < kRosterThrottleMs)
        co_return;
    QPointer<SessionController> guard(this);
    const QString uid = m_user->userUid;
    m_lastRosterRefresh = at;
    co_await loadFriends(uid);
    if (!guard)
        co_return;
    co_await loadGroups(uid);
    if (!guard)
        co_return;
    co_await syncConversationTitlesFromRoster();
    if (!guard)
        co_return;
    notifyListeners(Roster | Conversations);
}

void SessionController::startRosterTimer()
{
    m_rosterTimer.stop();
    m_rosterTimer.start(rosterRefreshIntervalMs);
}

void SessionController::stopRosterTimer()
{
    m_rosterTimer.stop();
    m_lastRosterRefresh.reset();
}

QCoro::Task<std::optional<QList<Json>>> SessionController::fetchRosterList(int processorId, int jobDispatchId,
                                                                            int actionId, QString uid)
{
    QPointer<SessionController> guard(this);
    const Json body = qv::json::utf8(uid);
    const RestResponse reply = co_await m_rest->post(processorId, jobDispatchId, actionId, body);
    if (!guard)
        co_return std::nullopt;
    // A successful empty list ("[]") is an answer: the user has none.
    co_return rosterList(reply);
}

QCoro::Task<void> SessionController::loadFriends(QString uid)
{
    const std::optional<QList<Json>> list = co_await fetchRosterList(1008, 2, 7, uid);
    if (!list)
        co_return;
    QHash<QString, QString> previous;
    for (const FriendEntity &f : std::as_const(m_friends))
        previous.insert(f.userUid, f.userAvatarFileName.value_or(QString()));
    QList<FriendEntity> decoded;
    for (const Json &item : *list)
        decoded.append(FriendEntity::fromJson(item));
    m_friends = decoded;
    for (const FriendEntity &f : std::as_const(decoded)) {
        const QString avatar = f.userAvatarFileName.value_or(QString());
        const auto known = previous.constFind(f.userUid);
        if (known == previous.cend() || *known != avatar)
            evictAvatarCache(f.userUid, known == previous.cend() ? QString() : *known);
    }
}

QCoro::Task<void> SessionController::loadGroups(QString uid)
{
    // The groups the user was in or had a chat with when the request left: one
    // the answer no longer holds was left (or the user was removed, or it was
    // dismissed). A chat of a group joined after the request left is not judged.
    QSet<QString> known;
    for (const GroupEntity &g : std::as_const(m_groups))
        known.insert(g.gId);
    for (const Conversation &c : std::as_const(m_conversations))
        if (c.alarmType == AlarmType::Group)
            known.insert(c.dataId);
    const std::optional<QList<Json>> list = co_await fetchRosterList(1016, 25, 7, uid);
    if (!list)
        co_return;
    QList<GroupEntity> decoded;
    QSet<QString> present;
    for (const Json &item : *list) {
        decoded.append(GroupEntity::fromJson(item));
        present.insert(decoded.constLast().gId);
    }
    m_groups = decoded;
    for (const QString &gid : std::as_const(known))
        if (!present.contains(gid))
            m_leftGroups.insert(gid);
    for (const QString &gid : std::as_const(present))
        m_leftGroups.remove(gid);
}

void SessionController::evictAvatarCache(const QString &uid, const QString &oldAvatar)
{
    if (!m_env.evictCachedImage)
        return;
    try {
        m_env.evictCachedImage(MediaUrlHelper::avatarUrl(uid));
        if (!oldAvatar.isEmpty())
            m_env.evictCachedImage(MediaUrlHelper::avatarUrl(uid, oldAvatar));
    } catch (const std::exception &) {
        // A picture that cannot be dropped is fetched again when it goes stale.
    }
}

QCoro::Task<void> SessionController::syncConversationTitlesFromRoster()
{
    QHash<QString, QString> friendNames;
    for (const FriendEntity &f : std::as_const(m_friends)) {
        const QString name = f.remark && !f.remark->isEmpty() ? *f.remark : f.nickname;
        if (!name.isEmpty())
            friendNames.insert(f.userUid, name);
    }
    QHash<QString, QString> groupNames;
    for (const GroupEntity &g : std::as_const(m_groups))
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

// --- groups ---------------------------------------------------------------------------

QCoro::Task<std::optional<Conversation>> SessionController::createGroup(QList<FriendEntity> members)
{
    if (!m_user || members.isEmpty())
        co_return std::nullopt;
    QPointer<SessionController> guard(this);
    const UserEntity me = *m_user;
    QList<NewGroupMember> records;
    for (const FriendEntity &f : std::as_const(members))
        records.append({f.userUid, f.displayName(), f.userAvatarFileName});
    records.append({me.userUid, me.nickname, me.userAvatarFileName});
    GroupApi api(*m_rest);
    const QString ownerNickname = me.nickname;
    const QString ownerUid = me.userUid;
    const std::optional<GroupEntity> group = co_await api.createGroup(records, ownerNickname, ownerUid);
    if (!guard)
        co_return std::nullopt;
    if (!group || group->gId.isEmpty()) {
        m_lastError = createGroupFailedText();
        notifyListeners();
        co_return std::nullopt;
    }
    m_groups.append(*group);
    const GroupEntity made = *group;
    Conversation conversation = co_await ensureGroupConversation(made);
    if (!guard)
        co_return std::nullopt;
    notifyListeners(Roster | Conversations);
    co_return conversation;
}

void SessionController::rememberMyGroupAdmin(const QString &groupId, bool isAdmin)
{
    for (GroupEntity &g : m_groups) {
        if (g.gId != groupId)
            continue;
        if (g.myIsAdmin == isAdmin)
            return;
        GroupEntity updated;
        updated.gId = g.gId;
        updated.gName = g.gName;
        updated.ownerUid = g.ownerUid;
        updated.myIsAdmin = isAdmin;
        g = updated;
        notifyListeners(Roster);
        return;
    }
}

QCoro::Task<QList<GroupMemberInfo>> SessionController::loadGroupMembers(QString groupId)
{
    GroupApi api(*m_rest);
    const GroupMemberPage page = co_await api.queryGroupMembers(groupId, 200, 0);
    co_return page.members;
}

// --- profile --------------------------------------------------------------------------

QCoro::Task<bool> SessionController::updateProfileText(QString text, int maxLength, int actionId, QString field,
                                                       QString logPrefix)
{
    if (!m_user)
        co_return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maxLength)
        co_return false;
    QPointer<SessionController> guard(this);
    const bool nickname = field == QStringLiteral("nickName");
    try {
        Json body = Json::object();
        if (nickname) {
            body["nickName"] = qv::json::utf8(trimmed);
            // The user's sex goes back unchanged; when it is unknown it is
            // left out rather than set to a guess.
            if (m_user->userSex && !m_user->userSex->isEmpty())
                body["sex"] = qv::json::utf8(*m_user->userSex);
            body["uid"] = qv::json::utf8(m_user->userUid);
        } else {
            body["uid"] = qv::json::utf8(m_user->userUid);
            body["whats_up"] = qv::json::utf8(trimmed);
        }
        const RestResponse reply = co_await m_rest->post(1008, 1, actionId, body);
        if (!guard)
            co_return false;
        if (!returnedOne(reply) || !m_user)
            co_return false;
        m_user = nickname ? m_user->copyWith(std::nullopt, trimmed)
                          : m_user->copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, trimmed);
        co_await persistLocalUser();
        if (!guard)
            co_return false;
        notifyListeners(SignIn);
        co_return true;
    } catch (const std::exception &e) {
        qv::log::line(qv::log::im(), u"", logPrefix + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> SessionController::updateNickname(QString name)
{
    co_return co_await updateProfileText(name, kMaxNicknameLength, 8, QStringLiteral("nickName"),
                                         QStringLiteral("updateNickname: "));
}

QCoro::Task<bool> SessionController::updateWhatsUp(QString text)
{
    co_return co_await updateProfileText(text, kMaxWhatsUpLength, 22, QStringLiteral("whats_up"),
                                         QStringLiteral("updateWhatsUp: "));
}

QCoro::Task<bool> SessionController::updateAvatarFromJpeg(QByteArray jpeg)
{
    if (!m_user || jpeg.isEmpty())
        co_return false;
    QPointer<SessionController> guard(this);
    const QString uid = m_user->userUid;
    const QString fileName = AvatarEncode::fileName(uid, jpeg);
    try {
        const bool uploaded = co_await m_rest->uploadAvatar(jpeg, fileName, uid);
        if (!guard || !uploaded || !m_user)
            co_return false;
        const QString oldAvatar = m_user->userAvatarFileName.value_or(QString());
        m_user = m_user->copyWith(std::nullopt, std::nullopt, std::nullopt, fileName);
        co_await persistLocalUser();
        if (!guard)
            co_return false;
        evictAvatarCache(uid, oldAvatar);
        notifyListeners(SignIn);
        co_return true;
    } catch (const std::exception &e) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("updateAvatarFromJpeg: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

// --- local history --------------------------------------------------------------------

QCoro::Task<void> SessionController::clearAllLocalChatHistory()
{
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
    const QStringList keys = m_env.prefs.keys();
    for (const QString &key : keys)
        if (key.startsWith(prefix))
            m_env.prefs.remove(key);
    m_env.prefs.remove(kRecentSearches);
    if (m_env.clearMediaCaches) {
        try {
            m_env.clearMediaCaches();
        } catch (const std::exception &e) {
            qv::log::line(qv::log::im(), u"", QStringLiteral("clearAllLocalChatHistory media: ") + QString::fromUtf8(e.what()));
        }
    }
    notifyListeners(Conversations | Messages);
}
