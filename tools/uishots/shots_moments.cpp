// Shots of the moments window (feed, composer, notifications), the friend
// moments panel and the launcher page, from fixtures: the feed's controller
// is given its posts, nothing is asked of a server.
#include "tools/uishots/uishot.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/rest/rest_client.h"
#include "app/social/moments/compose_moment_page.h"
#include "app/social/moments/friend_moments_panel.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moment_images.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_launcher_page.h"
#include "app/social/moments/moments_page.h"
#include "app/social/moments/moments_port.h"
#include "app/social/moments/notifications_dialog.h"
#include "app/ui/theme_fill.h"

#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A signed-in user without a token: the controller never reaches a server.
class ShotMomentsPort : public MomentsPort
{
public:
    // restClient() hands out a reference to this member, so the client lives exactly as long as
    // the port.
    RestClient rest;
    // The id u-me appears again in the fixture posts as a liker, a commenter and the author of p2.
    // Keep them equal, or the feed has no content of the user's own.
    std::optional<UserEntity> user() const override
    {
        UserEntity u;
        u.userUid = QStringLiteral("u-me");
        u.nickname = QStringLiteral("Lin");
        return u;
    }
    QList<FriendEntity> friends() const override
    {
        QList<FriendEntity> list;
        for (const char *name : {"Alice", "Bob", "Chen Wei", "Dana"}) {
            FriendEntity f;
            // The id is the name in lower case: Alice becomes alice, the author id used by p1.
            f.userUid = QString::fromLatin1(name).toLower();
            f.nickname = QString::fromUtf8(name);
            list.append(f);
        }
        return list;
    }
    RestClient &restClient() override { return rest; }
};

