/*
 * Holds the signed-in user's friends and groups in memory, replaces them with the server's answers
 * and announces the change to the rest of the session. A full refresh runs from refreshProfiles
 * through reload, which loads friends and then groups, to announceNames; learnUnknown and
 * onGroupNotice load a single list and end the same way. Comparing the groups known before a
 * request with those in the answer yields the set of left groups. Friend requests are counted
 * apart, with a generation number that discards overtaken answers. Profile edits go to the server
 * first and change the local user only once it has accepted them.
 */
#include "app/im/session/roster_service.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/api/group_api.h"
#include "app/im/api/friend_req_unread_store.h"
#include "app/im/api/group_share_api.h"
#include "app/im/api/roster_api.h"
#include "app/im/session/avatar_encode.h"
#include "app/im/session/service_commons.h"
#include "app/im/session/sign_in_state.h"
#include "app/core/db/chat_mute_store.h"
#include "app/im/session/session_environment.h"
#include "app/media/media_url_helper.h"
#include "platform/log.h"

#include <QPointer>

#include <algorithm>

#include <exception>

namespace {

QString createGroupFailedText()
{
    return AppStrings::s(QStringLiteral("session.createGroupFailed"));
}
// Used twice: refreshProfiles applies it to the roster as a whole, learnUnknown to each unknown id
// separately.
constexpr qint64 kRosterThrottleMs = 12'000;
// Both limits are compared with QString::size(), which counts UTF-16 units, so an emoji outside
// the basic plane uses up two.
constexpr int kMaxNicknameLength = 20;
constexpr int kMaxWhatsUpLength = 50;

// The reply's list of objects; none for an unsuccessful reply or an empty
// return value (the previous lists stay).
std::optional<QList<Json>> rosterList(const RestResponse &reply)
{
    if (!reply.success || reply.returnValue.is_null())
        return std::nullopt;
    Json list = reply.returnValue;
    // The return value may be the array itself or a string holding the array as JSON text. A blank
    // string or text that does not parse counts as no answer, while "[]" decodes to an empty list
    // that does replace the previous one.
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
    // Entries that are not objects are dropped rather than failing the whole reply: [{...}, 5]
    // gives a list of one.
    for (const Json &item : list)
        if (item.is_object())
            out.append(item);
    return out;
}

bool returnedOne(const RestResponse &reply)
{
    // Success of the call is not enough; the server must also return "1". Surrounding blanks are
    // ignored, and a missing value becomes an empty string and fails.
    return reply.success && reply.returnValueAsString().value_or(QString()).trimmed() == QStringLiteral("1");
}

} // namespace

RosterService::RosterService(ServiceCommons &commons, SignInState &signIn, QObject *parent)
    : QObject(parent),
      m_commons(commons),
      m_signIn(signIn)
{
    m_timer.setSingleShot(false);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Ticks that come too soon after another refresh are stopped by the throttle in
    // refreshProfiles.
    connect(&m_timer, &QTimer::timeout, this, [this]() { refreshProfiles(); });
    connect(&commons, &ServiceCommons::changing, this, [this](unsigned what) {
        // The argument is a set of flags, so a notice that combines Roster with other parts is
        // passed on as well.
        if (what & ServiceCommons::Roster)
            Q_EMIT changed();
    });
}

// Call this only after the new lists are in place, since listeners may look names up through
// nameOf while the signal is being delivered.
void RosterService::announceNames()
{
    Q_EMIT namesReloaded();
    m_commons.notify(ServiceCommons::Roster | ServiceCommons::Conversations);
}

const SessionEnvironment &RosterService::env() const
{
    return m_commons.environment();
}

// The pointer leads into m_groups and is valid only until that list changes. Do not keep it across
// a co_await: loadGroups may replace the list meanwhile.
const GroupEntity *RosterService::groupById(const QString &id) const
{
    for (const GroupEntity &g : m_groups)
        if (g.gId == id)
            return &g;
    return nullptr;
}

// No value means the id is not in the roster, which differs from an entry with an empty name.
std::optional<QString> RosterService::nameOf(bool isGroup, const QString &id) const
{
    if (isGroup) {
        if (const GroupEntity *g = groupById(id))
            return g->gName;
        return std::nullopt;
    }
    for (const FriendEntity &f : m_friends)
        if (f.userUid == id)
            return f.displayName();
    return std::nullopt;
}

void RosterService::setRoster(QList<FriendEntity> friends, QList<GroupEntity> groups)
{
    m_friends = std::move(friends);
    m_groups = std::move(groups);
}

