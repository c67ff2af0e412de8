/*
 * Derives what the favorites page shows from an item's message type and stored fields, without
 * keeping any state. The page passes the store's items through filter(), which asks matches()
 * about each one; the chips and cards use the rest for their labels, painting and clicks.
 */
#include "app/chat/favorites/favorites_filter.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/chat_message.h"

#include <QDateTime>

namespace FavoritesFilter {

QString labelKey(int category)
{
    switch (category) {
    case All: return QStringLiteral("favorites.catAll");
    case Text: return QStringLiteral("favorites.catText");
    case Media: return QStringLiteral("favorites.catMedia");
    case Files: return QStringLiteral("favorites.catFile");
    case Dapp: return QStringLiteral("favorites.catDapp");
    case Others: return QStringLiteral("favorites.catOther");
    default: return {};
    }
}

bool matches(int category, int messageType)
{
    switch (category) {
    case All: return true;
    case Text: return messageType == MessageType::Text;
    case Media: return messageType == MessageType::Image || messageType == MessageType::ShortVideo;
    case Files: return messageType == MessageType::File;
    case Dapp: return messageType == MessageType::Dapp;
    // Others is what the categories above leave over, voice messages and contacts for instance, so
    // an item falls under exactly one category besides All. A type that gets a category of its own
    // must be excluded here too, or it is listed under both.
    case Others:
        return messageType != MessageType::Text && messageType != MessageType::Image
            && messageType != MessageType::File && messageType != MessageType::ShortVideo
            && messageType != MessageType::Dapp;
    default: return false;
    }
}

QList<ChatFavoriteItem> filter(const QList<ChatFavoriteItem> &items, int category)
{
    QList<ChatFavoriteItem> out;
    for (const ChatFavoriteItem &item : items)
        if (matches(category, item.messageType))
            out.append(item);
    return out;
}

QString sourceLine(const ChatFavoriteItem &item)
{
    const QString key = item.chatType == ChatType::Group ? QStringLiteral("favorites.fromGroup")
                                                         : QStringLiteral("favorites.fromFriend");
    QString line = AppStrings::f(key, {{QStringLiteral("name"), item.conversationName}});
    const QString separator = QStringLiteral(" · ");
    if (!item.senderName.isEmpty())
        line += separator + item.senderName;
    // messageTime is in milliseconds since the epoch. Zero or less counts as unknown and drops the
    // time together with its separator.
    if (item.messageTime > 0)
        line += separator
            + QDateTime::fromMSecsSinceEpoch(item.messageTime).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return line;
}

QString iconName(int messageType)
{
    switch (messageType) {
    case MessageType::Image: return QStringLiteral("image");
    case MessageType::Voice: return QStringLiteral("mic");
    case MessageType::File: return QStringLiteral("insert_drive_file");
    case MessageType::ShortVideo: return QStringLiteral("videocam");
    case MessageType::Contact: return QStringLiteral("contacts");
    case MessageType::Location: return QStringLiteral("place");
    default: return QStringLiteral("bookmark_border");
    }
}

// FavoritesPage::open() handles these same two types. A type added only here would give a card
// that looks clickable but opens nothing.
bool opensOnClick(int messageType)
{
    return messageType == MessageType::Image || messageType == MessageType::ShortVideo;
}

} // namespace FavoritesFilter
