// One HTTP body as the messenger's REST envelope reply and as the replies of
// both account services: the envelope reader, the roster and group records, the
// partner account's profile and result readers, and token expiry.

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/core/models/friend_entity.h"
#include "app/core/models/group_entity.h"
#include "app/core/models/user_entity.h"
#include "app/im/account/halvento_auth_api.h"
#include "app/im/account/halvento_records.h"
#include "app/im/account/jwt_util.h"
#include "app/im/account/quorvex_auth_api.h"
#include "app/im/api/api_records.h"
#include "app/im/api/reply_reading.h"
#include "app/im/rest/rest_response.h"

namespace fuzz_rest_replies {

// Takes a whole reply or a decoded return value and runs each array item through all six record
// readers, whatever kind of record it holds. The list is either the value itself or the "data"
// member of an object: [{}] and {"data":[{}]} both give one item.
void readRecords(const Json &value)
{
    const Json *list = &value;
    if (value.is_object())
        if (const Json *data = qv::json::find(value, {"data"}))
            list = data;
    // An object without "data", or whose "data" is not an array, ends here with no reader called.
    if (!list->is_array())
        return;
    for (const Json &item : *list) {
        (void)FriendEntity::fromJson(item);
        (void)GroupEntity::fromJson(item);
        (void)UserEntity::fromJson(item);
        (void)FriendRequestEntity::fromJson(item);
        (void)GroupInfo::fromJson(item);
        (void)GroupMemberInfo::fromJson(item);
    }
}

QV_FUZZ_TARGET(rest_replies)
{
    qv::fuzz::quiet();
    const QByteArray body = qv::fuzz::bytes(data, size);
    // The same bytes go through the readers as a success, an unauthorised answer and a server
    // error, since the status is an input of its own. The error readers also get the reply decoded
    // under 200.
    for (const int status : {200, 401, 500}) {
        (void)QuorvexAuthApi::decodeReply(status, body);
        const Json reply = HalventoAuthApi::decodeReply(status, body);
        (void)HalventoAuthApi::errorText(reply);
        (void)HalventoAuthApi::grpcCode(reply);
        (void)LoginEntryConfig::fromHttp(status, qv::json::parse(body));
    }
    (void)RestResponse::httpError(500, body);
    const std::optional<Json> json = qv::json::parse(body);
    (void)JwtUtil::expiry(qv::fuzz::text(data, size));
    // Everything above takes arbitrary bytes; everything below needs a parsed value.
    if (!json)
        return 0;
    const RestResponse response = RestResponse::fromReply(*json);
    (void)response.returnValueAsString();
    (void)isYes(response);
    (void)trimmedText(response);
    if (const std::optional<Json> decoded = decodedReturnValue(response))
        readRecords(*decoded);
    readRecords(*json);
    if (const auto profile = HalventoProfile::tryParse(*json))
        (void)profile->toJson();
    // Here the whole body stands for one record, so these readers run only on an object.
    if (json->is_object()) {
        (void)HalventoProfile::fromJson(*json);
        (void)FriendEntity::fromJson(*json);
        (void)GroupInfo::fromJson(*json);
    }
    return 0;
}

} // namespace fuzz_rest_replies
