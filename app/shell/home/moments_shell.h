#pragma once

// Wires the moments feed into the windows: every window's MomentsController is
// made right after its SessionServices, the main window's rail shows its
// unread count and its Moments destination opens the moments window, which
// shows the feed of its own controller. Moments videos play in the chat's
// full-window player.
//
// Main thread.

class QWidget;
class WindowContext;
struct HomeShellHooks;
struct MomentsHooks;

namespace MomentsShell {

// The home shell's moments count and its Moments page.
void addHomeHooks(HomeShellHooks &hooks);
// The moments feed's video player (the chat's full-window player).
MomentsHooks momentsHooks();
// The window's moments controller, made over its SessionServices.
void attach(WindowContext &window);
// The root page of the moments window.
QWidget *windowPage(WindowContext &window);

} // namespace MomentsShell
