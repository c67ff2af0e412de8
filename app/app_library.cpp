// The application library's entry points, called by the host for each window.
#include "app/app_library.h"

#include "app/shell/entry/app_entry.h"
#include "app/shell/entry/session_controller_port.h"

namespace qv::app {

QString libraryName()
{
    return QStringLiteral("App");
}

void startWindow(WindowContext &window)
{
    // The program's windows run on the real session controller.
    SessionControllerPort::installDefault();
    AppEntry::start(window);
}

} // namespace qv::app
