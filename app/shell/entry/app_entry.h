#pragma once

// The application's entry for every window (called by the host once a
// window's engine is equipped).
//
// Main window, in this order: window options (1180 x 760, at least 900 x 600,
// centred, "Qv.Vuru"), shown and focused; the session (SessionPort) and the
// theme controller (loaded, followed by ThemeLook); the root page
// QuorvexDesktopApp and the close-to-hide rule; after the first frame the
// notification service, then the tray, then session bootstrap.
// Secondary windows: SubWindowApp::run.

#include <qcoro/qcorotask.h>

class WindowContext;

namespace AppEntry {

void start(WindowContext &window);

// The start-up steps after the main window's first frame.
QCoro::Task<void> bootstrapAsync(WindowContext &window);

} // namespace AppEntry
