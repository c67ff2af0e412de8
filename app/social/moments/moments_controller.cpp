/*
 * Keeps one window's feed, profile header and unread count in step with the signed-in user. A
 * change of the session starts the loads and the poll or clears everything; the loads are
 * coroutines that write their reply into the members and emit changed(). Likes, deleted comments
 * and deleted posts show at once and are put back when the request fails. After its wait a load
 * first checks that the controller still exists and that m_generation has not moved, or it drops
 * the reply. Controllers of the same user reach each other through a process-wide list.
 */
#include "app/social/moments/moments_controller.h"

#include "app/im/session/session_services.h"
#include "app/social/moments/moment_shared_roster.h"
#include "app/social/moments/moments_port.h"
#include "platform/app_config.h"
#include "platform/log.h"
#include "platform/window_context.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kLogTag = QStringLiteral("【朋友圈】");

bool hasLikeBy(const MomentPost &post, const QString &uid)
{
    return std::any_of(post.likes.cbegin(), post.likes.cend(),
                       [&uid](const MomentLikeItem &like) { return like.userUid == uid; });
}

// The post as liked (or not) by `uid`; lists are replaced, never edited.
void applyLike(MomentPost &post, bool liked, const QString &uid, const QString &nickname)
{
    post.likedByMe = liked;
    // The count rises in any case, while the entry is added only if `uid` is not listed yet. A
    // second call with the opposite value undoes the first: a count of 4 becomes 5, then 4 again.
    if (liked) {
        post.likeCount += 1;
        if (!hasLikeBy(post, uid)) {
            QList<MomentLikeItem> likes = post.likes;
            likes.append(MomentLikeItem{uid, nickname});
            post.likes = likes;
        }
    } else {
        post.likeCount = std::max<qint64>(0, post.likeCount - 1);
        QList<MomentLikeItem> likes;
        for (const MomentLikeItem &like : post.likes)
            if (like.userUid != uid)
                likes.append(like);
        post.likes = likes;
    }
}

// The live controllers of the process (one per window): notifications read
// in one window are read in every window of the same user.
QList<MomentsController *> &liveControllers()
{
    // Built at the first call, so it exists before a controller needs it. Constructor and
    // destructor keep it exact: no pointer stays in it past its controller.
    static QList<MomentsController *> controllers;
    return controllers;
}

// Owns the window's session adapter next to its controller.
struct WindowMoments
{
    std::unique_ptr<SessionMomentsPort> session;
    std::unique_ptr<MomentsController> controller;
    ~WindowMoments()
    {
        controller.reset(); // before the session it reads
    }
};

} // namespace

MomentsController::MomentsController(MomentsPort &session, int pollIntervalMs, QObject *parent)
    : QObject(parent), m_session(&session)
{
    // The token is looked up through a QPointer: once the port is destroyed it is null and the
    // source gives no token, which the api reads as signed out.
    QPointer<MomentsPort> source(&session);
    m_api = std::make_unique<MomentsApi>(session.restClient(), [source]() -> std::optional<QString> {
        if (!source)
            return std::nullopt;
        const std::optional<UserEntity> user = source->user();
        if (!user)
            return std::nullopt;
        return user->token;
    });
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { refreshUnreadCount(); });
    connect(&session, &MomentsPort::changed, this, &MomentsController::onSessionChanged);
    liveControllers().append(this);
    // A user signed in before this controller was made sends no signal for it, so the present
    // state is handled by hand.
    onSessionChanged();
}

MomentsController::~MomentsController()
{
    liveControllers().removeOne(this);
    m_disposed = true;
}

MomentsController &MomentsController::instance(WindowContext &window)
{
    WindowMoments &moments = window.ensure<WindowMoments>([&window] {
        auto made = std::make_unique<WindowMoments>();
        made->session = std::make_unique<SessionMomentsPort>(SessionServices::forWindow(window));
        // "moments.poll_ms" (QV_MOMENTS_POLL_MS) shortens the poll for flow tests.
        const int poll = AppConfig::instance().integer(QStringLiteral("moments.poll_ms"), kPollIntervalMs);
        made->controller = std::make_unique<MomentsController>(*made->session, poll > 0 ? poll : kPollIntervalMs);
        return made;
    });
    return *moments.controller;
}

