/*
 * Keeps the current user's favorite messages as a list in memory and mirrors it to one preference
 * entry as a JSON array. switchUser replaces the list with what that user's entry holds;
 * addFromMessage and remove change the list, write it back whole through save and then announce
 * the change. The user id held in memory picks the entry for both reading and writing, so
 * switchUser has to run before changes meant for a given user.
 */
#include "app/core/db/chat_favorites_store.h"

#include "app/core/models/local_time.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString kGuest = QStringLiteral("guest");

QString readText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    // A nested object or array is kept as its JSON text, so a value of an unexpected shape still
    // gives a string.
    if (it->is_object() || it->is_array())
        return qv::json::dumpText(*it);
    return qv::json::toText(*it);
}

qint64 readInt(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? 0 : qv::json::toInt(*it);
}

} // namespace

QString ChatFavoriteItem::makeId(int chatType, const QString &conversationId, const QString &fingerPrint)
{
    // Chat type 1, conversation "u7" and fingerprint "ab" give "1:u7:ab", so the same message kept
    // from two conversations counts as two favorites.
    return QString::number(chatType) + QLatin1Char(':') + conversationId + QLatin1Char(':') + fingerPrint;
}

Json ChatFavoriteItem::toJson() const
{
    using qv::json::utf8;
    Json o = Json::object();
    o["id"] = utf8(id);
    o["chatType"] = chatType;
    o["conversationId"] = utf8(conversationId);
    o["conversationName"] = utf8(conversationName);
    o["senderId"] = utf8(senderId);
    o["senderName"] = utf8(senderName);
    o["messageType"] = messageType;
    o["messageText"] = utf8(messageText);
    o["messageTime"] = messageTime;
    o["favoriteTime"] = favoriteTime;
    o["fingerPrint"] = utf8(fingerPrint);
    return o;
}

ChatFavoriteItem ChatFavoriteItem::fromJson(const Json &o)
{
    ChatFavoriteItem item;
    // The id is taken as stored, not rebuilt from its parts; an entry without one gets "".
    item.id = readText(o, "id");
    item.chatType = int(readInt(o, "chatType"));
    item.conversationId = readText(o, "conversationId");
    item.conversationName = readText(o, "conversationName");
    item.senderId = readText(o, "senderId");
    item.senderName = readText(o, "senderName");
    item.messageType = int(readInt(o, "messageType"));
    item.messageText = readText(o, "messageText");
    item.messageTime = readInt(o, "messageTime");
    item.favoriteTime = readInt(o, "favoriteTime");
    item.fingerPrint = readText(o, "fingerPrint");
    return item;
}

ChatFavoritesStore::ChatFavoritesStore(PreferenceStore prefs, QObject *parent)
    : QObject(parent)
    , now([]() { return QDateTime::currentMSecsSinceEpoch(); })
    , m_prefs(std::move(prefs))
    , m_uid(kGuest)
{
}

QString ChatFavoritesStore::preferenceKey(const QString &uid)
{
    return QStringLiteral("chat_favorites_v1_") + uid + QStringLiteral("_items");
}

void ChatFavoritesStore::switchUser(const QString &uid)
{
    m_uid = uid.isEmpty() ? kGuest : uid;
    // Cleared before the parse, so an entry that cannot be parsed does not leave the previous
    // user's favorites under the new id.
    m_items.clear();
    const auto list = qv::json::parse(m_prefs.getString(preferenceKey(m_uid)));
    if (list && list->is_array()) {
        for (const Json &entry : *list) {
            // Other elements are skipped, and the next save drops them from the entry because it
            // writes only m_items.
            if (entry.is_object())
                m_items.append(ChatFavoriteItem::fromJson(entry));
        }
    }
    emit changed();
}

void ChatFavoritesStore::clearMemory()
{
    // The id is reset together with the list: if it stayed, the next save would overwrite the
    // signed-out user's entry with a nearly empty list.
    m_uid = kGuest;
    m_items.clear();
    emit changed();
}

bool ChatFavoritesStore::addFromMessage(const ChatMessage &message, const QString &conversationId,
                                        const QString &conversationName)
{
    ChatFavoriteItem item;
    item.chatType = message.chatType;
    item.conversationId = conversationId;
    item.conversationName = conversationName;
    item.senderId = message.fromUid;
    item.senderName = message.nickName.value_or(QString());
    item.messageType = message.msgType;
    item.messageText = message.content;
    item.messageTime = message.time.isValid() ? message.time.toMSecsSinceEpoch() : 0;
    item.favoriteTime = now();
    item.fingerPrint = message.fingerprint;
    item.id = ChatFavoriteItem::makeId(item.chatType, conversationId, item.fingerPrint);
    // Only ids are compared, because favoriteTime comes from the clock and would make a repeated
    // add look like a different item.
    const bool exists = std::any_of(m_items.cbegin(), m_items.cend(),
                                    [&item](const ChatFavoriteItem &i) { return i.id == item.id; });
    if (exists)
        return false;
    m_items.append(item);
    save();
    emit changed();
    return true;
}

void ChatFavoritesStore::remove(const QString &id)
{
    // An id that matches nothing still leads to a write and a notification.
    m_items.removeIf([&id](const ChatFavoriteItem &i) { return i.id == id; });
    save();
    emit changed();
}

QList<ChatFavoriteItem> ChatFavoritesStore::items() const
{
    QList<ChatFavoriteItem> sorted = m_items;
    // Stable, so items with equal times keep their insertion order: times 5, 9, 9 come out as
    // second, third, first. The sort works on a copy because save writes m_items in insertion
    // order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ChatFavoriteItem &a, const ChatFavoriteItem &b) {
        return a.favoriteTime > b.favoriteTime;
    });
    return sorted;
}

bool ChatFavoritesStore::isForwardBlockedType(int type)
{
    return !MessageType::forwardable(type);
}

ChatMessage ChatFavoritesStore::toForwardMessage(const ChatFavoriteItem &item)
{
    ChatMessage m;
    m.fingerprint = item.fingerPrint;
    m.fromUid = item.senderId;
    m.toId = item.conversationId;
    m.chatType = item.chatType;
    m.msgType = item.messageType;
    m.content = item.messageText;
    // A sender without a name was stored as "", so nickName holds an empty text here, not an
    // absent value.
    m.nickName = item.senderName;
    m.time = dateTimeFromMs(item.messageTime);
    m.isOutgoing = false;
    // Favorites keep no quote data, so the forwarded message carries no quote.
    m.quoteStatus = 0;
    m.quoteType = 0;
    return m;
}

void ChatFavoritesStore::save()
{
    Json list = Json::array();
    for (const ChatFavoriteItem &item : m_items)
        list.push_back(item.toJson());
    // A failed write is only logged. The change stays in memory, and the next save tries again
    // with the whole list.
    if (!m_prefs.setString(preferenceKey(m_uid), qv::json::dumpText(list)))
        qv::log::line(qv::log::core(), u"", QStringLiteral("ChatFavoritesStore: could not save the favorites"));
}
