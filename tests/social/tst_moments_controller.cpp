/*
 * Drives the moments controller and the post publisher against a REST fake that answers by
 * service, job and action number. Before a test, init() sets default replies and creates a
 * signed-out session; most tests then call startedWith() for a loaded controller, swap one reply,
 * act, and compare the controller's state with the requests the fake recorded. Replies must be set
 * before the call that needs them. Network answers arrive only while a wait runs the event loop,
 * so checks placed between starting a task and waiting for it see the state before the answer.
 */
#include "app/im/rest/rest_client.h"
#include "app/social/moments/moment_publisher.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_port.h"
#include "fakes/fake_rest_server.h"
#include "platform/log.h"
#include "testutil/test_main.h"

#include <QCoroTask>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_moments_controller {

namespace {

// A session whose user the test signs in and out.
class FakeMomentsPort : public MomentsPort
{
public:
    // Empty until signIn(), so a controller built on a fresh port finds no user.
    std::optional<UserEntity> me;
    RestClient rest;

    std::optional<UserEntity> user() const override { return me; }
    QList<FriendEntity> friends() const override { return {}; }
    RestClient &restClient() override { return rest; }

    // The user and the REST token are both set before changed() is emitted, so a slot that runs
    // inside the emit finds the session complete. The uid can be chosen so that two ports stand
    // for two different users.
    void signIn(const QString &uid = QStringLiteral("u1"), const QString &nickname = QStringLiteral("Me"))
    {
        UserEntity u;
        u.userUid = uid;
        u.nickname = nickname;
        u.token = QStringLiteral("tok");
        me = u;
        rest.token = u.token;
        emit changed();
    }
    // User and token go first here too: a slot run by changed() already sees nobody signed in.
    void signOut()
    {
        me.reset();
        rest.token.reset();
        emit changed();
    }
};

// The smallest post a test needs: no likes, comments or counts, so those start at zero or empty.
// The default author differs from the default signed-in user u1.
Json post(const QString &id, const QString &author = QStringLiteral("u2"))
{
    return Json{{"postId", qv::json::utf8(id)}, {"authorUid", qv::json::utf8(author)}, {"content", "hello"}};
}

// An empty `next` marks the last page: the controller then reports hasMore() false and loadMore()
// sends nothing.
Json page(std::initializer_list<QString> ids, const QString &next = {})
{
    Json items = Json::array();
    for (const QString &id : ids)
        items.push_back(post(id));
    return Json{{"items", items}, {"nextCursor", qv::json::utf8(next)}};
}

// The payload travels inside the envelope as dumped JSON text, not as a nested object.
FakeRestServer::Reply ok(const Json &value)
{
    return FakeRestServer::envelopeReply(true, qv::json::dump(value));
}

} // namespace

// MomentsController over the REST fake with a scaled poll: start and sign-out,
// the poll, paging without duplicates, and every optimistic rollback; and the
// publisher of a new post.
class TstMomentsController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsForASignedInUserOnly();
    void signOutClearsOnceAndStopsThePoll();
    void pollsTheUnreadCount();
    void risingCountBringsTheNewInteractions();
    void loadMoreSkipsListedPosts();
    void likeRollsBack();
    void unlikeNeverGoesBelowZero();
    void addComment();
    void deletePostRollsBackToItsPlace();
    void deleteCommentRollsBack();
    void markReadZeroesEvenOnFailure();
    void markReadInOneWindowClearsTheOthers();
    void lateRepliesAfterSignOutAreDropped();
    void publisherUploadsInOrderThenLists();
    void publisherStopsAtTheFirstFailure();

