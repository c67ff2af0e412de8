#pragma once

// The rooms' gift notice in the chat: the service writes it in Chinese
// ("Echo 送出 火箭 给 Alice", optionally "火箭 x3"); the chat shows it again in the
// user's language from its parts.

#include <QString>

#include <optional>

struct RoomGiftLine
{
    QString sender;
    QString gift;
    int count = 1;
    QString receiver; // empty when the notice names none

    // The parts of a notice: sender before the first " 送出 ", receiver after the
    // first " 给 " that follows, a trailing "x<n>" / "×<n>" of the gift as the
    // count (1 to 99999; another number stays part of the gift's name). None when the notice has another form or leaves a part empty.
    static std::optional<RoomGiftLine> parse(const QString &content);
};

// The gift notice as the chat shows it: a parsable notice rewritten in the
// current language (names as sent), anything else unchanged.
QString roomGiftLineDisplay(const QString &content);
