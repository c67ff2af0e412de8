/*
 * Runs a real DevServer inside the test process and drives it over HTTP through two signed-in
 * MomentsApi clients. QtTest calls init() and cleanup() around each test function, so a test gets
 * its own server, database and file directory, and the shared web.base setting is rewritten to
 * match. as() takes its token straight from the server's store, which means the server must be up
 * before a user is made. publishedPost() then goes through draft, optional upload and publish, and
 * the tests compare what the author and the other user can read.
 */
#include "app/im/rest/rest_client.h"
#include "app/social/moments/moments_api.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

namespace tst_devserver_moments {

// The development server's moments between two users through the client's
// MomentsApi: a post with a picture by one is read back in the other's feed,
// likes and comments reach the author as notifications, and what a post may
// not show stays hidden.
class TstDevserverMoments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void postWithPictureReachesTheFriend();
    void likesAndCommentsNotifyTheAuthor();
    void hiddenAndPrivatePostsStayHidden();

private:
    // Members are destroyed in reverse order, so api goes before the RestClient it was built on;
    // keep rest declared first.
    struct User
    {
        std::unique_ptr<RestClient> rest;
        std::unique_ptr<MomentsApi> api;
    };
    std::unique_ptr<User> as(const QString &uid);
    // QCoro::waitFor runs an event loop until the coroutine has finished, which lets a test read
    // as a plain sequence of calls.
    template <typename T>
    static T wait(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }
    // Gives the new post's id, or an empty string as soon as one step fails, so callers check for
    // empty before they use it.
    QString publishedPost(User &author, const QString &text, int visibility = 0, bool withPicture = false);

    QTemporaryDir m_dir;
    std::unique_ptr<DevServer> m_server;
};

static const QString kAlice = QStringLiteral("100001");
static const QString kBob = QStringLiteral("100002");

void TstDevserverMoments::init()
{
    QVERIFY(m_dir.isValid());
    // Counts up before use: the first test works under "1", the second under "2". A shared
    // database would carry posts from one test into the next and upset the exact feed sizes
    // compared below.
    static int run = 0;
    const QString data = m_dir.filePath(QString::number(++run));
    m_server = std::make_unique<DevServer>();
    QVERIFY(m_server->start({data + QStringLiteral("/db.sqlite"), data + QStringLiteral("/files")}));
    // The address comes from the started server, so this has to follow start().
    AppConfig::instance().set(QStringLiteral("web.base"), qv::json::toText(m_server->clientConfig()["web.base"]));
}

void TstDevserverMoments::cleanup()
{
    m_server.reset();
}

std::unique_ptr<TstDevserverMoments::User> TstDevserverMoments::as(const QString &uid)
{
    auto u = std::make_unique<User>();
    u->rest = std::make_unique<RestClient>();
    // The expiry is in milliseconds since the epoch; 600000 more gives the token ten minutes,
    // longer than the 30-second waits below.
    const QString token = m_server->store().issueToken(uid, QStringLiteral("access"),
                                                       QDateTime::currentMSecsSinceEpoch() + 600000);
    u->rest->token = token;
    // The token is captured by value because the callback lives on in the api after this function
    // has returned.
    u->api = std::make_unique<MomentsApi>(*u->rest, [token] { return std::optional<QString>(token); });
    return u;
}

QString TstDevserverMoments::publishedPost(User &author, const QString &text, int visibility, bool withPicture)
{
    const MomentsResult<QString> draft = wait(author.api->createDraft(text, visibility, {}));
    if (!draft || draft->isEmpty())
        return {};
    // The upload names the draft's id, so it has to come between creating the draft and publishing
    // it.
    if (withPicture) {
        // A QImage created by size has uninitialised pixels, hence the fill. The 300 by 200 size
        // is what the feed and the download are compared with later.
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = m_dir.filePath(QStringLiteral("holiday.png"));
        if (!picture.save(path) || !wait(author.api->uploadMedia(*draft, path)))
            return {};
    }
    const MomentsResult<MomentPost> post = wait(author.api->publish(*draft));
    return post ? post->postId : QString();
}

