/*
 * Starts a secondary window and builds its root page from the JSON arguments it was opened with.
 * run() parses them once, loads the theme, waits for the session, then has buildPage() choose a
 * page by route, and presents the window last. The order matters because pages are built with the
 * colours and the session already in place. The window can be destroyed while run() is suspended,
 * so it checks its guard before it touches the window again.
 */
#include "app/shell/entry/sub_window_app.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/dapp_info.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/theme_look.h"
#include "app/shell/windows/dapp_windows.h"
#include "app/shell/home/moments_shell.h"
#include "app/shell/home/placeholder_page.h"
#include "app/shell/session/session_port.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"
#ifdef QV_HAVE_CALLS
#include "app/call/call_feature.h"
#endif
#ifdef QV_HAVE_WEB_RTC_ROOM
#include "app/rtc/webrtc/web_rtc_room.h"
#endif

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace SubWindowApp {

namespace {

#ifdef QV_HAVE_CALLS
// The call window closes itself like every secondary window (hidden when the
// host does not answer).
QCoro::Task<bool> closeCallWindow(QPointer<WindowContext> window)
{
    // The window may be gone by the time the call page asks to close; the answer is true in that
    // case too.
    if (window)
        co_await closeSelfWindow(*window);
    co_return true;
}
#endif

} // namespace

QWidget *buildPage(const Json &args, WindowContext *window)
{
    const QString route = SubWindowArgs::route(args);
    if (route == u"dapp") {
        // A missing record, or one that is not an object, gives a message page instead of a
        // container.
        const Json *record = qv::json::find(args, {"dapp"});
        if (!record || !record->is_object())
            return PlaceholderPage::message(QStringLiteral("dapp"), AppStrings::s(QStringLiteral("sub.missingArgs")));
        if (window)
            return DappWindows::buildPage(args, *window);
        // Without a window (tests): the container the page would be.
        const DappInfo dapp = DappInfo::fromJson(*record);
        // The argument is stated in the negative: untrusted_web set to true makes trusted false,
        // which then weighs in the choice of container.
        const bool trusted = !qv::json::boolean(args, {"untrusted_web"});
        const DappContainerKind kind = resolveDappContainerKind(dapp, trusted);
        if (kind == DappContainerKind::web3Wallet)
            return new PlaceholderPage(QStringLiteral("web3-dapp-host"), dapp.name);
        return new PlaceholderPage(kind == DappContainerKind::web2Bridge ? QStringLiteral("dapp-webview-bridge")
                                                                        : QStringLiteral("dapp-webview"),
                                   dapp.name);
    }
    if (route == u"moments") {
        if (window)
            return MomentsShell::windowPage(*window);
        return new PlaceholderPage(QStringLiteral("moments"), AppStrings::s(QStringLiteral("moments.windowTitle")));
    }
    if (route == u"call") {
#ifdef QV_HAVE_CALLS
        if (window) {
            // The close callback is handed to the call page and may run late, so it holds a
            // QPointer and not the raw window.
            QPointer<WindowContext> guard(window);
            // Stays an empty factory in a build without the WebRTC room; the call window is built
            // with it all the same.
            RtcRoomFactory rooms;
#ifdef QV_HAVE_WEB_RTC_ROOM
            rooms = WebRtcRoom::factory();
#endif
            return CallFeature::buildCallWindow(*window, qv::json::dumpText(args), [guard] { return closeCallWindow(guard); },
                                                std::move(rooms));
        }
#endif
        // Reached without a window, or in a build without calls.
        return new PlaceholderPage(QStringLiteral("call"), SubWindowArgs::titleFor(args));
    }
    return PlaceholderPage::message(QStringLiteral("unknown-route"),
                                    AppStrings::f(QStringLiteral("sub.unknownRoute"), {{QStringLiteral("route"), route}}));
}

QCoro::Task<void> run(WindowContext &window)
{
    QPointer<WindowContext> guard(&window);
    const Json args = SubWindowArgs::parse(window.arguments());

    // Loaded and attached before the page is built, so that its widgets start with the stored
    // theme.
    auto &theme = window.ensure<ThemeController>([&] { return std::make_unique<ThemeController>(window.preferences()); });
    theme.load();
    ThemeLook::instance().attach(&theme);

    if (SessionPort *session = SessionPort::of(window)) {
        co_await session->restoreForSubWindow();
        if (!guard)
            co_return;
    }

    const QString title = SubWindowArgs::titleFor(args);
    if (HostWindow *host = window.window()) {
        host->setWindowTitle(title);
        host->setPage(buildPage(args, &window));
    }
    const SubWindowArgs::Frame frame = SubWindowArgs::frameFor(args);
    // After the first frame.
    const std::chrono::milliseconds nextTurn(0);
    // A wait of 0 ms still goes back to the event loop, so events already queued for the new page
    // can run before the window is presented.
    co_await QCoro::sleepFor(nextTurn);
    if (!guard)
        co_return;
    co_await presentPhoneWindow(window, title, frame);
}

} // namespace SubWindowApp

