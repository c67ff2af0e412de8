/*
 * Tries the possible titles from best to worst and returns the first that fits.
 */
#include "app/im/lists/conversation_title.h"

namespace ConversationTitle {

QString resolve(const std::optional<QString> &storedTitle, const QString &incomingTitle, const QString &dataId,
                const std::optional<QString> &rosterName)
{
    // With dataId "42", stored title "Ann" and incoming title "42", the incoming one fails this
    // test and "Ann" is kept.
    const auto proper = [&](const QString &name) { return !name.isEmpty() && name != dataId; };
    const QString stored = storedTitle.value_or(QString());
    if (rosterName && !rosterName->isEmpty())
        return *rosterName;
    if (proper(incomingTitle))
        return incomingTitle;
    if (proper(stored))
        return stored;
    if (!incomingTitle.isEmpty())
        return incomingTitle;
    if (!stored.isEmpty())
        return stored;
    return dataId;
}

} // namespace ConversationTitle
