#pragma once

#include "app/core/models/group_entity.h"
#include "app/im/api/api_records.h"
#include "app/im/rest/api_result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class RestClient;

// Group creation, settings and members (processor 1016 of the REST envelope).
//
// Management calls (job 24) answer the trimmed returnValue text of a success,
// none for an unsuccessful reply; callers treat any text as done. A call that
// could not be completed is an error. Queries swallow every error and answer
// none or an empty result.
class GroupApi
{
public:
    using TextResult = ApiResult<std::optional<QString>>;

    // `rest` must outlive every call.
    explicit GroupApi(RestClient &rest) : m_rest(rest) {}

    QCoro::Task<std::optional<GroupEntity>> createGroup(QList<NewGroupMember> members, QString ownerNickname,
                                                        QString ownerUid);
    QCoro::Task<TextResult> modifyGroupName(QString modifyByUid, QString modifyByNickname, QString groupName,
                                            QString gid);
    QCoro::Task<TextResult> modifyMyNicknameInGroup(QString nicknameInGroup, QString gid, QString userUid);
    QCoro::Task<TextResult> modifyGroupNotice(QString notice, QString noticeUpdateUid, QString gid);
    QCoro::Task<TextResult> removeGroupMembers(QString delOprUid, QString delOprNickname, QString gid,
                                               QList<GroupMemberRef> members);
    QCoro::Task<TextResult> inviteMembers(QString inviteUid, QString inviteNickname, QString inviteToGid,
                                          QList<GroupMemberRef> members);
    QCoro::Task<TextResult> transferGroupOwner(QString oldOwnerUid, QString newOwnerUid, QString newOwnerNickname,
                                               QString gid);
    QCoro::Task<TextResult> dismissGroup(QString ownerUid, QString ownerNickname, QString gid);
    QCoro::Task<TextResult> setNoAddFriend(QString ownerUid, QString gid, bool noAddFriend);
    QCoro::Task<TextResult> setMsgRetentionDays(QString ownerUid, QString gid, int days);
    QCoro::Task<TextResult> setMuteAll(QString ownerUid, QString gid, bool muteAll);
    QCoro::Task<TextResult> setGroupAdmin(QString ownerUid, QString gid, QString targetUid, QString targetNickname,
                                          bool isAdmin);

    QCoro::Task<std::optional<GroupInfo>> queryGroupInfo(QString gid, QString myUserId);
    QCoro::Task<GroupMemberPage> queryGroupMembers(QString gid, int limit, int offset = 0, QString keyword = {});

    // The management sender of job 24: posts `data`, answers the trimmed text.
    QCoro::Task<TextResult> postMgr(int actionId, Json data);

private:
    RestClient &m_rest;
};

// The members list of invite and remove requests: [group id, uid, nickname] per member.
Json memberRefsJson(const QList<GroupMemberRef> &members);
