/*
 * Puts an object on its own named session-bus connection, where clients reach it under the
 * standard notification service name. Incoming Notify calls and launcher badge updates append to
 * one `events` list, which keeps their order relative to each other. In the other direction,
 * click() and closeNotification() emit signals that the bus carries to clients. start() has to
 * succeed before clients can find the service by name, and the destructor undoes it through
 * stop().
 */
#include "fakes/fake_notification_server.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QObject *parent)
    : QObject(parent),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notification-server")))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    stop();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
}

bool FakeNotificationServer::start()
{
    if (!m_bus.isConnected())
        return false;
    // The object goes up before the name is claimed below, so a client that sees the service
    // appear can already call it. Only slots and signals marked Q_SCRIPTABLE are exported.
    if (!m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals))
        return false;
    // Empty service and path match any sender, since each application emits its own launcher
    // updates.
    m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                  this, SLOT(onLauncherUpdate(QString, QVariantMap)));
    return m_bus.registerService(kService);
}

void FakeNotificationServer::stop()
{
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    m_bus.disconnect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                     this, SLOT(onLauncherUpdate(QString, QVariantMap)));
}

uint FakeNotificationServer::Notify(const QString &appName, uint, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints,
                                    int expireTimeout)
{
    // The replaces-id argument is ignored: a replacing call adds a second record under a new id.
    // Ids start at 1 because the notification standard reserves 0.
    Notification n{m_nextId++, appName, summary, body, actions, hints, expireTimeout};
    notifications.append(n);
    events.append(QStringLiteral("notify:") + summary);
    return n.id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // In the notification standard, 3 means closed by a CloseNotification call, while the default
    // of 2 means dismissed by the user. The record stays in `notifications`.
    closeNotification(id, 3);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return capabilities;
}

void FakeNotificationServer::click(uint id, const QString &action)
{
    emit ActionInvoked(id, action);
}

void FakeNotificationServer::closeNotification(uint id, uint reason)
{
    emit NotificationClosed(id, reason);
}

void FakeNotificationServer::onLauncherUpdate(const QString &, const QVariantMap &properties)
{
    // An update without "count" is recorded as "badge:0".
    events.append(QStringLiteral("badge:") + QString::number(properties.value(QStringLiteral("count")).toLongLong()));
}
