#pragma once

// What message bubbles use of the process: the voice player, the media and
// image caches, the DApp launcher for links and the desktop's handler for
// files and addresses. Each defaults to the process's own; tests and shots
// put their fakes in current().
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

    static BubbleServices &current();

    VoicePlayerManager &voicePlayer() const;
    MediaCache &mediaCache() const;
    AppImageCache &imageCache() const;
    // The given launcher, else that of `context`'s window.
    DappLauncher &dappLauncher(const QWidget *context) const;
    bool openWithDesktop(const QUrl &url) const;
};
