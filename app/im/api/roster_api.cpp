/*
 * Handles friends and friend requests over two routes. Deleting, searching, saving remarks and
 * listing requests go through the REST client and wait for a reply. Adding, agreeing and rejecting
 * build a small JSON object and pass it to sendCommand, which checks the login and hands it to the
 * IM data sender; their result is a send code, not the other user's or the server's answer.
 */
#include "app/im/api/roster_api.h"

#include "app/im/api/reply_reading.h"

#include "app/im/im_client.h"
#include "app/im/local_data_sender.h"
#include "app/im/rest/rest_client.h"

#include <QUuid>

QCoro::Task<ApiResult<bool>> RosterApi::deleteFriend(QString localUid, QString friendUid)
{
    Json data = Json::object();
    data["local_uid"] = qv::json::utf8(localUid);
    data["friend_uid"] = qv::json::utf8(friendUid);
    const RestResponse r = co_await m_rest.post(1008, 5, 7, data);
    // Tested before isYes, which would turn an uncompleted call into a plain false, the same as a
    // refusal.
    if (r.failed())
        co_return ApiResult<bool>::failure(r.error);
    co_return isYes(r);
}

QCoro::Task<std::optional<UserEntity>> RosterApi::searchUser(QString keyword, QString myUid)
{
    Json data = Json::object();
    // The "@" decides both the flag and the key: "10023" is sent as use_mail "0" with friend_uid
    // "10023". The keyword is not trimmed here.
    const bool mail = keyword.contains(QLatin1Char('@'));
    data["use_mail"] = mail ? "1" : "0";
    data[mail ? "friend_mail" : "friend_uid"] = qv::json::utf8(keyword);
    data["my_uid"] = qv::json::utf8(myUid);
    const RestResponse r = co_await m_rest.post(1008, 3, 8, data);
    const std::optional<Json> value = decodedReturnValue(r);
    if (!value || !value->is_object())
        co_return std::nullopt;
    UserEntity user = UserEntity::fromJson(*value);
    // An object that yields no uid counts as not found, so a returned user has a non-empty uid.
    if (user.userUid.isEmpty())
        co_return std::nullopt;
    co_return user;
}

QCoro::Task<ApiResult<bool>> RosterApi::saveFriendRemark(QString remark, QString mobileNum, QString moreDesc,
                                                         QString userUid, QString friendUserUid)
{
    Json data = Json::object();
    data["remark"] = qv::json::utf8(remark);
    data["mobile_num"] = qv::json::utf8(mobileNum);
    data["more_desc"] = qv::json::utf8(moreDesc);
    data["user_uid"] = qv::json::utf8(userUid);
    data["friend_user_uid"] = qv::json::utf8(friendUserUid);
    const RestResponse r = co_await m_rest.post(1008, 2, 8, data);
    // As in deleteFriend, an error means the call was not completed, and false means the reply was
    // not a "1".
    if (r.failed())
        co_return ApiResult<bool>::failure(r.error);
    co_return isYes(r);
}

QCoro::Task<QList<FriendRequestEntity>> RosterApi::queryFriendRequests(QString uid)
{
    // The data is the bare uid as a JSON string, not an object as in the other calls here.
    const RestResponse r = co_await m_rest.post(1008, 4, 7, Json(qv::json::utf8(uid)));
    QList<FriendRequestEntity> out;
    const std::optional<Json> value = decodedReturnValue(r);
    // A failed query and a user without requests both end as an empty list.
    if (!value || !value->is_array())
        co_return out;
    // The server's order is kept; FriendReqUnreadStore::unreadCount needs newest first and would
    // miscount a re-sorted list.
    for (const Json &item : *value) {
        if (item.is_object())
            out.append(FriendRequestEntity::fromJson(item));
    }
    co_return out;
}

int RosterApi::sendCommand(const Json &object, int typeu)
{
    if (!ImClient::instance().isLoggedIn())
        return -1;
    // A new fingerprint is made for each send, so repeating a command gives a message with a
    // different one.
    const QString fingerprint = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return LocalDataSender::instance().sendCommonData(qv::json::dumpText(object), QStringLiteral("0"), fingerprint,
                                                      typeu);
}

int RosterApi::sendAddFriendRequest(const std::optional<QString> &desc, const QString &friendUserUid,
                                    const QString &localUserUid)
{
    Json o = Json::object();
    o["localUserUid"] = qv::json::utf8(localUserUid);
    o["friendUserUid"] = qv::json::utf8(friendUserUid);
    // A missing greeting becomes null, while an empty one is still sent as an empty text.
    o["desc"] = desc ? Json(qv::json::utf8(*desc)) : Json(nullptr);
    return sendCommand(o, kTypeuAddFriend);
}

int RosterApi::agreeFriendRequest(const QString &srcUserUid, const QString &localUserUid,
                                  const QString &localUserNickName)
{
    Json o = Json::object();
    o["srcUserUid"] = qv::json::utf8(srcUserUid);
    o["localUserUid"] = qv::json::utf8(localUserUid);
    o["localUserNickName"] = qv::json::utf8(localUserNickName);
    // Agreeing and rejecting send objects with the same keys; only the typeu, 8 here and 9 for a
    // rejection, tells them apart.
    return sendCommand(o, kTypeuAgreeFriend);
}

int RosterApi::rejectFriendRequest(const QString &srcUserUid, const QString &localUserUid,
                                   const QString &localUserNickName)
{
    Json o = Json::object();
    o["srcUserUid"] = qv::json::utf8(srcUserUid);
    o["localUserUid"] = qv::json::utf8(localUserUid);
    o["localUserNickName"] = qv::json::utf8(localUserNickName);
    return sendCommand(o, kTypeuRejectFriend);
}
