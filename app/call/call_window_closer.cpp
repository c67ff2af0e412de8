/*
 * Waits with a channel end until the peer binds, sends one "close" with the reason and deletes
 * itself. If the window leaves the host's list first, it goes without sending; m_done lets only
 * the first outcome act.
 */
#include "app/call/call_window_closer.h"

#include "app/call/call_ports.h"
#include "platform/window_channel.h"

#include <QVariantMap>

CallWindowCloser::CallWindowCloser(std::unique_ptr<WindowChannel> end, CallWindowHost &windows, QString windowId,
                                   QString reason, QObject *parent)
    : QObject(parent), m_end(std::move(end)), m_windows(windows), m_windowId(std::move(windowId)),
      m_reason(std::move(reason))
{
    connect(m_end.get(), &WindowChannel::peerBound, this, &CallWindowCloser::deliver);
    connect(&m_windows, &CallWindowHost::windowsChanged, this, &CallWindowCloser::onWindowsChanged);
    // The peer may have bound before the connection above, and that signal would be missed.
    if (m_end->isPeerBound())
        deliver();
}

CallWindowCloser::~CallWindowCloser() = default;

void CallWindowCloser::deliver()
{
    if (m_done)
        return;
    m_done = true;
    // The message leaves even though the end goes right after.
    m_end->invokeMethod(QStringLiteral("close"), QVariantMap{{QStringLiteral("reason"), m_reason}}, [](MethodResult) {});
    // Deferred, because this can run inside a signal of m_end, which dies with this object.
    deleteLater();
}

void CallWindowCloser::onWindowsChanged()
{
    if (m_done || m_windows.windowIds().contains(m_windowId))
        return;
    m_done = true;
    deleteLater();
}
