/*
 * Keeps one factory for the whole process and uses it lazily: a window's port is made at the first
 * request, then found again in the window.
 */
#include "app/ui/windows/session_port.h"

#include "platform/window_context.h"

namespace {
SessionPort::Factory &factory()
{
    static SessionPort::Factory f;
    return f;
}
} // namespace

void SessionPort::setFactory(Factory f)
{
    factory() = std::move(f);
}

bool SessionPort::hasFactory()
{
    return bool(factory());
}

SessionPort *SessionPort::of(WindowContext &window)
{
    if (SessionPort *existing = window.find<SessionPort>())
        return existing;
    if (!factory())
        return nullptr;
    std::unique_ptr<SessionPort> made = factory()(window);
    // Nothing is stored in the window here, so the next request runs the factory again.
    if (!made)
        return nullptr;
    return &window.set<SessionPort>(std::move(made));
}
