#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// A client of the desktop's notification service (org.freedesktop.Notifications
// on the session bus).
class FreedesktopNotifications : public QObject
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~FreedesktopNotifications() override;
    Q_DISABLE_COPY(FreedesktopNotifications)

    static QString serviceName() { return QStringLiteral("org.freedesktop.Notifications"); }

    struct Posted {
        bool ok = false;
        uint id = 0;
        QString error; // when not ok
    };
    // Posts a notification with the "default" action (a click on it); an
    // `imagePath` that is not empty goes as the "image-path" hint. `done` gets
    // the service's id, or the error when no service answered within the
    // time-out. `done` is not called when this object is gone first. When the
    // service lists "body-markup" among its capabilities (asked once, before
    // the first notification), the body is sent escaped, so a peer's text is
    // shown as it was written.
    void notify(const QString &appName, const QString &title, const QString &body, const QString &imagePath,
                std::function<void(Posted)> done);
    void close(uint id);

    int callTimeoutMs = 5000;

signals:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void post(const QString &appName, const QString &title, const QString &body, const QString &imagePath,
              std::function<void(Posted)> done);

    QDBusConnection m_bus;
    std::optional<bool> m_bodyMarkup; // known after the first capabilities answer
};
