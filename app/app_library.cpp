// The application library's entry points, called by the host for each window.
#include "app/app_library.h"

namespace qv::app {

QString libraryName()
{
    return QStringLiteral("App");
}

} // namespace qv::app
