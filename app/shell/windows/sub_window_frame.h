#pragma once

// The application side of a secondary window's frame channel
// "quorvex/sub_window_chrome": the phone frame and title, and closing the
// window itself.

#include "app/shell/windows/sub_window_args.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

class WindowContext;

namespace SubWindowApp {

inline QString chromeChannel() { return QStringLiteral("quorvex/sub_window_chrome"); }

// Frame, then title, through the frame channel; then shows the window. A host
// without the channel gets the window shown as it is.
QCoro::Task<void> presentPhoneWindow(WindowContext &window, QString title, SubWindowArgs::Frame frame);

// Closes the window through the frame channel; when the channel is missing or
// does not answer within `timeout`, hides it instead.
QCoro::Task<void> closeSelfWindow(WindowContext &window, std::chrono::milliseconds timeout = std::chrono::seconds(2));

} // namespace SubWindowApp
