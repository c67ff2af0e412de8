#pragma once

// The "@" mention being typed in the composer, and the member a sender's
// avatar offers to mention.

#include <QString>

#include <optional>

struct AtMentionQuery
{
    int atIndex = 0; // index of the "@" in the composer text
    QString query; // the characters between the "@" and the caret

    bool operator==(const AtMentionQuery &) const = default;

    // The mention that ends at `caret` (UTF-16 offset), when one is open: an
    // "@" at the start or after a boundary character, with no boundary
    // character between it and the caret.
    static std::optional<AtMentionQuery> from(const QString &text, int caret);

    // Space, line feed, carriage return, tab and the ideographic space.
    static bool isBoundary(QChar c);
};

struct AtMentionTarget
{
    QString uid;
    QString name;

    bool operator==(const AtMentionTarget &) const = default;

    // Only for others' incoming messages in a group.
    static std::optional<AtMentionTarget> fromMessage(const QString &senderUid, bool isGroup, const QString &selfUid,
                                                      const std::optional<QString> &nickName, bool isOutgoing);
};
