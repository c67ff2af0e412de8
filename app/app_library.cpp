// The application library's entry points, called by the host for each window.
#include "app/app_library.h"

#include "app/core/host/desktop_notifications_service.h"
#include "platform/host_window.h"
#include "platform/window_context.h"

#include <QLabel>
#include <QScreen>

namespace qv::app {

QString libraryName()
{
    return QStringLiteral("App");
}

void startWindow(WindowContext &window)
{
    HostWindow *host = window.window();
    if (!window.isMain()) {
        // Secondary windows show themselves once their page has sized them.
        host->setPage(new QLabel(window.arguments().value(2)));
        return;
    }
    host->setObjectName(QStringLiteral("mainWindow"));
    host->setWindowTitle(QStringLiteral("Qv.Vuru"));
    host->setMinimumSize(900, 600);
    host->resize(1180, 760);
    if (const QScreen *screen = host->screen())
        host->move(screen->availableGeometry().center() - host->rect().center());
    host->showAndFocus();
    DesktopNotificationsService::instance(window).init();
}

} // namespace qv::app
