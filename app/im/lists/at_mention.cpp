/*
 * Finds the @ word being typed at the caret, and works out whom a received group message offers
 * for a mention; both give nullopt when there is none.
 */
#include "app/im/lists/at_mention.h"

bool AtMentionQuery::isBoundary(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\n' || u == u'\r' || u == u'\t' || u == u'\u3000';
}

std::optional<AtMentionQuery> AtMentionQuery::from(const QString &text, int caret)
{
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    int at = -1;
    for (int i = caret - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('@')) {
            at = i;
            break;
        }
        if (isBoundary(c))
            return std::nullopt;
    }
    if (at < 0)
        return std::nullopt;
    // An @ inside a word, as in "a@b", starts no mention.
    if (at > 0 && !isBoundary(text.at(at - 1)))
        return std::nullopt;
    // For "hi @bo" with the caret at 6, `at` is 3 and the query "bo"; text behind the caret is
    // left out.
    return AtMentionQuery{at, text.mid(at + 1, caret - at - 1)};
}

std::optional<AtMentionTarget> AtMentionTarget::fromMessage(const QString &senderUid, bool isGroup,
                                                            const QString &selfUid,
                                                            const std::optional<QString> &nickName, bool isOutgoing)
{
    if (!isGroup || isOutgoing || senderUid.isEmpty() || senderUid == selfUid)
        return std::nullopt;
    const QString name = nickName.value_or(QString()).trimmed();
    // A missing or blank nickname falls back to the uid.
    return AtMentionTarget{senderUid, name.isEmpty() ? senderUid : name};
}
