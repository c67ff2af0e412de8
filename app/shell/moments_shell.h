#pragma once

// Wires the moments feed into the windows: every window's MomentsController is
// made right after its SessionController, and the main window's rail shows its
// unread count.
//
// Main thread.

class WindowContext;

namespace MomentsShell {

// Sets the home shell's moments services (once).
void install();
// The window's moments controller, made over its SessionController.
void attach(WindowContext &window);

} // namespace MomentsShell
