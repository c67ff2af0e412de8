#pragma once

// How a moments video is played. The moments pages have no player of their
// own: the program sets one at start (a full-window player over the media
// cache); without one a video tile does nothing.
//
// Main thread.

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace MomentVideoPlayer {

// `url`: the video's full address; `ext`: "mov" or "mp4"; `headers`: what the
// request must carry (the token only for the moments' own host).
using Play = std::function<void(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers)>;

void set(Play play);
bool isSet();
// Plays with the player set, if any.
void play(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers);

} // namespace MomentVideoPlayer
