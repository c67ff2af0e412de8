#pragma once

// What the shell wires of calls: the main window's call controller (over the
// window's session, the IM client and the window manager), starting a call from
// a chat or a profile, and the page of a call window.

#include "app/call/call_window_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class CallController;
class QWidget;
class SessionServices;
class WindowContext;

namespace CallFeature {

// Call signals of the main window's session go to its call controller: call
// before the window's SessionServices is made.
void installSignalRouter(WindowContext &mainWindow);

// The main window's controller, made on first use. Null without a window manager.
CallController *controllerFor(WindowContext &mainWindow);

// The LiveKit token of a call from the meeting service's "/call/token"; none
// on any failure.
CallTokenSource meetingCallTokens();

// The page of a call window (route "call"): its model over the window's engine
// and session. `closeSelf` closes the window (false when it could not);
// `rooms` makes LiveKit rooms (empty: no LiveKit in this window).
QWidget *buildCallWindow(WindowContext &window, const QString &argumentsJson,
                         std::function<QCoro::Task<bool>()> closeSelf, RtcRoomFactory rooms = {});

} // namespace CallFeature

namespace CallActions {

// Starts a voice (0) or video (1) call; when it does not start, shows the
// "call.inProgress" or "call.startFailed" snack bar over `context`.
QCoro::Task<void> start(QWidget *context, CallController &controller, QString peerName, QString peerUid, int voipType);
inline QCoro::Task<void> startVoiceCall(QWidget *context, CallController &c, QString peerName, QString peerUid)
{
    return start(context, c, std::move(peerName), std::move(peerUid), 0);
}
inline QCoro::Task<void> startVideoCall(QWidget *context, CallController &c, QString peerName, QString peerUid)
{
    return start(context, c, std::move(peerName), std::move(peerUid), 1);
}

} // namespace CallActions
