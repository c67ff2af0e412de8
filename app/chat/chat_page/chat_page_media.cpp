/*
 * Connects the chat page's media actions to the viewer, player, editor, QR scan and save flow.
 * Viewer, scan and save share the single ChatMediaFiles from mediaFiles(), while the player and
 * the editor get what they need from their arguments. "Save as" is the longest path: saveAs starts
 * runSaveAs, which builds a PageSaveContext for the shared object to report through and to ask for
 * a path, and disposes of it when the save ends.
 */
#include "app/chat/chat_page/chat_page_media.h"

#include "app/chat/bubbles/message_bubble.h"
#include "app/chat/chat_media_files.h"
#include "app/media/media_cache.h"
#include "app/chat/pages/chat_image_edit_page.h"
#include "app/chat/pages/chat_qr_scan.h"
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/ui/app_snack_bar.h"

namespace {

// Function-local statics are built on the first call and in this order, which matters because
// `files` is given `images`.
ChatMediaFiles &mediaFiles()
{
    static MediaCacheImageSource images(MediaCache::instance());
    static ChatMediaFiles files(MediaCache::instance(), images);
    return files;
}

// "Save as" over the chat page: its snack bar (just above `anchor`, the
// composer, whose buttons it leaves in sight) and the system save dialog.
class PageSaveContext : public SaveMediaContext
{
public:
    PageSaveContext(QWidget *page, QWidget *anchor) : SaveMediaContext(page), m_page(page), m_anchor(anchor) {}
    bool isPageShown() const override { return m_page && m_page->isVisible(); }
    void hideSnackBar() override { AppSnackBar::hide(m_page); }
    void showSnackBar(const QString &text, int durationMs) override
    {
        if (m_anchor)
            AppSnackBar::above(m_anchor, text, durationMs);
        else if (m_page)
            AppSnackBar::show(m_page, text, durationMs);
    }
    QCoro::Task<QString> chooseSavePath(QString title, QString suggestedName) override
    {
        auto choose = SaveMediaContext::systemSaveDialog(m_page, title, suggestedName);
        QString path = co_await choose;
        co_return path;
    }

private:
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_anchor;
};

// Everything is taken by value because saveAs drops the returned task. A QCoro task starts at once
// and runs on without its handle, so the caller's references may be dead before the save finishes.
QCoro::Task<void> runSaveAs(QPointer<QWidget> page, QPointer<QWidget> anchor, QString token, QString uid,
                            ChatMessage message)
{
    if (!page)
        co_return;
    QPointer<SaveMediaContext> context = new PageSaveContext(page, anchor);
    auto save = mediaFiles().saveChatMediaAs(token, context, uid, message);
    co_await save;
    // The context may be destroyed while the save is awaited; the QPointer is then null and there
    // is nothing left to delete.
    if (context)
        context->deleteLater();
}

} // namespace

namespace ChatPageMedia {

void openImages(QWidget *context, const QList<ChatMessage> &images, int index, const QString &uid,
                const QString &token)
{
    auto *viewer = new ImageViewerPage(images, index, uid, token, mediaFiles());
    viewer->openOver(context);
}

void openVideo(QWidget *context, const VideoOpenRequest &request)
{
    DesktopVideoPlayerPage::open(context, request.url, request.title, request.extension);
}

QCoro::Task<std::optional<QByteArray>> editImage(QPointer<QWidget> context, QByteArray bytes)
{
    if (!context)
        co_return std::nullopt;
    auto edit = showChatImageEditPage(context, bytes);
    std::optional<QByteArray> jpeg = co_await edit;
    co_return jpeg;
}

void scanQr(QWidget *context, const QString &token, const QString &uid, const ChatMessage &message)
{
    ChatQrScan::scanChatImageQr(token, context, uid, message, &mediaFiles());
}

void saveAs(QWidget *context, QWidget *anchor, const QString &token, const QString &uid, const ChatMessage &message)
{
    runSaveAs(context, anchor, token, uid, message);
}

} // namespace ChatPageMedia
