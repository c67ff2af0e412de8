/*
 * Turns operations on moments into single requests and their replies into typed results. An
 * operation fills a JSON object and passes it to call() with a job and action number; call() peels
 * the reply in layers: no token, transport failure, refusal by the service, then the return value.
 * What comes back is an error, nothing, or decoded JSON, which the operation checks for its
 * expected shape before it is read. The media helpers build addresses and decide which of them get
 * the token.
 */
#include "app/social/moments/moments_api.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_client.h"
#include "app/im/rest/rest_endpoints.h"

#include <QUrl>

namespace {

MomentsError notAnObject(const char *what)
{
    return MomentsError::other(QStringLiteral("moments: the reply to %1 is not an object").arg(QLatin1String(what)));
}

} // namespace

QString MomentsApi::loginRequiredText()
{
    return AppStrings::s(QStringLiteral("moments.loginRequired"));
}

QString MomentsApi::requestFailedText()
{
    return AppStrings::s(QStringLiteral("moments.requestFailed"));
}

QString MomentsApi::decodeFailedText()
{
    return AppStrings::s(QStringLiteral("moments.decodeFailed"));
}

QString MomentsApi::uploadFailedText(int status)
{
    return AppStrings::f(QStringLiteral("moments.uploadFailedHttp"),
                         {{QStringLiteral("status"), QString::number(status)}});
}

MomentsApi::MomentsApi(RestClient &rest, TokenSource token) : m_rest(&rest), m_token(std::move(token)) {}

// An unset source and a source without a token both give "", which is what ready() tests.
QString MomentsApi::token() const
{
    if (!m_token)
        return {};
    return m_token().value_or(QString());
}

// A success with nothing in it is told apart from a failure: the outer result holds the error, the
// inner optional is empty when there was no value. Callers therefore test `!r` first, then `!*r`,
// and only then read `**r`.
MomentsApi::Task<std::optional<Json>> MomentsApi::call(int job, int action, Json data)
{
    if (!ready())
        co_return MomentsError::service(loginRequiredText());
    // Copied out of the api before the wait; after it only locals and static texts are used, so
    // `this` may be gone by then.
    RestClient *rest = m_rest;
    const RestResponse reply = co_await rest->post(kProcessor, job, action, std::move(data));
    if (reply.failed())
        co_return MomentsError::other(reply.error);
    if (!reply.success)
        co_return MomentsError::service(reply.returnValueAsString().value_or(requestFailedText()));
    const Json &value = reply.returnValue;
    if (value.is_null())
        co_return std::optional<Json>();
    // A string value holds JSON in turn and is decoded a second time: the text {"postId":"7"}
    // becomes an object with that key, "" becomes none.
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text.empty())
            co_return std::optional<Json>();
        std::optional<Json> decoded = qv::json::parse(std::string_view(text));
        if (!decoded)
            co_return MomentsError::other(QStringLiteral("moments: the reply is not JSON"));
        co_return decoded;
    }
    co_return std::optional<Json>(value);
}

// The operations below build "newData" with its keys in the service's order.

