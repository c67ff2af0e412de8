/*
 * Drives the moments widgets against an in-process REST fake and checks both what they show and
 * what they sent. A test scripts replies by a three-number envelope key, gets a controller from
 * startedController() once its first load has settled, and then acts through synthetic input or by
 * waiting on a coroutine. Replies can be delayed, which opens a window for looking at the state
 * while a request is running. The recorded envelopes then give the number, order and bodies of the
 * requests. Server and session are rebuilt around each test, while theme, language, clipboard and
 * the shared roster belong to the process and carry over from one test to the next.
 */
#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_client.h"
#include "app/social/moments/compose_moment_page.h"
#include "app/social/moments/friend_moments_panel.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moment_shared_roster.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_page.h"
#include "app/social/moments/moments_port.h"
#include "app/social/moments/notifications_dialog.h"
#include "app/core/theme/app_palette.h"
#include "app/core/theme/app_theme.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"
#include "fakes/fake_rest_server.h"
#include "platform/user_folders.h"
#include "testutil/png_bytes.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <sys/stat.h>

namespace tst_moments_pages {

namespace {

// A session signed in as "me" with no window behind it. The REST client and the roster are public
// so that a test can change them directly. Controllers take this object by reference, so it has to
// outlive them.
class FakeMomentsPort : public MomentsPort
{
public:
    RestClient rest;
    FakeMomentsPort()
    {
        // Matches the token in user(), so the client and the user entity describe the same login.
        rest.token = QStringLiteral("tok");
    }
    std::optional<UserEntity> user() const override
    {
        UserEntity u;
        u.userUid = QStringLiteral("me");
        u.nickname = QStringLiteral("Me");
        u.token = QStringLiteral("tok");
        return u;
    }
    QList<FriendEntity> friends() const override { return roster; }
    // Empty unless a test fills it. friends() returns whatever it holds at the moment of the call,
    // so set it before building the controller that should see it.
    QList<FriendEntity> roster;
    RestClient &restClient() override { return rest; }
};

// A successful envelope carrying the value as JSON text. A delay above zero holds the reply back
// that many milliseconds, which lets a test act while the request is still running.
FakeRestServer::Reply ok(const Json &value, int delayMs = 0)
{
    FakeRestServer::Reply r = FakeRestServer::envelopeReply(true, qv::json::dump(value));
    r.delayMs = delayMs;
    return r;
}

// The least a feed row needs. Author and text are fixed, so posts from here differ in their id
// alone; a test that needs another text overwrites the "content" key.
Json post(const QString &id)
{
    return Json{{"postId", qv::json::utf8(id)}, {"authorUid", "u2"}, {"authorNickname", "Ann"}, {"content", "hi"}};
}

} // namespace

// The moments pages against the REST fake: like and its refusal in the feed,
// a double Enter giving one comment, the composer's picture limit, publish
// order and texts, a draft without a post id, the notifications dialog and the
// badge, and the friend panel's refusal.
class TstMomentsPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the private slots in the order of this list: initTestCase once at the start,
    // init and cleanup around each test function and each of its data rows. A slot ending in _data
    // isn't a test itself, it supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void likeThenRefusalRemovesTheLikersRow();
    void doubleEnterSendsOneComment();
    void composerKeepsNinePictures();
    void composerMutualExclusion();
    void posterGoesWithItsVideo();
    void posterShownOnlyWhileThePersonsOwn_data();
    void posterShownOnlyWhileThePersonsOwn();
    void publishInOrderWithTexts();
    void composerStartsAtTheDefaultAndOffersTheUsersFriends();
    void draftWithoutPostIdKeepsTheInput();
    void escapeWhileBusyIsIgnored();
    void notificationsClearTheBadgeEvenWhenTheListFails();
    void notificationsNameFriendsByTheirRemark();
    void friendPanelRefusalAndPaging();
    void failedFurtherPageWaitsForTheUser();
    void postTextSelectsAndCopies();
    void shortFeedKeepsThePageColourBelow();
    void coverReachesTheRightEdge();

private:
    // Null when the first load doesn't finish in time, which is why callers check the pointer
    // before using it.
    std::unique_ptr<MomentsController> startedController(const Json &firstPage);
    QString image(const QString &name);

    // Lives as long as the test object, so pictures made by image() are shared between tests that
    // ask for the same name.
    QTemporaryDir m_dir;
    // Declared before the session, so that even without cleanup() the session with its REST client
    // is destroyed first.
    std::unique_ptr<FakeRestServer> m_rest;
    std::unique_ptr<FakeMomentsPort> m_session;
};

// These settings hold for the whole process. The language matters to the checks below: several of
// them compare literal Chinese texts, such as the reply hint and the publish steps, and would fail
// under another one.
void TstMomentsPages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ThemeLook::setAnimationsEnabled(false);
    AppImageCache::manager().setOffline(true);
    AppStrings::setLanguage(QStringLiteral("zh"));
}

