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

namespace {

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
