#pragma once

// Wires the profile screens into the windows: the home shell's own-profile
// and friend-profile dialogs, the contacts page's friend profile pane and its
// request and add-friend dialogs, and the profile hooks (calls, avatar
// preview, the image picker) over the window's session and moments client.
//
// Main thread.

#include <memory>

class ContactsProfiles;
class ProfilePort;
class WindowContext;
struct HomeShellHooks;
struct ProfileHooks;

namespace ProfilesShell {

// The home shell's own-profile and friend-profile dialogs.
void addHomeHooks(HomeShellHooks &hooks);
// What the profile screens open: moments, calls, the avatar preview, the
// image picker.
ProfileHooks profileHooks();
// The window's profile session, made over its SessionServices and
// MomentsController on first use.
ProfilePort &sessionFor(WindowContext &window);
// The contacts page's profile panels: the friend pane and the two dialogs of
// the profile screens, and the group screens' information panel.
std::unique_ptr<ContactsProfiles> contactsProfiles(WindowContext &window);

} // namespace ProfilesShell