void RosterService::clear()
{
    stopTimer();
    m_friends.clear();
    m_groups.clear();
    m_leftGroups.clear();
    m_unknownLookups.clear();
    m_answeredRequests.clear();
    m_unreadRequests = 0;
    // A friend request query still under way belongs to the session being cleared. Raising the
    // generation makes refreshFriendRequests drop its answer instead of writing an old count over
    // the zero above.
    ++m_requestsGeneration;
}

void RosterService::markGroupLeft(const QString &groupId)
{
    if (groupId.isEmpty() || m_leftGroups.contains(groupId))
        return;
    m_leftGroups.insert(groupId);
    m_commons.notify(ServiceCommons::Roster);
}

// The result says only that the service outlived both waits. It is true even when the server gave
// no usable list, in which case the previous list stays.
QCoro::Task<bool> RosterService::reload(QString uid)
{
    QPointer<RosterService> guard(this);
    // Stamped before the first request, not after the last, so a refresh asked for while this one
    // is running is already held back by the throttle.
    m_lastRefresh = m_commons.nowMs();
    co_await loadFriends(uid);
    if (!guard)
        co_return false;
    co_await loadGroups(uid);
    co_return bool(guard);
}

std::optional<QString> RosterService::renameFriend(const QString &uid, const std::optional<QString> &nickname)
{
    if (!nickname || nickname->isEmpty())
        return std::nullopt;
    // An unknown friend or an unchanged nickname returns nothing, which tells the caller that
    // there is no new name to show. On a change the display name is returned, not the nickname
    // passed in.
    auto it = std::find_if(m_friends.begin(), m_friends.end(), [&](const FriendEntity &f) { return f.userUid == uid; });
    if (it == m_friends.end() || it->nickname == *nickname)
        return std::nullopt;
    *it = it->copyWith(*nickname);
    return it->displayName();
}

// A friend request to the user, or the answer to one of theirs: the roster is
// read again at once (not at the next poll), so the requester sees the new
// friend as soon as it is accepted. The message's body is not trusted: only
// the server's roster and request list count.
QCoro::Task<void> RosterService::onFriendCommand(qint64 typeu)
{
    QPointer<RosterService> guard(this);
    if (typeu == RosterApi::kTypeuAddFriend) {
        // A new request (perhaps again from someone declined before).
        m_answeredRequests.clear();
        co_await refreshFriendRequests();
        if (!guard)
            co_return;
    } else {
        // Forgetting the last refresh lets this one through even when the timer refreshed a moment
        // ago; otherwise an accepted friend could be missing until a later poll.
        m_lastRefresh.reset();
        QCoro::Task<void> refreshed = refreshProfiles();
        co_await refreshed;
        if (!guard)
            co_return;
    }
    Q_EMIT friendRequestsChanged();
}

QCoro::Task<void> RosterService::learnUnknown(bool isGroup, QString id)
{
    if (!m_signIn.user() || m_signIn.user()->userUid.isEmpty() || id.isEmpty())
        co_return;
    // The prefix keeps a group and a friend with the same id from sharing one throttle entry.
    const QString key = (isGroup ? QStringLiteral("g:") : QStringLiteral("f:")) + id;
    const qint64 at = m_commons.nowMs();
    const auto last = m_unknownLookups.constFind(key);
    if (last != m_unknownLookups.cend() && at - *last < kRosterThrottleMs)
        co_return;
    // Recorded before the request goes out, so a run of messages from one unknown sender asks
    // once. After a lookup at 0 s, one at 5 s is skipped and one at 12 s asks again, because 12000
    // is not below the limit.
    m_unknownLookups.insert(key, at);
    QPointer<RosterService> guard(this);
    const QString me = m_signIn.user()->userUid;
    if (isGroup)
        co_await loadGroups(me);
    else
        co_await loadFriends(me);
    if (!guard)
        co_return;
    announceNames();
}

QCoro::Task<void> RosterService::refreshFriendRequests()
{
    if (!m_signIn.user() || m_signIn.user()->userUid.isEmpty())
        co_return;
    QPointer<RosterService> guard(this);
    const QString uid = m_signIn.user()->userUid;
    // Queries may overlap. If a first call takes generation 1 and a second takes 2, the answer to
    // the first no longer matches m_requestsGeneration and is dropped, even when it arrives last.
    const int generation = ++m_requestsGeneration;
    QCoro::Task<QList<FriendRequestEntity>> query = RosterApi(m_commons.restClient()).queryFriendRequests(uid);
    const QList<FriendRequestEntity> requests = co_await query;
    if (!guard || generation != m_requestsGeneration)
        co_return;
    const qint64 watermark = FriendReqUnreadStore(env().prefs).readWatermark(uid);
    const int unread = FriendReqUnreadStore::unreadCount(pendingRequests(requests), watermark);
    // Listeners are told only when the number changes, so repeated polls with the same result stay
    // silent.
    if (unread == m_unreadRequests)
        co_return;
    m_unreadRequests = unread;
    m_commons.notify(ServiceCommons::Roster);
}

