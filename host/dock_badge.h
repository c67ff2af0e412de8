#pragma once

#include <QString>
#include <QVariant>

// The unread badge of the program: the label drawn on the tray icon and the
// count sent to launchers (the launcher-entry "Update" signal on the session
// bus, which docks and panels show on the program's launcher).
namespace DockBadge {

// "" below 1, the decimal number up to 99, "99+" from 100 on.
QString badgeLabel(qint64 n);

// A channel argument as a count: a number gives its integer value (a floating
// number is truncated, a bool counts 1 or 0); anything else (missing, null,
// text) gives 0.
qint64 intArgument(const QVariant &value);

// The launcher this program's entry is known by.
inline QString launcherUri() { return QStringLiteral("application://quorvex.desktop"); }

// Sends the launcher-entry signal for `count` (hidden when below 1). False when
// there is no session bus.
bool sendLauncherCount(qint64 count);

} // namespace DockBadge
