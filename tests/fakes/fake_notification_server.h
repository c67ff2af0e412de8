#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop notification service (org.freedesktop.Notifications) on its own
// connection to the session bus, for tests that run inside dbus-run-session.
// It records every Notify call and every launcher-entry "Update" signal, in
// the order they arrive, and clicks or closes notifications on request.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit FakeNotificationServer(QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Takes the service name; false when the bus or the name is not available.
    bool start();
    void stop();

    // What GetCapabilities answers.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-images")};
    QList<Notification> notifications;
    // "notify:<summary>" and "badge:<count>" in arrival order.
    QStringList events;

    void click(uint id, const QString &action = QStringLiteral("default"));
    void closeNotification(uint id, uint reason = 2);

public slots:
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                             const QString &body, const QStringList &actions, const QVariantMap &hints,
                             int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QStringList GetCapabilities();

signals:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &actionKey);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);

private slots:
    void onLauncherUpdate(const QString &appUri, const QVariantMap &properties);

private:
    QDBusConnection m_bus;
    uint m_nextId = 1;
};
