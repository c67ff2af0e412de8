#pragma once

#include <QString>

// Known system notices of the server, shown in the current language.
class ChatText
{
public:
    // The display form of a system notice: the server's fixed "already
    // friends" notice (Chinese or English, with or without its final
    // punctuation, spaces around allowed) becomes the current language's
    // "chat.system.friendAdded"; any other text (a group notice among them)
    // comes back unchanged, as the server wrote it.
    static QString systemDisplay(const QString &text);

    // The display form of a stored conversation preview: a preview of a
    // system kind written in either language ("[图片]", "[File] a.pdf",
    // "[Voice call]Missed", a recall notice, the "already friends" notice)
    // comes back in the current language with its own parts (file name,
    // count, duration, quoted names) kept; any other text comes back unchanged.
    static QString previewDisplay(const QString &preview);

    // The display form of a failure text of the host's voice recorder: its
    // fixed texts ("录音时间太短", ...) in the current language; any other text
    // comes back unchanged.
    static QString recorderMessage(const QString &message);

    ChatText() = delete;
};
