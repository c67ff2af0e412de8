#pragma once

#include <QString>

#include <optional>

// A meeting invitation card. Meeting ids are eight decimal digits.
struct MeetingCardMeta
{
    std::optional<QString> meetingId;
    std::optional<QString> title;
    std::optional<QString> kind;

    static MeetingCardMeta tryParse(const QString &content);
};
