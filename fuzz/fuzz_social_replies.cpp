// One body as a moments service reply and as a group's shared-materials
// answer: the post, comment, like, notification and profile readers and their
// cursor pages, the moment time rule, and the shared items of a group.

#include "fuzz_input.h"

#include "app/im/api/group_share_api.h"
#include "app/social/moments/moment_records.h"
#include "app/social/moments/moments_api.h"

QV_FUZZ_TARGET(social_replies)
{
    (void)MomentsApi::parseMomentTime(qv::fuzz::text(data, size));
    const std::optional<Json> json = qv::json::parse(qv::fuzz::bytes(data, size));
    if (!json)
        return 0;
    (void)parseGroupShareQuery(*json);
    if (!json->is_object())
        return 0;
    (void)MomentJson::postPage(*json);
    (void)MomentJson::notificationPage(*json);
    (void)MomentPost::fromJson(*json);
    (void)MomentComment::fromJson(*json);
    (void)MomentLikeItem::fromJson(*json);
    (void)MomentMedia::fromJson(*json);
    (void)MomentProfileHeader::fromJson(*json);
    (void)MomentNotification::fromJson(*json);
    if (const Json *inner = qv::json::find(*json, {"returnValue"})) {
        (void)parseGroupShareQuery(*inner);
        if (inner->is_object())
            (void)MomentJson::postPage(*inner);
    }
    return 0;
}
