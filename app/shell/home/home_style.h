#pragma once

// The home shell's looks as data: the rail's footer buttons, the chat list's
// column and the placeholder pages' drag strip.

#include "app/ui/style_entries.h"

namespace ShellStyle::Home {

// The rail's footer: connection, settings and log out, one under another.
inline constexpr QSize kRailButton{40, 36};
inline constexpr int kRailFooterSpacing = 4;
// The chats page: the list's column beside the open chat.
inline constexpr int kChatListWidth = 280;
// A placeholder page: the window's drag strip over its title.
inline constexpr int kDragStrip = 28;

} // namespace ShellStyle::Home
