#include "app/social/moments/moment_video_player.h"

namespace MomentVideoPlayer {

namespace {
Play &player()
{
    static Play p;
    return p;
}
} // namespace

void set(Play play)
{
    player() = std::move(play);
}

bool isSet()
{
    return bool(player());
}

void play(QWidget *context, const QString &url, const QString &ext, const QVariantMap &headers)
{
    if (player())
        player()(context, url, ext, headers);
}

} // namespace MomentVideoPlayer
