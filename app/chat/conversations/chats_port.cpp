/*
 * Gives the chats port a window already keeps, or else builds one over the window's session
 * services and stores it on the window.
 */
#include "app/chat/conversations/chats_port.h"

#include "app/chat/conversations/session_chats_port.h"
#include "app/im/session/session_services.h"
#include "platform/window_context.h"

ChatsPort *ChatsPort::of(WindowContext &window)
{
    if (ChatsPort *existing = window.find<ChatsPort>())
        return existing;
    // The program's windows: over the window's session services.
    return &window.set<ChatsPort>(std::make_unique<SessionChatsPort>(SessionServices::forWindow(window)));
}
