/*
 * Turns parsed JSON into the moments records. The fromJson methods read their scalar keys through
 * text and integer, so a missing or oddly typed key becomes an empty text or 0 instead of an
 * error. Nested lists go through listOf, which calls the element type's own fromJson, and the page
 * readers do the same for a whole reply and add the cursor of the next page. No state is kept
 * between calls.
 */
#include "app/social/moments/moment_records.h"

namespace MomentJson {

QString text(const Json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return qv::json::qstr(it->get<std::string>());
    if (it->is_number() || it->is_boolean())
        return qv::json::toText(*it);
    // An array or object comes back as its JSON dump, so a key of the wrong type gives visible
    // text and does not look missing.
    return qv::json::dumpText(*it);
}

qint64 integerOf(const Json &value)
{
    if (value.is_number_integer() || value.is_number_float())
        return qv::json::toInt(value);
    if (value.is_string())
        return qv::json::toInt(value);
    if (value.is_null())
        return 0;
    bool ok = false;
    // Booleans, arrays and objects end up here: a dump such as true or [5] is no decimal number,
    // so ok stays false and the result is 0.
    const qint64 n = qv::json::dumpText(value).toLongLong(&ok);
    return ok ? n : 0;
}

qint64 integer(const Json &object, const char *key)
{
    if (!object.is_object())
        return 0;
    const auto it = object.find(key);
    return it == object.end() ? 0 : integerOf(*it);
}

// T has to be spelled out, since page cannot deduce it from its arguments.
MomentPage<MomentPost> postPage(const Json &object)
{
    return page<MomentPost>(object, &MomentPost::fromJson);
}

MomentPage<MomentNotification> notificationPage(const Json &object)
{
    return page<MomentNotification>(object, &MomentNotification::fromJson);
}

} // namespace MomentJson

namespace {

using MomentJson::integer;
using MomentJson::text;

// Does not test the type of `object` itself; MomentPost::fromJson has already returned a default
// post for anything but an object.
template <typename T>
QList<T> listOf(const Json &object, const char *key)
{
    QList<T> out;
    if (const auto it = object.find(key); it != object.end() && it->is_array())
        for (const Json &item : *it)
            if (item.is_object())
                out.append(T::fromJson(item));
    return out;
}

} // namespace

MomentMedia MomentMedia::fromJson(const Json &json)
{
    MomentMedia m;
    m.mimeType = text(json, "mimeType");
    m.width = integer(json, "width");
    m.height = integer(json, "height");
    m.url = text(json, "url");
    m.thumbUrl = text(json, "thumbUrl");
    m.durationMs = integer(json, "durationMs");
    return m;
}

MomentLikeItem MomentLikeItem::fromJson(const Json &json)
{
    return MomentLikeItem{text(json, "userUid"), text(json, "nickname")};
}

MomentComment MomentComment::fromJson(const Json &json)
{
    MomentComment c;
    c.commentId = text(json, "commentId");
    c.userUid = text(json, "userUid");
    c.nickname = text(json, "nickname");
    c.replyToCommentId = text(json, "replyToCommentId");
    c.replyToNickname = text(json, "replyToNickname");
    c.content = text(json, "content");
    return c;
}

MomentPost MomentPost::fromJson(const Json &json)
{
    MomentPost p;
    if (!json.is_object())
        return p;
    p.postId = text(json, "postId");
    p.authorUid = text(json, "authorUid");
    p.content = text(json, "content");
    p.publishedTime = text(json, "publishedTime");
    p.authorNickname = text(json, "authorNickname");
    p.media = listOf<MomentMedia>(json, "media");
    p.likes = listOf<MomentLikeItem>(json, "likes");
    const auto liked = json.find("likedByMe");
    // The type is tested before get<bool>, which throws on any other type; a 1 or a "true"
    // therefore leaves the flag false.
    p.likedByMe = liked != json.end() && liked->is_boolean() && liked->get<bool>();
    p.likeCount = integer(json, "likeCount");
    p.commentCount = integer(json, "commentCount");
    p.comments = listOf<MomentComment>(json, "comments");
    return p;
}

MomentProfileHeader MomentProfileHeader::fromJson(const Json &json)
{
    return MomentProfileHeader{text(json, "coverUrl"), text(json, "nickname")};
}

MomentNotification MomentNotification::fromJson(const Json &json)
{
    MomentNotification n;
    // A missing type reads as 0, which counts as a generic interaction.
    n.type = integer(json, "type");
    n.actorUid = text(json, "actorUid");
    n.actorNickname = text(json, "actorNickname");
    n.createdTime = text(json, "createdTime");
    n.commentContent = text(json, "commentContent");
    n.postContent = text(json, "postContent");
    n.postThumbUrl = text(json, "postThumbUrl");
    return n;
}
