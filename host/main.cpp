// Qv_Vizo: the host program. Owns the process and its windows.
#include "app/app_library.h"
#include "host/host_application.h"
#include "host/single_instance.h"
#include "platform/app_links.h"

#include "platform/app_config.h"
#include "platform/app_version.h"
#include "platform/heap_tuning.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

constexpr const char *kUsage =
    "usage: Qv_Vizo [--livekit-url URL] [LINK]\n"
    "\n"
    "The Quorvex desktop client. A second start for the same user (and QV_PROFILE)\n"
    "brings the running client's main window forward instead.\n"
    "\n"
    "  --livekit-url URL  send every call and room to this LiveKit server\n"
    "                     (also QV_LIVEKIT_URL, or \"livekit.url\" in the configuration file)\n"
    "  LINK               a dapp:// link, opened in the wallet\n"
    "  -h, --help         print this and exit\n"
    "\n"
    "Settings come from $QV_CONFIG_FILE (else ~/.config/quorvex/config.json) and QV_*\n"
    "environment variables; QV_PROFILE picks a profile with its own folders and secrets.\n";

// Whether the command line asks for the usage (asked before any window or
// display is touched).
bool asksForHelp(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return true;
    return false;
}

// Whether a window can be shown: a platform chosen (QT_QPA_PLATFORM or
// -platform) or a display to show it on. Without one, QApplication aborts.
bool haveDisplay(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "-platform") || !std::strncmp(argv[i], "-platform=", 10))
            return true;
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char *value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The X display the program is about to use, when Qt will take the X11
// platform (none chosen otherwise, and no Wayland session): Qt aborts the
// program when it cannot connect there, with a misleading word about
// reinstalling. Empty when another platform is chosen.
const char *xDisplayToUse(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "-platform") || !std::strncmp(argv[i], "-platform=", 10))
            return "";
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const char *session = std::getenv("XDG_SESSION_TYPE");
    if (platform && *platform) {
        if (std::strcmp(platform, "xcb") != 0 && std::strncmp(platform, "xcb:", 4) != 0)
            return "";
    }
    else if (session && !std::strcmp(session, "wayland"))
        return "";
    const char *display = std::getenv("DISPLAY");
    return display ? display : "";
}

// Whether the X server of `display` lets this program connect, asked through
// libxcb as Qt's X11 platform does (loaded here only for that: that platform
// links it anyway). True when libxcb cannot be loaded: Qt answers then.
bool xDisplayOpens(const char *display)
{
    void *xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return true;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool opens = true;
    if (connect && hasError && disconnect) {
        void *connection = connect(display, nullptr);
        opens = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection); // also frees a connection in error
    }
    ::dlclose(xcb);
    return opens;
}

// Settings given on the command line: "--livekit-url URL" or "--livekit-url=URL"
// (the LiveKit server of calls and rooms, instead of the one the meeting service names).
void applySettingsFrom(const QStringList &arguments)
{
    const QString option = QStringLiteral("--livekit-url");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == option && i + 1 < arguments.size())
            AppConfig::instance().set(QStringLiteral("livekit.url"), arguments.at(++i));
        else if (a.startsWith(option + QLatin1Char('=')))
            AppConfig::instance().set(QStringLiteral("livekit.url"), a.mid(option.size() + 1));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!haveDisplay(argc, argv)) {
        std::fputs("Qv_Vizo: no display to show its windows on (DISPLAY and WAYLAND_DISPLAY are not set; "
                   "QT_QPA_PLATFORM=offscreen runs it without one)\n",
                   stderr);
        return 1;
    }
    if (const char *display = xDisplayToUse(argc, argv); *display && !xDisplayOpens(display)) {
        std::fprintf(stderr,
                     "Qv_Vizo: cannot open the display %s (no X server answers there, or it refuses this user; "
                     "QT_QPA_PLATFORM=offscreen runs it without one)\n",
                     display);
        return 1;
    }
    qv::tuneHeapForReuse();
    // Web views share GL contexts across windows; must be set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quorvex"));
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(AppVersion::applicationVersion());
    QApplication::setDesktopFileName(QStringLiteral("quorvex"));
    // Closing the last window leaves the program running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);

    applySettingsFrom(QApplication::arguments().mid(1));

    SingleInstance instance;
    if (instance.claim(QApplication::arguments().mid(1)) == SingleInstance::Outcome::HandedOver) {
        // Said on the terminal: a start that only brings another window forward looks like nothing happened.
        std::fputs("Qv_Vizo: already running for this user (with QV_PROFILE: this profile); "
                   "its main window was brought forward\n",
                   stdout);
        return 0;
    }

    // A "dapp://" link the program was started with goes to the wallet.
    if (const std::optional<QString> link = AppLinks::linkIn(QApplication::arguments().mid(1)))
        AppLinks::instance().setInitialLink(*link);

    HostApplication host;
    QObject::connect(&instance, &SingleInstance::showMainRequested, &host, &HostApplication::showMainRequested);
    host.windows().setWindowStarter([](WindowContext &window) { qv::app::startWindow(window); });
    host.start();
    return QApplication::exec();
}