// A new server for each test means the recorded envelopes start from none, so tests can compare
// absolute request counts. The two replies scripted here are the ones tests share; a test
// overrides one by scripting the same key again.
void TstMomentsPages::init()
{
    m_rest = std::make_unique<FakeRestServer>();
    QVERIFY(m_rest->listen());
    m_rest->pointConfigHere();
    m_rest->onEnvelope(1020, 1, 8, ok(Json{{"coverUrl", ""}, {"nickname", "Me"}}));
    // startedController() waits for exactly this 5, and the bell test expects it on the badge.
    // Change all three together.
    m_rest->onEnvelope(1020, 4, 3, ok(Json{{"unreadCount", 5}}));
    m_session = std::make_unique<FakeMomentsPort>();
}

// The session owns the REST client, so it goes before the server that client talks to.
void TstMomentsPages::cleanup()
{
    m_session.reset();
    m_rest.reset();
}

// Writes a 40x30 blue PNG the first time a name is asked for and afterwards returns the same path
// untouched. Equal names therefore give equal paths, which the duplicate check in the composer
// test builds on.
QString TstMomentsPages::image(const QString &name)
{
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path)) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(path, "PNG");
    }
    return path;
}

// The first page is scripted before the controller is built, because the controller starts loading
// without being asked. The result keeps a reference to the session, so it must be gone before
// cleanup() runs; as a local of the test it is.
std::unique_ptr<MomentsController> TstMomentsPages::startedController(const Json &firstPage)
{
    m_rest->onEnvelope(1020, 1, 9, ok(firstPage));
    auto c = std::make_unique<MomentsController>(*m_session);
    // Both conditions are needed: the feed and the unread count come from separate requests, and a
    // test that starts after the first one could have the second change the state under it.
    if (!QTest::qWaitFor([&] { return !c->loading() && c->unreadCount() == 5; }, 30000))
        return nullptr;
    return c;
}

// The like shows at once and is taken back when the service refuses. The test looks at the post
// and its layout before and after the refusal.
void TstMomentsPages::likeThenRefusalRemovesTheLikersRow()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", {post("p1")}}, {"nextCursor", ""}});
    QVERIFY(c);
    MomentFeedView view(*c, false);
    view.resize(420, 700);
    view.setPosts(c->posts());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const MomentPostPtr p = c->posts().first();
    // With neither likes nor comments there is no block under the post at all, not even an empty
    // strip.
    QVERIFY(view.layoutOf(p).block.isEmpty());
    FakeRestServer::Reply refusal = FakeRestServer::envelopeReply(false, "no");
    // Without this pause the refusal could arrive before the optimistic state has been looked at.
    refusal.delayMs = 100;
    m_rest->onEnvelope(1020, 2, 1, refusal);
    // The view lays out the posts it is handed, so it's given them again after each change.
    // Without this the likes row checked below would still come from the old layout.
    connect(c.get(), &MomentsController::changed, &view, [&] { view.setPosts(c->posts()); });

    const QRect row = view.visualRect(view.feedModel().index(0));
    // Layout rectangles are relative to the tile. Adding the row's top left corner and the tile's
    // left offset turns the button's centre into a viewport point.
    view.clickAt(row.topLeft() + QPoint(view.tileLeft(), 0) + view.layoutOf(p).likeButton.center());
    // Checked with no event loop in between, so this one like can't come from the service's
    // answer.
    QCOMPARE(p->likes.size(), 1);
    QVERIFY(!view.layoutOf(p).likesRow.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return p->likes.isEmpty(); }, 30000));
    // The refusal emptied the likes, and with no comments either the whole block has to vanish
    // along with the row.
    QVERIFY(view.layoutOf(p).block.isEmpty());
}

// The box must ignore Return while it's empty and while a send is running, trim the text, close
// after success and stay open with its text after a refusal.
void TstMomentsPages::doubleEnterSendsOneComment()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", {post("p1")}}, {"nextCursor", ""}});
    QVERIFY(c);
    MomentFeedView view(*c, false);
    view.resize(420, 700);
    view.setPosts(c->posts());
    view.show();
    // The 150 ms keep the first send running while the second Return arrives.
    m_rest->onEnvelope(1020, 2, 3, ok(Json{{"commentId", "c1"}}, 150));
    const MomentPostPtr p = c->posts().first();
    view.commentBox().toggle(p);
    QCOMPARE(view.commentBox().post().get(), p.get());
    QTest::keyClick(view.commentBox().input(), Qt::Key_Return); // empty: nothing
    view.commentBox().input()->setText(QStringLiteral("  nice  "));
    QTest::keyClick(view.commentBox().input(), Qt::Key_Return);
    QTest::keyClick(view.commentBox().input(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !view.commentBox().sending(); }, 30000));
    // One request after three presses of Return: the empty one and the one during the send both
    // came to nothing.
    QCOMPARE(m_rest->envelopes(1020, 2, 3).size(), 1);
    QCOMPARE(p->comments.size(), 1);
    QCOMPARE(p->comments[0].content, QStringLiteral("nice"));
    // Success closes the box, which shows as no post being attached to it any more.
    QVERIFY(!view.commentBox().post());

    // A reply shows the answered name in its hint and lands at the end.
    view.commentBox().startReply(p, p->comments[0]);
    // The answered comment is the one just sent, so its author is the signed-in user and the hint
    // names "Me".
    QCOMPARE(view.commentBox().input()->placeholderText(), QStringLiteral("回复 Me"));
    // Scripting a key again replaces its earlier answer, so this send is refused where the
    // previous one was accepted.
    m_rest->onEnvelope(1020, 2, 3, FakeRestServer::envelopeReply(false, "评论已关闭"));
    view.commentBox().input()->setText(QStringLiteral("again"));
    QTest::keyClick(view.commentBox().input(), Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return !view.commentBox().sending(); }, 30000));
    // A failed send keeps the text.
    QCOMPARE(view.commentBox().input()->text(), QStringLiteral("again"));
}

