/*
 * Resolves the services a bubble uses: what the window's hooks have set wins, and what is unset
 * falls back to the process-wide instance, or for the launcher to the one found from the widget.
 * Each getter decides anew when called, so nothing is remembered here.
 */
#include "app/chat/bubbles/bubble_services.h"

#include "app/core/window_hooks.h"

#include "app/media/media_cache.h"
#include "app/media/voice_player_manager.h"
#include "app/ui/app_image_cache.h"
#include "app/webview/dapp_launcher.h"

#include <QDesktopServices>

const BubbleServices &BubbleServices::of(const QWidget *context)
{
    return hooksOf<BubbleServices>(context);
}

VoicePlayerManager &BubbleServices::voicePlayer() const
{
    return voice ? *voice : VoicePlayerManager::instance();
}

MediaCache &BubbleServices::mediaCache() const
{
    return media ? *media : MediaCache::instance();
}

AppImageCache &BubbleServices::imageCache() const
{
    return images ? *images : AppImageCache::manager();
}

DappLauncher &BubbleServices::dappLauncher(const QWidget *context) const
{
    return launcher ? *launcher : DappLauncher::of(context);
}

bool BubbleServices::openWithDesktop(const QUrl &url) const
{
    // Calling an empty std::function would throw, hence the test.
    if (openExternal)
        return openExternal(url);
    return QDesktopServices::openUrl(url);
}
