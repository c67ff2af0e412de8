/*
 * Builds an opener with just the download and desktop calls filled; the three window callbacks
 * stay empty std::functions until set.
 */
#include "app/social/groups/group_share_opener.h"

#include <QDesktopServices>

GroupShareOpener GroupShareOpener::desktop()
{
    GroupShareOpener o;
    o.download = [](QString url, QString extension, QString kind) {
        return MediaCache::instance().ensure(std::move(url), std::move(extension), std::move(kind));
    };
    o.openWithDesktop = [](QUrl url) { return QDesktopServices::openUrl(url); };
    return o;
}
