/*
 * Remembers the ids of the secondary windows it opened, so a repeated request brings the existing
 * window forward. Each open call first makes sure the window manager's change signal is connected,
 * then tries the remembered id, and only then creates a window from JSON arguments and stores its
 * id. The change handler drops ids the manager no longer lists, so a closed window is created
 * afresh on the next request.
 */
#include "app/shell/windows/desktop_windows.h"

#include "app/shell/windows/sub_window_args.h"
#include "platform/window_manager.h"

DesktopWindows::DesktopWindows(WindowManager &windows, QObject *parent)
    : QObject(parent)
    , m_windows(windows)
{
}

void DesktopWindows::ensureWatcher()
{
    // Connecting twice would run the handler twice for each change, so the flag limits it to the
    // first open.
    if (m_watching)
        return;
    m_watching = true;
    connect(&m_windows, &WindowManager::windowsChanged, this, &DesktopWindows::windowsChanged);
}

void DesktopWindows::windowsChanged()
{
    const QStringList open = m_windows.windowIds();
    if (m_momentsId && !open.contains(*m_momentsId))
        m_momentsId.reset();
    bool removed = false;
    for (auto it = m_dappWindowIds.begin(); it != m_dappWindowIds.end();) {
        if (!open.contains(it.value())) {
            // erase() already returns the next entry, so the iterator advances only when the entry
            // is kept.
            it = m_dappWindowIds.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // One pass counts once: two DApp windows gone in the same change raise the tick by one, not
    // two.
    if (removed)
        emit dappWindowClosedTickChanged(++m_tick);
}

bool DesktopWindows::focusIfOpen(const std::optional<QString> &id)
{
    if (!id || id->isEmpty() || !m_windows.windowIds().contains(*id))
        return false;
    return m_windows.show(*id);
}

QString DesktopWindows::openMomentsWindow()
{
    ensureWatcher();
    if (focusIfOpen(m_momentsId))
        return *m_momentsId;
    m_momentsId = m_windows.createWindow(qv::json::dumpText(SubWindowArgs::momentsArgs()));
    return *m_momentsId;
}

QString DesktopWindows::openDappWindow(const Json &dappRecord, bool untrustedWeb)
{
    ensureWatcher();
    const QString dappId = qv::json::text(dappRecord, {"id"});
    const auto known = m_dappWindowIds.constFind(dappId);
    if (known != m_dappWindowIds.constEnd() && focusIfOpen(known.value()))
        return known.value();
    const QString id = m_windows.createWindow(qv::json::dumpText(SubWindowArgs::dappArgs(dappRecord, untrustedWeb)));
    m_dappWindowIds.insert(dappId, id);
    return id;
}
