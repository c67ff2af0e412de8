// The application library's entry points, called by the host for each window.
#include "app/app_library.h"

#include "app/ui/windows/app_entry.h"

namespace qv::app {

QString libraryName()
{
    return QStringLiteral("App");
}

void startWindow(WindowContext &window)
{
    AppEntry::start(window);
}

} // namespace qv::app