void RosterService::requestAnswered(const QString &uid)
{
    // Recorded before the signal and the new query, because the server's list may still contain
    // the request. pendingRequests filters it out until a new add-friend command empties the set.
    m_answeredRequests.insert(uid);
    Q_EMIT friendRequestsChanged();
    refreshFriendRequests();
}

QList<FriendRequestEntity> RosterService::pendingRequests(QList<FriendRequestEntity> requests) const
{
    if (m_answeredRequests.isEmpty())
        return requests;
    requests.removeIf([this](const FriendRequestEntity &r) { return m_answeredRequests.contains(r.userUid); });
    return requests;
}

QCoro::Task<void> RosterService::onGroupNotice(QString groupId)
{
    if (!m_signIn.user() || m_signIn.user()->userUid.isEmpty())
        co_return;
    QPointer<RosterService> guard(this);
    const QString uid = m_signIn.user()->userUid;
    // Passing false means that a group missing from this answer leaves m_groups without being
    // marked as left. The throttle is neither consulted nor restarted here.
    co_await loadGroups(uid, false);
    if (!guard)
        co_return;
    announceNames();
    // Sent last, so a listener handling the notice already finds the reloaded group list.
    Q_EMIT groupNoticed(groupId);
}

QCoro::Task<void> RosterService::refreshProfiles()
{
    if (!m_signIn.user())
        co_return;
    const qint64 at = m_commons.nowMs();
    if (m_lastRefresh && at - *m_lastRefresh < kRosterThrottleMs)
        co_return;
    QPointer<RosterService> guard(this);
    // Copied before the wait, because the signed-in user may change or be cleared while the
    // requests run.
    const QString uid = m_signIn.user()->userUid;
    const bool alive = co_await reload(uid);
    if (!alive || !guard)
        co_return;
    announceNames();
}

void RosterService::startTimer()
{
    m_timer.stop();
    m_timer.start(refreshIntervalMs);
}

void RosterService::stopTimer()
{
    m_timer.stop();
    // With no last refresh remembered, the first refreshProfiles after a stop is never throttled.
    m_lastRefresh.reset();
}

QCoro::Task<std::optional<QList<Json>>> RosterService::fetchList(int processorId, int jobDispatchId, int actionId,
                                                                QString uid)
{
    QPointer<RosterService> guard(this);
    const Json body = qv::json::utf8(uid);
    const RestResponse reply = co_await m_commons.restClient().post(processorId, jobDispatchId, actionId, body);
    // No value stands both for a service that is gone and for a reply without a usable list.
    // loadFriends and loadGroups return at once in either case, which is why they touch members
    // after this wait without a guard of their own.
    if (!guard)
        co_return std::nullopt;
    // A successful empty list ("[]") is an answer: the user has none.
    co_return rosterList(reply);
}

QCoro::Task<void> RosterService::loadFriends(QString uid)
{
    const std::optional<QList<Json>> list = co_await fetchList(1008, 2, 7, uid);
    if (!list)
        co_return;
    // The avatar names must be collected before m_friends is replaced, since the comparison below
    // needs the old ones.
    QHash<QString, QString> previous;
    for (const FriendEntity &f : std::as_const(m_friends))
        previous.insert(f.userUid, f.userAvatarFileName.value_or(QString()));
    QList<FriendEntity> decoded;
    for (const Json &item : *list)
        decoded.append(FriendEntity::fromJson(item));
    m_friends = decoded;
    for (const FriendEntity &f : std::as_const(decoded)) {
        const QString avatar = f.userAvatarFileName.value_or(QString());
        // A friend seen for the first time or whose avatar name changed has cached pictures
        // dropped. Going from "a.jpg" to "b.jpg" evicts the address without a name and the one for
        // "a.jpg"; a new friend has no old name, so only the first. Unchanged friends keep their
        // cache.
        const auto known = previous.constFind(f.userUid);
        if (known == previous.cend() || *known != avatar)
            evictAvatarCache(f.userUid, known == previous.cend() ? QString() : *known);
    }
}

