/*
 * Builds the group requests and reads their replies. Setting and membership changes fill a JSON
 * object and hand it to postMgr, which sends it under one job and tells an uncompleted call from
 * an answered one. Creation and the two queries post directly, because they decode the returnValue
 * into records, and they answer none or an empty page when that is not possible. The key names and
 * value types differ from action to action, so a body cannot be copied from one to another
 * unchecked.
 */
#include "app/im/api/group_api.h"

#include "app/im/api/reply_reading.h"
#include "app/im/rest/rest_client.h"

using qv::json::utf8;

// Gives a nested JSON array, whose entries are told apart by position alone, so the order of the
// three values is part of the request format.
Json memberRefsJson(const QList<GroupMemberRef> &members)
{
    Json list = Json::array();
    for (const GroupMemberRef &m : members)
        list.push_back(Json::array({utf8(m.groupId), utf8(m.userUid), utf8(m.nickname)}));
    return list;
}

// The arguments of these coroutines are taken by value: they then live in the coroutine frame
// across co_await, where a reference to a caller's temporary could dangle.
QCoro::Task<GroupApi::TextResult> GroupApi::postMgr(int actionId, Json data)
{
    const RestResponse r = co_await m_rest.post(1016, 24, actionId, data);
    // Must come before trimmedText, which answers none for any reply without success; an
    // uncompleted call would then look like an ordinary refusal.
    if (r.failed())
        co_return TextResult::failure(r.error);
    co_return trimmedText(r);
}

QCoro::Task<std::optional<GroupEntity>> GroupApi::createGroup(QList<NewGroupMember> members, QString ownerNickname,
                                                              QString ownerUid)
{
    Json list = Json::array();
    for (const NewGroupMember &m : members) {
        Json o = Json::object();
        // The key is sent as an explicit null; this call takes no group id.
        o["g_id"] = nullptr;
        o["user_uid"] = utf8(m.userUid);
        o["nickname"] = utf8(m.nickname);
        o["userAvatarFileName"] = m.userAvatarFileName ? Json(utf8(*m.userAvatarFileName)) : Json(nullptr);
        list.push_back(std::move(o));
    }
    Json data = Json::object();
    data["owner_uid"] = utf8(ownerUid);
    data["owner_nickname"] = utf8(ownerNickname);
    // The members travel as JSON text inside the data, unlike the nested array that memberRefsJson
    // gives for invitations and removals.
    data["members"] = qv::json::dump(list);
    const RestResponse r = co_await m_rest.post(1016, 24, 7, data);
    // A reply of "0" carries no group. An unsuccessful reply passes this test as empty text and
    // becomes none through decodedReturnValue below.
    if (trimmedText(r).value_or(QString()) == QLatin1String("0"))
        co_return std::nullopt;
    const std::optional<Json> value = decodedReturnValue(r);
    // Valid JSON of another kind, such as a number or a list, is also answered as none.
    if (!value || !value->is_object())
        co_return std::nullopt;
    co_return GroupEntity::fromJson(*value);
}

