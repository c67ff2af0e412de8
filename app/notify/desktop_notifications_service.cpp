/*
 * Sends notifications and badge counts to the host through one window's engine, with a local
 * fallback for notifications but not for the badge. init() installs the click handler and finds
 * out whether the fallback is usable; show() and setBadge() ask the host first. Coroutines and
 * callbacks hold a QPointer to the service, because it can be destroyed while they are pending.
 */
#include "app/notify/desktop_notifications_service.h"

#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_context.h"

namespace {
// No handler on the host side, or a host that does not know the method.
bool isMissing(const MethodResult &r)
{
    return r.kind() == MethodResult::Kind::MissingChannel || r.kind() == MethodResult::Kind::NotImplemented;
}

// Outside the coroutines: g++ 12 cannot take a string literal's array there.
void notifyLog(const QString &text)
{
    qv::log::line(qv::log::notify(), u"[Notify] ", text);
}

void plainLog(const QString &text)
{
    qv::log::line(qv::log::notify(), u"", text);
}

QString errorText(const MethodResult &r)
{
    return r.errorMessage().isEmpty() ? r.errorCode() : r.errorCode() + QStringLiteral(": ") + r.errorMessage();
}
} // namespace

DesktopNotificationsService &DesktopNotificationsService::instance(WindowContext &window)
{
    return window.ensure<DesktopNotificationsService>(
        [&window] { return std::make_unique<DesktopNotificationsService>(window); });
}

DesktopNotificationsService::DesktopNotificationsService(WindowContext &window, std::unique_ptr<LocalNotifier> local)
    : m_window(&window), m_local(local ? std::move(local) : std::make_unique<TrayLocalNotifier>())
{
}

DesktopNotificationsService::~DesktopNotificationsService()
{
    // The window is held weakly and may already be gone here.
    if (m_window && m_window->engine())
        m_window->engine()->setApplicationHandler(channelName(), nullptr);
}

void DesktopNotificationsService::init()
{
    if (!m_window)
        return;
    QPointer<DesktopNotificationsService> guard(this);
    // The handler checks the guard before using the service. The host gets a success answer for
    // each method, whether or not it was "onClick".
    m_window->engine()->setApplicationHandler(channelName(), [guard](const MethodCall &call, MethodReply reply) {
        if (guard && call.method == u"onClick")
            guard->showMainWindow();
        reply(MethodResult::success());
    });
    const QString error = m_local->setup(appName());
    // The flag stays false until this runs, so before init() a failed host call has no fallback.
    m_localReady = error.isEmpty();
    if (!m_localReady)
        qv::log::line(qv::log::notify(), u"", QStringLiteral("DesktopNotificationsService setup: ") + error);
}

bool DesktopNotificationsService::mainWindowHasFocus() const
{
    // Without a window this is false, so show() does not suppress the notification.
    return m_window && m_window->window() && m_window->window()->isActiveWindow();
}

void DesktopNotificationsService::showMainWindow()
{
    if (!m_window || !m_window->window()) {
        qv::log::line(qv::log::notify(), u"", QStringLiteral("notification click focus: no window"));
        return;
    }
    m_window->window()->showAndFocus();
}

QCoro::Task<void> DesktopNotificationsService::show(Notification n)
{
    QPointer<DesktopNotificationsService> guard(this);
    if (!m_window)
        co_return;
    // Both conditions are needed: an open conversation in a window without focus still notifies.
    if (n.activeConversation && mainWindowHasFocus()) {
        notifyLog(QStringLiteral("skip, 正在看这个会话"));
        co_return;
    }
    notifyLog(QStringLiteral("show"));

    QVariantMap args{{QStringLiteral("title"), n.title}, {QStringLiteral("body"), n.body}};
    // The key is left out when there is no picture, instead of being sent empty.
    if (!n.iconPath.isEmpty())
        args.insert(QStringLiteral("iconPath"), n.iconPath);
    args.insert(QStringLiteral("badge"), n.badge);
    const QString method = QStringLiteral("show");
    const MethodResult r = co_await m_window->engine()->invokeMethod(channelName(), method, args);
    // The guard comes first: after the wait the service may be gone, and the code below uses its
    // members.
    if (!guard || r.isSuccess())
        co_return;
    // A missing handler is expected and not logged. Either kind of failure goes on to the local
    // notifier.
    if (!isMissing(r))
        plainLog(QStringLiteral("desktop notify channel: ") + errorText(r));
    if (!m_localReady) {
        notifyLog(QStringLiteral("not shown: no notifier"));
        co_return;
    }
    // The click can come long after this coroutine has ended, so the callback carries its own
    // guard.
    const QString error = m_local->show(n.title, n.body, [guard] {
        if (guard)
            guard->showMainWindow();
    });
    if (!error.isEmpty())
        plainLog(QStringLiteral("notification show: ") + error);
}

QCoro::Task<void> DesktopNotificationsService::setBadge(qint64 count)
{
    QPointer<DesktopNotificationsService> guard(this);
    // Repeating a count the host already took sends nothing. The stored value starts at -1, so a
    // first count of 0 is still sent.
    if (!m_window || count == m_lastBadge)
        co_return;
    QVariantMap args;
    args.insert(QStringLiteral("count"), count);
    const QString method = QStringLiteral("setBadge");
    const MethodResult r = co_await m_window->engine()->invokeMethod(channelName(), method, args);
    if (!guard)
        co_return;
    if (r.isSuccess()) {
        // Stored on success alone: if the host rejects 3, the next setBadge(3) tries again. The
        // badge sent by show() is not recorded here.
        m_lastBadge = count;
        notifyLog(QStringLiteral("dock badge=") + QString::number(count));
    } else if (!isMissing(r)) {
        plainLog(QStringLiteral("desktop notify setBadge: ") + errorText(r));
    }
}
