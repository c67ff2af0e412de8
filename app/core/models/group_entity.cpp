#include "app/core/models/group_entity.h"

GroupEntity GroupEntity::fromJson(const Json &object)
{
    using namespace qv::json;
    GroupEntity g;
    g.gId = text(object, {"g_id", "gId"});
    g.gName = text(object, {"g_name", "gName", "group_name"});
    g.ownerUid = optText(object, {"g_owner_user_uid"});
    // Only the boolean true or the text "1" (a number 1 reads as "1" too).
    const Json *admin = find(object, {"my_is_admin"});
    g.myIsAdmin = admin && ((admin->is_boolean() && admin->get<bool>()) || toText(*admin) == QLatin1String("1"));
    return g;
}
