// Times the moments feed on 500 posts (text, likes, comments, pictures)
// against a QListView of plain text rows with the same texts: filling the list
// and one frame per scroll position through its whole length. Prints both and
// their ratio (the feed's cost over the plain list's). Run by hand, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_moments_feed

#include "app/im/rest/rest_client.h"
#include "app/social/moments/moment_feed_view.h"
#include "app/social/moments/moment_images.h"
#include "app/social/moments/moments_api.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_port.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/theme_look.h"
#include "testutil/program_usage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QStringListModel>

#include <cstdio>
#include <functional>

namespace {

// posts() makes the feed entries and, beside them, one plain string per post. main() shows the
// entries in a MomentFeedView, whose controller works on a BenchSession, and the strings in a
// QListView of the same size. timeMs() measures filling each list, and scrollFrames() then paints
// what the last fill left there, so the fills must come first. Both costs end up in one ratio.
constexpr int kPosts = 500;

// The smallest port the controller can work on: a fixed user, no friends and a RestClient that
// lives as long as the session.
class BenchSession : public MomentsPort
{
public:
    RestClient rest;
    std::optional<UserEntity> user() const override
    {
        UserEntity u;
        u.userUid = QStringLiteral("me");
        u.nickname = QStringLiteral("Me");
        return u;
    }
    QList<FriendEntity> friends() const override { return {}; }
    RestClient &restClient() override { return rest; }
};

// Appends to texts without clearing it, so the caller passes an empty list. Entry i of texts then
// belongs to post i of the result.
QList<MomentPostPtr> posts(QStringList *texts)
{
    QList<MomentPostPtr> out;
    for (int i = 0; i < kPosts; ++i) {
        auto p = std::make_shared<MomentPost>();
        p->postId = QString::number(i);
        p->authorUid = QStringLiteral("u%1").arg(i % 40);
        p->authorNickname = QStringLiteral("Friend %1").arg(i % 40);
        p->content = QStringLiteral("Post number %1 with a line of text that wraps onto a second line in a phone-sized "
                                    "window, as most posts do.").arg(i);
        p->publishedTime = QStringLiteral("2024-05-01 08:09:10");
        // Posts carry 0 to 3 pictures in turn, 750 in all. Post 7 gets three: m/7_0.jpg, m/7_1.jpg
        // and m/7_2.jpg.
        for (int m = 0; m < i % 4; ++m) {
            MomentMedia media;
            media.mimeType = QStringLiteral("image/jpeg");
            media.width = 800;
            media.height = 600;
            media.url = QStringLiteral("m/%1_%2.jpg").arg(i).arg(m);
            media.thumbUrl = media.url;
            p->media.append(media);
        }
        // Likes go to every third post and comments to every second, so post 6 has both and post 1
        // has neither.
        if (i % 3 == 0)
            p->likes = {MomentLikeItem{QStringLiteral("a"), QStringLiteral("Alice")},
                        MomentLikeItem{QStringLiteral("b"), QStringLiteral("Bob")}};
        if (i % 2 == 0)
            p->comments = {MomentComment{QStringLiteral("c%1").arg(i), QStringLiteral("b"), QStringLiteral("Bob"), {},
                                         {}, QStringLiteral("Nice one")}};
        // The plain row holds author, content and comments, ending in " Bob:Nice one" for even
        // posts. Likes and pictures have no counterpart in it, so their cost counts for the feed
        // alone.
        QString row = p->authorNickname + QLatin1Char(' ') + p->content;
        for (const MomentComment &c : p->comments)
            row += QLatin1Char(' ') + c.nickname + QLatin1Char(':') + c.content;
        texts->append(row);
        out.append(p);
    }
    return out;
}

// Returns the mean of the timed runs in milliseconds; the first call is left out, and runs must
// not be zero.
double timeMs(int runs, const std::function<void()> &work)
{
    work(); // warm-up
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

// Takes the common base class so that both lists go through the same loop. The warm-up in timeMs()
// already scrolls the whole length once, so the timed pass is the second one and can use what the
// first left cached. The total is divided by the 200 steps to give one frame.
double scrollFrames(QAbstractItemView &view)
{
    QPixmap frame(view.viewport()->size());
    QScrollBar *bar = view.verticalScrollBar();
    const int steps = 200;
    return timeMs(1, [&] {
        for (int i = 0; i < steps; ++i) {
            bar->setValue(bar->maximum() * i / steps);
            view.viewport()->render(&frame);
        }
    }) / steps;
}

} // namespace

const char *const kUsage =
    "usage: bench_moments_feed\n"
    "Times the moments feed on 500 posts against a plain list of the same texts.\n"
    "Runs offscreen without a display.\n";

int main(int argc, char **argv)
{
    qv::program::answerHelp(argc, argv, kUsage);
    qv::program::offscreenWithoutDisplay();
    QApplication app(argc, argv);
    ThemeLook::setAnimationsEnabled(false);
    AppImageCache::manager().setOffline(true);
    QStringList texts;
    const QList<MomentPostPtr> feed = posts(&texts);

    // Must outlive the controller and the view declared after it, since the controller is built on
    // it.
    BenchSession session;
    MomentsController controller(session);
    MomentFeedView view(controller, true);
    // The window lays the feed out in batches between events; here in one
    // pass, so that the whole cost is counted.
    view.setLayoutMode(QListView::SinglePass);
    view.resize(420, 860);
    view.show();
    // Pictures are in memory, as after a first scroll through the feed.
    QImage picture(800, 600, QImage::Format_RGB32);
    // One picture of the size that posts() declares, 800 by 600, stands for all media.
    picture.fill(Qt::darkCyan);
    for (const MomentPostPtr &p : feed)
        for (const MomentMedia &m : p->media)
            view.images().seed(MomentsApi::mediaUrl(m.thumbUrl), picture);

    QStringListModel plainModel;
    QListView plain;
    plain.setModel(&plainModel);
    // Gives the scroll bar a range in pixels. With scrolling per item the range would count rows,
    // and the 200 positions would be spaced differently.
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.setWordWrap(true);
    plain.resize(420, 860);
    plain.show();

    const double buildFeed = timeMs(5, [&] {
        // Emptying the view first makes each run a fill from nothing, not a replacement of 500
        // posts by the same ones. The plain list below goes through the same steps.
        view.setPosts({});
        view.setPosts(feed);
        view.doItemsLayout();
    });
    const double buildPlain = timeMs(5, [&] {
        plainModel.setStringList({});
        plainModel.setStringList(texts);
        plain.doItemsLayout();
    });
    const double frameFeed = scrollFrames(view);
    const double framePlain = scrollFrames(plain);
    std::printf("%-40s %9.3f ms\n", "feed: build 500 posts", buildFeed);
    std::printf("%-40s %9.3f ms\n", "plain list: build 500 rows", buildPlain);
    std::printf("%-40s %9.3f ms\n", "feed: one frame while scrolling", frameFeed);
    std::printf("%-40s %9.3f ms\n", "plain list: one frame while scrolling", framePlain);
    // The factor 200 weighs the mean frame like a full scroll and has to match steps in
    // scrollFrames(). For example, a feed with 50 ms build and 2 ms frames costs 450 ms; a plain
    // list with 10 ms and 0.5 ms costs 110 ms, so the ratio is 4.09.
    const double ratio = (buildFeed + frameFeed * 200) / (buildPlain + framePlain * 200);
    std::printf("ratio (build + 200 frames, feed / plain): %.2f\n", ratio);
    return 0;
}
