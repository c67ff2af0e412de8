/*
 * Posts messages through the tray icon and reports a missing tray as error text.
 */
#include "app/notify/local_notifier.h"

#include "platform/tray_icon.h"

#include <QObject>

TrayLocalNotifier::~TrayLocalNotifier()
{
    // The connection's context is the tray, so it would otherwise outlive this object.
    QObject::disconnect(m_click);
}

QString TrayLocalNotifier::setup(const QString &)
{
    if (!TrayIcon::instance())
        return QStringLiteral("no tray icon");
    if (!TrayIcon::isAvailable())
        return QStringLiteral("no system tray on this desktop");
    return {};
}

QString TrayLocalNotifier::show(const QString &title, const QString &body, std::function<void()> onClick)
{
    TrayIcon *tray = TrayIcon::instance();
    if (!tray)
        return QStringLiteral("no tray icon");
    // Without this, one click would also run the callbacks of earlier messages.
    QObject::disconnect(m_click);
    m_click = QObject::connect(tray, &TrayIcon::messageClicked, tray, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    tray->showMessage(title, body);
    return {};
}
