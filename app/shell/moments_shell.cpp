/*
 * Adds the moments callbacks to the home shell's services and obtains a window's controller; the
 * callbacks only look for an existing controller, so a window without one counts 0 unread.
 */
#include "app/shell/moments_shell.h"

#include "app/shell/home_shell.h"
#include "app/social/moments/moments_controller.h"
#include "platform/window_context.h"

#include <algorithm>
#include <climits>

namespace MomentsShell {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Starting from the current services keeps the callbacks that are already set.
    ShellServices services = HomeShell::currentServices();
    services.momentsUnread = [](WindowContext *window) -> int {
        MomentsController *controller = window ? MomentsController::find(*window) : nullptr;
        // A count above INT_MAX is held there instead of wrapping.
        return controller ? int(std::min<qint64>(controller->unreadCount(), INT_MAX)) : 0;
    };
    services.followMoments = [](WindowContext *window, QObject *receiver, std::function<void()> onChange) {
        if (MomentsController *controller = window ? MomentsController::find(*window) : nullptr)
            QObject::connect(controller, &MomentsController::changed, receiver, [onChange] { onChange(); });
    };
    HomeShell::setServices(services);
}

void attach(WindowContext &window)
{
    MomentsController::instance(window);
}

} // namespace MomentsShell
