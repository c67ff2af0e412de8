#pragma once

// Where two features meet (a chat opens a call, a profile opens moments, the
// wallet opens a DApp window), the feature that reaches out declares a hooks
// struct: std::function members (or interfaces) that do nothing while unset.
// app/shell sets one of each on every window's context as the window starts,
// so `grep Hooks app/shell` lists every place two features meet, and nothing
// of one window is a process static. Tests set their own on the windows they
// make.
//
// Main thread.

#include "platform/window_context.h"

#include <memory>
#include <utility>

// The hooks of the window that holds `context`; the unset (empty) hooks when
// the widget is in no window or its window has none.
template<class Hooks>
const Hooks &hooksOf(const QWidget *context)
{
    static const Hooks unset{};
    const WindowContext *window = WindowContext::of(context);
    const Hooks *hooks = window ? window->find<Hooks>() : nullptr;
    return hooks ? *hooks : unset;
}

template<class Hooks>
const Hooks &hooksOf(const WindowContext &window)
{
    static const Hooks unset{};
    const Hooks *hooks = window.find<Hooks>();
    return hooks ? *hooks : unset;
}

// Sets `hooks` on `window` (replacing earlier ones); they live as long as it.
template<class Hooks>
Hooks &setHooks(WindowContext &window, Hooks hooks)
{
    return window.set<Hooks>(std::make_unique<Hooks>(std::move(hooks)));
}