// Covers the limit of nine, the dropping of duplicates, and the way tiles and the picture list
// stay in step as pictures are removed.
void TstMomentsPages::composerKeepsNinePictures()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    ComposeMomentPage page(*c);
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(image(QStringLiteral("p%1.png").arg(i)));
    // Fourteen paths with p0 three times. Duplicates have to go before the cut to nine: that gives
    // p0 to p8, while cutting first would leave p0 three times and end at p6.
    page.pickImageFiles = [&]() -> QCoro::Task<QStringList> { co_return QStringList{twelve[0], twelve[0]} + twelve; };
    QCoro::waitFor(page.pickImages());
    QCOMPARE(page.images(), twelve.mid(0, 9));
    QVERIFY(page.canPublish());

    // On screen: nine pictures and no add tile; a picture's remove mark (a
    // click, or Space once the keyboard is on it) takes it out, and the add
    // tile comes back and opens the picker from the keyboard too.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(420, 900);
    page.show();
    // Takes visible widgets alone, since a removed tile may still exist as a child for a while.
    // The list keeps the order of findChildren, and the indexes used below rely on that matching
    // the order of the pictures.
    const auto shown = [&page](const char *name) {
        QList<QWidget *> out;
        for (QWidget *w : page.findChildren<QWidget *>(QString::fromLatin1(name)))
            if (w->isVisible())
                out.append(w);
        return out;
    };
    QCOMPARE(shown("compose-photo").size(), 9);
    QVERIFY(shown("compose-add-photos").isEmpty());
    // Index 1 is p1. Taking it out leaves p0 and p2 to p8, which is what mid(0, 1) + mid(2, 7)
    // spells out.
    QWidget *second = shown("compose-remove-photo").at(1);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    QTRY_COMPARE(shown("compose-photo").size(), 8);
    QCOMPARE(page.images(), twelve.mid(0, 1) + twelve.mid(2, 7));
    QCOMPARE(shown("compose-photo").at(1)->accessibleName(), QStringLiteral("p2.png"));
    // The last tile is now p8. Once it's removed seven pictures are left and the list ends with
    // p7.
    QWidget *last = shown("compose-remove-photo").last();
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Space);
    QTRY_COMPARE(shown("compose-photo").size(), 7);
    QCOMPARE(page.images().last(), twelve.at(7));
    QCOMPARE(shown("compose-add-photos").size(), 1);
    int asked = 0;
    // Returns nothing, like a dialog the user cancelled, and counts how often it was opened. It
    // can replace the earlier picker because that one's coroutine has already finished; a running
    // one would still be using the captures of the old lambda.
    page.pickImageFiles = [&asked]() -> QCoro::Task<QStringList> {
        ++asked;
        co_return QStringList{};
    };
    QWidget *add = shown("compose-add-photos").first();
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Return);
    QTRY_COMPARE(asked, 1);
}

// Pictures and a video exclude each other, and there is at most one video. A refused pick leaves
// what was there before and sets the error text.
void TstMomentsPages::composerMutualExclusion()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    ComposeMomentPage page(*c);
    // Stands in for the real probe and accepts whatever path it gets, so the clip named below
    // doesn't need to exist.
    page.inspectVideo = [](QString path) -> QCoro::Task<MomentVideoInspection> {
        MomentVideoInspection r;
        r.video = MomentLocalVideo{path, path, 1000, 10, 10};
        co_return r;
    };
    page.pickVideoFile = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/tmp/clip.mp4"); };
    page.addImages({image(QStringLiteral("one.png"))});
    QCoro::waitFor(page.pickVideo());
    QCOMPARE(page.error(), std::optional<QString>(AppStrings::s(QStringLiteral("moments.videoWithPhotos"))));
    // With the last picture gone, the same pick that was just refused goes through.
    page.removeImage(0);
    QCoro::waitFor(page.pickVideo());
    QVERIFY(page.video());
    QCoro::waitFor(page.pickVideo());
    QCOMPARE(page.error(), std::optional<QString>(AppStrings::s(QStringLiteral("moments.oneVideo"))));
    // The opposite direction: the picker does return a picture, but the page holds a video, so the
    // picture must not be taken over.
    page.pickImageFiles = [&]() -> QCoro::Task<QStringList> { co_return QStringList{image(QStringLiteral("two.png"))}; };
    QCoro::waitFor(page.pickImages());
    QCOMPARE(page.error(), std::optional<QString>(AppStrings::s(QStringLiteral("moments.videoWithPhotos"))));
    QVERIFY(page.images().isEmpty());

    // Rejections map to their texts.
    page.removeVideo();
    // A rejection carries a reason and no video. The page has to turn the reason into its own
    // text.
    page.inspectVideo = [](QString) -> QCoro::Task<MomentVideoInspection> {
        MomentVideoInspection r;
        r.rejected = MomentVideoRejected::Long;
        co_return r;
    };
    QCoro::waitFor(page.pickVideo());
    QCOMPARE(page.error(), std::optional<QString>(AppStrings::s(QStringLiteral("moments.videoTooLong"))));
    // A rejected pick must also end the busy state, or the page would stay locked.
    QVERIFY(!page.busy());
}