QCoro::Task<void> RosterService::loadGroups(QString uid, bool judgeLeft)
{
    // The groups the user was in or had a chat with when the request left: one
    // the answer no longer holds was left (or the user was removed, or it was
    // dismissed). A chat of a group joined after the request left is not judged.
    QSet<QString> known;
    for (const GroupEntity &g : std::as_const(m_groups))
        known.insert(g.gId);
    // On a first load m_groups may still be empty, and then only the groups supplied by this
    // optional callback can show that one was left.
    if (m_groupChats)
        known.unite(m_groupChats());
    const std::optional<QList<Json>> list = co_await fetchList(1016, 25, 7, uid);
    if (!list)
        co_return;
    QList<GroupEntity> decoded;
    QSet<QString> present;
    for (const Json &item : *list) {
        decoded.append(GroupEntity::fromJson(item));
        present.insert(decoded.constLast().gId);
    }
    m_groups = decoded;
    // With A, B and C known and an answer of A, C and D, B is marked as left. An answer that never
    // came returned earlier, so a failed request marks nothing.
    for (const QString &gid : std::as_const(known))
        if (judgeLeft && !present.contains(gid))
            m_leftGroups.insert(gid);
    for (const QString &gid : std::as_const(present)) {
        // remove() returns false for a group that was not marked, so the error check below runs
        // only for groups the user has come back to. It clears the error only when it concerns
        // this very group's conversation.
        if (!m_leftGroups.remove(gid))
            continue;
        // A member again: "you are no longer in this group" is no longer true.
        if (m_signIn.lastErrorIs(QStringLiteral("chat.groupLeft"))
            && m_signIn.lastErrorConversation() == ChatMuteStore::keyOf(AlarmType::Group, gid)) {
            m_signIn.setLastError(std::nullopt);
            m_commons.notify(ServiceCommons::SignIn);
        }
    }
}

void RosterService::evictAvatarCache(const QString &uid, const QString &oldAvatar)
{
    // The callback is optional; without one there is no cache to clear. Its exceptions stop here
    // so that a failed eviction cannot break off the roster load or avatar change that called it.
    if (!env().evictCachedImage)
        return;
    try {
        env().evictCachedImage(MediaUrlHelper::avatarUrl(uid));
        if (!oldAvatar.isEmpty())
            env().evictCachedImage(MediaUrlHelper::avatarUrl(uid, oldAvatar));
    } catch (const std::exception &) {
        // A picture that cannot be dropped is fetched again when it goes stale.
    }
}

// --- groups ---------------------------------------------------------------------------

QCoro::Task<std::optional<GroupEntity>> RosterService::createGroup(QList<FriendEntity> members)
{
    if (!m_signIn.user() || members.isEmpty())
        co_return std::nullopt;
    QPointer<RosterService> guard(this);
    // A copy, because the user's entry in m_signIn may be replaced while the request is under way.
    const UserEntity me = *m_signIn.user();
    QList<NewGroupMember> records;
    // Each member under their own nickname: a remark is the user's private
    // name for a friend and never leaves the device (the server names the
    // group after these).
    for (const FriendEntity &f : std::as_const(members))
        records.append({f.userUid, f.nickname, f.userAvatarFileName});
    records.append({me.userUid, me.nickname, me.userAvatarFileName});
    GroupApi api(m_commons.restClient());
    const QString ownerNickname = me.nickname;
    const QString ownerUid = me.userUid;
    const std::optional<GroupEntity> group = co_await api.createGroup(records, ownerNickname, ownerUid);
    if (!guard)
        co_return std::nullopt;
    // A group without an id is treated as a failure: it could not be found by groupById or
    // addressed by a message.
    if (!group || group->gId.isEmpty()) {
        m_signIn.setLastError(createGroupFailedText());
        m_commons.notify();
        co_return std::nullopt;
    }
    // Added at once so that groupById and nameOf know the group before the next load. No notice is
    // sent here; the caller receives the group.
    m_groups.append(*group);
    co_return group;
}

void RosterService::rememberMyGroupAdmin(const QString &groupId, bool isAdmin)
{
    for (GroupEntity &g : m_groups) {
        if (g.gId != groupId)
            continue;
        // An unchanged flag sends no notice, and a group not in the list is ignored. The flag
        // matters beyond display: RevokeService reads it when deciding who may take messages back.
        if (g.myIsAdmin == isAdmin)
            return;
        GroupEntity updated;
        updated.gId = g.gId;
        updated.gName = g.gName;
        updated.ownerUid = g.ownerUid;
        updated.myIsAdmin = isAdmin;
        g = updated;
        m_commons.notify(ServiceCommons::Roster);
        return;
    }
}

