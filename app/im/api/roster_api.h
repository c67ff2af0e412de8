#pragma once

#include "app/core/models/user_entity.h"
#include "app/im/api/api_records.h"
#include "app/im/rest/api_result.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class RestClient;

// Friends and friend requests (processor 1008 of the REST envelope), and the
// three friend commands that travel over the IM connection.
//
// An unsuccessful reply never fails a call: yes/no operations answer false.
// A call that could not be completed (network, unreadable reply) is an error
// of the yes/no operations; searchUser and queryFriendRequests swallow it.
class RosterApi
{
public:
    // `rest` must outlive every call.
    explicit RosterApi(RestClient &rest) : m_rest(rest) {}

    QCoro::Task<ApiResult<bool>> deleteFriend(QString localUid, QString friendUid);
    // By e-mail address when the keyword holds "@", else by uid.
    QCoro::Task<std::optional<UserEntity>> searchUser(QString keyword, QString myUid);
    QCoro::Task<ApiResult<bool>> saveFriendRemark(QString remark, QString mobileNum, QString moreDesc,
                                                  QString userUid, QString friendUserUid);
    QCoro::Task<QList<FriendRequestEntity>> queryFriendRequests(QString uid);

    // IM friend commands to the server ("0"): -1 without a logged-in IM
    // connection (nothing is sent), else the data sender's code (0 = sent).
    // Without a greeting "desc" is null.
    static int sendAddFriendRequest(const std::optional<QString> &desc, const QString &friendUserUid,
                                    const QString &localUserUid);
    static int agreeFriendRequest(const QString &srcUserUid, const QString &localUserUid,
                                  const QString &localUserNickName);
    static int rejectFriendRequest(const QString &srcUserUid, const QString &localUserUid,
                                   const QString &localUserNickName);

    static constexpr int kTypeuAddFriend = 5;
    static constexpr int kTypeuAgreeFriend = 8;
    static constexpr int kTypeuRejectFriend = 9;

private:
    static int sendCommand(const Json &object, int typeu);

    RestClient &m_rest;
};
