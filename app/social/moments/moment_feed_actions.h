#pragma once

// What a click on a moment tile does: like, open the comment input or a
// reply, delete one's own comment, open the "more" menu and delete one's own
// post after asking, open a picture or play the video; and copying a post's
// text from its menu. The feed view hit-tests; these act through the window's
// MomentsController.
//
// Main thread.

#include "app/social/moments/moment_records.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>

class MomentCommentBox;
class MomentImages;
class MomentsController;
class QWidget;
struct MomentTileLayout;

class MomentFeedActions : public QObject
{
    Q_OBJECT
public:
    // `view`: the feed (the menus', dialogs' and viewers' parent).
    MomentFeedActions(QWidget &view, MomentsController *controller, MomentCommentBox &comments,
                      MomentImages &images);

    // A click at `local` inside `post`'s tile; `globalTileOrigin`: the tile's
    // top left on the screen.
    void clickTile(const MomentPostPtr &post, const MomentTileLayout &layout, QPoint local, QPoint globalTileOrigin);
    QCoro::Task<void> confirmDeletePost(MomentPostPtr post);
    void openMedia(const MomentPostPtr &post, int index);
    // The text menu with "Copy" at a global point; copies `text` when chosen.
    void openCopyMenu(QPoint globalPosition, const QString &text);
    static void copyText(const QString &text);

    // Hooks: after the user deleted a post (friend panel); a video to play
    // (absolute address, "mov" or "mp4", the headers to fetch it with).
    std::function<void(const MomentPostPtr &post)> onPostDeleted;
    std::function<void(const QString &url, const QString &ext, const QVariantMap &headers)> onOpenVideo;

private:
    void openMoreMenu(const MomentPostPtr &post, QPoint globalPosition);

    QWidget &m_view;
    QPointer<MomentsController> m_controller;
    MomentCommentBox &m_comments;
    MomentImages &m_images;
};