private:
    // Short enough that a wait of kPollMs * 3, 180 ms, spans several polls.
    static constexpr int kPollMs = 60;
    // Runs the event loop until the task ends and hands back its result. The task is consumed, so
    // a named one must be moved in.
    template <typename T>
    static T wait(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void wait(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }
    // Counts requests received since init(), because every test gets a new server. The 4/3 count
    // grows by itself while a controller polls; compare it with an earlier reading, not with a
    // fixed number.
    int count(int job, int action) const { return int(m_rest->envelopes(1020, job, action).size()); }
    // A started controller whose first page holds `ids`.
    std::unique_ptr<MomentsController> startedWith(std::initializer_list<QString> ids, const QString &next = {});

    std::unique_ptr<FakeRestServer> m_rest;
    // Controllers and the publisher's controller refer to this port. They are locals of the tests,
    // so they are gone before cleanup() destroys it.
    std::unique_ptr<FakeMomentsPort> m_session;
    QStringList m_log;
};

void TstMomentsController::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_rest->onEnvelope(1020, 1, 8, ok(Json{{"coverUrl", "c.jpg"}, {"nickname", "Me"}}));
    // startedWith() waits for exactly this 3, so a test that wants another count must change the
    // reply after the start.
    m_rest->onEnvelope(1020, 4, 3, ok(Json{{"unreadCount", 3}}));
    // A later onEnvelope() with the same three numbers takes the place of this one; the tests rely
    // on that to change answers midway.
    m_rest->onEnvelope(1020, 1, 9, ok(page({QStringLiteral("p1")})));
    m_session = std::make_unique<FakeMomentsPort>();
    m_log.clear();
    qv::log::setSink([this](const QString &line) { m_log.append(line); });
}

void TstMomentsController::cleanup()
{
    // The sink holds `this` and appends to m_log, so it is removed before the teardown, whose log
    // lines then no longer reach the test.
    qv::log::setSink(nullptr);
    m_session.reset();
    m_rest.reset();
}

// Signs in before building the controller, so the constructor itself has to start loading; no
// changed() signal follows to trigger it. Gives null when the start does not finish in time, which
// callers must check before using the result.
std::unique_ptr<MomentsController> TstMomentsController::startedWith(std::initializer_list<QString> ids,
                                                                      const QString &next)
{
    m_rest->onEnvelope(1020, 1, 9, ok(page(ids, next)));
    m_session->signIn();
    auto c = std::make_unique<MomentsController>(*m_session, kPollMs);
    // Page, header and unread count come from separate requests, so all three are awaited;
    // otherwise a late one could disturb a test's signal or request counts. QVERIFY cannot be used
    // here, as it returns without a value.
    if (!QTest::qWaitFor([&] { return !c->loading() && c->header() && c->unreadCount() == 3; }, 30000))
        return nullptr;
    return c;
}

void TstMomentsController::startsForASignedInUserOnly()
{
    {
        MomentsController idle(*m_session, kPollMs);
        // Three poll intervals without a user: neither a first load nor a poll may reach the
        // server.
        QTest::qWait(kPollMs * 3);
        QVERIFY(!idle.started());
        QVERIFY(!idle.isPolling());
        QVERIFY(m_rest->envelopes().isEmpty());
    }
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1"), QStringLiteral("p2")});
    QVERIFY(c);
    QVERIFY(c->started());
    QVERIFY(c->isPolling());
    QCOMPARE(c->posts().size(), 2);
    QCOMPARE(c->header()->coverUrl, QStringLiteral("c.jpg"));
    QCOMPARE(count(1, 9), 1);
    QCOMPARE(count(1, 8), 1);
    // Later notifications of a signed-in session reload nothing.
    emit m_session->changed();
    // Gives a wrongly repeated load time to reach the server before the counts are compared.
    QTest::qWait(50);
    QCOMPARE(count(1, 9), 1);
    QCOMPARE(count(1, 8), 1);
}

