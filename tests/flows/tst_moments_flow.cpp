#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QImage>
#include <QTest>

namespace moments_flow {

using namespace qv::flows;

// Moments between two friends, each in the moments window: a post with two
// pictures, a like and a comment from the friend that reach the author's open
// feed and bell without a refresh, a new cover, and deleting the post.
class TstMomentsFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void postWithPictures();
    void likeAndCommentReachTheAuthorsOpenFeed();
    void changeCover();
    void deletePost();
    void postForChosenFriends();
    void cleanupTestCase();

private:
    qint64 count(const QString &sql, const QVariantList &values) const;
    QString picture(const QString &name, const QColor &colour) const;

    std::unique_ptr<FlowWorld> m_world;
    TwoPeople m_people; // Ann in this program, Ben in the second
};

const QString kPost = QStringLiteral("Sunny day at the lake ☀️");
const QString kComment = QStringLiteral("Looks lovely 😊");

qint64 TstMomentsFlow::count(const QString &sql, const QVariantList &values) const
{
    const auto rows = m_world->server().query(sql, values);
    return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
}

QString TstMomentsFlow::picture(const QString &name, const QColor &colour) const
{
    const QString path = m_world->scratch() + QLatin1Char('/') + name;
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path) ? path : QString();
}

void TstMomentsFlow::initTestCase()
{
    // New likes and comments are noticed by the unread-count poll: a short one.
    qputenv("QV_MOMENTS_POLL_MS", "1000");
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start(), qPrintable(m_world->error()));
    QV_FLOW(signInTwoPeople(*m_world, m_people));
}

void TstMomentsFlow::cleanupTestCase()
{
    m_world.reset();
}

void TstMomentsFlow::postWithPictures()
{
    Person &ann = *m_people.first;
    QVERIFY(!picture(QStringLiteral("lake-1.png"), QColor(40, 120, 200)).isEmpty());
    QVERIFY(!picture(QStringLiteral("lake-2.png"), QColor(60, 160, 90)).isEmpty());

    // The rail's moments entry opens the moments window.
    QV_FLOW(openRail(ann, "nav.moments"));
    QV_FLOW(ann.waitForName(QStringLiteral("moments-page")));
    QV_FLOW(ann.clickByName(QStringLiteral("moments-compose")));
    QV_FLOW(ann.clickByName(QStringLiteral("compose-editor")));
    QV_FLOW(ann.typeText(kPost));
    QV_FLOW(ann.clickByName(QStringLiteral("compose-add-photos")));
    QV_FLOW(chooseFiles(ann, m_world->scratch(), {QStringLiteral("lake-1.png"), QStringLiteral("lake-2.png")}));
    QV_FLOW(ann.waitForVisible(Target::byText(QStringLiteral("lake-2.png"), QStringLiteral("compose-image-grid"))));
    QVERIFY(ann.readTexts(QStringLiteral("compose-image-grid")).contains(QStringLiteral("lake-1.png")));
    QV_FLOW(ann.clickByName(QStringLiteral("compose-publish")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("compose-moment")), 30000));

    // The post leads the feed, with both pictures; the server holds them.
    QV_FLOW(ann.waitForVisible(Target::byText(kPost, QStringLiteral("moments-feed"))));
    QV_FLOW(ann.waitForVisible(Target::area(QStringLiteral("moment-media"), kPost)));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM moment_media m JOIN moment_posts p ON p.id = m.post_id"
                                  " WHERE p.author_uid = ?1 AND p.content = ?2 AND p.status = 1"),
                   {m_people.firstUid, kPost}),
             2);
}

// The author's feed and bell did not change until a manual refresh.
void TstMomentsFlow::likeAndCommentReachTheAuthorsOpenFeed()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    // Ben knows Ann by a remark: his feed names her by it.
    QV_FLOW(setRemark(ben, QStringLiteral("ann"), QStringLiteral("Annie")));
    QV_FLOW(openRail(ben, "nav.moments"));
    QV_FLOW(ben.waitForVisible(Target::byText(kPost, QStringLiteral("moments-feed")), 30000));
    QV_FLOW(ben.waitForVisible(Target{QStringLiteral("moment-author"), QStringLiteral("Annie"), {}, false, kPost}));
    QV_FLOW(ben.click(Target::area(QStringLiteral("moment-like"), kPost)));
    // The like shows at once on ben's side (the heart now offers to unlike).
    QV_FLOW(ben.waitForVisible(Target{QStringLiteral("moment-like"), ui("moments.unlike"), {}, false, kPost}));
    QV_FLOW(ben.click(Target::area(QStringLiteral("moment-comment"), kPost)));
    QV_FLOW(ben.waitForName(QStringLiteral("moment-comment-input")));
    QV_FLOW(ben.typeText(kComment));
    QV_FLOW(ben.pressKey(QStringLiteral("Return")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("moment-comment-input"))));

    // Ann's window stayed open on the feed: the liker, the comment and the
    // bell's count arrive by themselves.
    const QString row = QStringLiteral("ben：") + kComment;
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("moment-likes"), QStringLiteral("ben"), {}, false, kPost}, 30000));
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("moment-comment-row"), row, {}, false, kPost}, 30000));
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("moments-notifications"), QStringLiteral("2")}, 30000));
    // The main window's rail counts them too.
    const QString railEntry = QStringLiteral("nav-rail-entry-3");
    QTRY_COMPARE_WITH_TIMEOUT(ann.stateOf(railEntry).value(QStringLiteral("badge")).toString(), QStringLiteral("2"),
                              10000);

    // The bell lists both and its count goes.
    QV_FLOW(ann.clickByName(QStringLiteral("moments-notifications")));
    QV_FLOW(ann.waitForName(QStringLiteral("moments-notifications-dialog")));
    QV_FLOW(ann.waitForVisible(
        Target{{}, ui("moments.likedYourPost"), QStringLiteral("moments-notifications-dialog"), true}));
    QV_FLOW(ann.waitForVisible(
        Target{{}, ui("moments.commentedYourPost"), QStringLiteral("moments-notifications-dialog"), true}));
    QV_FLOW(ann.waitForVisible(Target::byText(kComment, QStringLiteral("moments-notifications-dialog"))));
    QV_FLOW(ann.waitGone(Target{QStringLiteral("moments-notifications"), QStringLiteral("2")}));
    // Read in the moments window, gone from the rail at once (not at its next poll).
    QCOMPARE(ann.stateOf(railEntry).value(QStringLiteral("badge")).toString(), QString());
    QV_FLOW(ann.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("moments-notifications-dialog"))));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM moment_notifications WHERE target_uid = ?1 AND read = 0"),
                   {m_people.firstUid}),
             0);
}

