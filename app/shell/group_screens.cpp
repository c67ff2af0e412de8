#include "app/shell/group_screens.h"

#include "app/im/session/session_controller.h"
#include "app/social/groups/group_info_panel.h"
#include "app/social/groups/group_session.h"
#include "platform/window_context.h"

#include <QPointer>

namespace GroupScreens {

GroupSession &sessionOf(WindowContext &window)
{
    return window.ensure<SessionGroupSession>(
        [&window] { return std::make_unique<SessionGroupSession>(SessionController::instance(window)); });
}

void openGroupInfo(QWidget *context, WindowContext &window, const QString &gid, const QString &title,
                   std::function<void(QString)> onLocateMessage)
{
    QPointer<WindowContext> windowGuard(&window);
    QPointer<QWidget> contextGuard(context);
    showGroupInfoDialog(context, sessionOf(window), title, gid, std::move(onLocateMessage),
                        [windowGuard, contextGuard](const GroupShareRequest &request) {
                            if (windowGuard && contextGuard)
                                openGroupShare(contextGuard, *windowGuard, request.gid, request.groupName,
                                               request.isOwner, request.notice, request.onLocateMessage);
                        });
}

void openGroupShare(QWidget *, WindowContext &, const QString &, const QString &, bool, std::optional<QString>,
                    std::function<void(QString)>)
{
}

} // namespace GroupScreens
