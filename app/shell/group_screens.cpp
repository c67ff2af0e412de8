/*
 * Opens a group's information and its shared materials as dialogs over a session adapter kept in
 * the window. The two are chained: the information dialog reports a share request, and
 * openGroupInfo() answers it with openGroupShare(), passing on the opener it was given.
 */
#include "app/shell/group_screens.h"

#include "app/im/session/session_controller.h"
#include "app/social/groups/group_info_panel.h"
#include "app/social/groups/group_session.h"
#include "app/social/groups/group_shared_media_page.h"
#include "platform/window_context.h"

#include <QPointer>

namespace GroupScreens {

GroupSession &sessionOf(WindowContext &window)
{
    // ensure() makes the adapter on the first call and returns the same object later, so both
    // dialogs work on one session.
    return window.ensure<SessionGroupSession>(
        [&window] { return std::make_unique<SessionGroupSession>(SessionController::instance(window)); });
}

void openGroupInfo(QWidget *context, WindowContext &window, const QString &gid, const QString &title,
                   std::function<void(QString)> onLocateMessage, GroupShareOpener opener)
{
    // The share callback runs later, from the dialog, when the window or the context widget may
    // have been destroyed. Both must still exist, or the request is dropped.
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
    request.gid = gid;
    request.groupName = title;
    request.isOwner = isOwner;
    request.notice = std::move(notice);
    // The callbacks are moved along the chain; `onLocateMessage` is empty after this line.
    request.onLocateMessage = std::move(onLocateMessage);
    showGroupSharedMediaDialog(context, sessionOf(window), std::move(request), std::move(opener));
}

} // namespace GroupScreens
