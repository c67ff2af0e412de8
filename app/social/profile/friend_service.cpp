/*
 * Turns what the profile dialogs ask for into calls on the session, the roster API and the moments
 * API. Each call looks at the session first and answers with an empty value when it is gone or,
 * for the roster and request commands, when nobody is signed in. The session is held weakly, and
 * the coroutines that go on working after a wait use a local copy of that pointer, so they do not
 * depend on the service still existing. Nothing is cached here: lists, marks and switches are read
 * anew for each call.
 */
#include "app/social/profile/friend_service.h"

#include "app/core/json/json.h"
#include "app/im/api/roster_api.h"
#include "app/social/moments/moments_api.h"
#include "app/social/profile/profile_port.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

FriendService::FriendService(ProfilePort &session, QObject *parent) : QObject(parent), m_session(&session) {}

QCoro::Task<std::optional<UserEntity>> FriendService::searchUser(QString keyword)
{
    const QString myUid = m_session ? m_session->myUid() : QString();
    // An empty keyword ends here without a request, but one made of spaces is sent, as nothing is
    // trimmed.
    if (myUid.isEmpty() || keyword.isEmpty())
        co_return std::nullopt;
    co_return co_await RosterApi(m_session->restClient()).searchUser(keyword, myUid);
}

std::optional<int> FriendService::sendRequest(std::optional<QString> greeting, QString friendUid)
{
    const QString myUid = m_session ? m_session->myUid() : QString();
    if (myUid.isEmpty())
        return std::nullopt;
    // The command is issued without waiting, so the caller has its code as soon as this returns.
    return m_session->sendAddFriendRequest(std::move(greeting), std::move(friendUid), myUid);
}

QCoro::Task<FriendService::Requests> FriendService::requests()
{
    const QString uid = m_session ? m_session->myUid() : QString();
    if (uid.isEmpty())
        co_return Requests{};
    Requests answer;
    // The old mark must be read before markRead moves it, or no request would look new to the
    // caller.
    answer.seenWatermark = m_session->readWatermark(uid);
    QPointer<ProfilePort> session = m_session;
    answer.requests = co_await RosterApi(session->restClient()).queryFriendRequests(uid);
    // The first entry is taken as the newest, which relies on the server's order. With a mark of
    // 100 and requests of times 300, 200 and 90, the caller gets 100 and sees two new ones, while
    // 300 is stored for the next opening. An empty list or a time of 0 leaves the mark alone.
    if (session && !answer.requests.isEmpty() && answer.requests.first().time > 0)
        session->markRead(uid, answer.requests.first().time);
    co_return answer;
}

std::optional<int> FriendService::answerRequest(const FriendRequestEntity &request, bool agree)
{
    // The whole user is read, not just the uid, because the answer also carries the nickname.
    const std::optional<UserEntity> me = m_session ? m_session->user() : std::nullopt;
    if (!me || me->userUid.isEmpty())
        return std::nullopt;
    return agree ? m_session->agreeFriendRequest(me->nickname, me->userUid, request.userUid)
                 : m_session->rejectFriendRequest(me->nickname, me->userUid, request.userUid);
}

QCoro::Task<ApiResult<bool>> FriendService::saveRemark(QString friendUid, QString remark, QString mobile,
                                                       QString description)
{
    const QString myUid = m_session ? m_session->myUid() : QString();
    if (myUid.isEmpty())
        co_return ApiResult<bool>(false);
    co_return co_await RosterApi(m_session->restClient())
        .saveFriendRemark(remark, mobile, description, myUid, friendUid);
}