void TstMomentsController::signOutClearsOnceAndStopsThePoll()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1")});
    QVERIFY(c);
    // Attached after the start, so the signals of loading are not counted.
    QSignalSpy changed(c.get(), &MomentsController::changed);
    m_session->signOut();
    // No event loop has run since signOut(), so the clearing happens inside its changed() signal,
    // and posts, header and count go under one notification instead of three.
    QCOMPARE(changed.size(), 1);
    QVERIFY(c->posts().isEmpty());
    QVERIFY(!c->header());
    QCOMPARE(c->unreadCount(), 0);
    QVERIFY(!c->isPolling());
    QTest::qWait(kPollMs); // a poll sent just before may still arrive
    const int polls = count(4, 3);
    QTest::qWait(kPollMs * 3);
    QCOMPARE(count(4, 3), polls);
    // Signing in again starts afresh.
    m_session->signIn();
    QVERIFY(QTest::qWaitFor([&] { return c->posts().size() == 1; }, 30000));
    // One load from the first start and one from the second sign-in.
    QCOMPARE(count(1, 9), 2);
}

void TstMomentsController::pollsTheUnreadCount()
{
    std::unique_ptr<MomentsController> c = startedWith({});
    QVERIFY(c);
    // The count is sent as the string "9" here and as a number in init(); both forms must be read.
    m_rest->onEnvelope(1020, 4, 3, ok(Json{{"unreadCount", "9"}}));
    QVERIFY(QTest::qWaitFor([&] { return c->unreadCount() == 9; }, 10000));
    // A failing poll only logs and keeps the count, and the polls go on. The
    // server seeing a request says nothing of when the client read the answer
    // before it: the log line is waited for itself.
    m_rest->onEnvelope(1020, 4, 3, FakeRestServer::envelopeReply(false, "busy"));
    const int before = count(4, 3);
    QVERIFY(QTest::qWaitFor([&] { return m_log.join(u'\n').contains(QStringLiteral("【朋友圈】unreadCount 失败: busy")); },
                            10000));
    // One of the two further requests may be the poll whose failure was logged; the second shows
    // that the polling went on after it.
    QVERIFY(QTest::qWaitFor([&] { return count(4, 3) >= before + 2; }, 10000));
    QCOMPARE(c->unreadCount(), 9);
}

// Someone liked and commented on a listed post: once the poll sees the count
// rise, the post shows both (the same object, changed in place) and a post
// published since goes on top; the paging stays. A steady count asks nothing.
void TstMomentsController::risingCountBringsTheNewInteractions()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1"), QStringLiteral("p2")}, QStringLiteral("c2"));
    QVERIFY(c);
    // Held across the refresh so that the checks below can tell an updated post from a replaced
    // one.
    const MomentPostPtr p1 = c->posts().first();
    // Several polls answer the same 3 in this time, and the feed must still have been asked for
    // only once.
    QTest::qWait(kPollMs * 3);
    QCOMPARE(count(1, 9), 1);

    Json liked = post(QStringLiteral("p1"));
    liked["likes"] = Json::array({Json{{"userUid", "u3"}, {"nickname", "Cy"}}});
    liked["likeCount"] = 1;
    liked["comments"] = Json::array({Json{{"commentId", "k1"}, {"userUid", "u3"}, {"nickname", "Cy"}, {"content", "nice"}}});
    liked["commentCount"] = 1;
    // p0 is new, p1 has changed and p2 is as before. The cursor "other" is a decoy: taking it over
    // would lose the place that earlier paging had reached.
    m_rest->onEnvelope(1020, 1, 9, ok(Json{{"items", Json::array({post(QStringLiteral("p0")), liked, post(QStringLiteral("p2"))})},
                                           {"nextCursor", "other"}}));
    m_rest->onEnvelope(1020, 4, 3, ok(Json{{"unreadCount", 5}}));
    QVERIFY(QTest::qWaitFor([&] { return !p1->likes.isEmpty(); }, 30000));
    QCOMPARE(c->unreadCount(), 5);
    QCOMPARE(p1->likeCount, 1);
    QCOMPARE(p1->comments.size(), 1);
    QCOMPARE(p1->comments.first().content, QStringLiteral("nice"));
    QStringList ids;
    for (const MomentPostPtr &p : c->posts())
        ids.append(p->postId);
    QCOMPARE(ids, QStringList({"p0", "p1", "p2"}));
    // Compares pointers, not contents: views holding p1 keep a live object.
    QCOMPARE(c->posts()[1], p1);
    // The refresh asks for the top of the feed, so its cursor reads as empty.
    QCOMPARE(qv::json::text(*m_rest->envelopes(1020, 1, 9).constLast().newDataJson(), {"cursor"}), QString());
    // Paging goes on from c2, the cursor of the first page, and not from the "other" that the
    // refresh brought.
    wait(c->loadMore());
    QCOMPARE(qv::json::text(*m_rest->envelopes(1020, 1, 9).constLast().newDataJson(), {"cursor"}), QStringLiteral("c2"));
}

