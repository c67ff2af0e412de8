// Qv_Vizo: the host program. Owns the process and its windows.
#include "app/app_library.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quorvex"));
    QApplication::setApplicationName(QStringLiteral("Quorvex"));

    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    window.setWindowTitle(QStringLiteral("Quorvex"));
    window.setMinimumSize(900, 600);
    window.resize(1180, 760);
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