// The poster the probe wrote goes with its video: when the video is removed
// and when the page goes with one (published or dropped). A file of any other
// name is never removed.
void TstMomentsPages::posterGoesWithItsVideo()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    QTemporaryDir dir;
    // Creates an empty file and gives its path, or an empty string if that failed, which the check
    // below catches before a missing file could pass for a removed one.
    const auto file = [&dir](const QString &name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) ? path : QString();
    };
    const QString removed = file(QStringLiteral("moment_video_poster_1.jpg"));
    const QString leftWithThePage = file(QStringLiteral("moment_video_poster_2.jpg"));
    const QString video = file(QStringLiteral("clip.mp4"));
    QVERIFY(!removed.isEmpty() && !leftWithThePage.isEmpty() && !video.isEmpty());
    // The probe lambda holds this by reference and reads it when it runs, so one page can be given
    // a different poster for each pick. It's declared before the pages so that it outlives them.
    QString poster;
    const auto page = [&] {
        auto made = std::make_unique<ComposeMomentPage>(*c);
        made->inspectVideo = [&poster](QString path) -> QCoro::Task<MomentVideoInspection> {
            MomentVideoInspection r;
            r.video = MomentLocalVideo{path, poster, 1000, 10, 10};
            co_return r;
        };
        made->pickVideoFile = [video]() -> QCoro::Task<std::optional<QString>> { co_return video; };
        return made;
    };

    std::unique_ptr<ComposeMomentPage> compose = page();
    poster = removed;
    QCoro::waitFor(compose->pickVideo());
    QVERIFY(compose->video());
    compose->removeVideo();
    // Waits instead of checking once, since the file need not be gone by the time removeVideo()
    // returns.
    QTRY_VERIFY(!QFile::exists(removed));
    poster = leftWithThePage;
    QCoro::waitFor(compose->pickVideo());
    // Destroys the page while it still holds the video, which is the second way a poster has to be
    // cleaned up.
    compose.reset();
    QTRY_VERIFY(!QFile::exists(leftWithThePage));

    // A poster of another name (here the video itself) stays either way.
    compose = page();
    // The poster path is now the clip itself, whose name isn't that of a written poster. Removing
    // it would delete the user's own video.
    poster = video;
    QCoro::waitFor(compose->pickVideo());
    compose->removeVideo();
    QCoro::waitFor(compose->pickVideo());
    compose.reset();
    // Waits for work still queued on the pool. A removal that hadn't run yet would let the check
    // below pass too early.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(QFile::exists(video));
}

// The poster is a copy staged beside those of the files the person sends: the
// preview shows it only while it is still the person's own, wherever the
// temporary folder was when it was written; else the empty placeholder.
void TstMomentsPages::posterShownOnlyWhileThePersonsOwn_data()
{
    // "kind" decides how the poster is laid out on disk, "own" says whether its picture may appear
    // in the preview.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("own");
    QTest::newRow("the person's own poster") << "own" << true;
    QTest::newRow("a link at the poster's name") << "link" << false;
    QTest::newRow("an older build's poster in a folder open to all") << "open to all" << false;
}