MomentsController *MomentsController::find(WindowContext &window)
{
    WindowMoments *moments = window.find<WindowMoments>();
    return moments ? moments->controller.get() : nullptr;
}

QString MomentsController::myUid() const
{
    if (!m_session)
        return {};
    const std::optional<UserEntity> user = m_session->user();
    return user ? user->userUid : QString();
}

QList<FriendEntity> MomentsController::friends() const
{
    QList<FriendEntity> own = m_session ? m_session->friends() : QList<FriendEntity>();
    return own.isEmpty() ? MomentSharedRoster::friendsOf(myUid()) : own;
}

MomentPost MomentsController::withShownNames(const MomentPost &post) const
{
    return MomentSharedRoster::shownNames(post, myUid());
}

QString MomentsController::shownName(const QString &uid, const QString &nickname) const
{
    return MomentSharedRoster::shownName(myUid(), uid, nickname);
}

void MomentsController::emitChanged()
{
    if (!m_disposed)
        emit changed();
}

void MomentsController::logFailure(const char *what, const MomentsError &error) const
{
    qv::log::line(qv::log::social(), kLogTag, QStringLiteral("%1 失败: %2").arg(QLatin1String(what), error.message));
}

void MomentsController::onSessionChanged()
{
    if (m_disposed)
        return;
    const QString me = myUid();
    if (me.isEmpty()) {
        clear();
        return;
    }
    const QList<FriendEntity> friends = m_session ? m_session->friends() : QList<FriendEntity>();
    // Goes on only with a non-empty list that share() answers true for. The loop runs over a copy
    // of the live list, since a slot of changed() may make a controller and so alter the list.
    if (!friends.isEmpty() && MomentSharedRoster::share(me, friends)) {
        // Every feed of the user names people anew; composers offer the new list.
        for (MomentsController *c : QList<MomentsController *>(liveControllers()))
            if (c != this && c->m_started && c->myUid() == me)
                c->emitChanged();
        if (m_started)
            emitChanged();
    }
    // A running feed stops here: session signals such as a new friend list must not load it again.
    if (m_started)
        return;
    // Must come before refreshUnreadCount(), which returns at once while m_started is false. The
    // three loads are not awaited and run side by side.
    startIfNeeded();
    refresh();
    loadMyHeader();
    refreshUnreadCount();
}

void MomentsController::startIfNeeded()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_poll.isActive())
        m_poll.start();
}

void MomentsController::clear()
{
    if (!m_started && m_posts.isEmpty())
        return;
    // Replies still on their way belong to the user who left; their coroutines compare this number
    // after the wait and drop out.
    ++m_generation;
    m_started = false;
    m_posts.clear();
    m_cursor.clear();
    // Reset here because the dropped coroutines return before they reach their own reset; left
    // true, the flags would block later calls of refresh() and loadMore().
    m_loading = false;
    m_loadingMore = false;
    m_error.reset();
    m_header.reset();
    m_unreadCount = 0;
    m_countRead = false;
    m_poll.stop();
    emitChanged();
}

QCoro::Task<void> MomentsController::refresh()
{
    if (myUid().isEmpty() || m_loading || m_disposed)
        co_return;
    startIfNeeded();
    m_loading = true;
    m_error.reset();
    emitChanged();
    QPointer<MomentsController> guard(this);
    const int generation = m_generation;
    const QString first;
    const MomentsResult<MomentsApi::PostPage> page = co_await m_api->listFriendTimeline(first);
    if (!guard || generation != m_generation)
        co_return;
    if (page) {
        // Replaces the whole feed with new post objects; whoever holds an old MomentPostPtr keeps
        // that old object. On failure the old posts and cursor stay.
        m_posts.clear();
        for (const MomentPost &post : page->items)
            m_posts.append(std::make_shared<MomentPost>(post));
        m_cursor = page->nextCursor;
    } else {
        m_error = page.error().feedText();
    }
    m_loading = false;
    emitChanged();
}

