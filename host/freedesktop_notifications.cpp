#include "host/freedesktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(serviceName(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(serviceName(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::notify(const QString &appName, const QString &title, const QString &body,
                                      const QString &imagePath, std::function<void(Posted)> done)
{
    if (!m_bus.isConnected()) {
        QPointer<FreedesktopNotifications> guard(this);
        QMetaObject::invokeMethod(this, [guard, done] {
            if (guard)
                done(Posted{false, 0, QStringLiteral("no session bus")});
        }, Qt::QueuedConnection);
        return;
    }
    if (m_bodyMarkup) {
        post(appName, title, body, imagePath, std::move(done));
        return;
    }
    QDBusMessage ask =
        QDBusMessage::createMethodCall(serviceName(), kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *asked = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, callTimeoutMs), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [=, this] {
        asked->deleteLater();
        const QDBusPendingReply<QStringList> reply = *asked;
        // Without an answer the body is escaped: markup shown as text beats a
        // peer's link or a broken notification.
        if (!m_bodyMarkup)
            m_bodyMarkup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
        post(appName, title, body, imagePath, done);
    });
}

void FreedesktopNotifications::post(const QString &appName, const QString &title, const QString &body,
                                    const QString &imagePath, std::function<void(Posted)> done)
{
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("quorvex")},
                      {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    if (!imagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), imagePath);
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), kPath, kInterface, QStringLiteral("Notify"));
    call << appName << uint(0) << QString() << title << (m_bodyMarkup.value_or(true) ? body.toHtmlEscaped() : body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            done(Posted{false, 0, reply.error().name() + QStringLiteral(": ") + reply.error().message()});
        else
            done(Posted{true, reply.value(), {}});
    });
}

void FreedesktopNotifications::close(uint id)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName(), kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call, callTimeoutMs);
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    emit actionInvoked(id, actionKey);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    emit notificationClosed(id, reason);
}