void TstMomentsController::loadMoreSkipsListedPosts()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1"), QStringLiteral("p2")}, QStringLiteral("c2"));
    QVERIFY(c);
    QVERIFY(c->hasMore());
    // With p1 and p2 listed, p2 is dropped and both p3 entries are added, giving four posts. This
    // page has no next cursor, so it also ends the paging.
    m_rest->onEnvelope(1020, 1, 9, ok(page({QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p3")})));
    wait(c->loadMore());
    QStringList ids;
    for (const MomentPostPtr &p : c->posts())
        ids.append(p->postId);
    // Duplicates inside one page are kept as the service sent them.
    QCOMPARE(ids, QStringList({"p1", "p2", "p3", "p3"}));
    QCOMPARE(qv::json::text(*m_rest->envelopes(1020, 1, 9).constLast().newDataJson(), {"cursor"}), QStringLiteral("c2"));
    QVERIFY(!c->hasMore());
    // Without a cursor nothing is asked.
    const int asked = count(1, 9);
    wait(c->loadMore());
    QCOMPARE(count(1, 9), asked);
}

void TstMomentsController::likeRollsBack()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1")});
    QVERIFY(c);
    const MomentPostPtr p = c->posts().first();
    m_rest->onEnvelope(1020, 2, 1, FakeRestServer::envelopeReply(false, "nope"));
    // A QCoro task runs at once up to its first suspension, so the like is already applied when
    // the call returns and the refusal has not been read yet.
    QCoro::Task<void> task = c->toggleLike(p);
    // Optimistic at once.
    QVERIFY(p->likedByMe);
    QCOMPARE(p->likeCount, 1);
    QCOMPARE(p->likes.size(), 1);
    QCOMPARE(p->likes[0].nickname, QStringLiteral("Me"));
    wait(std::move(task));
    QVERIFY(!p->likedByMe);
    QCOMPARE(p->likeCount, 0);
    QVERIFY(p->likes.isEmpty());
    // The rollback keeps the service's own message for display.
    QCOMPARE(c->error(), std::optional<QString>(QStringLiteral("nope")));
}

void TstMomentsController::unlikeNeverGoesBelowZero()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1")});
    QVERIFY(c);
    const MomentPostPtr p = c->posts().first();
    // Set by hand while likeCount stays 0, a mismatch the service could send. toggleLike() picks
    // the unlike request from likedByMe, and a plain decrement would give -1.
    p->likedByMe = true;
    p->likes = {MomentLikeItem{QStringLiteral("u1"), QStringLiteral("Me")}, MomentLikeItem{QStringLiteral("u3"), {}}};
    m_rest->onEnvelope(1020, 2, 2, FakeRestServer::envelopeReply(true, ""));
    wait(c->toggleLike(p));
    QCOMPARE(p->likeCount, 0);
    QCOMPARE(p->likes.size(), 1);
    // Only the signed-in user's entry is removed, matched by uid; u3 stays.
    QCOMPARE(p->likes[0].userUid, QStringLiteral("u3"));
    QVERIFY(!c->error());
}

void TstMomentsController::addComment()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1")});
    QVERIFY(c);
    const MomentPostPtr p = c->posts().first();
    // Blank text is neither a failure nor a comment: the result is ok but holds nothing, and no
    // request is sent.
    MomentsResult<std::optional<MomentComment>> blank = wait(c->addComment(p, QStringLiteral("   "), std::nullopt));
    QVERIFY(blank.ok() && !*blank);
    QCOMPARE(count(2, 3), 0);

    // The service accepts but names no comment id. Without an id there is nothing to list, so the
    // outcome is the same empty success.
    m_rest->onEnvelope(1020, 2, 3, ok(Json::object()));
    MomentsResult<std::optional<MomentComment>> noId = wait(c->addComment(p, QStringLiteral("hi"), std::nullopt));
    QVERIFY(noId.ok() && !*noId);
    QVERIFY(p->comments.isEmpty());

    // A numeric id must end up as the text "41".
    m_rest->onEnvelope(1020, 2, 3, ok(Json{{"commentId", 41}}));
    MomentComment answered;
    answered.commentId = QStringLiteral("c7");
    answered.nickname = QStringLiteral("Ann");
    MomentsResult<std::optional<MomentComment>> made =
        wait(c->addComment(p, QStringLiteral("  thanks "), answered));
    QVERIFY(made.ok() && *made);
    QCOMPARE(p->comments.size(), 1);
    QCOMPARE(p->commentCount, 1);
    const MomentComment &added = p->comments[0];
    QCOMPARE(added.commentId, QStringLiteral("41"));
    QCOMPARE(added.content, QStringLiteral("thanks"));
    QCOMPARE(added.nickname, QStringLiteral("Me"));
    QCOMPARE(added.replyToNickname, QStringLiteral("Ann"));
    // Compares the raw JSON text, so key order counts as well as the trimmed content and the id of
    // the answered comment.
    QCOMPARE(m_rest->envelopes(1020, 2, 3).constLast().newData,
             QStringLiteral(R"({"postId":"p1","content":"thanks","replyToCommentId":"c7"})"));

    m_rest->onEnvelope(1020, 2, 3, FakeRestServer::envelopeReply(false, "closed"));
    // A refusal, unlike the two empty results above, comes back as an error with the service's
    // message, and the one comment made before stays alone.
    MomentsResult<std::optional<MomentComment>> refused = wait(c->addComment(p, QStringLiteral("x"), std::nullopt));
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().message, QStringLiteral("closed"));
    QCOMPARE(p->comments.size(), 1);
}