// Gives the local time so many seconds back as text, since the post and notification fixtures
// carry their times as strings. For example, 25 * 60 is a post from 25 minutes ago.
QString ago(qint64 seconds)
{
    return QDateTime::currentDateTime().addSecs(-seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The width and height are what the post claims, not the size of the picture that gets drawn. The
// name ends up in the URL, and seedPictures() builds the same URL from the same name, so both have
// to use one spelling. The thumbnail shares the URL, so one seeded picture serves for both.
MomentMedia shotsMomentsPicture(const QString &name, int w, int h)
{
    MomentMedia m;
    m.mimeType = QStringLiteral("image/jpeg");
    m.width = w;
    m.height = h;
    m.url = QStringLiteral("MomentMediaDownloader?file=") + name;
    m.thumbUrl = m.url;
    return m;
}

// Every call makes new post objects. The friend panel's shot relies on this when it rewrites the
// authors: the posts already given to a controller stay as they were.
QList<MomentPostPtr> fixturePosts()
{
    QList<MomentPostPtr> posts;
    auto p1 = std::make_shared<MomentPost>();
    p1->postId = QStringLiteral("p1");
    p1->authorUid = QStringLiteral("alice");
    p1->authorNickname = QStringLiteral("Alice");
    p1->content = AppStrings::language() == QLatin1String("en") ? QStringLiteral("Weekend by the sea, finally some sun.")
                                                               : QStringLiteral("周末去海边，终于晒到太阳了。");
    p1->publishedTime = ago(25 * 60);
    // One wide, one tall and one square picture, so the grid has to deal with all three shapes.
    p1->media = {shotsMomentsPicture(QStringLiteral("a1"), 1200, 900), shotsMomentsPicture(QStringLiteral("a2"), 900, 1200),
                 shotsMomentsPicture(QStringLiteral("a3"), 1000, 1000)};
    // likedByMe, the list of likes and the count are separate fields that nothing here keeps in
    // step. The user is in the list, and the list has two entries, so the flag is true and the
    // count is 2.
    p1->likedByMe = true;
    p1->likes = {MomentLikeItem{QStringLiteral("u-me"), QStringLiteral("Lin")},
                 MomentLikeItem{QStringLiteral("bob"), QStringLiteral("Bob")}};
    p1->likeCount = 2;
    MomentComment c1{QStringLiteral("c1"), QStringLiteral("bob"), QStringLiteral("Bob"), {}, {},
                     QStringLiteral("Looks great!")};
    // This comment answers the first one: it carries c1 as the comment replied to and Bob as the
    // person.
    MomentComment c2{QStringLiteral("c2"), QStringLiteral("u-me"), QStringLiteral("Lin"), QStringLiteral("c1"),
                     QStringLiteral("Bob"), QStringLiteral("Next time together")};
    p1->comments = {c1, c2};
    p1->commentCount = 2;
    posts.append(p1);

    auto p2 = std::make_shared<MomentPost>();
    p2->postId = QStringLiteral("p2");
    p2->authorUid = QStringLiteral("u-me");
    p2->authorNickname = QStringLiteral("Lin");
    p2->content = QStringLiteral("Clip of the day");
    p2->publishedTime = ago(3 * 3600);
    MomentMedia video;
    video.mimeType = QStringLiteral("video/mp4");
    video.width = 1280;
    video.height = 720;
    // 75400 ms is 1 minute and 15.4 seconds, long enough for a label with both minutes and
    // seconds.
    video.durationMs = 75400;
    video.url = QStringLiteral("MomentMediaDownloader?file=v1");
    // The clip has a thumbnail of its own, and only that one is seeded. The video's URL has no
    // picture behind it.
    video.thumbUrl = QStringLiteral("MomentMediaDownloader?file=v1thumb");
    p2->media = {video};
    posts.append(p2);

    auto p3 = std::make_shared<MomentPost>();
    p3->postId = QStringLiteral("p3");
    p3->authorUid = QStringLiteral("chen");
    p3->authorNickname = QStringLiteral("Chen Wei");
    p3->content = QStringLiteral("新书到了 📚");
    p3->publishedTime = ago(30 * 3600);
    // A single picture three times as wide as it is high, the extreme shape among the fixtures.
    p3->media = {shotsMomentsPicture(QStringLiteral("b1"), 3000, 1000)};
    posts.append(p3);
    return posts;
}

// Fills a picture with a gradient from the top left corner to the bottom right, ending in a darker
// shade of the same colour. A new QImage holds undefined pixels, so the fill has to cover the
// whole rectangle.
QImage swatch(QColor color, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, color);
    g.setColorAt(1, color.darker(160));
    p.fillRect(image.rect(), g);
    return image;
}

// Puts a drawn picture into the given image store for each name the fixtures use, under the full
// URL made by mediaUrl(). A name missing here has no local picture, so a new fixture picture needs
// a line in this list too. Each view has its own store, so the call is made once per page, panel
// or dialog.
void seedPictures(MomentImages &images)
{
    const QList<std::pair<QString, QColor>> colors{{QStringLiteral("a1"), QColor(0x4A, 0x90, 0xE2)},
                                                   {QStringLiteral("a2"), QColor(0xF5, 0xA6, 0x23)},
                                                   {QStringLiteral("a3"), QColor(0x7E, 0xD3, 0x21)},
                                                   {QStringLiteral("v1thumb"), QColor(0x50, 0x50, 0x70)},
                                                   {QStringLiteral("b1"), QColor(0xD0, 0x02, 0x1B)},
                                                   {QStringLiteral("cover"), QColor(0x22, 0x88, 0x88)}};
    for (const auto &[name, color] : colors)
        images.seed(MomentsApi::mediaUrl(QStringLiteral("MomentMediaDownloader?file=") + name),
                    swatch(color, QSize(600, 450)));
}

// The controller of the shots (one per shot, deleted with the page).
MomentsController *shotController(QObject *owner, bool withFeed = true)
{
    auto *session = new ShotMomentsPort;
    session->setParent(owner);
    auto *controller = new MomentsController(*session, MomentsController::kPollIntervalMs, owner);
    // Without the feed the controller is left bare, and the caller either sets its own fixture or
    // shows a view that needs no posts.
    if (withFeed)
        controller->setFixture(fixturePosts(),
                               MomentProfileHeader{QStringLiteral("MomentMediaDownloader?file=cover"), QStringLiteral("Lin")},
                               7, QString());
    return controller;
}

// A window-sized backdrop a dialog opens over.
QWidget *shotsMomentsBackdrop()
{
    // The fill is given the theme's member and not a colour value, so it can look the colour up in
    // the theme in use.
    auto *w = new ThemeFill(&AppTheme::momentBg);
    return w;
}

} // namespace

QV_UISHOT(moments_page, 420, 900)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The controller belongs to the holder and not to the page, because the page takes it by
    // reference and so needs it to exist first.
    MomentsController *controller = shotController(holder);
    auto *page = new MomentsPage(*controller);
    // The pictures are seeded before the page is placed and shown, so they are there when the feed
    // first asks for them.
    seedPictures(page->feed()->images());
    column->addWidget(page);
    return holder;
}

QV_UISHOT(moments_page_empty, 420, 700)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    MomentsController *controller = shotController(holder, false);
    // An empty feed still has a header, even if a blank one. The failed shot passes no header at
    // all and an error text, which is how the two cases are told apart.
    controller->setFixture({}, MomentProfileHeader{}, 120, QString());
    column->addWidget(new MomentsPage(*controller));
    return holder;
}

QV_UISHOT(moments_page_failed, 420, 600)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    MomentsController *controller = shotController(holder, false);
    controller->setFixture({}, std::nullopt, 0, QString(), MomentsError::networkText());
    column->addWidget(new MomentsPage(*controller));
    return holder;
}

