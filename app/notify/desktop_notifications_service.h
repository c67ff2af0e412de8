#pragma once

#include "app/notify/local_notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class WindowContext;

// The application's side of the host's notification channel
// ("com.zorv.chat/desktop_notify"): a desktop notification per incoming
// message, the badge equal to the unread total, and the main window brought to
// the front when a notification is clicked. One per window (only the main
// window's engine has the channel: elsewhere every call ends quietly). When the
// channel is missing, the local notifier posts instead once init() set it up.
//
// Log lines never carry a notification's title or body.
class DesktopNotificationsService : public QObject
{
    Q_OBJECT
public:
    static QString channelName() { return QStringLiteral("com.zorv.chat/desktop_notify"); }
    static QString appName() { return QStringLiteral("Qv.Vuru"); }

    // The window's service, created on first use.
    static DesktopNotificationsService &instance(WindowContext &window);

    // `local` null: the tray's messages.
    explicit DesktopNotificationsService(WindowContext &window, std::unique_ptr<LocalNotifier> local = nullptr);
    ~DesktopNotificationsService() override;
    Q_DISABLE_COPY(DesktopNotificationsService)

    // Once, from the main window's start-up: answers the host's "onClick" and
    // sets up the local notifier.
    void init();

    struct Notification {
        bool activeConversation = false; // the message belongs to the conversation on screen
        qint64 badge = 0;                // the unread total
        QString body;
        QString iconPath;                // a local picture file, or empty
        QString title;
    };
    QCoro::Task<void> show(Notification notification);
    QCoro::Task<void> setBadge(qint64 count);

    bool localNotifierReady() const { return m_localReady; }
    // The last count the host took; -1 before the first.
    qint64 lastBadge() const { return m_lastBadge; }

private:
    bool mainWindowHasFocus() const;
    void showMainWindow();

    QPointer<WindowContext> m_window;
    std::unique_ptr<LocalNotifier> m_local;
    bool m_localReady = false;
    qint64 m_lastBadge = -1;
};