void TstMomentsController::deletePostRollsBackToItsPlace()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"),
                                                        QStringLiteral("p4"), QStringLiteral("p5")});
    QVERIFY(c);
    // A post from the middle: putting it back at either end would fail the index check below.
    const MomentPostPtr third = c->posts()[2];
    // An HTTP 500 with a plain text body, so this failure comes without an envelope to read a
    // message from.
    m_rest->onEnvelope(1020, 1, 5, FakeRestServer::Reply{500, "down", 0, "text/plain"});
    QCoro::Task<bool> task = c->deletePost(third);
    // The post leaves the list before the server has answered.
    QCOMPARE(c->posts().size(), 4);
    QVERIFY(!wait(std::move(task)));
    QCOMPARE(c->posts().size(), 5);
    QCOMPARE(c->posts()[2], third);
    QVERIFY(c->error());

    m_rest->onEnvelope(1020, 1, 5, FakeRestServer::envelopeReply(true));
    // The restored object can be deleted again, which shows that the rollback left it usable.
    QVERIFY(wait(c->deletePost(third)));
    QCOMPARE(c->posts().size(), 4);
}

void TstMomentsController::deleteCommentRollsBack()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("p1")});
    QVERIFY(c);
    const MomentPostPtr p = c->posts().first();
    // The comments are put straight into the post, so commentCount has to be set to match by hand.
    for (const char *id : {"a", "b", "c"}) {
        MomentComment m;
        m.commentId = QString::fromLatin1(id);
        p->comments.append(m);
    }
    p->commentCount = 3;
    m_rest->onEnvelope(1020, 2, 4, FakeRestServer::envelopeReply(false, "no"));
    // Deletes b from a, b, c. A rollback that appended would give a, c, b and fail the check at
    // index 1.
    QVERIFY(!wait(c->deleteComment(p, p->comments[1])));
    QCOMPARE(p->comments.size(), 3);
    QCOMPARE(p->comments[1].commentId, QStringLiteral("b"));
    QCOMPARE(p->commentCount, 3);
    QCOMPARE(c->error(), std::optional<QString>(QStringLiteral("no")));
}

