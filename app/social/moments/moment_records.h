#pragma once

// The records of the moments service, read from its JSON replies. Readers
// never fail: texts read with the text rule (missing or null: empty; numbers
// as their decimal text), integers with the integer rule (an integer as it is,
// another number truncated, a decimal text parsed, else 0), flags true only
// for the JSON literal true. Lists are empty unless the key holds an array;
// elements that are not objects are skipped. Keys the client does not use are
// read past.

#include "app/core/json/json.h"

#include <QList>
#include <QString>

#include <memory>

struct MomentMedia
{
    QString mimeType;
    qint64 width = 0;
    qint64 height = 0;
    QString url;      // path or URL (resolve with MomentsApi::mediaUrl)
    QString thumbUrl; // thumbnail or video poster
    qint64 durationMs = 0;

    bool isVideo() const { return mimeType.toLower().startsWith(QLatin1String("video/")); }
    static MomentMedia fromJson(const Json &json);
};

struct MomentLikeItem
{
    QString userUid;
    QString nickname;

    static MomentLikeItem fromJson(const Json &json);
};

struct MomentComment
{
    QString commentId;
    QString userUid;
    QString nickname;
    QString replyToCommentId; // empty for a plain comment
    QString replyToNickname;
    QString content;

    bool isReply() const { return !replyToCommentId.isEmpty(); }
    static MomentComment fromJson(const Json &json);
};

// One post. likedByMe, likeCount, commentCount, likes and comments change in
// place when the controller applies an optimistic update, so pages share a
// post through MomentPostPtr.
struct MomentPost
{
    QString postId;
    QString authorUid;
    QString content;
    QString publishedTime; // "yyyy-MM-dd HH:mm:ss"
    QString authorNickname;
    QList<MomentMedia> media;
    QList<MomentLikeItem> likes;
    bool likedByMe = false;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    QList<MomentComment> comments; // oldest first

    static MomentPost fromJson(const Json &json);
};
using MomentPostPtr = std::shared_ptr<MomentPost>;

struct MomentProfileHeader
{
    QString coverUrl; // empty when none
    QString nickname;

    static MomentProfileHeader fromJson(const Json &json);
};

struct MomentNotification
{
    // 1 liked your post, 2 commented on it, 3 replied to your comment;
    // anything else is a generic interaction.
    qint64 type = 0;
    QString actorUid;
    QString actorNickname;
    QString createdTime;
    QString commentContent;
    QString postContent;
    QString postThumbUrl;

    static MomentNotification fromJson(const Json &json);
};

// One page of a cursor-paged list; an empty nextCursor ends the list.
template <typename T>
struct MomentPage
{
    QList<T> items;
    QString nextCursor;
};

namespace MomentJson {

// The text rule and the integer rule of the moments records.
QString text(const Json &object, const char *key);
qint64 integer(const Json &object, const char *key);
qint64 integerOf(const Json &value);

// {"items": [...], "nextCursor": "..."} with each object read by `read`.
template <typename T, typename Read>
MomentPage<T> page(const Json &object, Read read)
{
    MomentPage<T> out;
    if (const auto it = object.find("items"); it != object.end() && it->is_array())
        for (const Json &item : *it)
            if (item.is_object())
                out.items.append(read(item));
    out.nextCursor = text(object, "nextCursor");
    return out;
}

MomentPage<MomentPost> postPage(const Json &object);
MomentPage<MomentNotification> notificationPage(const Json &object);

} // namespace MomentJson