MomentsApi::Task<MomentsApi::PostPage> MomentsApi::listFriendTimeline(QString cursor)
{
    // Job 1 holds the operations on posts and the profile header, 2 likes and comments, 3 settings
    // and relations, 4 notifications. An empty cursor asks for the first page; later calls pass
    // the nextCursor of the page before.
    Json d = Json::object();
    d["cursor"] = qv::json::utf8(cursor);
    d["limit"] = kLimit;
    const MomentsResult<std::optional<Json>> r = co_await call(1, 9, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("listFriendTimeline");
    co_return MomentJson::postPage(**r);
}

MomentsApi::Task<MomentsApi::PostPage> MomentsApi::listPosts(QString targetUid, QString cursor)
{
    Json d = Json::object();
    d["targetUid"] = qv::json::utf8(targetUid);
    d["cursor"] = qv::json::utf8(cursor);
    d["limit"] = kLimit;
    const MomentsResult<std::optional<Json>> r = co_await call(1, 1, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("listPosts");
    co_return MomentJson::postPage(**r);
}

// The audience goes out as a list whatever the visibility, [] when nobody is named. The returned
// id is what publish() takes later.
MomentsApi::Task<QString> MomentsApi::createDraft(QString content, int visibilityType, QStringList audienceUids)
{
    Json audience = Json::array();
    for (const QString &uid : audienceUids)
        audience.push_back(qv::json::utf8(uid));
    Json d = Json::object();
    d["content"] = qv::json::utf8(content);
    d["visibilityType"] = visibilityType;
    d["audienceUids"] = std::move(audience);
    const MomentsResult<std::optional<Json>> r = co_await call(1, 3, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("createDraft");
    co_return MomentJson::text(**r, "postId");
}

MomentsApi::Task<MomentPost> MomentsApi::publish(QString postId)
{
    Json d = Json::object();
    d["postId"] = qv::json::utf8(postId);
    const MomentsResult<std::optional<Json>> r = co_await call(1, 4, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("publish");
    co_return MomentPost::fromJson(**r);
}

// Only a failure matters here: the return value is ignored, so null, "" or decoded JSON all count
// as done.
MomentsApi::Task<MomentsDone> MomentsApi::deletePost(QString postId)
{
    Json d = Json::object();
    d["postId"] = qv::json::utf8(postId);
    const MomentsResult<std::optional<Json>> r = co_await call(1, 5, std::move(d));
    if (!r)
        co_return r.error();
    co_return MomentsDone{};
}

MomentsApi::Task<MomentProfileHeader> MomentsApi::profileHeader(QString targetUid)
{
    Json d = Json::object();
    d["targetUid"] = qv::json::utf8(targetUid);
    const MomentsResult<std::optional<Json>> r = co_await call(1, 8, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("profileHeader");
    co_return MomentProfileHeader::fromJson(**r);
}

MomentsApi::Task<MomentsDone> MomentsApi::like(QString postId, bool liked)
{
    Json d = Json::object();
    d["postId"] = qv::json::utf8(postId);
    // One job, two actions: 1 sets the like, 2 takes it back. The wanted state is sent, not a
    // toggle, so the caller decides which it is.
    const int action = liked ? 1 : 2;
    const MomentsResult<std::optional<Json>> r = co_await call(2, action, std::move(d));
    if (!r)
        co_return r.error();
    co_return MomentsDone{};
}

// An empty replyToCommentId is still sent as ""; that is how a comment answering no other one goes
// out.
MomentsApi::Task<QString> MomentsApi::comment(QString postId, QString content, QString replyToCommentId)
{
    Json d = Json::object();
    d["postId"] = qv::json::utf8(postId);
    d["content"] = qv::json::utf8(content);
    d["replyToCommentId"] = qv::json::utf8(replyToCommentId);
    const MomentsResult<std::optional<Json>> r = co_await call(2, 3, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("comment");
    co_return MomentJson::text(**r, "commentId");
}

MomentsApi::Task<MomentsDone> MomentsApi::deleteComment(QString postId, QString commentId)
{
    Json d = Json::object();
    d["postId"] = qv::json::utf8(postId);
    d["commentId"] = qv::json::utf8(commentId);
    const MomentsResult<std::optional<Json>> r = co_await call(2, 4, std::move(d));
    if (!r)
        co_return r.error();
    co_return MomentsDone{};
}

// Sends an empty object rather than null as the arguments. The reply's object is handed on as it
// came, its keys unchecked.
MomentsApi::Task<Json> MomentsApi::settings()
{
    Json none = Json::object();
    const MomentsResult<std::optional<Json>> r = co_await call(3, 1, std::move(none));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("settings");
    co_return **r;
}

MomentsApi::Task<Json> MomentsApi::updateSettings(int defaultVisibility, int visibleDays)
{
    Json d = Json::object();
    d["defaultVisibility"] = defaultVisibility;
    d["visibleDays"] = visibleDays;
    const MomentsResult<std::optional<Json>> r = co_await call(3, 2, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("updateSettings");
    co_return **r;
}

// Needs a list where the other reads need an object. Items that are not objects are dropped
// without an error: of [{...}, 5, {...}] two remain.
MomentsApi::Task<QList<Json>> MomentsApi::privacyCandidates()
{
    Json none = Json::object();
    const MomentsResult<std::optional<Json>> r = co_await call(3, 3, std::move(none));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_array())
        co_return MomentsError::other(QStringLiteral("moments: the reply to privacyCandidates is not a list"));
    QList<Json> out;
    for (const Json &item : **r)
        if (item.is_object())
            out.append(item);
    co_return out;
}

// Both flags go out in each call, so a caller that changes one must pass the current value of the
// other.
MomentsApi::Task<MomentsDone> MomentsApi::updateRelation(QString targetUid, bool hideMyFromTarget,
                                                         bool hideTargetFromMe)
{
    Json d = Json::object();
    d["targetUid"] = qv::json::utf8(targetUid);
    d["hideMyFromTarget"] = hideMyFromTarget;
    d["hideTargetFromMe"] = hideTargetFromMe;
    const MomentsResult<std::optional<Json>> r = co_await call(3, 4, std::move(d));
    if (!r)
        co_return r.error();
    co_return MomentsDone{};
}

MomentsApi::Task<MomentsApi::NotificationPage> MomentsApi::notifications(QString cursor)
{
    Json d = Json::object();
    d["cursor"] = qv::json::utf8(cursor);
    d["limit"] = kLimit;
    const MomentsResult<std::optional<Json>> r = co_await call(4, 1, std::move(d));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("notifications");
    co_return MomentJson::notificationPage(**r);
}

MomentsApi::Task<MomentsDone> MomentsApi::markNotificationsRead()
{
    Json none = Json::object();
    const MomentsResult<std::optional<Json>> r = co_await call(4, 2, std::move(none));
    if (!r)
        co_return r.error();
    co_return MomentsDone{};
}

MomentsApi::Task<qint64> MomentsApi::unreadCount()
{
    Json none = Json::object();
    const MomentsResult<std::optional<Json>> r = co_await call(4, 3, std::move(none));
    if (!r)
        co_return r.error();
    if (!*r || !(*r)->is_object())
        co_return notAnObject("unreadCount");
    co_return MomentJson::integer(**r, "unreadCount");
}

// Nothing is put between base and path, so the base has to end in a slash; one leading slash of
// the path is cut off to match: "/a/b.jpg" and "a/b.jpg" both give base + "a/b.jpg".
QString MomentsApi::mediaUrl(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("http")))
        return path;
    const QString base = RestEndpoints::imWebBase();
    return base + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

QVariantMap MomentsApi::imageHeaders() const
{
    return QVariantMap{{QStringLiteral("Authorization"), token()}};
}

// Scheme, host and port must all agree with the web base; the host ignores case. A relative path
// has no host and gives false, so pass it through mediaUrl() first.
bool MomentsApi::isOnWebBaseHost(const QString &url)
{
    const QUrl target(url);
    const QUrl base(RestEndpoints::imWebBase());
    if (!target.isValid() || target.host().isEmpty())
        return false;
    // Fills in a port left out of the address, so https with no port equals https with 443 written
    // out. Another scheme counts as 80.
    const auto defaultPort = [](const QUrl &u) { return u.scheme() == QLatin1String("https") ? 443 : 80; };
    return target.scheme() == base.scheme() && target.host().compare(base.host(), Qt::CaseInsensitive) == 0
           && target.port(defaultPort(target)) == base.port(defaultPort(base));
}

QVariantMap MomentsApi::headersFor(const QString &url) const
{
    if (!isOnWebBaseHost(url))
        return {};
    return imageHeaders();
}

// The first blank becomes 'T', which gives the ISO form; a text that already has 'T' and no blank
// passes unchanged. Without a zone Qt reads it as local time.
std::optional<QDateTime> MomentsApi::parseMomentTime(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString iso = text;
    if (const qsizetype blank = iso.indexOf(QLatin1Char(' ')); blank >= 0)
        iso[blank] = QLatin1Char('T');
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}