void TstMomentsController::markReadZeroesEvenOnFailure()
{
    std::unique_ptr<MomentsController> c = startedWith({});
    QVERIFY(c);
    QCOMPARE(c->unreadCount(), 3);
    m_rest->onEnvelope(1020, 4, 2, FakeRestServer::envelopeReply(false, "later"));
    // A count asked for before the mark, answered after it, is out of date and must not bring the badge back.
    FakeRestServer::Reply late = ok(Json{{"unreadCount", 5}});
    // Five poll intervals long, so the count asked for next is still under way when the mark is
    // made.
    late.delayMs = 300;
    m_rest->onEnvelope(1020, 4, 3, late);
    // Must start before the mark: its answer of 5 describes the time before the reading.
    QCoro::Task<void> staleCount = c->refreshUnreadCount();
    QSignalSpy changed(c.get(), &MomentsController::changed);
    wait(c->markNotificationsRead());
    // From here new polls are told 0, so they cannot hide or undo what the stale answer does.
    m_rest->onEnvelope(1020, 4, 3, ok(Json{{"unreadCount", 0}}));
    wait(std::move(staleCount));
    QCOMPARE(c->unreadCount(), 0);
    // One signal for the step from 3 to 0; neither the discarded 5 nor a repeated 0 adds another.
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_log.join(u'\n').contains(QStringLiteral("【朋友圈】markRead 失败: later")));
}

// The bell is read in the moments window; the main window's controller (the
// rail's badge) drops its count at once, not at its next poll. Another
// user's controller keeps its count.
void TstMomentsController::markReadInOneWindowClearsTheOthers()
{
    m_session->signIn();
    FakeMomentsPort otherUser;
    otherUser.signIn(QStringLiteral("u7"));
    // A minute, far longer than the test needs, so a drop in the main window's count can only come
    // from the mark and not from a poll.
    const int longPoll = 60'000;
    // These two share one session and so one user; the third controller has a port of its own with
    // user u7.
    MomentsController mainWindow(*m_session, longPoll);
    MomentsController momentsWindow(*m_session, longPoll);
    MomentsController stranger(otherUser, longPoll);
    QTRY_COMPARE(mainWindow.unreadCount(), 3);
    QTRY_COMPARE(momentsWindow.unreadCount(), 3);
    QTRY_COMPARE(stranger.unreadCount(), 3);
    m_rest->onEnvelope(1020, 4, 2, ok(Json::object()));
    QSignalSpy changed(&mainWindow, &MomentsController::changed);
    wait(momentsWindow.markNotificationsRead());
    QCOMPARE(momentsWindow.unreadCount(), 0);
    QCOMPARE(mainWindow.unreadCount(), 0);
    QCOMPARE(changed.size(), 1);
    // The service still answers 3 for everyone, so this checks that the mark is passed on by user
    // and not to every controller in the process.
    QCOMPARE(stranger.unreadCount(), 3);
}

void TstMomentsController::lateRepliesAfterSignOutAreDropped()
{
    std::unique_ptr<MomentsController> c = startedWith({});
    QVERIFY(c);
    FakeRestServer::Reply slow = ok(page({QStringLiteral("old")}));
    // Keeps the page under way long enough for the sign-out to come first.
    slow.delayMs = 200;
    m_rest->onEnvelope(1020, 1, 9, slow);
    QCoro::Task<void> refresh = c->refresh();
    QVERIFY(c->loading());
    m_session->signOut();
    // The refresh task must still finish after the sign-out, and it must neither list "old" nor
    // leave loading() stuck at true.
    wait(std::move(refresh));
    QVERIFY(c->posts().isEmpty());
    QVERIFY(!c->loading());
}