void TstMomentsFlow::changeCover()
{
    Person &ann = *m_people.first;
    const QString cover = picture(QStringLiteral("cover.png"), QColor(220, 150, 60));
    QVERIFY(!cover.isEmpty());
    QV_FLOW(ann.click(Target{QStringLiteral("moment-cover"), ui("moments.setCover")}));
    QV_FLOW(chooseFile(ann, cover));
    QV_FLOW(ann.waitForText(ui("moments.coverUpdated"), 30000));
    QV_FLOW(ann.waitForVisible(Target{QStringLiteral("moment-cover"), ui("moments.changeCover")}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM moment_profiles WHERE uid = ?1 AND cover <> ''"),
                   {m_people.firstUid}),
             1);
}

void TstMomentsFlow::deletePost()
{
    Person &ann = *m_people.first;
    QV_FLOW(ann.click(Target::area(QStringLiteral("moment-more"), kPost)));
    QV_FLOW(ann.clickByText(ui("moments.deleteThis")));
    QV_FLOW(ann.clickByName(QStringLiteral("moment-delete-confirm")));
    QV_FLOW(ann.waitGone(Target::byText(kPost, QStringLiteral("moments-feed"))));
    QTRY_COMPARE_WITH_TIMEOUT(
        count(QStringLiteral("SELECT count(*) FROM moment_posts WHERE author_uid = ?1"), {m_people.firstUid}), 0,
        10000);
}

// Ann keeps new posts to herself by default, and the composer starts there
// (it showed "friends"). She then shares one post with Ben alone, picked from
// her friends in the moments window, whose session holds no friend list of
// its own (the list was empty).
void TstMomentsFlow::postForChosenFriends()
{
    Person &ann = *m_people.first;
    const QString text = QStringLiteral("Only for Ben");
    QV_FLOW(ann.clickByName(QStringLiteral("shell-avatar")));
    QV_FLOW(ann.waitForName(QStringLiteral("my-profile-panel")));
    QV_FLOW(ann.clickByName(QStringLiteral("setting-moments.defaultPrivate")));
    QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("SELECT default_visibility FROM moment_profiles WHERE uid = ?1"),
                                    {m_people.firstUid}),
                              1, 10000);
    QV_FLOW(ann.clickByName(QStringLiteral("dialog-frame-close")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("my-profile-panel"))));

    QV_FLOW(openRail(ann, "nav.moments"));
    QV_FLOW(ann.clickByName(QStringLiteral("moments-compose")));
    QV_FLOW(ann.waitForVisible(Target::byText(ui("moments.visPrivate"), QStringLiteral("compose-visibility"))));
    QV_FLOW(ann.clickByName(QStringLiteral("compose-visibility")));
    Target partial = Target::byText(ui("moments.visPartial"));
    partial.partial = true;
    QV_FLOW(ann.click(partial));
    QV_FLOW(ann.clickByName(QStringLiteral("audience-") + m_people.secondUid));
    QV_FLOW(ann.clickByName(QStringLiteral("compose-editor")));
    QV_FLOW(ann.typeText(text));
    QV_FLOW(ann.clickByName(QStringLiteral("compose-publish")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("compose-moment")), 30000));
    const auto rows = m_world->server().query(
        QStringLiteral("SELECT visibility, audience FROM moment_posts WHERE author_uid = ?1 AND content = ?2"),
        {m_people.firstUid, text});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(0).toInt(), 2);
    QVERIFY2(rows.first().value(1).toString().contains(m_people.secondUid), qPrintable(rows.first().value(1).toString()));
}

QV_TEST_MAIN(TstMomentsFlow)

} // namespace moments_flow

#include "tst_moments_flow.moc"