void TstMomentsPages::posterShownOnlyWhileThePersonsOwn()
{
    QFETCH(QString, kind);
    QFETCH(bool, own);
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder takes its last name from the real folder for sent files but sits in another
    // temporary directory, so the poster has to be recognised without comparing against the
    // current location.
    QString folder = dir.filePath(QFileInfo(qv::sentFilesFolder()).fileName());
    // Here the poster lies directly in a directory with mode 01777: anyone may write to it, and
    // the sticky bit is set, as is usual for a shared temporary folder.
    if (kind == u"open to all") {
        folder = dir.path();
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
    } else {
        // Read, write and enter for the owner and nothing for others, that is mode 0700. The link
        // case uses the same folder, so there the link alone makes the difference.
        QVERIFY(QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString poster = QDir(folder).filePath(QStringLiteral("moment_video_poster_1.png"));
    // In the link case the real picture lies outside the folder and the poster's name merely
    // points to it. In the other cases both are the same file.
    const QString picture = kind == u"link" ? dir.filePath(QStringLiteral("picture.png")) : poster;
    QFile file(picture);
    // A PNG keeps its colours exactly, so a drawn poster gives pure red and the pixel can be
    // compared for equality.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(qv::test::pngBytes(Qt::red, QSize(40, 40))) > 0);
    file.close();
    if (kind == u"link")
        QVERIFY(QFile::link(picture, poster));

    ComposeMomentPage compose(*c);
    compose.inspectVideo = [poster](QString path) -> QCoro::Task<MomentVideoInspection> {
        MomentVideoInspection r;
        r.video = MomentLocalVideo{path, poster, 1000, 10, 10};
        co_return r;
    };
    compose.pickVideoFile = [video = dir.filePath(QStringLiteral("clip.mp4"))]() -> QCoro::Task<std::optional<QString>> {
        co_return video;
    };
    QCoro::waitFor(compose.pickVideo());
    QVERIFY(compose.video());
    auto *preview = compose.findChild<QWidget *>(QStringLiteral("compose-video-preview"));
    QVERIFY(preview);
    const QImage shown = preview->grab().toImage();
    // One comparison serves both outcomes: the pixel is red when the poster is drawn and anything
    // else when the placeholder is.
    QCOMPARE(shown.pixelColor(40, 40) == QColor(Qt::red), own);
}

// The composer starts at the user's default ("only me") unless a type was
// chosen before the setting arrived; a window whose session holds no roster
// (the moments window) offers the friends the user's main window read.
void TstMomentsPages::composerStartsAtTheDefaultAndOffersTheUsersFriends()
{
    // A second session for the same user "me", this one with friends. Building a controller on it
    // is what makes its roster available to the window under test, whose own roster stays empty.
    FakeMomentsPort mainWindow;
    FriendEntity ben{QStringLiteral("u2"), QStringLiteral("ben"), QStringLiteral("Benny")};
    FriendEntity cat{QStringLiteral("u3"), QStringLiteral("cat")};
    mainWindow.roster = {ben, cat};
    MomentsController mainController(mainWindow);
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    // The setting comes as the string "1" here and as the number 1 further down; both have to be
    // read as type 1.
    m_rest->onEnvelope(1020, 3, 1, ok(Json{{"defaultVisibility", "1"}, {"visibleDays", 0}}));
    ComposeMomentPage page(*c);
    QTRY_COMPARE(page.visibility(), 1);
    // Type 2 needs an audience, so the check boxes for the friends are looked up after the switch.
    page.setVisibility(2);
    QStringList offered;
    // Object name and label together show who is offered and under which name: Benny for u2, and
    // plain "cat" for u3, which has no third field.
    for (const QCheckBox *box : page.findChildren<QCheckBox *>())
        offered.append(box->objectName() + QLatin1Char('=') + box->text());
    QCOMPARE(offered, (QStringList{QStringLiteral("audience-u2=Benny"), QStringLiteral("audience-u3=cat")}));
    // Shown on a page, the picker is tall enough for both friends.
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(420, 900);
    page.show();
    // The visible region must be as tall as the box itself. A box cut off by the picker's edge
    // would have its full height and still fail here.
    for (QCheckBox *box : page.findChildren<QCheckBox *>())
        QTRY_VERIFY(box->height() >= box->sizeHint().height()
                    && box->visibleRegion().boundingRect().height() == box->height());

    // Delayed so that the choice of type 3 below is made before the default arrives.
    m_rest->onEnvelope(1020, 3, 1, ok(Json{{"defaultVisibility", 1}, {"visibleDays", 0}}, 150));
    ComposeMomentPage chosen(*c);
    chosen.setVisibility(3);
    // The first request came from the earlier page, the second from this one. Waiting for it shows
    // that the setting really was asked for.
    QTRY_COMPARE(m_rest->envelopes(1020, 3, 1).size(), 2);
    // Longer than the 150 ms delay, so the default has come in by now. Without the wait the check
    // would pass just because nothing had arrived yet.
    QTest::qWait(300);
    QCOMPARE(chosen.visibility(), 3);
}

// Publishing takes three stages: create a draft, upload the pictures one by one, publish the
// draft. The status history records them in order.
void TstMomentsPages::publishInOrderWithTexts()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", {post("old")}}, {"nextCursor", ""}});
    QVERIFY(c);
    ComposeMomentPage page(*c);
    // The draft's id and the id of the published post are both d1, which is what the feed is
    // checked for at the end.
    m_rest->onEnvelope(1020, 1, 3, ok(Json{{"postId", "d1"}}));
    m_rest->onEnvelope(1020, 1, 4, ok(post("d1")));
    const QStringList three{image(QStringLiteral("a.png")), image(QStringLiteral("b.png")), image(QStringLiteral("c.png"))};
    page.addImages(three);
    page.setText(QStringLiteral("  three  "));
    page.setVisibility(1);
    QSignalSpy closed(&page, &ComposeMomentPage::closed);
    QCoro::waitFor(page.publish());
    QCOMPARE(closed.size(), 1);
    QCOMPARE(page.statusHistory(), QStringList({QStringLiteral("创建草稿…"), QStringLiteral("上传图片 1/3…"),
                                                QStringLiteral("上传图片 2/3…"), QStringLiteral("上传图片 3/3…"),
                                                QStringLiteral("发布中…")}));
    // The text goes trimmed.
    QCOMPARE(m_rest->envelopes(1020, 1, 3).first().newData,
             QStringLiteral(R"({"content":"three","visibilityType":1,"audienceUids":[]})"));
    // The published post goes in front of "old" without the feed being loaded again.
    QCOMPARE(c->posts().first()->postId, QStringLiteral("d1"));
}

// A draft reply that succeeds but names no post must count as a failure, because the uploads and
// the publish step would have nothing to refer to. The page stays open with its input.
void TstMomentsPages::draftWithoutPostIdKeepsTheInput()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    ComposeMomentPage page(*c);
    m_rest->onEnvelope(1020, 1, 3, ok(Json::object()));
    page.setText(QStringLiteral("kept"));
    page.addImages({image(QStringLiteral("k.png"))});
    QSignalSpy closed(&page, &ComposeMomentPage::closed);
    QCoro::waitFor(page.publish());
    QCOMPARE(closed.size(), 0);
    QCOMPARE(page.error(), std::optional<QString>(QStringLiteral("创建草稿失败")));
    QCOMPARE(page.text(), QStringLiteral("kept"));
    QCOMPARE(page.images().size(), 1);
    QVERIFY(!page.busy());
    // The failure has to stop the run before a picture is sent.
    QVERIFY(m_rest->uploads().isEmpty());

    // Validation: blanks only, and an empty audience.
    page.setText(QStringLiteral("   "));
    // With the picture gone, blanks are all that's left, and those don't count as content.
    page.removeImage(0);
    QCoro::waitFor(page.publish());
    QCOMPARE(page.error(), std::optional<QString>(AppStrings::s(QStringLiteral("moments.needContent"))));
    page.setText(QStringLiteral("x"));
    // Type 3 needs friends as well, and none are ticked yet.
    page.setVisibility(3);
    QCoro::waitFor(page.publish());
    QCOMPARE(page.error(), std::optional<QString>(AppStrings::s(QStringLiteral("moments.needAudience"))));
    page.setAudienceMember(QStringLiteral("u9"), true);
    page.setVisibility(2); // switching the type empties the ticked friends
    QVERIFY(page.audience().isEmpty());
}

