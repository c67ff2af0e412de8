#pragma once

#include "host/freedesktop_notifications.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class TrayIcon;
class WindowContext;
class WindowManager;

// The host side of "com.zorv.chat/desktop_notify", on the main window's engine
// only:
//   "show"     {title="Qv.Vuru", body="", iconPath?, badge?} -> null at once, then posted
//   "setBadge" {count}                                        -> null
//   any other                                                 -> not implemented
//   host -> application: "onClick" (no arguments, not awaited) after a click on
//   one of our notifications brought the main window to the front.
//
// Notifications go to the desktop's notification service; when none answers,
// the tray shows the message instead. Linux has no notification permission to
// ask for: posting is always allowed, and the service decides what to show.
//
// A picture is copied as PNG into a private folder of the program's cache
// (0700, files 0600), handed to the service by path, and removed when the
// notification closes; what an earlier run left there is removed at start.
class DesktopNotifyChannel : public QObject
{
    Q_OBJECT
public:
    DesktopNotifyChannel(WindowContext &mainWindow, WindowManager &windows, TrayIcon *tray,
                         QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DesktopNotifyChannel() override;
    Q_DISABLE_COPY(DesktopNotifyChannel)

    static QString channelName() { return QStringLiteral("com.zorv.chat/desktop_notify"); }
    static QString defaultTitle() { return QStringLiteral("Qv.Vuru"); }

    // The live channel of the process (the latest registered), or null.
    static DesktopNotifyChannel *instance();

    // The folder that holds notification pictures.
    static QString pictureFolder();

    qint64 lastBadgeCount() const { return m_lastBadge; }
    FreedesktopNotifications &service() { return m_service; }

    // Sets the badge (below 0 counts as 0): tray label and tooltip, launcher count.
    void applyBadge(qint64 n);

signals:
    // A notification went to the service (id) or, without one, to the tray (id 0).
    void posted(uint id, const QString &picturePath);

private:
    void show(const QVariant &arguments);
    void clicked();
    QString storePicture(const QString &iconPath);
    void removePicture(uint id);

    QPointer<WindowContext> m_main;
    WindowManager &m_windows;
    QPointer<TrayIcon> m_tray;
    FreedesktopNotifications m_service;
    qint64 m_lastBadge = 0;
    QHash<uint, QString> m_pictures; // notification id -> picture file
};
