#pragma once

// The program's version as the user sees it and its build number, in one
// place: the settings page and the wallet's welcome footer show them, and the
// host gives them to the application object ("<version>+<build>").

#include <QString>

namespace AppVersion {

inline QString version()
{
    return QStringLiteral("3.0.25");
}

inline QString build()
{
    return QStringLiteral("30025");
}

// "3.0.25+30025", the form QCoreApplication::applicationVersion() carries.
inline QString applicationVersion()
{
    return version() + u'+' + build();
}

} // namespace AppVersion
