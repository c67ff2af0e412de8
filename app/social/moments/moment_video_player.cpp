/*
 * Looks up the window's player hook on each call and forwards the arguments unchanged, doing
 * nothing when none is set.
 */
#include "app/social/moments/moment_video_player.h"

#include "app/core/window_hooks.h"

namespace MomentVideoPlayer {

void play(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers)
{
    const auto playVideo = hooksOf<MomentsHooks>(context).playVideo;
    if (playVideo)
        playVideo(context, url, ext, headers);
}

} // namespace MomentVideoPlayer
