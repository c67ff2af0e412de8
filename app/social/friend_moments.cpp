/*
 * Opens one user's moments, as a dialog or as an embeddable panel, for callers that hold only a
 * widget or a window. Both entry points find the window's moments controller first and give up
 * when there is none.
 */
#include "app/social/friend_moments.h"

#include "app/im/session/session_services.h"
#include "app/social/moments/friend_moments_panel.h"
#include "app/social/moments/moments_controller.h"
#include "platform/window_context.h"

namespace {

// The window's moments controller, made over its session when it has one.
MomentsController *controllerOf(WindowContext &window)
{
    // An existing controller is reused before the session is looked at. A new one is made only
    // when the window has its session services, so calling this before sign-in creates nothing.
    if (MomentsController *controller = MomentsController::find(window))
        return controller;
    if (!window.find<SessionServices>())
        return nullptr;
    return &MomentsController::instance(window);
}

} // namespace

bool showFriendMomentsDialog(QWidget *context, const QString &name, const QString &uid)
{
    WindowContext *window = context ? WindowContext::of(context) : nullptr;
    MomentsController *controller = window ? controllerOf(*window) : nullptr;
    if (!controller)
        return false;
    // This is the overload that takes a controller; its null result becomes false here.
    return showFriendMomentsDialog(context, *controller, name, uid) != nullptr;
}

QWidget *createFriendMomentsPanel(WindowContext &window, const QString &uid, const QString &name, QWidget *parent)
{
    MomentsController *controller = controllerOf(window);
    if (!controller)
        return nullptr;
    return new FriendMomentsPanel(*controller, uid, name, parent);
}
