#pragma once

// How a moments video is played. The moments pages have no player of their
// own: the program sets one on each window (MomentsHooks: a full-window player
// over the media cache); without one a video tile does nothing.
//
// Main thread.

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// What the moments pages open of other features, set on the window's context.
struct MomentsHooks
{
    // `url`: the video's full address; `ext`: "mov" or "mp4"; `headers`: what
    // the request must carry (the token only for the moments' own host).
    std::function<void(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers)>
        playVideo;
};

namespace MomentVideoPlayer {

// Plays with the player of `context`'s window, if it has one.
void play(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers);

} // namespace MomentVideoPlayer
