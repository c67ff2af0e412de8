#pragma once

#include <QString>

#include <optional>

namespace ConversationTitle {

// The title to keep for a conversation. A roster name always wins; a title
// that is only the peer's id never replaces a proper name.
QString resolve(const std::optional<QString> &storedTitle, const QString &incomingTitle, const QString &dataId,
                const std::optional<QString> &rosterName);

} // namespace ConversationTitle