QCoro::Task<void> MomentsController::loadMore()
{
    if (!m_started || m_loadingMore || m_loading || !hasMore() || m_disposed)
        co_return;
    m_loadingMore = true;
    emitChanged();
    QPointer<MomentsController> guard(this);
    const int generation = m_generation;
    const QString cursor = m_cursor;
    const MomentsResult<MomentsApi::PostPage> page = co_await m_api->listFriendTimeline(cursor);
    if (!guard || generation != m_generation)
        co_return;
    if (page) {
        // Against the posts listed now: a refresh may have run meanwhile.
        QSet<QString> listed;
        // Posts are told apart by postId: with A, B listed and a page of B, C only C is appended.
        for (const MomentPostPtr &post : m_posts)
            listed.insert(post->postId);
        for (const MomentPost &post : page->items)
            if (!listed.contains(post.postId))
                m_posts.append(std::make_shared<MomentPost>(post));
        m_cursor = page->nextCursor;
    } else {
        m_error = page.error().feedText();
    }
    m_loadingMore = false;
    emitChanged();
}

// Shows the new state before the request and undoes it on failure. The shared pointer in the
// coroutine keeps the post alive during the wait, whether or not the feed still lists it.
QCoro::Task<void> MomentsController::toggleLike(MomentPostPtr post)
{
    if (!post || !m_session)
        co_return;
    const std::optional<UserEntity> user = m_session->user();
    if (!user || user->userUid.isEmpty())
        co_return;
    const QString uid = user->userUid;
    const QString nickname = user->nickname;
    const bool likedBefore = post->likedByMe;
    applyLike(*post, !likedBefore, uid, nickname);
    emitChanged();
    QPointer<MomentsController> guard(this);
    const QString postId = post->postId;
    // The state aimed at, fixed before the wait: `post` may be changed by refreshInteractions() in
    // the meantime.
    const bool liked = !likedBefore;
    const MomentsResult<MomentsDone> done = co_await m_api->like(postId, liked);
    if (done)
        co_return;
    // The post object is the caller's and outlives us; put it back in any case.
    applyLike(*post, likedBefore, uid, nickname);
    if (!guard)
        co_return;
    m_error = done.error().feedText();
    emitChanged();
}

// Nothing is shown before the reply, since the entry needs the commentId the service gives. An
// empty optional without an error means nothing was added: no post, no user, blank text, or a
// reply without an id.
QCoro::Task<MomentsResult<std::optional<MomentComment>>> MomentsController::addComment(
    MomentPostPtr post, QString content, std::optional<MomentComment> replyTo)
{
    const std::optional<UserEntity> user = m_session ? m_session->user() : std::nullopt;
    const QString text = content.trimmed();
    if (!post || !user || text.isEmpty())
        co_return std::optional<MomentComment>();
    QPointer<MomentsController> guard(this);
    const QString postId = post->postId;
    const QString replyToId = replyTo ? replyTo->commentId : QString();
    const MomentsResult<QString> id = co_await m_api->comment(postId, text, replyToId);
    if (!id)
        co_return id.error();
    if (id->isEmpty())
        co_return std::optional<MomentComment>();
    MomentComment made;
    made.commentId = *id;
    made.userUid = user->userUid;
    made.nickname = user->nickname;
    if (replyTo) {
        made.replyToCommentId = replyTo->commentId;
        made.replyToNickname = replyTo->nickname;
    }
    made.content = text;
    // A changed copy replaces the list, so a reader holding the old QList keeps it unaltered.
    QList<MomentComment> comments = post->comments;
    comments.append(made);
    post->comments = comments;
    post->commentCount += 1;
    if (guard)
        emitChanged();
    co_return std::optional<MomentComment>(made);
}

