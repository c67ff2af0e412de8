#pragma once

// The main window's registry of the secondary windows it opens: at most one
// moments window and one window per DApp id. A watcher on the window manager
// forgets windows that are gone and counts DApp windows closing
// (dappWindowClosedTick, which the DApp centre follows).
//
// Main window only; memory only (empty after a restart). Main thread.

#include "app/core/json/json.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class WindowManager;

class DesktopWindows : public QObject
{
    Q_OBJECT
public:
    explicit DesktopWindows(WindowManager &windows, QObject *parent = nullptr);

    // Brings the moments window forward, or opens it.
    QString openMomentsWindow();
    // Brings the DApp's window forward, or opens one with {route: "dapp",
    // dapp: record, untrusted_web}. The record's "id" keys the registry.
    QString openDappWindow(const Json &dappRecord, bool untrustedWeb = false);

    std::optional<QString> momentsWindowId() const { return m_momentsId; }
    QString dappWindowId(const QString &dappId) const { return m_dappWindowIds.value(dappId); }
    int dappWindowClosedTick() const { return m_tick; }

signals:
    void dappWindowClosedTickChanged(int tick);

private:
    void ensureWatcher();
    void windowsChanged();
    bool focusIfOpen(const std::optional<QString> &id);

    WindowManager &m_windows;
    std::optional<QString> m_momentsId;
    QHash<QString, QString> m_dappWindowIds;
    bool m_watching = false;
    int m_tick = 0;
};
