/*
 * Gives a window the hooks through which its features reach each other, without those features
 * including one another. Each set is made only when the window has none, so wiring twice changes
 * nothing there. HomeShell subscribes to moments in its constructor through these hooks, so wire()
 * has to run before the shell is built.
 */
#include "app/shell/entry/window_wiring.h"

#include "app/core/window_hooks.h"
#include "app/shell/entry/session_avatar_directory.h"
#include "app/shell/entry/session_services_port.h"
#include "app/shell/home/home_shell.h"
#include "app/shell/home/moments_shell.h"
#include "app/shell/home/profiles_shell.h"
#include "app/shell/session/session_port.h"
#include "app/social/moments/moment_video_player.h"
#include "app/social/profile/profile_hooks.h"
#include "app/shell/windows/dapp_windows.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"

namespace WindowWiring {

namespace {

// `make` runs only when the hooks are missing, so a window that brings its own pays nothing for
// the defaults.
template<class Hooks, class Make>
void setUnlessSet(WindowContext &window, Make make)
{
    if (!window.find<Hooks>())
        setHooks(window, make());
}

} // namespace

void wire(WindowContext &window)
{
    setUnlessSet<SessionPortHooks>(window, [] { return SessionServicesPort::hooks(); });
    setUnlessSet<HomeShellHooks>(window, [] {
        // Both shells fill the same struct; a window that already has a HomeShellHooks gets
        // neither one's additions.
        HomeShellHooks hooks;
        MomentsShell::addHomeHooks(hooks);
        ProfilesShell::addHomeHooks(hooks);
        return hooks;
    });
    setUnlessSet<ProfileHooks>(window, [] { return ProfilesShell::profileHooks(); });
    setUnlessSet<MomentsHooks>(window, [] { return MomentsShell::momentsHooks(); });
    if (!window.find<AvatarDirectory>())
        window.set<AvatarDirectory>(std::make_unique<SessionAvatarDirectory>(window));
    // The main window's DApp launcher is installed with its window registry
    // (AppEntry); a secondary window opens pages through it.
    if (WindowManager *manager = WindowManager::instance(); manager && !window.isMain())
        if (const WindowContext *main = manager->mainWindow())
            DappWindows::shareLauncher(window, *main);
}

} // namespace WindowWiring