QV_TEST_GUILESS_MAIN(TstMomentsController)

void TstMomentsController::publisherUploadsInOrderThenLists()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("old")});
    QVERIFY(c);
    QTemporaryDir dir;
    QStringList three;
    // Real image files are written, as the upload needs something to read. Their distinct names
    // let the order be checked on the server's side.
    for (const char *name : {"a.png", "b.png", "c.png"}) {
        three.append(dir.filePath(QString::fromLatin1(name)));
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(three.last(), "PNG"));
    }
    m_rest->onEnvelope(1020, 1, 3, ok(Json{{"postId", "d1"}}));
    // The publish step answers with the whole post, which is what gets listed afterwards.
    m_rest->onEnvelope(1020, 1, 4, ok(post("d1")));
    MomentPublisher publisher(*c);
    QSignalSpy progress(&publisher, &MomentPublisher::progress);
    const std::optional<QString> failure =
        wait(publisher.publish({QStringLiteral("three"), 2, {QStringLiteral("u7"), QStringLiteral("u8")}, three, {}}));
    // An empty result means success; a failure would carry its message.
    QCOMPARE(failure, std::nullopt);
    // The count is exact for three pictures; a change in the publisher's steps shows up here.
    QCOMPARE(progress.size(), 5);
    QCOMPARE(m_rest->envelopes(1020, 1, 3).first().newData,
             QStringLiteral(R"({"content":"three","visibilityType":2,"audienceUids":["u7","u8"]})"));
    const QList<FakeRestServer::Upload> uploads = m_rest->uploads();
    QCOMPARE(uploads.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each upload names the draft's id, so the draft has to be created before the first
        // picture is sent.
        QCOMPARE(uploads[i].field("post_id"), QStringLiteral("d1"));
        QCOMPARE(QString::fromUtf8(uploads[i].file()->fileName), QFileInfo(three[i]).fileName());
    }
    QCOMPARE(count(1, 4), 1);
    QCOMPARE(c->posts().size(), 2);
    // The new post goes above "old", not after it.
    QCOMPARE(c->posts().first()->postId, QStringLiteral("d1"));
}

void TstMomentsController::publisherStopsAtTheFirstFailure()
{
    std::unique_ptr<MomentsController> c = startedWith({QStringLiteral("old")});
    QVERIFY(c);
    MomentPublisher publisher(*c);
    // A draft without a post id: nothing uploaded or published.
    m_rest->onEnvelope(1020, 1, 3, ok(Json::object()));
    // The draft step already fails for want of an id, so the picture path, which need not exist,
    // is never uploaded.
    QVERIFY(wait(publisher.publish({QStringLiteral("x"), 0, {}, {QStringLiteral("/nowhere/a.png")}, {}})).has_value());
    // A refused publish: the service's message, nothing listed.
    m_rest->onEnvelope(1020, 1, 3, ok(Json{{"postId", "d2"}}));
    m_rest->onEnvelope(1020, 1, 4, FakeRestServer::envelopeReply(false, "too many posts"));
    QCOMPARE(wait(publisher.publish({QStringLiteral("x"), 0, {}, {}, {}})),
             std::optional<QString>(QStringLiteral("too many posts")));
    // Covers both attempts: the first stopped before its upload, the second had no pictures.
    QVERIFY(m_rest->uploads().isEmpty());
    // The single publish request belongs to the second attempt; the first never got that far.
    QCOMPARE(count(1, 4), 1);
    QCOMPARE(c->posts().size(), 1);
}

} // namespace tst_moments_controller

#include "tst_moments_controller.moc"