QCoro::Task<bool> MomentsController::deleteComment(MomentPostPtr post, MomentComment comment)
{
    if (!post)
        co_return false;
    // -1 means the comment is not in the local list; the count still goes down and the request is
    // still sent.
    qsizetype index = -1;
    for (qsizetype i = 0; i < post->comments.size(); ++i)
        if (post->comments[i].commentId == comment.commentId) {
            index = i;
            break;
        }
    if (index >= 0) {
        QList<MomentComment> comments = post->comments;
        comments.removeAt(index);
        post->comments = comments;
    }
    post->commentCount = std::max<qint64>(0, post->commentCount - 1);
    emitChanged();
    QPointer<MomentsController> guard(this);
    const QString postId = post->postId;
    const QString commentId = comment.commentId;
    const MomentsResult<MomentsDone> done = co_await m_api->deleteComment(postId, commentId);
    if (done)
        co_return true;
    if (index >= 0) {
        QList<MomentComment> comments = post->comments;
        // The list may have shrunk during the wait: a comment from index 3 goes to the end, index
        // 2, when two are left.
        comments.insert(std::min(index, comments.size()), comment);
        post->comments = comments;
    }
    post->commentCount += 1;
    if (guard) {
        m_error = done.error().feedText();
        emitChanged();
    }
    co_return false;
}

QCoro::Task<bool> MomentsController::deletePost(MomentPostPtr post)
{
    if (!post)
        co_return false;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_posts.size(); ++i)
        if (m_posts[i]->postId == post->postId) {
            index = i;
            break;
        }
    if (index >= 0) {
        m_posts.removeAt(index);
        emitChanged();
    }
    QPointer<MomentsController> guard(this);
    const int generation = m_generation;
    const QString postId = post->postId;
    const MomentsResult<MomentsDone> done = co_await m_api->deletePost(postId);
    if (done)
        co_return true;
    if (!guard)
        co_return false;
    // Put back only if it came out of this feed and the user has not signed out since; otherwise
    // it would land in another user's feed. The index is cut to the present size.
    if (index >= 0 && generation == m_generation)
        m_posts.insert(std::min(index, m_posts.size()), post);
    m_error = done.error().feedText();
    emitChanged();
    co_return false;
}

void MomentsController::prependPost(MomentPostPtr post)
{
    if (!post)
        return;
    m_posts.prepend(post);
    emitChanged();
}

QCoro::Task<MomentsResult<MomentsDone>> MomentsController::updateCover(QString path)
{
    QPointer<MomentsController> guard(this);
    const MomentsResult<MomentsDone> done = co_await m_api->uploadCover(path);
    if (!done || !guard)
        co_return done;
    // Awaited so that the caller hears of success after the header has been asked for anew. A
    // failure there is only logged and the cover still counts as done.
    co_await loadMyHeader();
    co_return MomentsDone{};
}

QCoro::Task<void> MomentsController::loadMyHeader()
{
    const QString uid = myUid();
    if (uid.isEmpty())
        co_return;
    QPointer<MomentsController> guard(this);
    const int generation = m_generation;
    const MomentsResult<MomentProfileHeader> header = co_await m_api->profileHeader(uid);
    if (!guard || generation != m_generation)
        co_return;
    if (!header) {
        logFailure("profileHeader", header.error());
        co_return;
    }
    m_header = *header;
    emitChanged();
}

QCoro::Task<void> MomentsController::refreshUnreadCount()
{
    if (!m_started)
        co_return;
    QPointer<MomentsController> guard(this);
    const int generation = m_generation;
    const int marks = m_readMarks;
    const MomentsResult<qint64> count = co_await m_api->unreadCount();
    // A count asked for before or while the notifications were marked read is out of date.
    if (!guard || generation != m_generation || marks != m_readMarks)
        co_return;
    if (!count) {
        logFailure("unreadCount", count.error());
        co_return;
    }
    // The first count after a sign-in is no rise, as refresh() loads the feed then anyway: 0 to 5
    // on the first read is quiet, 2 to 5 later is a rise.
    const bool rose = m_countRead && *count > m_unreadCount;
    m_countRead = true;
    if (*count != m_unreadCount) {
        m_unreadCount = *count;
        emitChanged();
    }
    if (rose)
        co_await refreshInteractions();
}

