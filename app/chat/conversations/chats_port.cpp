#include "app/chat/conversations/chats_port.h"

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
    if (!factory())
        return nullptr;
    std::unique_ptr<ChatsPort> made = factory()(window);
    if (!made)
        return nullptr;
    return &window.set<ChatsPort>(std::move(made));
}
