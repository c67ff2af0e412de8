/*
 * Turns JSON from the account and IM servers into records, and a profile back into JSON.
 * tryParse() is the strict way in for a profile: it picks the object to read, lets fromJson() fill
 * the fields and rejects a result without a user id. fromJson() by itself demands no field.
 * toJson() writes the camel-case names that fromJson() looks for.
 */
#include "app/im/account/halvento_records.h"

#include "app/core/models/epoch_clamp.h"

#include <algorithm>

using namespace qv::json;

namespace {

// An integer, a floating number truncated or a decimal text, clamped to the
// times a date can hold; none otherwise (also for a number beyond 64 bits).
std::optional<qint64> millis(const Json &object, std::initializer_list<std::string_view> keys)
{
    const Json *v = find(object, keys);
    if (!v)
        return std::nullopt;
    const std::optional<qint64> ms = toOptInt(*v);
    return ms ? std::optional<qint64>(clampEpochMs(*ms)) : std::nullopt;
}

// True under either name is enough: a false under `a` does not hide a true under `b`.
bool eitherTrue(const Json &object, const char *a, const char *b)
{
    auto isTrue = [&object](const char *k) {
        const auto it = object.find(k);
        return it != object.end() && it->is_boolean() && it->get<bool>();
    };
    return isTrue(a) || isTrue(b);
}

// An empty time is written as null, so its key is present in the output all the same.
Json optMillis(const std::optional<qint64> &v)
{
    return v ? Json(*v) : Json(nullptr);
}

} // namespace

HalventoProfile HalventoProfile::fromJson(const Json &o)
{
    HalventoProfile p;
    p.userId = text(o, {"userId", "user_id"});
    p.username = text(o, {"username"});
    p.nickname = text(o, {"nickname"});
    p.avatar = text(o, {"avatar"});
    p.email = text(o, {"email"});
    p.phone = text(o, {"phone"});
    // Anything but an array leaves the list empty, and entries that are not strings are skipped:
    // ["a", 3, "b"] gives "a" and "b".
    if (const Json *roles = find(o, {"roles"}); roles && roles->is_array()) {
        for (const Json &r : *roles) {
            if (r.is_string())
                p.roles.append(qstr(r.get<std::string>()));
        }
    }
    p.activeRole = text(o, {"activeRole", "active_role"});
    p.createdAt = millis(o, {"createdAt", "created_at"});
    p.lastLoginAt = millis(o, {"lastLoginAt", "last_login_at"});
    p.evmAddress = text(o, {"evmAddress", "evm_address"});
    p.hasPassword = o.is_object() && eitherTrue(o, "hasPassword", "has_password");
    p.referralCode = text(o, {"referralCode", "referral_code"});
    p.referrerId = text(o, {"referrerId", "referrer_id"});
    // Zero and negative times count as no referral time.
    if (const std::optional<qint64> at = millis(o, {"referralAt", "referral_at"}); at && *at > 0)
        p.referralAt = at;
    return p;
}

std::optional<HalventoProfile> HalventoProfile::tryParse(const Json &reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const Json *source = nullptr;
    // The key's presence decides, not its value: a reply with an empty "userId" is read at the top
    // level and rejected below, even if its "data" holds a full profile.
    if (reply.contains("userId") || reply.contains("user_id"))
        source = &reply;
    else if (const auto it = reply.find("data"); it != reply.end() && it->is_object())
        source = &*it;
    if (!source)
        return std::nullopt;
    HalventoProfile p = fromJson(*source);
    if (p.userId.isEmpty())
        return std::nullopt;
    return p;
}

Json HalventoProfile::toJson() const
{
    Json o = Json::object();
    o["userId"] = utf8(userId);
    o["username"] = utf8(username);
    o["nickname"] = utf8(nickname);
    o["avatar"] = utf8(avatar);
    o["email"] = utf8(email);
    o["phone"] = utf8(phone);
    Json list = Json::array();
    for (const QString &r : roles)
        list.push_back(utf8(r));
    o["roles"] = list;
    o["activeRole"] = utf8(activeRole);
    o["createdAt"] = optMillis(createdAt);
    o["lastLoginAt"] = optMillis(lastLoginAt);
    o["evmAddress"] = utf8(evmAddress);
    o["hasPassword"] = hasPassword;
    o["referralCode"] = utf8(referralCode);
    o["referrerId"] = utf8(referrerId);
    o["referralAt"] = optMillis(referralAt);
    return o;
}

LoginEntryConfig LoginEntryConfig::fromHttp(int status, const std::optional<Json> &json)
{
    // A 404 is a usable answer, not a failure: product login on, partner login off.
    if (status == 404)
        return {true, true, false};
    if (status < 200 || status > 299 || !json || !json->is_object())
        return unknown();
    auto isTrue = [&json](const char *k) {
        const auto it = json->find(k);
        return it != json->end() && it->is_boolean() && it->get<bool>();
    };
    const auto q = json->find("quorvexLoginEnabled");
    // The defaults differ. Product login stays on unless the server sends false, while partner
    // login needs a true under one of two keys, so {} with status 200 gives product only.
    const bool quorvexOff = q != json->end() && q->is_boolean() && !q->get<bool>();
    return {true, !quorvexOff, isTrue("qvlifeLoginEnabled") || isTrue("halventoLoginEnabled")};
}