QCoro::Task<QList<GroupMemberInfo>> RosterService::loadGroupMembers(QString groupId)
{
    GroupApi api(m_commons.restClient());
    const GroupMemberPage page = co_await api.queryGroupMembers(groupId, 200, 0);
    co_return page.members;
}

QCoro::Task<std::optional<QString>> RosterService::markGroupShare(QString groupId, QString sourceFp)
{
    GroupShareApi api(m_commons.restClient());
    const GroupShareApi::TextResult result = co_await api.mark(groupId, sourceFp);
    // Two layers become one: a failed call gives no value, and a successful one passes on its own
    // optional text, which may be absent too.
    co_return result ? result.value() : std::nullopt;
}

// --- profile --------------------------------------------------------------------------

QCoro::Task<bool> RosterService::updateProfileText(QString text, int maxLength, int actionId, QString field,
                                                       QString logPrefix)
{
    if (!m_signIn.user())
        co_return false;
    // The length is measured after trimming, so blanks around a nickname of 20 units do not make
    // it too long, and a text of blanks only is refused without a request.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > maxLength)
        co_return false;
    QPointer<RosterService> guard(this);
    const bool nickname = field == QStringLiteral("nickName");
    try {
        Json body = Json::object();
        if (nickname) {
            body["nickName"] = qv::json::utf8(trimmed);
            // The user's sex goes back unchanged; when it is unknown it is
            // left out rather than set to a guess.
            if (m_signIn.user()->userSex && !m_signIn.user()->userSex->isEmpty())
                body["sex"] = qv::json::utf8(*m_signIn.user()->userSex);
            body["uid"] = qv::json::utf8(m_signIn.user()->userUid);
        } else {
            body["uid"] = qv::json::utf8(m_signIn.user()->userUid);
            body["whats_up"] = qv::json::utf8(trimmed);
        }
        const RestResponse reply = co_await m_commons.restClient().post(1008, 1, actionId, body);
        if (!guard)
            co_return false;
        // The user is checked again because a sign-out during the wait leaves nobody to update,
        // even though the server accepted the change.
        if (!returnedOne(reply) || !m_signIn.user())
            co_return false;
        // The argument's position selects the field: the second is the nickname, the fifth the
        // status text. The user is replaced in memory, then saved, and only then announced, so
        // listeners read the new value.
        m_signIn.replaceUser(nickname ? m_signIn.user()->copyWith(std::nullopt, trimmed)
                                       : m_signIn.user()->copyWith(std::nullopt, std::nullopt, std::nullopt,
                                                                    std::nullopt, trimmed));
        co_await m_signIn.persistLocalUser();
        if (!guard)
            co_return false;
        m_commons.notify(ServiceCommons::SignIn);
        co_return true;
    } catch (const std::exception &e) {
        qv::log::line(qv::log::im(), u"", logPrefix + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> RosterService::updateNickname(QString name)
{
    co_return co_await updateProfileText(name, kMaxNicknameLength, 8, QStringLiteral("nickName"),
                                         QStringLiteral("updateNickname: "));
}

QCoro::Task<bool> RosterService::updateWhatsUp(QString text)
{
    co_return co_await updateProfileText(text, kMaxWhatsUpLength, 22, QStringLiteral("whats_up"),
                                         QStringLiteral("updateWhatsUp: "));
}

QCoro::Task<bool> RosterService::updateAvatarFromJpeg(QByteArray jpeg)
{
    if (!m_signIn.user() || jpeg.isEmpty())
        co_return false;
    QPointer<RosterService> guard(this);
    const QString uid = m_signIn.user()->userUid;
    const QString fileName = AvatarEncode::fileName(uid, jpeg);
    try {
        const bool uploaded = co_await m_commons.restClient().uploadAvatar(jpeg, fileName, uid);
        if (!guard || !uploaded || !m_signIn.user())
            co_return false;
        // Read before replaceUser overwrites it; afterwards the address of the old picture could
        // no longer be built for evictAvatarCache.
        const QString oldAvatar = m_signIn.user()->userAvatarFileName.value_or(QString());
        m_signIn.replaceUser(m_signIn.user()->copyWith(std::nullopt, std::nullopt, std::nullopt, fileName));
        co_await m_signIn.persistLocalUser();
        if (!guard)
            co_return false;
        evictAvatarCache(uid, oldAvatar);
        m_commons.notify(ServiceCommons::SignIn);
        co_return true;
    } catch (const std::exception &e) {
        qv::log::line(qv::log::im(), u"", QStringLiteral("updateAvatarFromJpeg: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

