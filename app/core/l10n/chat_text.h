#pragma once

#include <QString>

// Known system notices of the server, shown in the current language.
class ChatText
{
public:
    // The display form of a system notice: the server's fixed "already
    // friends" notice (Chinese or English, with or without its final
    // punctuation, spaces around allowed) becomes the current language's
    // "chat.system.friendAdded"; any other text comes back unchanged.
    static QString systemDisplay(const QString &text);

    ChatText() = delete;
};