QV_UISHOT(moments_compose, 420, 900)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    MomentsController *controller = shotController(holder, false);
    auto *page = new ComposeMomentPage(*controller);
    QStringList paths;
    for (const QColor &c : {QColor(0x4A, 0x90, 0xE2), QColor(0xF5, 0xA6, 0x23), QColor(0x7E, 0xD3, 0x21)}) {
        // The composer takes file paths, so the swatches are saved as real files. The name comes
        // from the colour: #4a90e2 loses its # and gives compose_4a90e2.png. Each colour therefore
        // has a file of its own, and a second run overwrites it.
        const QString path = QDir(ctx.fixturesDir).filePath(QStringLiteral("compose_%1.png").arg(c.name().mid(1)));
        swatch(c, QSize(300, 300)).save(path);
        paths.append(path);
    }
    page->setText(AppStrings::language() == QLatin1String("en") ? QStringLiteral("Three colours of the day")
                                                               : QStringLiteral("今天的三种颜色"));
    page->addImages(paths);
    page->setVisibility(2);
    column->addWidget(page);
    return holder;
}

QV_UISHOT(moments_compose_error, 420, 700)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    MomentsController *controller = shotController(holder, false);
    auto *page = new ComposeMomentPage(*controller);
    page->publish(); // nothing written: the banner asks for content
    column->addWidget(page);
    return holder;
}

QV_UISHOT(moments_notifications, 520, 660)
{
    QWidget *window = shotsMomentsBackdrop();
    MomentsController *controller = shotController(window, false);
    window->resize(520, 660);
    // The backdrop has its size and is shown before the dialog opens over it. The function returns
    // the backdrop and not the dialog, so the shot takes in both.
    window->show();
    NotificationsDialog *dialog = NotificationsDialog::open(window, *controller);
    const bool en = AppStrings::language() == QLatin1String("en");
    // The four entries differ in what they carry: one with a picture but no comment text, one with
    // everything, one without a picture, and one with only a name and a time. They go from newest
    // to oldest: 90 seconds, 40 minutes, 26 hours and 400 hours, which is over 16 days.
    QList<MomentNotification> items;
    items.append({1, QStringLiteral("alice"), QStringLiteral("Alice"), ago(90), {},
                  en ? QStringLiteral("Three colours of the day") : QStringLiteral("今天的三种颜色"),
                  QStringLiteral("MomentMediaDownloader?file=a1")});
    items.append({2, QStringLiteral("bob"), QStringLiteral("Bob"), ago(40 * 60),
                  en ? QStringLiteral("Where was this taken?") : QStringLiteral("这是在哪儿拍的？"),
                  en ? QStringLiteral("Weekend by the sea, finally some sun.") : QStringLiteral("周末去海边，终于晒到太阳了。"),
                  QStringLiteral("MomentMediaDownloader?file=a2")});
    items.append({3, QStringLiteral("chen"), QStringLiteral("Chen Wei"), ago(26 * 3600),
                  en ? QStringLiteral("Agreed!") : QStringLiteral("同意！"), QStringLiteral("Clip of the day"), {}});
    items.append({5, QStringLiteral("dana"), QStringLiteral("Dana"), ago(400 * 3600), {}, {}, {}});
    // The dialog has its own image store, which is seeded before the entries that point into it
    // are set.
    seedPictures(dialog->images());
    dialog->setFixture(items, QStringLiteral("next"));
    return window;
}

QV_UISHOT(moments_notifications_failed, 520, 660)
{
    QWidget *window = shotsMomentsBackdrop();
    MomentsController *controller = shotController(window, false);
    window->resize(520, 660);
    window->show();
    NotificationsDialog::open(window, *controller); // no server: the first page fails
    return window;
}

QV_UISHOT(friend_moments_panel, 720, 800)
{
    QWidget *window = shotsMomentsBackdrop();
    MomentsController *controller = shotController(window);
    window->resize(720, 800);
    window->show();
    FriendMomentsPanel *panel = showFriendMomentsDialog(window, *controller, QStringLiteral("Alice"),
                                                        QStringLiteral("alice"));
    seedPictures(panel->feed()->images());
    // Alice wrote only one of the fixture posts, so p3 is taken over and renamed to her, while the
    // user's own p2 is left out. The panel gets two posts: one with three pictures and one with a
    // single wide one.
    QList<MomentPostPtr> posts;
    for (const MomentPostPtr &p : fixturePosts())
        if (p->authorUid == u"alice" || p->authorUid == u"chen") {
            p->authorUid = QStringLiteral("alice");
            p->authorNickname = QStringLiteral("Alice");
            posts.append(p);
        }
    // The cover is the one of the main feed, but the name is Alice's, as this header belongs to
    // the friend and not to the user.
    panel->setFixture(posts, MomentProfileHeader{QStringLiteral("MomentMediaDownloader?file=cover"), QStringLiteral("Alice")},
                      QString());
    return window;
}

QV_UISHOT(friend_moments_panel_refused, 720, 800)
{
    QWidget *window = shotsMomentsBackdrop();
    MomentsController *controller = shotController(window);
    window->resize(720, 800);
    window->show();
    // No server: the first page is refused.
    showFriendMomentsDialog(window, *controller, QStringLiteral("Alice"), QStringLiteral("alice"));
    return window;
}

QV_UISHOT(moments_launcher, 700, 500)
{
    // The page's callback does nothing, so no moments window can open from the shot.
    return new MomentsLauncherPage([] {});
}
