/*
 * Builds the main window synchronously, up to its root page, and hands other windows to
 * SubWindowApp. Slower services wait for bootstrapAsync, which a zero timer starts from the event
 * loop once start() has returned. The two halves share only the window context: the theme
 * controller and the window registry are made in it, and the session port is looked up through it
 * again.
 */
#include "app/shell/entry/app_entry.h"

#include "app/notify/desktop_notifications_service.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/theme_look.h"
#include "app/shell/windows/dapp_windows.h"
#include "app/shell/windows/desktop_windows.h"
#include "app/shell/entry/quorvex_desktop_app.h"
#include "app/shell/session/session_port.h"
#include "app/shell/shell_style.h"
#include "app/shell/entry/sub_window_app.h"
#include "app/shell/windows/sub_window_args.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <exception>

namespace AppEntry {

QCoro::Task<void> bootstrapAsync(WindowContext &window)
{
    // Turns null if the context is destroyed, so the check after the two inits can tell whether
    // `window` may still be touched.
    QPointer<WindowContext> guard(&window);
    try {
        // Each init has its own try block, so a failure in one is logged and neither the tray nor
        // the session start is held back by it.
        DesktopNotificationsService::instance(window).init();
    } catch (const std::exception &e) {
        qv::log::line(qv::log::shell(), u"", QStringLiteral("notifications init: ") + QString::fromUtf8(e.what()));
    }
    try {
        TrayService::init();
    } catch (const std::exception &e) {
        qv::log::line(qv::log::shell(), u"", QStringLiteral("tray init: ") + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    if (SessionPort *session = SessionPort::of(window))
        co_await session->bootstrap();
}

void start(WindowContext &window)
{
    // Either sign is enough: sub-window arguments, or a context that is not the main one.
    if (SubWindowArgs::isSubWindowArgs(window.arguments()) || !window.isMain()) {
        SubWindowApp::run(window);
        return;
    }
    HostWindow *host = window.window();
    host->setObjectName(QStringLiteral("mainWindow"));
    host->setWindowTitle(QStringLiteral("Qv.Vuru"));
    host->setMinimumSize(ShellStyle::Windows::kMainMin);
    host->resize(ShellStyle::Windows::kMain);
    // Needs the resize above, since rect() gives the size to centre. On a free area of 1920 x 1040
    // at the origin the centres are (959, 519) and (589, 379), so a window of 1180 x 760 moves to
    // (370, 140).
    if (const QScreen *screen = host->screen())
        host->move(screen->availableGeometry().center() - host->rect().center());
    host->showAndFocus();

    SessionPort *session = SessionPort::of(window);
    auto &theme = window.ensure<ThemeController>([&] { return std::make_unique<ThemeController>(window.preferences()); });
    // Loaded before ThemeLook attaches and before the root page is made, because that page looks
    // the controller up while building its first route.
    theme.load();
    ThemeLook::instance().attach(&theme);
    if (WindowManager *manager = WindowManager::instance()) {
        auto &windows = window.ensure<DesktopWindows>([manager] { return std::make_unique<DesktopWindows>(*manager); });
        DappWindows::installLauncher(window, windows);
    }

    host->setPage(new QuorvexDesktopApp(&window, session));
    QuitConfirmHost::install(window);

    QPointer<WindowContext> guard(&window);
    // With `host` as context the timer is dropped if the window goes first; the guard covers the
    // context going on its own.
    QTimer::singleShot(0, host, [guard] {
        if (guard)
            bootstrapAsync(*guard);
    });
}

} // namespace AppEntry