// Brings a running feed up to date without replacing it: known posts get new likes and comments in
// place, and newer posts go on top. m_cursor stays, as the end of the list does not move.
QCoro::Task<void> MomentsController::refreshInteractions()
{
    if (!m_started || m_loading || m_refreshingInteractions || m_disposed)
        co_return;
    m_refreshingInteractions = true;
    QPointer<MomentsController> guard(this);
    const int generation = m_generation;
    const QString first;
    const MomentsResult<MomentsApi::PostPage> page = co_await m_api->listFriendTimeline(first);
    if (!guard)
        co_return;
    // Before the generation test, because clear() does not reset this flag; a reply dropped
    // earlier would leave it set for good.
    m_refreshingInteractions = false;
    if (generation != m_generation || !page) {
        if (!page)
            logFailure("refreshInteractions", page.error());
        co_return;
    }
    QHash<QString, MomentPostPtr> listed;
    for (const MomentPostPtr &post : std::as_const(m_posts))
        listed.insert(post->postId, post);
    QList<MomentPostPtr> fresh;
    // Only posts ahead of the first known one count as new. With B, C listed, a page of N, B, X, C
    // puts N on top and skips X, which has no place there.
    bool reachedListed = false;
    for (const MomentPost &post : page->items) {
        if (const MomentPostPtr known = listed.value(post.postId)) {
            reachedListed = true;
            // The lists are replaced, never edited (tiles may hold the old ones).
            known->likes = post.likes;
            known->likedByMe = post.likedByMe;
            known->likeCount = post.likeCount;
            known->comments = post.comments;
            known->commentCount = post.commentCount;
        } else if (!reachedListed) {
            fresh.append(std::make_shared<MomentPost>(post));
        }
    }
    m_posts = fresh + m_posts;
    emitChanged();
}

// No coroutine of its own: the api's task is passed through, so the reply and its error go to the
// caller and leave the controller's state alone.
QCoro::Task<MomentsResult<MomentsApi::NotificationPage>> MomentsController::loadNotifications(QString cursor)
{
    return m_api->notifications(std::move(cursor));
}

QCoro::Task<MomentsResult<MomentProfileHeader>> MomentsController::profileHeaderOf(QString uid)
{
    return m_api->profileHeader(std::move(uid));
}

QCoro::Task<MomentsResult<MomentPage<MomentPost>>> MomentsController::postsOf(QString uid, QString cursor)
{
    return m_api->listPosts(std::move(uid), std::move(cursor));
}

QCoro::Task<void> MomentsController::markNotificationsRead()
{
    QPointer<MomentsController> guard(this);
    // Raised before and after the wait to catch both kinds of stale count: with marks at 0, a
    // count asked for earlier remembers 0 and one asked for during the wait remembers 1; neither
    // matches the final 2.
    ++m_readMarks;
    const MomentsResult<MomentsDone> done = co_await m_api->markNotificationsRead();
    if (!guard)
        co_return;
    ++m_readMarks;
    if (!done)
        logFailure("markRead", done.error());
    if (m_unreadCount != 0) {
        m_unreadCount = 0;
        emitChanged();
    }
    // The other windows of this user (the main window's rail badge) follow at
    // once instead of at their next poll.
    const QString uid = myUid();
    if (uid.isEmpty())
        co_return;
    for (MomentsController *other : QList<MomentsController *>(liveControllers()))
        if (other != this && other->m_started && other->myUid() == uid)
            other->readElsewhere();
}

// Sends no request and tells no other window, so the windows do not call each other in circles.
void MomentsController::readElsewhere()
{
    ++m_readMarks; // a count asked for before this is out of date
    if (m_unreadCount != 0) {
        m_unreadCount = 0;
        emitChanged();
    }
}

// Quiets the controller ahead of its destruction: no poll, no session signals, and emitChanged()
// stays silent. Coroutines under way still end through their own guards.
void MomentsController::dispose()
{
    m_disposed = true;
    m_poll.stop();
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
}

// Sets the state directly without the service; m_started and m_generation stay as they are, so
// loadMore() does nothing on a controller that was never started.
void MomentsController::setFixture(QList<MomentPostPtr> posts, std::optional<MomentProfileHeader> header,
                                   qint64 unreadCount, QString cursor, std::optional<QString> error, bool loading)
{
    m_posts = std::move(posts);
    m_header = std::move(header);
    m_unreadCount = unreadCount;
    m_cursor = std::move(cursor);
    m_error = std::move(error);
    m_loading = loading;
    m_loadingMore = false;
    emitChanged();
}
