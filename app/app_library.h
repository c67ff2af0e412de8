#pragma once

#include <QString>

class WindowContext;

namespace qv::app {

QString libraryName();

// The application's entry for one window, called by the host once the
// window's engine is equipped: the main window, or a secondary window whose
// arguments are {"multi_window", id, JSON text}.
void startWindow(WindowContext &window);

} // namespace qv::app