QCoro::Task<bool> FriendService::deleteFriend(QString friendUid)
{
    const QString myUid = m_session ? m_session->myUid() : QString();
    if (myUid.isEmpty())
        co_return false;
    QPointer<ProfilePort> session = m_session;
    const ApiResult<bool> deleted = co_await RosterApi(session->restClient()).deleteFriend(myUid, friendUid);
    // A failed call and a refusal both end as false, and the roster is then left unread. The value
    // may only be looked at once ok has been checked.
    if (!deleted.ok() || !*deleted)
        co_return false;
    // If the session went away meanwhile, the deletion still counts and only the refresh is left
    // out.
    if (session)
        co_await session->refreshRosterAndOffline();
    co_return true;
}

QCoro::Task<void> FriendService::refreshRoster()
{
    QPointer<ProfilePort> session = m_session;
    if (session)
        co_await session->refreshRosterAndOffline();
}

QCoro::Task<void> FriendService::refreshRosterUntilFriend(QString friendUid)
{
    // The waits before reads two to six are 500, 1000, 1500, 2000 and 2500 ms, so it gives up
    // after 7.5 seconds of waiting plus the time of the reads. Giving up is silent.
    constexpr int kReads = 6;
    QPointer<ProfilePort> session = m_session;
    for (int read = 0; read < kReads && session; ++read) {
        if (read > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(500 * read));
        // The session can disappear during either wait, so it is tested after both.
        if (!session)
            co_return;
        co_await session->refreshRosterAndOffline();
        if (!session)
            co_return;
        const QList<FriendEntity> friends = session->friends();
        if (std::any_of(friends.begin(), friends.end(),
                        [&friendUid](const FriendEntity &f) { return f.userUid == friendUid; }))
            co_return;
    }
}

QString FriendService::momentImageUrl(const QString &path)
{
    return MomentsApi::mediaUrl(path);
}

QVariantMap FriendService::momentImageHeaders(const QString &url) const
{
    return m_session ? m_session->momentsApi().headersFor(url) : QVariantMap();
}

QCoro::Task<std::optional<QStringList>> FriendService::momentThumbs(QString friendUid)
{
    if (!m_session)
        co_return std::nullopt;
    const MomentsResult<MomentsApi::PostPage> page = co_await m_session->momentsApi().listPosts(friendUid);
    if (!page.ok())
        co_return std::nullopt;
    // From here the answer is a list, possibly empty: readable moments without pictures differ
    // from the none of a failed read.
    QStringList thumbs;
    for (const MomentPost &post : page->items)
        for (const MomentMedia &media : post.media)
            if (!media.thumbUrl.isEmpty() && thumbs.size() < 2)
                thumbs.append(media.thumbUrl);
    co_return thumbs;
}

QCoro::Task<std::optional<FriendService::Relation>> FriendService::relation(QString friendUid)
{
    if (!m_session)
        co_return std::nullopt;
    const MomentsResult<QList<Json>> candidates = co_await m_session->momentsApi().privacyCandidates();
    if (!candidates.ok())
        co_return std::nullopt;
    // Starting from an empty object makes both switches read false when the friend is not among
    // the candidates.
    Json entry = Json::object();
    for (const Json &c : *candidates) {
        const Json *uid = qv::json::find(c, {"userUid"});
        if (uid && qv::json::toText(*uid) == friendUid) {
            entry = c;
            break;
        }
    }
    // Only a real JSON true counts; a missing key, the number 1 or the text "true" reads as false.
    const auto isTrue = [&entry](const char *key) {
        const Json *v = qv::json::find(entry, {key});
        return v && v->is_boolean() && v->get<bool>();
    };
    co_return Relation{isTrue("hideMyFromTarget"), isTrue("hideTargetFromMe")};
}

QCoro::Task<MomentsResult<MomentsDone>> FriendService::setRelation(QString friendUid, Relation relation)
{
    if (!m_session)
        co_return MomentsResult<MomentsDone>();
    // Both switches are sent together, so a caller that changes one has to pass the present value
    // of the other.
    co_return co_await m_session->momentsApi().updateRelation(friendUid, relation.hideMyFromTarget,
                                                              relation.hideTargetFromMe);
}
