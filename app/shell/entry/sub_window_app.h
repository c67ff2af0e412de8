#pragma once

// A secondary window (moments, DApp, call): its start-up and its root page;
// the frame channel's side is in sub_window_frame.h.

#include "app/shell/windows/sub_window_args.h"
#include "app/shell/windows/sub_window_frame.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>

class WindowContext;

namespace SubWindowApp {

// The entry of a secondary window: theme (loaded, followed by the look),
// session restore, title, root page, then presentPhoneWindow.
QCoro::Task<void> run(WindowContext &window);

// The root page for the window's arguments (`window`: the window it is for; a
// call window's page needs it).
QWidget *buildPage(const Json &args, WindowContext *window = nullptr);

} // namespace SubWindowApp
