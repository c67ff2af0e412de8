/*
 * Fills the hook tables through which the home shell and the moments feed reach each other, and
 * makes the controller and page for a window. The home hooks only look a controller up, while
 * attach and windowPage go through instance, which makes one, so attach has to run before the rail
 * asks for its count or follows changes.
 */
#include "app/shell/home/moments_shell.h"

#include "app/shell/windows/desktop_windows.h"
#include "app/shell/home/home_shell.h"
#include "app/social/moments/moment_video_player.h"
#include "app/social/moments/moments_controller.h"
#include "app/social/moments/moments_launcher_page.h"
#include "app/social/moments/moments_page.h"
#include "platform/window_context.h"
#ifdef QV_HAVE_CHAT_PAGE
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/viewers/video_player_backend.h"
#include "app/media/media_cache.h"
#endif

#include <QPointer>

#include <algorithm>
#include <climits>

namespace MomentsShell {

namespace {

#ifdef QV_HAVE_CHAT_PAGE
// A moments video in the chat's player, fetched into the "moment_videos"
// cache with the headers the feed gives.
void playVideo(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers)
{
    if (!context)
        return;
    MediaHeaders sent;
    // Names and values are sent as UTF-8 bytes. A value that is no string is turned into one
    // first, so the number 5 goes out as "5".
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        sent.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    // Captures copies, since the player may call it after this function has returned. The cache
    // name and extension must match those given to the page below.
    auto fetch = [url, ext, sent]() {
        return MediaCache::instance().ensure(url, ext, QStringLiteral("moment_videos"), sent);
    };
    auto *page = new DesktopVideoPlayerPage(url, QString(), QStringLiteral("moment_videos"), ext,
                                            std::make_unique<QtVideoPlayerBackend>(), fetch);
    page->openOver(context);
    page->start();
}
#endif

} // namespace

void addHomeHooks(HomeShellHooks &hooks)
{
    hooks.momentsUnread = [](WindowContext *window) -> int {
        MomentsController *controller = window ? MomentsController::find(*window) : nullptr;
        // The count is 64 bits wide and the rail takes an int, so 3000000000 is held at 2147483647
        // instead of wrapping round. No window or controller counts as 0.
        return controller ? int(std::min<qint64>(controller->unreadCount(), INT_MAX)) : 0;
    };
    hooks.followMoments = [](WindowContext *window, QObject *receiver, std::function<void()> onChange) {
        // The receiver is the connection's context, so onChange is no longer called once it is
        // destroyed. Without a controller nothing is connected, and nothing tries again later.
        if (MomentsController *controller = window ? MomentsController::find(*window) : nullptr)
            QObject::connect(controller, &MomentsController::changed, receiver, [onChange] { onChange(); });
    };
    // The main window's Moments destination: moments live in their own
    // window; the page (re)opens it.
    hooks.pages[HomeShell::Destination::Moments] = [](const HomeShell::PageArgs &args) -> QWidget * {
        // The launcher may call back long after the page was made, so the window is held weakly
        // and looked up at that moment.
        QPointer<WindowContext> window = args.window;
        return new MomentsLauncherPage([window] {
            if (DesktopWindows *windows = window ? window->find<DesktopWindows>() : nullptr)
                windows->openMomentsWindow();
        });
    };
}

MomentsHooks momentsHooks()
{
    MomentsHooks hooks;
#ifdef QV_HAVE_CHAT_PAGE
    hooks.playVideo = &playVideo;
#endif
    return hooks;
}

void attach(WindowContext &window)
{
    MomentsController::instance(window);
}

QWidget *windowPage(WindowContext &window)
{
    return new MomentsPage(MomentsController::instance(window));
}

} // namespace MomentsShell
