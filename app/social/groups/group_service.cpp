/*
 * Carries out the reads and edits of one group for the signed-in user, sending requests through
 * its API object and taking identity, friends and mutes from the port. Each edit returns the
 * server's reply code, or nullopt when there is no session or the request failed;
 * GroupRules::feedbackFor() turns that into text. details() also stores what it read, and the
 * edits that send an operator nickname take it from there, so run it first if the group alias
 * should be used. Requests are coroutines, and the service may be destroyed while one is
 * suspended.
 */
#include "app/social/groups/group_service.h"

#include "app/im/api/group_api.h"
#include "app/social/groups/group_rules.h"
#include "app/social/groups/group_port.h"

namespace {

// Folds every kind of failed request into nullopt, so callers tell "no answer" from a refusal such
// as "2" without seeing the API's error type.
GroupService::Reply replyOf(const GroupApi::TextResult &result)
{
    return result.ok() ? *result : std::nullopt;
}

} // namespace

GroupService::GroupService(GroupPort &session, QString gid, QObject *parent)
    : QObject(parent), m_session(&session), m_api(session.restClient()), m_gid(std::move(gid))
{
    connect(&session, &GroupPort::changed, this, &GroupService::sessionChanged);
    // The port reports changes of any group; only those of this service's own group are passed on,
    // and without the id.
    connect(&session, &GroupPort::groupChanged, this, [this](const QString &groupId) {
        if (groupId == m_gid)
            Q_EMIT groupChanged();
    });
}

QString GroupService::memberName(const GroupMemberInfo &member) const
{
    return GroupRules::shownName(member, friends());
}

bool GroupService::hasLeft() const
{
    return m_session && m_session->hasLeftGroup(m_gid);
}

QString GroupService::myUid() const
{
    return m_session ? m_session->myUid() : QString();
}

QString GroupService::myToken() const
{
    return m_session ? m_session->myToken() : QString();
}

std::optional<UserEntity> GroupService::user() const
{
    return m_session ? m_session->user() : std::nullopt;
}

QList<FriendEntity> GroupService::friends() const
{
    return m_session ? m_session->friends() : QList<FriendEntity>();
}

// Uses the alias from the last details() read. Before the first read, or after one that returned
// nothing, the user's own nickname is used, and "" when nobody is signed in.
QString GroupService::myNicknameInGroup() const
{
    const std::optional<UserEntity> me = user();
    return GroupRules::myNicknameInGroup(m_details, me ? me->nickname : QString());
}

bool GroupService::isDone(const Reply &reply)
{
    // A missing reply becomes an empty string, which is not "1", so a failed request never counts
    // as done.
    return reply.value_or(QString()) == QLatin1String(GroupRules::kDone);
}

// --- reads ---------------------------------------------------------------------------------

QCoro::Task<std::optional<GroupInfo>> GroupService::details()
{
    QPointer<GroupService> self(this);
    if (!m_session)
        co_return std::nullopt;
    const std::optional<GroupInfo> info = co_await m_api.queryGroupInfo(m_gid, myUid());
    // After the await `this` may be gone, so no member may be touched before this test. The caller
    // still gets the result.
    if (!self)
        co_return info;
    // Stored even when empty: a failed read drops the earlier details, and with them the alias
    // that myNicknameInGroup() returns.
    m_details = info;
    // The port is tested again because it may have gone away during the request. Without details
    // the remembered admin flag stays as it was.
    if (info && m_session)
        m_session->rememberMyGroupAdmin(m_gid, info->myIsAdmin);
    co_return info;
}

// Loads one page of 20; `offset` is the number of rows to skip, so the second page starts at 20.
QCoro::Task<GroupMemberPage> GroupService::members(int offset)
{
    if (!m_session)
        co_return GroupMemberPage{};
    co_return co_await m_api.queryGroupMembers(m_gid, GroupRules::kMemberPageSize, offset);
}

QCoro::Task<QList<GroupMemberInfo>> GroupService::otherMembers()
{
    if (!m_session)
        co_return QList<GroupMemberInfo>();
    // The uid is read before the await, and afterwards only locals are used, so the rest works
    // even if the service was destroyed meanwhile. A single page of up to 200 rows is read, with
    // the user's own row taken out.
    const QString me = myUid();
    const GroupMemberPage page = co_await m_api.queryGroupMembers(m_gid, GroupRules::kAdminPageSize);
    co_return GroupRules::othersThan(page.members, me);
}