void TstMomentsPages::escapeWhileBusyIsIgnored()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    ComposeMomentPage page(*c);
    page.resize(420, 700);
    page.show();
    // Slow, so the page is busy when Escape comes. The reply has no post id either, so publishing
    // fails and leaves the page open for the second Escape.
    m_rest->onEnvelope(1020, 1, 3, ok(Json::object(), 200));
    page.setText(QStringLiteral("slow"));
    QSignalSpy closed(&page, &ComposeMomentPage::closed);
    // A QCoro task runs at once up to its first suspension, so busy() is already true when
    // publish() returns. The task is kept to be waited for before the page goes.
    QCoro::Task<void> publishing = page.publish();
    QVERIFY(page.busy());
    QTest::keyClick(&page, Qt::Key_Escape);
    page.requestClose();
    QCOMPARE(closed.size(), 0);
    QCoro::waitFor(std::move(publishing));
    // This time the key goes to the editor, where the focus is while typing, and it must still
    // close the page.
    QTest::keyClick(page.editor(), Qt::Key_Escape);
    // Exactly one also rules out that the two earlier attempts were put off and carried out later.
    QCOMPARE(closed.size(), 1);
}

void TstMomentsPages::notificationsClearTheBadgeEvenWhenTheListFails()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    // Both notification requests are refused; just the count request answers, now with 0. The
    // badge has to clear all the same.
    m_rest->onEnvelope(1020, 4, 1, FakeRestServer::envelopeReply(false, "down"));
    m_rest->onEnvelope(1020, 4, 2, FakeRestServer::envelopeReply(false, "down"));
    m_rest->onEnvelope(1020, 4, 3, ok(Json{{"unreadCount", 0}}));
    MomentsPage page(*c);
    page.resize(420, 700);
    page.show();
    QCOMPARE(page.bell()->badge(), QStringLiteral("5"));
    // A press on the bell stays with the bell: the drag area around it would
    // start moving the window.
    int pressesAround = 0;
    // Counts mouse presses that get through to the bell's parent. Qt passes a press on to the
    // parent when the child doesn't accept it, so a count above zero would mean the bell let it
    // through.
    struct Counter : QObject
    {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            *count += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter(&pressesAround);
    page.bell()->parentWidget()->installEventFilter(&counter);
    QTest::mousePress(page.bell(), Qt::LeftButton);
    QTest::mouseRelease(page.bell(), Qt::LeftButton);
    page.bell()->parentWidget()->removeEventFilter(&counter);
    QCOMPARE(pressesAround, 0);
    // The press and release above were a click, and that click alone must clear the badge before
    // showNotifications() is called directly.
    QVERIFY(QTest::qWaitFor([&] { return page.bell()->badge().isEmpty(); }, 30000));
    page.showNotifications();
    QVERIFY(QTest::qWaitFor([&] { return page.bell()->badge().isEmpty(); }, 30000));
    auto *dialog = page.window()->findChild<NotificationsDialog *>();
    QVERIFY(dialog);
    // The list shows the failure and the service's text even though the badge has been cleared.
    QVERIFY(QTest::qWaitFor([&] { return dialog->state() == QLatin1String("error"); }, 30000));
    QCOMPARE(dialog->error(), std::optional<QString>(QStringLiteral("down")));
}

