#pragma once

// The messages the user keeps as favorites: stored per signed-in user on this
// computer only, in the window's preference store under
// "chat_favorites_v1_<uid>_items" ("guest" when nobody is signed in) as one
// JSON list; never sent to the server.

#include "app/core/json/json.h"
#include "app/core/models/chat_message.h"
#include "platform/preference_store.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

struct ChatFavoriteItem
{
    QString id; // chatType ":" conversationId ":" fingerPrint
    int chatType = 0;
    QString conversationId;
    QString conversationName; // when the favorite was added
    QString senderId;
    QString senderName; // "" when none
    int messageType = 0;
    QString messageText; // the message's content, unchanged
    qint64 messageTime = 0; // ms since the epoch
    qint64 favoriteTime = 0; // ms since the epoch
    QString fingerPrint;

    bool operator==(const ChatFavoriteItem &) const = default;

    static QString makeId(int chatType, const QString &conversationId, const QString &fingerPrint);

    // Keys in the stored order: id, chatType, conversationId, conversationName,
    // senderId, senderName, messageType, messageText, messageTime,
    // favoriteTime, fingerPrint.
    Json toJson() const;
    // Lenient: a missing or null text is "", other values become their text;
    // an int is read from an int or a text of digits, else 0.
    static ChatFavoriteItem fromJson(const Json &object);
};

// Owns the favorites list of the current user; one per main window, built over
// the window's preference store (a view of the process-wide backend). Every
// change is written at once. Main thread only.
class ChatFavoritesStore : public QObject
{
    Q_OBJECT
public:
    explicit ChatFavoritesStore(PreferenceStore prefs, QObject *parent = nullptr);
    Q_DISABLE_COPY(ChatFavoritesStore)

    static QString preferenceKey(const QString &uid);

    const QString &currentUid() const { return m_uid; }

    // Loads the list of `uid` ("guest" when empty); a missing or unreadable
    // entry gives an empty list. Notifies.
    void switchUser(const QString &uid);
    // Back to "guest" with an empty list, writing nothing. Notifies.
    void clearMemory();

    // Adds the message (as received in `conversationId`); false, changing
    // nothing, when that favorite already exists.
    bool addFromMessage(const ChatMessage &message, const QString &conversationId, const QString &conversationName);
    // Removes every item with `id`.
    void remove(const QString &id);

    // A copy sorted by favoriteTime, newest first.
    QList<ChatFavoriteItem> items() const;

    // Voice, call records, red packets/transfers and notices are not forwarded.
    static bool isForwardBlockedType(int type);
    static bool isForwardable(const ChatFavoriteItem &item) { return !isForwardBlockedType(item.messageType); }
    // The favorite as a received message, ready to be forwarded like any other.
    static ChatMessage toForwardMessage(const ChatFavoriteItem &item);

    // The clock for favoriteTime (ms since the epoch); tests replace it.
    std::function<qint64()> now;

signals:
    void changed();

private:
    void save();

    PreferenceStore m_prefs;
    QString m_uid;
    QList<ChatFavoriteItem> m_items; // insertion order
};
