#pragma once

// What message bubbles use of their window: the voice player, the media and
// image caches, the DApp launcher for links and the desktop's handler for
// files and addresses. A window's hooks (app/core/window_hooks.h); each member
// left unset is the process's own (the launcher: the window's), so a window
// that sets none gets those. Tests and shots set theirs on their window.
//
// Main thread.

#include <QUrl>

#include <functional>

class AppImageCache;
class DappLauncher;
class MediaCache;
class QWidget;
class VoicePlayerManager;

struct BubbleServices
{
    VoicePlayerManager *voice = nullptr;
    MediaCache *media = nullptr;
    AppImageCache *images = nullptr;
    DappLauncher *launcher = nullptr;
    // Hands a file or an address to the desktop; false when nothing took it.
    std::function<bool(const QUrl &)> openExternal;

    // The services of the window that holds `context`; all unset outside a
    // window or when the window set none.
    static const BubbleServices &of(const QWidget *context);

    VoicePlayerManager &voicePlayer() const;
    MediaCache &mediaCache() const;
    AppImageCache &imageCache() const;
    // The given launcher, else that of `context`'s window.
    DappLauncher &dappLauncher(const QWidget *context) const;
    bool openWithDesktop(const QUrl &url) const;
};