QCoro::Task<GroupApi::TextResult> GroupApi::modifyGroupName(QString modifyByUid, QString modifyByNickname,
                                                            QString groupName, QString gid)
{
    Json d = Json::object();
    d["modify_by_uid"] = utf8(modifyByUid);
    d["modify_by_nickname"] = utf8(modifyByNickname);
    d["group_name"] = utf8(groupName);
    d["gid"] = utf8(gid);
    co_return co_await postMgr(8, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::modifyMyNicknameInGroup(QString nicknameInGroup, QString gid,
                                                                    QString userUid)
{
    Json d = Json::object();
    d["nickname_ingroup"] = utf8(nicknameInGroup);
    d["gid"] = utf8(gid);
    d["user_uid"] = utf8(userUid);
    co_return co_await postMgr(9, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::modifyGroupNotice(QString notice, QString noticeUpdateUid, QString gid)
{
    Json d = Json::object();
    d["g_notice"] = utf8(notice);
    d["g_notice_updateuid"] = utf8(noticeUpdateUid);
    // The group id goes under "g_id" here and in transferGroupOwner and dismissGroup; the other
    // management calls of this class use "gid".
    d["g_id"] = utf8(gid);
    co_return co_await postMgr(22, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::removeGroupMembers(QString delOprUid, QString delOprNickname, QString gid,
                                                               QList<GroupMemberRef> members)
{
    Json d = Json::object();
    d["del_opr_uid"] = utf8(delOprUid);
    d["del_opr_nickname"] = utf8(delOprNickname);
    d["gid"] = utf8(gid);
    // Each entry repeats its own group id beside the "gid" of the request; nothing here checks
    // that they agree.
    d["members"] = memberRefsJson(members);
    co_return co_await postMgr(23, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::inviteMembers(QString inviteUid, QString inviteNickname,
                                                          QString inviteToGid, QList<GroupMemberRef> members)
{
    Json d = Json::object();
    // A fixed text "0", not a number; it does not depend on the arguments.
    d["src_from"] = "0";
    d["invite_uid"] = utf8(inviteUid);
    d["invite_nickname"] = utf8(inviteNickname);
    d["invite_to_gid"] = utf8(inviteToGid);
    d["members"] = memberRefsJson(members);
    co_return co_await postMgr(24, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::transferGroupOwner(QString oldOwnerUid, QString newOwnerUid,
                                                               QString newOwnerNickname, QString gid)
{
    Json d = Json::object();
    d["old_owner_uid"] = utf8(oldOwnerUid);
    d["new_owner_uid"] = utf8(newOwnerUid);
    d["new_owner_nickname"] = utf8(newOwnerNickname);
    d["g_id"] = utf8(gid);
    co_return co_await postMgr(25, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::dismissGroup(QString ownerUid, QString ownerNickname, QString gid)
{
    Json d = Json::object();
    d["owner_uid"] = utf8(ownerUid);
    d["owner_nickname"] = utf8(ownerNickname);
    d["g_id"] = utf8(gid);
    co_return co_await postMgr(26, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::setNoAddFriend(QString ownerUid, QString gid, bool noAddFriend)
{
    Json d = Json::object();
    d["owner_uid"] = utf8(ownerUid);
    d["gid"] = utf8(gid);
    // Sent as the number 1 or 0, not as a JSON boolean; "mute_all" and "is_admin" below follow the
    // same form.
    d["no_add_friend"] = noAddFriend ? 1 : 0;
    co_return co_await postMgr(27, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::setMsgRetentionDays(QString ownerUid, QString gid, int days)
{
    Json d = Json::object();
    d["owner_uid"] = utf8(ownerUid);
    d["gid"] = utf8(gid);
    // Sent as a number without a range check. GroupInfo holds the same setting, where 0 means no
    // automatic clearing.
    d["msg_retention_days"] = days;
    co_return co_await postMgr(30, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::setMuteAll(QString ownerUid, QString gid, bool muteAll)
{
    Json d = Json::object();
    d["owner_uid"] = utf8(ownerUid);
    d["gid"] = utf8(gid);
    d["mute_all"] = muteAll ? 1 : 0;
    co_return co_await postMgr(31, std::move(d));
}

QCoro::Task<GroupApi::TextResult> GroupApi::setGroupAdmin(QString ownerUid, QString gid, QString targetUid,
                                                          QString targetNickname, bool isAdmin)
{
    Json d = Json::object();
    d["owner_uid"] = utf8(ownerUid);
    d["gid"] = utf8(gid);
    d["target_uid"] = utf8(targetUid);
    d["target_nickname"] = utf8(targetNickname);
    d["is_admin"] = isAdmin ? 1 : 0;
    co_return co_await postMgr(32, std::move(d));
}

QCoro::Task<std::optional<GroupInfo>> GroupApi::queryGroupInfo(QString gid, QString myUserId)
{
    Json d = Json::object();
    d["gid"] = utf8(gid);
    // Without a user id the key is left out altogether instead of being sent empty.
    if (!myUserId.isEmpty())
        d["my_user_id"] = utf8(myUserId);
    // Action numbers count per job: 8 under job 25 is this query, while 8 under job 24 renames the
    // group.
    const RestResponse r = co_await m_rest.post(1016, 25, 8, d);
    // No separate failed() test is needed, since decodedReturnValue answers none for that case
    // too.
    const std::optional<Json> value = decodedReturnValue(r);
    if (!value || !value->is_object())
        co_return std::nullopt;
    co_return GroupInfo::fromJson(*value);
}

QCoro::Task<GroupMemberPage> GroupApi::queryGroupMembers(QString gid, int limit, int offset, QString keyword)
{
    Json d = Json::object();
    d["gid"] = utf8(gid);
    d["offset"] = offset;
    d["limit"] = limit;
    // Trimmed before the test, so a keyword of blanks alone counts as no keyword and adds no
    // filter.
    keyword = keyword.trimmed();
    if (!keyword.isEmpty())
        d["keyword"] = utf8(keyword);
    const RestResponse r = co_await m_rest.post(1016, 25, 9, d);
    GroupMemberPage page;
    const std::optional<Json> value = decodedReturnValue(r);
    // A failed query gives an empty page with a total of 0, which the caller cannot tell from a
    // group without matches.
    if (!value)
        co_return page;
    // The reply may be a bare array or an object with the array under "members". The pointer
    // refers into value, so value must stay alive and unchanged until the loop is done.
    const Json *list = value->is_array() ? &*value : nullptr;
    if (value->is_object())
        list = qv::json::find(*value, {"members"});
    if (list && list->is_array()) {
        for (const Json &item : *list) {
            if (item.is_object())
                page.members.append(GroupMemberInfo::fromJson(item));
        }
    }
    // The number of members read is the fallback total. An object with 20 members and a totalCount
    // of 57 gives 57; a bare array of 20 gives 20.
    page.totalCount = int(page.members.size());
    if (value->is_object()) {
        if (const std::optional<qint64> total = qv::json::optInteger(*value, {"totalCount"}))
            page.totalCount = int(*total);
    }
    co_return page;
}