void TstDevserverMoments::postWithPictureReachesTheFriend()
{
    std::unique_ptr<User> alice = as(kAlice);
    std::unique_ptr<User> bob = as(kBob);
    const QString id = publishedPost(*alice, QStringLiteral("Sea"), 0, true);
    QVERIFY(!id.isEmpty());

    const MomentsResult<MomentsApi::PostPage> feed = wait(bob->api->listFriendTimeline());
    QVERIFY(feed.ok());
    // Exactly one: the database is new and nothing else has been published. The accounts, their
    // nicknames and the friendship are not set up here but come with the started server.
    QCOMPARE(feed->items.size(), 1);
    const MomentPost &seen = feed->items[0];
    QCOMPARE(seen.postId, id);
    QCOMPARE(seen.authorNickname, QStringLiteral("Alice"));
    QCOMPARE(seen.content, QStringLiteral("Sea"));
    QVERIFY(MomentsApi::parseMomentTime(seen.publishedTime));
    QCOMPARE(seen.media.size(), 1);
    QCOMPARE(seen.media[0].width, 300);
    QCOMPARE(seen.media[0].height, 200);

    // The picture downloads with the reader's token, and only with one.
    const QString url = MomentsApi::mediaUrl(seen.media[0].thumbUrl);
    const QVariantMap headers = bob->api->headersFor(url);
    QVERIFY(!headers.isEmpty());
    // Declared before the replies so that it is destroyed after them. A manager owns its replies
    // as children, and destroying it first would delete objects the unique_ptrs still hold.
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", headers.value(QStringLiteral("Authorization")).toString().toUtf8());
    std::unique_ptr<QNetworkReply> got(nam.get(request));
    // Keeps events running while it polls, and gives false if the reply has not finished within 30
    // seconds.
    QVERIFY(QTest::qWaitFor([&] { return got->isFinished(); }, 30000));
    QImage image;
    QVERIFY(image.loadFromData(got->readAll()));
    QCOMPARE(image.size(), QSize(300, 200));
    std::unique_ptr<QNetworkReply> anonymous(nam.get(QNetworkRequest{QUrl(url)}));
    QVERIFY(QTest::qWaitFor([&] { return anonymous->isFinished(); }, 30000));
    QCOMPARE(anonymous->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);

    // Drafts are nobody's feed; the author sees the own post too.
    QVERIFY(wait(alice->api->createDraft(QStringLiteral("unfinished"), 0, {})).ok());
    // Alice now has one published post and one draft, so a count of 1 shows both that her own post
    // is listed and that the draft is not.
    QCOMPARE(wait(alice->api->listFriendTimeline())->items.size(), 1);
}

void TstDevserverMoments::likesAndCommentsNotifyTheAuthor()
{
    std::unique_ptr<User> alice = as(kAlice);
    std::unique_ptr<User> bob = as(kBob);
    const QString id = publishedPost(*alice, QStringLiteral("Hi"));
    QVERIFY(!id.isEmpty());
    QVERIFY(wait(bob->api->like(id, true)));
    const MomentsResult<QString> comment = wait(bob->api->comment(id, QStringLiteral("Nice"), {}));
    QVERIFY(comment && !comment->isEmpty());
    // The third argument is the id of the comment being answered; Bob's first comment passed an
    // empty one.
    const MomentsResult<QString> reply = wait(alice->api->comment(id, QStringLiteral("Thanks"), *comment));
    QVERIFY(reply && !reply->isEmpty());

    // Bob's like and Bob's comment make 2; Alice's own reply adds nothing to her count.
    QCOMPARE(*wait(alice->api->unreadCount()), 2);
    const MomentsResult<MomentsApi::NotificationPage> notes = wait(alice->api->notifications());
    QVERIFY(notes.ok());
    QCOMPARE(notes->items.size(), 2);
    // Newest first: the comment (type 2) was made after the like (type 1).
    QCOMPARE(notes->items[0].type, 2);
    QCOMPARE(notes->items[0].commentContent, QStringLiteral("Nice"));
    QCOMPARE(notes->items[1].type, 1);
    QCOMPARE(notes->items[1].actorNickname, QStringLiteral("Bob"));
    QVERIFY(wait(alice->api->markNotificationsRead()));
    QCOMPARE(*wait(alice->api->unreadCount()), 0);
    QCOMPARE(*wait(bob->api->unreadCount()), 1); // Alice's reply

    // Copied into a value, since the page it comes from is a temporary that ends with this
    // statement.
    const MomentPost seen = wait(bob->api->listPosts(kAlice))->items.first();
    QVERIFY(seen.likedByMe);
    QCOMPARE(seen.likeCount, 1);
    QCOMPARE(seen.comments.size(), 2);
    // Comments run oldest first, so index 1 is Alice's reply and names Bob as the one answered.
    QCOMPARE(seen.comments[1].replyToNickname, QStringLiteral("Bob"));
    // Only one's own comment can be deleted.
    QVERIFY(!wait(alice->api->deleteComment(id, *comment)));
    QVERIFY(wait(bob->api->deleteComment(id, *comment)));
}

void TstDevserverMoments::hiddenAndPrivatePostsStayHidden()
{
    std::unique_ptr<User> alice = as(kAlice);
    std::unique_ptr<User> bob = as(kBob);
    // The id is checked so that the empty feed below means a hidden post and not one that was
    // never published.
    QVERIFY(!publishedPost(*alice, QStringLiteral("mine only"), 1).isEmpty());
    QVERIFY(wait(bob->api->listFriendTimeline())->items.isEmpty());
    QVERIFY(!publishedPost(*alice, QStringLiteral("for friends"), 0).isEmpty());
    QCOMPARE(wait(bob->api->listFriendTimeline())->items.size(), 1);

    // With these flags Alice's posts disappear for Bob, including the one he could see a moment
    // ago.
    QVERIFY(wait(alice->api->updateRelation(kBob, true, false)));
    QVERIFY(wait(bob->api->listFriendTimeline())->items.isEmpty());
    // Asking for her posts directly is an error of the service kind, not an empty page as in the
    // feed.
    const MomentsResult<MomentsApi::PostPage> refused = wait(bob->api->listPosts(kAlice));
    QVERIFY(!refused.ok());
    QVERIFY(refused.error().isService());
    // The id comes from Alice's own list because Bob can no longer read it; the inner wait
    // finishes before Bob's request is made.
    QVERIFY(!wait(bob->api->deletePost(wait(alice->api->listPosts(kAlice))->items.first().postId)));
}

QV_TEST_MAIN(TstDevserverMoments)

} // namespace tst_devserver_moments

#include "tst_devserver_moments.moc"
