// The application library's entry points, called by the host for each window.
#include "app/app_library.h"

#include "app/shell/entry/app_entry.h"
#include "app/shell/entry/window_wiring.h"

namespace qv::app {

QString libraryName()
{
    return QStringLiteral("App");
}

void startWindow(WindowContext &window)
{
    // The program's windows: the real session services, the features wired together.
    WindowWiring::wire(window);
    AppEntry::start(window);
}

} // namespace qv::app
