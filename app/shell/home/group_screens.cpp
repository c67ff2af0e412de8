/*
 * Connects the group panel and the shared materials view to a window's session, media viewers and
 * DApp windows. A panel, embedded by contactsPanel() or shown by openGroupInfo(), raises a share
 * request, and openGroupShare() turns it into a dialog whose items open through a
 * GroupShareOpener. openerFor() builds that opener for the window. The callbacks can outlive what
 * they were made for, so they hold guarded pointers and do nothing once those are null.
 */
#include "app/shell/home/group_screens.h"

#include "app/im/session/session_services.h"
#include "app/social/groups/group_info_panel.h"
#include "app/social/groups/group_port.h"
#include "app/social/groups/group_shared_media_page.h"
#include "app/shell/windows/desktop_windows.h"
#include "platform/window_context.h"
#ifdef QV_HAVE_CHAT_PAGE
#include "app/chat/chat_media_files.h"
#include "app/chat/pages/desktop_video_player_page.h"
#include "app/chat/pages/image_viewer_page.h"
#endif

#include <QPointer>

namespace GroupScreens {

GroupPort &sessionOf(WindowContext &window)
{
    // The port is stored in the window's context, so later calls share it and it goes away with
    // the window.
    return window.ensure<SessionGroupPort>(
        [&window] { return std::make_unique<SessionGroupPort>(SessionServices::forWindow(window)); });
}

namespace {

#ifdef QV_HAVE_CHAT_PAGE
// The media files the group screens' viewers read, over the process's media cache.
struct GroupMediaFiles
{
    // Must stay declared before `files`: members are initialised in declaration order, and `files`
    // is built from `images`.
    MediaCacheImageSource images{MediaCache::instance()};
    ChatMediaFiles files{MediaCache::instance(), images};
};
#endif

} // namespace

GroupShareOpener openerFor(WindowContext &window)
{
    QPointer<WindowContext> windowGuard(&window);
    // Starts from the desktop defaults and replaces single handlers below. In a build without the
    // chat page, pictures and videos keep the default ones.
    GroupShareOpener opener = GroupShareOpener::desktop();
#ifdef QV_HAVE_CHAT_PAGE
    opener.openImages = [windowGuard](QWidget *context, QList<ChatMessage> images, int index) {
        if (!windowGuard)
            return;
        // Looked up on each click and not captured with the opener, so the viewer gets the uid and
        // token of whoever is signed in now. With nobody signed in, nothing opens.
        const std::optional<UserEntity> &user = SessionServices::forWindow(*windowGuard).user();
        if (!user)
            return;
        // Made at the first picture and kept by the window, so the reference passed to the viewer
        // does not point at a local object.
        ChatMediaFiles &files =
            windowGuard->ensure<GroupMediaFiles>([] { return std::make_unique<GroupMediaFiles>(); }).files;
        ImageViewerPage::open(context, images, index, user->userUid, user->token, files);
    };
    opener.openVideo = [](QWidget *context, QString url, QString title, QString extension) {
        DesktopVideoPlayerPage::open(context, url, title, extension);
    };
#endif
    opener.openDapp = [windowGuard](QWidget *, DappInfo dapp) {
        // True means that a DApp window was opened: a window that is gone, one without
        // DesktopWindows, and an empty result from openDappWindow() all give false.
        DesktopWindows *windows = windowGuard ? windowGuard->find<DesktopWindows>() : nullptr;
        return windows && !windows->openDappWindow(dapp.toJson()).isEmpty();
    };
    return opener;
}

QWidget *contactsPanel(WindowContext &window, const QString &gid, const QString &groupName,
                       std::function<void()> onSendMessage, std::function<void(QString)> onLocateMessage,
                       QWidget *parent)
{
    QPointer<WindowContext> windowGuard(&window);
    const GroupShareOpener opener = openerFor(window);
    // The shared materials open over the panel itself.
    auto panelRef = std::make_shared<QPointer<QWidget>>();
    GroupInfoPanel::Args args;
    args.gid = gid;
    args.groupName = groupName;
    args.onSendMessage = std::move(onSendMessage);
    args.onLocateMessage = std::move(onLocateMessage);
    // The panel takes this callback in its constructor, so the callback cannot capture the panel
    // itself. It shares a holder that is filled right after construction. The holder has a
    // QPointer inside, so it does not keep the panel alive and reads null once the panel is
    // deleted.
    args.onOpenGroupShare = [windowGuard, panelRef, opener](const GroupShareRequest &request) {
        if (windowGuard && *panelRef)
            openGroupShare(*panelRef, *windowGuard, request.gid, request.groupName, request.isOwner, request.notice,
                           request.onLocateMessage, opener);
    };
    // Owned by `parent` when there is one; otherwise the caller has to place or delete it.
    auto *panel = new GroupInfoPanel(sessionOf(window), std::move(args), parent);
    *panelRef = panel;
    return panel;
}

void openGroupInfo(QWidget *context, WindowContext &window, const QString &gid, const QString &title,
                   std::function<void(QString)> onLocateMessage, GroupShareOpener opener)
{
    // Guards for the share callback, which the dialog calls after this function has returned.
    QPointer<WindowContext> windowGuard(&window);
    QPointer<QWidget> contextGuard(context);
    showGroupInfoDialog(context, sessionOf(window), title, gid, std::move(onLocateMessage),
                        [windowGuard, contextGuard, opener](const GroupShareRequest &request) {
                            if (windowGuard && contextGuard)
                                openGroupShare(contextGuard, *windowGuard, request.gid, request.groupName,
                                               request.isOwner, request.notice, request.onLocateMessage, opener);
                        });
}

void openGroupShare(QWidget *context, WindowContext &window, const QString &gid, const QString &title, bool isOwner,
                    std::optional<QString> notice, std::function<void(QString)> onLocateMessage,
                    GroupShareOpener opener)
{
    GroupShareRequest request;
    // These fields repeat what the information panel sends in its own request, so the dialog opens
    // the same way from a panel or directly.
    request.gid = gid;
    request.groupName = title;
    request.isOwner = isOwner;
    request.notice = std::move(notice);
    request.onLocateMessage = std::move(onLocateMessage);
    showGroupSharedMediaDialog(context, sessionOf(window), std::move(request), std::move(opener));
}

} // namespace GroupScreens
