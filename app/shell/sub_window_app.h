#pragma once

// A secondary window (moments, DApp, call): its start-up, its root page and
// the application side of the frame channel "quorvex/sub_window_chrome".

#include "app/shell/sub_window_args.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>

class WindowContext;

namespace SubWindowApp {

inline QString chromeChannel() { return QStringLiteral("quorvex/sub_window_chrome"); }

// The entry of a secondary window: theme (loaded, followed by the look),
// session restore, title, root page, then presentPhoneWindow.
QCoro::Task<void> run(WindowContext &window);

// The root page for the window's arguments (`window`: the window it is for; a
// call window's page needs it).
QWidget *buildPage(const Json &args, WindowContext *window = nullptr);

// Frame, then title, through the frame channel; then shows the window. A host
// without the channel gets the window shown as it is.
QCoro::Task<void> presentPhoneWindow(WindowContext &window, QString title, SubWindowArgs::Frame frame);

// Closes the window through the frame channel; when the channel is missing or
// does not answer within `timeout`, hides it instead.
QCoro::Task<void> closeSelfWindow(WindowContext &window, std::chrono::milliseconds timeout = std::chrono::seconds(2));

} // namespace SubWindowApp