// The list names a friend as the feed does, by the user's remark; anyone
// else by the name the service sent.
void TstMomentsPages::notificationsNameFriendsByTheirRemark()
{
    FriendEntity ann;
    ann.userUid = QStringLiteral("u2");
    ann.nickname = QStringLiteral("Ann");
    ann.remark = QStringLiteral("Annie from work");
    // Set before the controller is built, so the controller finds the remark when it reads its
    // friends.
    m_session->roster = {ann};
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    // u2 is in the roster and has a remark, u9 isn't in it. The service sends a plain nickname for
    // both.
    const Json items = Json::array({Json{{"type", 1}, {"actorUid", "u2"}, {"actorNickname", "Ann"}},
                                    Json{{"type", 2}, {"actorUid", "u9"}, {"actorNickname", "Stranger"}}});
    m_rest->onEnvelope(1020, 4, 1, ok(Json{{"items", items}, {"nextCursor", ""}}));
    m_rest->onEnvelope(1020, 4, 2, ok(Json::object()));
    QWidget host;
    host.resize(600, 800);
    host.show();
    auto *dialog = NotificationsDialog::open(&host, *c);
    QVERIFY(QTest::qWaitFor([&] { return dialog->items().size() == 2; }, 30000));
    // The items can be there before their widgets are, so the texts are collected once some exist.
    QTRY_VERIFY(!dialog->findChildren<ChromeText *>().isEmpty());
    QStringList shown;
    for (ChromeText *t : dialog->findChildren<ChromeText *>())
        shown << t->text();
    QVERIFY2(shown.contains(QStringLiteral("Annie from work")), qPrintable(shown.join(QLatin1Char('|'))));
    // This compares whole entries, so "Annie from work" doesn't count as a match for "Ann".
    QVERIFY(!shown.contains(QStringLiteral("Ann")));
    QVERIFY(shown.contains(QStringLiteral("Stranger")));
    // The roster the process keeps for the user goes back to one without remarks.
    ann.remark.reset();
    // The shared roster is kept by user id and outlives the test. Each FakeMomentsPort is "me", so
    // a remark left behind could change the names seen elsewhere.
    MomentSharedRoster::share(QStringLiteral("me"), {ann});
}

void TstMomentsPages::friendPanelRefusalAndPaging()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    m_rest->onEnvelope(1020, 1, 1, FakeRestServer::envelopeReply(false, "对方设置了朋友圈权限"));
    {
        // The inner scope ends this panel before the second one asks, so the request count further
        // down belongs to three known calls.
        FriendMomentsPanel panel(*c, QStringLiteral("u2"), QStringLiteral("Alice"));
        QCOMPARE(panel.titleBar()->titleText()->text(), QStringLiteral("Alice 的朋友圈"));
        QVERIFY(QTest::qWaitFor([&] { return panel.state() == QLatin1String("error"); }, 30000));
    }
    m_rest->onEnvelope(1020, 1, 1, ok(Json{{"items", {post("a"), post("b")}}, {"nextCursor", "n1"}}));
    FriendMomentsPanel panel(*c, QStringLiteral("u2"), QStringLiteral("Alice"));
    QVERIFY(QTest::qWaitFor([&] { return panel.state() == QLatin1String("list"); }, 30000));
    // The second page overlaps the first in b. Merging a, b with b, c must give three posts, not
    // four.
    m_rest->onEnvelope(1020, 1, 1, ok(Json{{"items", {post("b"), post("c")}}, {"nextCursor", ""}}));
    QCoro::waitFor(panel.loadMore());
    QCoro::waitFor(panel.loadMore()); // no cursor: nothing asked
    QCOMPARE(panel.posts().size(), 3);
    // One refused request, one first page and one further page. The last loadMore() found no
    // cursor and added nothing.
    QCOMPARE(m_rest->envelopes(1020, 1, 1).size(), 3);
    QCOMPARE(m_rest->envelopes(1020, 1, 1).constLast().newData,
             QStringLiteral(R"({"targetUid":"u2","cursor":"n1","limit":20})"));
}

// A further page that fails is not asked for again while the list just
// stays near its end; the user's next scroll asks once more.
void TstMomentsPages::failedFurtherPageWaitsForTheUser()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array()}, {"nextCursor", ""}});
    QVERIFY(c);
    // Twelve rows are more than a panel 500 pixels high can show, which gives the list something
    // to scroll.
    Json items = Json::array();
    for (int i = 0; i < 12; ++i)
        items.push_back(post(QStringLiteral("p%1").arg(i)));
    m_rest->onEnvelope(1020, 1, 1, ok(Json{{"items", items}, {"nextCursor", "n1"}}));
    FriendMomentsPanel panel(*c, QStringLiteral("u2"), QStringLiteral("Alice"));
    panel.resize(640, 500);
    panel.show();
    QVERIFY(QTest::qWaitFor([&] { return panel.state() == QLatin1String("list"); }, 30000));
    m_rest->onEnvelope(1020, 1, 1, FakeRestServer::envelopeReply(false, "busy"));
    // Counts just the requests for the further page: they carry the cursor n1, and the request for
    // the first page doesn't.
    const auto asked = [&] {
        int n = 0;
        for (const auto &e : m_rest->envelopes(1020, 1, 1))
            n += e.newData.contains(QStringLiteral("\"n1\""));
        return n;
    };
    QScrollBar *bar = panel.feed()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QVERIFY(QTest::qWaitFor([&] { return asked() == 1 && !panel.loadingMore(); }, 30000));
    // Gives an automatic retry time to show itself; without the pause the count of 1 would prove
    // little.
    QTest::qWait(300);
    QCOMPARE(asked(), 1);
    QVERIFY(panel.feed()->nearEndHeld());
    // The bar is already at its maximum, so its value doesn't change. The action itself still has
    // to be noticed as a scroll by the user and release the hold.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the user scrolls at the end
    QVERIFY(QTest::qWaitFor([&] { return asked() == 2 && !panel.loadingMore(); }, 30000));
    QTest::qWait(300);
    QCOMPARE(asked(), 2);
    // Both further pages failed, and the posts loaded first are untouched.
    QCOMPARE(panel.posts().size(), 12);
}

