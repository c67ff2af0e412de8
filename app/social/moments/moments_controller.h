#pragma once

// The moments feed of one window: the friends' timeline with its paging
// cursor, the signed-in user's header (cover and name), the unread
// notification count and the last error text; it carries out the feed's
// mutations (likes, comments, deletions, a new post, a new cover)
// optimistically and rolls them back when the service refuses them.
//
// Every window makes one right after its session (instance()). It starts by
// itself for a signed-in user (first timeline page, header, unread count) and
// then polls the unread count every pollIntervalMs for the life of the window;
// a sign-out clears it and stops the poll, and the next sign-in starts it
// afresh. Posts are shared objects changed in place (MomentPostPtr): pages
// repaint on changed().
//
// Feed operations (refresh, loadMore, toggleLike, deleteComment, deletePost)
// never fail to their caller: they leave the text in error(). addComment,
// updateCover and loadNotifications hand failures to the caller. Header,
// unread count and mark-read failures are only logged.
//
// Main thread. Results of requests started before a sign-out are dropped.

#include "app/social/moments/moments_api.h"
#include "app/social/moments/moments_port.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class WindowContext;

class MomentsController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 30'000;

    // Reacts to `session` at once (a signed-in user starts the feed).
    explicit MomentsController(MomentsPort &session, int pollIntervalMs = kPollIntervalMs,
                               QObject *parent = nullptr);
    ~MomentsController() override;
    Q_DISABLE_COPY(MomentsController)

    // The window's controller, made on first use over the window's
    // SessionServices (which must exist already).
    static MomentsController &instance(WindowContext &window);
    static MomentsController *find(WindowContext &window);

    MomentsApi &api() { return *m_api; }
    MomentsPort &session() { return *m_session; }

    // --- state ------------------------------------------------------------------
    const QList<MomentPostPtr> &posts() const { return m_posts; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return !m_cursor.isEmpty(); }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<MomentProfileHeader> &header() const { return m_header; }
    qint64 unreadCount() const { return m_unreadCount; }
    bool started() const { return m_started; }
    bool isPolling() const { return m_poll.isActive(); }
    // The signed-in user's uid, "" when signed out.
    QString myUid() const;
    // The post with its people named as the user knows them (MomentSharedRoster).
    MomentPost withShownNames(const MomentPost &post) const;
    // A person the user meets in the moments (a notification's actor), named
    // as the feed names them: the remark of a friend, else `nickname`.
    QString shownName(const QString &uid, const QString &nickname) const;
    // The user's friends, in the roster's order: the window's own roster, or
    // the one another window of the user read (a moments window has none).
    QList<FriendEntity> friends() const;

    // --- feed ---------------------------------------------------------------------
    // Reloads the first page (not while one loads).
    QCoro::Task<void> refresh();
    // Appends the next page, without the posts already listed when it arrives.
    QCoro::Task<void> loadMore();
    QCoro::Task<void> toggleLike(MomentPostPtr post);
    // Sends a comment (or a reply to `replyTo`) and appends it to the post.
    // None for blank text or a reply without a commentId.
    QCoro::Task<MomentsResult<std::optional<MomentComment>>> addComment(MomentPostPtr post, QString content,
                                                                      std::optional<MomentComment> replyTo);
    // True when the service removed it; false after the rollback.
    QCoro::Task<bool> deleteComment(MomentPostPtr post, MomentComment comment);
    QCoro::Task<bool> deletePost(MomentPostPtr post);
    // A post just published, at the top.
    void prependPost(MomentPostPtr post);
    // Uploads the cover, then reloads the header.
    QCoro::Task<MomentsResult<MomentsDone>> updateCover(QString path);
    QCoro::Task<void> loadMyHeader();
    // Reads the unread count; when it rose since the last read, the listed
    // posts take their likes and comments from the service again
    // (refreshInteractions), so an open feed shows what arrived.
    QCoro::Task<void> refreshUnreadCount();
    // The first page again without touching the paging: listed posts take its
    // likes and comments in place, posts published since go on top.
    QCoro::Task<void> refreshInteractions();
    QCoro::Task<MomentsResult<MomentsApi::NotificationPage>> loadNotifications(QString cursor);
    // One user's moments (a friend's panel): the profile header, and a page of
    // posts from `cursor` ("" for the first).
    QCoro::Task<MomentsResult<MomentProfileHeader>> profileHeaderOf(QString uid);
    QCoro::Task<MomentsResult<MomentPage<MomentPost>>> postsOf(QString uid, QString cursor);
    // Marks all read on the service; the count is 0 afterwards even when that
    // failed, here and in the other windows' controllers of the same user.
    QCoro::Task<void> markNotificationsRead();
    // Stops the poll and leaves the session; no more changed() after it.
    void dispose();

    // Tools and tests (uishots, benchmarks): shows this feed as it is given,
    // without asking the service.
    void setFixture(QList<MomentPostPtr> posts, std::optional<MomentProfileHeader> header, qint64 unreadCount,
                    QString cursor = {}, std::optional<QString> error = std::nullopt, bool loading = false);

signals:
    void changed();

private:
    void onSessionChanged();
    void startIfNeeded();
    void clear();
    void emitChanged();
    void logFailure(const char *what, const MomentsError &error) const;
    // Another window of the same user marked the notifications read.
    void readElsewhere();

    QPointer<MomentsPort> m_session;
    std::unique_ptr<MomentsApi> m_api;
    QList<MomentPostPtr> m_posts;
    QString m_cursor;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    std::optional<MomentProfileHeader> m_header;
    qint64 m_unreadCount = 0;
    // The unread count was read once since the start: a rise after that means
    // new likes or comments.
    bool m_countRead = false;
    bool m_refreshingInteractions = false;
    bool m_started = false;
    bool m_disposed = false;
    // Counts sign-outs: replies to requests of an earlier user are dropped.
    int m_generation = 0;
    // Changes when marking the notifications read starts and ends: unread counts asked for meanwhile are dropped.
    int m_readMarks = 0;
    QTimer m_poll;
};
