#include "app/chat/conversations/chats_port.h"

#include "app/chat/conversations/session_chats_port.h"
#include "app/im/session/session_controller.h"
#include "platform/window_context.h"

namespace {
ChatsPort::Factory &factory()
{
    static ChatsPort::Factory f;
    return f;
}
} // namespace

void ChatsPort::setFactory(Factory f)
{
    factory() = std::move(f);
}

bool ChatsPort::hasFactory()
{
    return bool(factory());
}

ChatsPort *ChatsPort::of(WindowContext &window)
{
    if (ChatsPort *existing = window.find<ChatsPort>())
        return existing;
    // Without a factory (the program's windows): the window's session controller.
    std::unique_ptr<ChatsPort> made = factory()
                                          ? factory()(window)
                                          : std::make_unique<SessionChatsPort>(SessionController::instance(window));
    if (!made)
        return nullptr;
    return &window.set<ChatsPort>(std::move(made));
}