QCoro::Task<QList<GroupMemberInfo>> GroupService::searchOtherMembers(QString keyword)
{
    QPointer<GroupService> self(this);
    const QString me = myUid();
    QList<GroupMemberInfo> results;
    int offset = 0;
    // `self` comes first because after an await the other members can be read only if the service
    // still exists. The cap is tested between pages, so it stops further requests but does not
    // trim the list: 199 rows still lead to another page.
    while (self && m_session && results.size() < GroupRules::kSearchCap) {
        const GroupMemberPage p = co_await m_api.queryGroupMembers(m_gid, GroupRules::kSearchPageSize, offset, keyword);
        results.append(GroupRules::othersThan(p.members, me));
        const int size = int(p.members.size());
        // A short page is the last one, and the total saves an empty request when the last page is
        // full: with 100 matches, 50 + 50 >= 100 ends the loop after two pages.
        if (size < GroupRules::kSearchPageSize || offset + size >= p.totalCount)
            break;
        // Advances by the rows received, not by those kept. Counting without the user's own row
        // would start the next page one row too early and return a member twice.
        offset += size;
    }
    co_return results;
}

// --- the local mute and the roster ---------------------------------------------------------

bool GroupService::isMuted() const
{
    // The mute is looked up by alarm type and gid together; setMuted() has to use the same pair
    // for its change to be seen here.
    return m_session && m_session->isConversationMuted(GroupRules::kAlarmTypeGroup, m_gid);
}

QCoro::Task<void> GroupService::setMuted(bool muted)
{
    if (m_session)
        co_await m_session->setConversationMuted(GroupRules::kAlarmTypeGroup, m_gid, muted);
}

QCoro::Task<void> GroupService::refreshRoster()
{
    if (m_session)
        co_await m_session->refreshRosterAndOffline();
}

// --- membership and profile edits --------------------------------------------------------

QCoro::Task<GroupService::Reply> GroupService::invite(QList<FriendEntity> friends)
{
    if (!m_session)
        co_return std::nullopt;
    QList<GroupMemberRef> refs;
    for (const FriendEntity &f : friends)
        refs.append({m_gid, f.userUid, f.displayName()});
    co_return replyOf(co_await m_api
                          .inviteMembers(myUid(), myNicknameInGroup(), m_gid, refs));
}

QCoro::Task<GroupService::Reply> GroupService::remove(GroupMemberInfo member)
{
    if (!m_session)
        co_return std::nullopt;
    const QList<GroupMemberRef> refs{GroupMemberRef{m_gid, member.userUid, QString()}};
    co_return replyOf(co_await m_api
                          .removeGroupMembers(myUid(), myNicknameInGroup(), m_gid, refs));
}

// Leaving is a removal in which the user is both operator and target. Uid and nickname are read
// once so that both places carry the same values.
QCoro::Task<GroupService::Reply> GroupService::leave()
{
    if (!m_session)
        co_return std::nullopt;
    const QString me = myUid();
    const QString nick = myNicknameInGroup();
    const QList<GroupMemberRef> refs{GroupMemberRef{m_gid, me, nick}};
    co_return replyOf(co_await m_api.removeGroupMembers(me, nick, m_gid, refs));
}

// Sends the alias but leaves the stored details alone, so myNicknameInGroup() returns the earlier
// one until details() runs again.
QCoro::Task<GroupService::Reply> GroupService::setMyAlias(QString alias)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api.modifyMyNicknameInGroup(alias, m_gid, myUid()));
}

QCoro::Task<GroupService::Reply> GroupService::rename(QString name)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api
                          .modifyGroupName(myUid(), myNicknameInGroup(), name, m_gid));
}

QCoro::Task<GroupService::Reply> GroupService::setNotice(QString notice)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api.modifyGroupNotice(notice, myUid(), m_gid));
}

// --- administration ----------------------------------------------------------------------

QCoro::Task<GroupService::Reply> GroupService::setMuteAll(bool value)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api.setMuteAll(myUid(), m_gid, value));
}

QCoro::Task<GroupService::Reply> GroupService::setNoAddFriend(bool value)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api.setNoAddFriend(myUid(), m_gid, value));
}

QCoro::Task<GroupService::Reply> GroupService::setRetentionDays(int days)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api.setMsgRetentionDays(myUid(), m_gid, days));
}

QCoro::Task<GroupService::Reply> GroupService::setAdmin(GroupMemberInfo member, bool value)
{
    if (!m_session)
        co_return std::nullopt;
    // Sends GroupRules::displayName(), not memberName(): the latter may be the user's own remark
    // about a friend, which would then go out as the member's name. transferOwner() does the same.
    co_return replyOf(co_await m_api
                          .setGroupAdmin(myUid(), m_gid, member.userUid, GroupRules::displayName(member), value));
}

QCoro::Task<GroupService::Reply> GroupService::transferOwner(GroupMemberInfo member)
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api
                          .transferGroupOwner(myUid(), member.userUid, GroupRules::displayName(member), m_gid));
}

QCoro::Task<GroupService::Reply> GroupService::dismiss()
{
    if (!m_session)
        co_return std::nullopt;
    co_return replyOf(co_await m_api.dismissGroup(myUid(), myNicknameInGroup(), m_gid));
}