// A drag over a post's text selects it as plain text; the copy key puts it
// on the clipboard; a press elsewhere drops the selection and still acts as
// a click there.
void TstMomentsPages::postTextSelectsAndCopies()
{
    // The text contains markup on purpose: it has to be laid out, selected and copied with its
    // tags as plain characters.
    Json text = post(QStringLiteral("t1"));
    text["content"] = "hello <b>world</b>";
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array({text})}, {"nextCursor", ""}});
    QVERIFY(c);
    MomentFeedView view(*c, false);
    view.setPosts(c->posts());
    view.resize(420, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const MomentPostPtr p = c->posts().first();
    const QRect row = view.visualRect(view.feedModel().index(view.feedModel().rowOf(p.get())));
    // Moves the text's rectangle from tile to viewport coordinates, since the mouse events below
    // are sent to the viewport.
    const QRect content = view.layoutOf(p).content.translated(row.left() + view.tileLeft(), row.top());
    QVERIFY(content.isValid());
    QWidget *vp = view.viewport();
    // Builds the events by hand to control the held buttons. A move names no button as its cause
    // but lists the left one as held, and a release lists none as held any more.
    const auto mouse = [vp](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, vp->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    // The drag begins one pixel inside the text and ends 40 pixels past its right edge, so the
    // first and the last character both belong to the selection.
    const QPoint from(content.left() + 1, content.center().y());
    const QPoint to(content.right() + 40, content.center().y());
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(30, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCOMPARE(view.textSelection().text(), QStringLiteral("hello <b>world</b>"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello <b>world</b>"));

    // The like button is outside the text, so a single press there must do two things: drop the
    // selection and count as the click.
    const QPoint like = view.layoutOf(p).likeButton.center() + QPoint(row.left() + view.tileLeft(), row.top());
    m_rest->onEnvelope(1020, 2, 1, ok(Json::object()));
    mouse(QEvent::MouseButtonPress, like, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, like, Qt::NoButton);
    QVERIFY(view.textSelection().text().isEmpty());
    QVERIFY(p->likedByMe);
}

// Below the last row of a short feed the dark theme shows the feed's own
// colour, not a grey band of the style's.
void TstMomentsPages::shortFeedKeepsThePageColourBelow()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array({post(QStringLiteral("s1"))})},
                                                                   {"nextCursor", ""}});
    QVERIFY(c);
    // Set before the view is built, so that it takes its colours from the dark palette from the
    // start.
    AppTheme::setCurrent(AppPalette::dark());
    MomentFeedView view(*c, false);
    view.setPosts(c->posts());
    view.resize(420, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.viewport()->grab().toImage();
    // Back to light before the comparison, because a failing QCOMPARE leaves the function at once
    // and would leave the dark theme to the tests that follow.
    AppTheme::setCurrent(AppPalette::light());
    // A point near the left edge and five pixels above the bottom, well below the single post in a
    // view 900 pixels high.
    QCOMPARE(shot.pixelColor(10, shot.height() - 5), QColor::fromRgba(AppPalette::dark().momentBg));
}

// The scroll bar lies over the rows: the cover (and each row) spans the
// whole width of the feed, not the width left of the bar.
void TstMomentsPages::coverReachesTheRightEdge()
{
    std::unique_ptr<MomentsController> c = startedController(Json{{"items", Json::array({post(QStringLiteral("s1"))})},
                                                                   {"nextCursor", ""}});
    QVERIFY(c);
    // With true the feed also has the cover, which is row 0 here; the other tests in this class
    // leave it out.
    MomentFeedView view(*c, true);
    view.setPosts(c->posts());
    view.resize(420, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // If the bar were hidden the widths would match anyway, so the checks below would say nothing
    // about it.
    QVERIFY(view.verticalScrollBar()->isVisible());
    QCOMPARE(view.viewport()->geometry(), view.rect());
    QCOMPARE(view.visualRect(view.model()->index(0, 0)).width(), view.width());
}

// The test class is declared in a source file, so the generated moc code is included below;
// without it the Q_OBJECT class wouldn't link.
QV_TEST_MAIN(TstMomentsPages)

} // namespace tst_moments_pages

#include "tst_moments_pages.moc"
