/*
 * Turns a click on a moment tile into an action. clickTile() compares the point with the
 * rectangles of the tile's layout and passes the hit to the controller, the comment box, a menu or
 * openMedia(). Deleting a post goes from the menu through confirmDeletePost(), which asks first
 * and reports back through onPostDeleted. The view, comment box and image store are held by
 * reference and must outlive this object; the controller may go away earlier and is checked before
 * use.
 */
#include "app/social/moments/moment_feed_actions.h"

#include "app/core/l10n/app_strings.h"
#include "app/social/moments/moment_comment_box.h"
#include "app/social/moments/moment_images.h"
#include "app/social/moments/moment_media_viewer.h"
#include "app/social/moments/moment_tile_layout.h"
#include "app/social/moments/moment_video_player.h"
#include "app/social/moments/moments_api.h"
#include "app/social/moments/moments_controller.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_popup.h"
#include "app/ui/app_snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

MomentFeedActions::MomentFeedActions(QWidget &view, MomentsController *controller, MomentCommentBox &comments,
                                     MomentImages &images)
    : QObject(&view), m_view(view), m_controller(controller), m_comments(comments), m_images(images)
{
}

void MomentFeedActions::copyText(const QString &text)
{
    // Empty text leaves the clipboard's present content alone.
    if (QClipboard *clipboard = QGuiApplication::clipboard(); clipboard && !text.isEmpty())
        clipboard->setText(text);
}

// The first match wins, and a click that hits nothing is ignored. Rectangles are relative to the
// tile, so the menu position adds the tile's origin on the screen: origin (500, 300) and a bottom
// left of (10, 40) open it at (510, 340).
void MomentFeedActions::clickTile(const MomentPostPtr &post, const MomentTileLayout &l, QPoint local,
                                  QPoint globalTileOrigin)
{
    if (!post || !m_controller)
        return;
    if (l.likeButton.contains(local)) {
        m_controller->toggleLike(post);
        return;
    }
    if (l.commentButton.contains(local)) {
        m_comments.toggle(post);
        return;
    }
    if (!l.more.isEmpty() && l.more.contains(local)) {
        openMoreMenu(post, globalTileOrigin + l.more.bottomLeft());
        return;
    }
    for (int i = 0; i < l.media.size(); ++i)
        if (l.media[i].contains(local)) {
            openMedia(post, i);
            return;
        }
    for (const MomentTileLayout::CommentRow &c : l.comments) {
        // c.index is a position in the post's comments. The layout may be older than the post, so
        // a row whose comment is no longer there is skipped instead of read past the end.
        if (!c.rect.contains(local) || c.index >= post->comments.size())
            continue;
        if (!c.remove.isEmpty() && c.remove.contains(local)) {
            m_controller->deleteComment(post, post->comments[c.index]);
            return;
        }
        if (c.reply.contains(local)) {
            m_comments.startReply(post, post->comments[c.index]);
            return;
        }
    }
}

void MomentFeedActions::openMoreMenu(const MomentPostPtr &post, QPoint globalPosition)
{
    AppPopupMenu *menu = AppPopupMenu::open(
        &m_view, globalPosition,
        {AppPopupItem{QStringLiteral("delete"), AppStrings::s(QStringLiteral("moments.deleteThis"))}});
    if (!menu)
        return;
    QPointer<MomentFeedActions> guard(this);
    // The menu reports after this function has returned, so the post is captured by value to keep
    // it alive until then.
    connect(menu, &AppPopupMenu::finished, this, [guard, post](bool chosen, const QString &key) {
        if (guard && chosen && key == QLatin1String("delete"))
            guard->confirmDeletePost(post);
    });
}

void MomentFeedActions::openCopyMenu(QPoint globalPosition, const QString &text)
{
    AppPopupMenu *menu = AppPopupMenu::open(
        &m_view, globalPosition, {AppPopupItem{QStringLiteral("copy"), AppStrings::s(QStringLiteral("common.copy"))}});
    if (!menu)
        return;
    QPointer<MomentFeedActions> guard(this);
    connect(menu, &AppPopupMenu::finished, this, [guard, text](bool chosen, const QString &key) {
        if (guard && chosen && key == QLatin1String("copy"))
            copyText(text);
    });
}

// The post is taken by value because a reference could dangle while the coroutine waits for the
// dialog and the service.
QCoro::Task<void> MomentFeedActions::confirmDeletePost(MomentPostPtr post)
{
    QPointer<MomentFeedActions> guard(this);
    AppConfirmOptions options;
    options.confirmLabel = AppStrings::s(QStringLiteral("common.delete"));
    options.tone = AppConfirmTone::Danger;
    options.confirmKey = QStringLiteral("moment-delete-confirm");
    const std::optional<bool> answer = co_await showAppConfirmDialog(
        &m_view, AppStrings::s(QStringLiteral("moments.deletePost")),
        AppStrings::s(QStringLiteral("moments.deleteConfirm")), options);
    // The answer is optional: an empty one counts as a no, just like false. The controller is
    // tested again because it may have gone while the dialog was open.
    if (!guard || answer != true || !m_controller)
        co_return;
    const bool removed = co_await m_controller->deletePost(post);
    if (!guard)
        co_return;
    if (removed) {
        if (onPostDeleted)
            onPostDeleted(post);
    } else {
        AppSnackBar::show(&m_view, AppStrings::s(QStringLiteral("moments.deleteFailed")));
    }
}

// A lone video is played, by the hook if one is set and otherwise by the built-in player. In other
// cases the viewer opens with one picture per item, a video being represented by its thumbnail.
// That keeps index valid: for picture, video, picture and index 1, it opens on the video's
// thumbnail.
void MomentFeedActions::openMedia(const MomentPostPtr &post, int index)
{
    if (!post || index < 0 || index >= post->media.size())
        return;
    const MomentMedia &media = post->media[index];
    if (post->media.size() == 1 && media.isVideo()) {
        const QString url = MomentsApi::mediaUrl(media.url);
        if (!m_controller)
            return;
        const QString ext = MomentTileGeometry::videoExtension(media);
        // The address is fetched with headers from the controller's api, which is why playing
        // needs a controller while the picture viewer does not.
        const QVariantMap headers = m_controller->api().headersFor(url);
        if (onOpenVideo)
            onOpenVideo(url, ext, headers);
        else
            MomentVideoPlayer::play(&m_view, url, ext, headers);
        return;
    }
    QStringList urls;
    for (const MomentMedia &m : post->media)
        urls.append(MomentsApi::mediaUrl(m.isVideo() ? m.thumbUrl : m.url));
    MomentMediaViewer::open(&m_view, urls, index, m_images);
}
