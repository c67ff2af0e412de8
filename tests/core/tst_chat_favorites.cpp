/*
 * Tests a favorites store that keeps one list per user as JSON text in a preference file. Messages
 * built by a shared helper go in through addFromMessage. The results are then read back through
 * items(), through the raw preference text, or through a second store opened on the same file. A
 * store starts out as the guest, so switchUser has to come before a check on a named user's list.
 * Deciding whether a favorite may be forwarded and turning it back into a message are static calls
 * that work on a single item.
 */
#include "app/core/db/chat_favorites_store.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tst_chat_favorites {

namespace {

// The odd 123 milliseconds in the time make a loss of precision show up when the value has gone
// through JSON and back.
ChatMessage message(const QString &fp, int type = MessageType::Text, const QString &content = "hello")
{
    ChatMessage m;
    m.fingerprint = fp;
    m.fromUid = "u2";
    m.toId = "u1";
    m.chatType = ChatType::Single;
    m.msgType = type;
    m.content = content;
    m.nickName = QStringLiteral("Bob");
    m.time = QDateTime::fromMSecsSinceEpoch(1700000000123);
    return m;
}

} // namespace

class TestChatFavorites : public QObject
{
    Q_OBJECT
private slots:
    void roundTripThroughPreferences()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.json");
        // Each reading moves the clock on by one, so the stored times also count the readings. The
        // first add gets 1000 and fp2 gets 1003, because the refused duplicate and the g7 copy
        // take 1001 and 1002.
        qint64 clock = 1000;
        {
            // The inner block destroys this store before the file is read again, so the later
            // checks rest on what reached the file.
            ChatFavoritesStore store{PreferenceStore(file)};
            store.now = [&clock]() { return clock++; };
            store.switchUser("u1");
            QSignalSpy changed(&store, &ChatFavoritesStore::changed);
            QVERIFY(store.addFromMessage(message("fp1"), "u2", "Bob"));
            QVERIFY(!store.addFromMessage(message("fp1"), "u2", "Bob")); // same favorite
            QVERIFY(store.addFromMessage(message("fp1"), "g7", "Team")); // forwarded elsewhere
            QVERIFY(store.addFromMessage(message("fp2", MessageType::Image, "{\"a\":1}"), "u2", "Bob"));
            // The refused duplicate emits nothing, hence three signals for four calls.
            QCOMPARE(changed.count(), 3);
            // The id joins chat type, conversation and fingerprint, here "0:g7:fp1". Removing it
            // leaves "0:u2:fp1" alone, although both hold the same message.
            store.remove(ChatFavoriteItem::makeId(0, "g7", "fp1"));
            QCOMPARE(store.items().size(), 2);
        }
        // The stored text, keys in their fixed order.
        const QString stored = PreferenceStore(file).getString("chat_favorites_v1_u1_items");
        // The text lists the oldest favorite first, while items() returns the newest first. The
        // image's own JSON is kept as an escaped string, not as a nested object.
        QCOMPARE(stored,
                 QStringLiteral("[{\"id\":\"0:u2:fp1\",\"chatType\":0,\"conversationId\":\"u2\",\"conversationName\":\"Bob\","
                                "\"senderId\":\"u2\",\"senderName\":\"Bob\",\"messageType\":0,\"messageText\":\"hello\","
                                "\"messageTime\":1700000000123,\"favoriteTime\":1000,\"fingerPrint\":\"fp1\"},"
                                "{\"id\":\"0:u2:fp2\",\"chatType\":0,\"conversationId\":\"u2\",\"conversationName\":\"Bob\","
                                "\"senderId\":\"u2\",\"senderName\":\"Bob\",\"messageType\":1,\"messageText\":\"{\\\"a\\\":1}\","
                                "\"messageTime\":1700000000123,\"favoriteTime\":1003,\"fingerPrint\":\"fp2\"}]"));

        ChatFavoritesStore again{PreferenceStore(file)};
        again.switchUser("u1");
        const auto items = again.items();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].fingerPrint, QStringLiteral("fp2")); // newest first
        QCOMPARE(items[1].messageTime, 1700000000123);

        // Signing out forgets the list in memory without writing.
        again.clearMemory();
        QCOMPARE(again.currentUid(), QStringLiteral("guest"));
        QVERIFY(again.items().isEmpty());
        QCOMPARE(PreferenceStore(file).getString("chat_favorites_v1_u1_items"), stored);
    }

    void guestKey()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.json");
        ChatFavoritesStore store{PreferenceStore(file)};
        QCOMPARE(store.currentUid(), QStringLiteral("guest"));
        QVERIFY(store.addFromMessage(message("fp1"), "u2", "Bob"));
        store.switchUser(""); // an empty uid is the guest as well
        QCOMPARE(store.items().size(), 1);
        QVERIFY(PreferenceStore(file).contains("chat_favorites_v1_guest_items"));
    }

    void lenientReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("count");
        QTest::newRow("not JSON") << "[{" << 0;
        QTest::newRow("not a list") << "{\"id\":\"x\"}" << 0;
        // Digits in a string and 1.0 both read as whole numbers, giving chatType 2 and messageType
        // 1. The null senderName and the absent conversationId become empty strings, and the item
        // is still kept.
        QTest::newRow("digits as text, missing name")
            << "[{\"id\":\"0:c:f\",\"chatType\":\"2\",\"messageType\":1.0,\"messageTime\":\"1700000000123\",\"senderName\":null}]"
            << 1;
    }

    void lenientReading()
    {
        QFETCH(QString, stored);
        QFETCH(int, count);
        QTemporaryDir dir;
        PreferenceStore prefs(dir.filePath("prefs.json"));
        prefs.setString("chat_favorites_v1_u1_items", stored);
        ChatFavoritesStore store(prefs);
        store.switchUser("u1");
        QCOMPARE(store.items().size(), count);
        // The rows that expect no items must not reach first(), which needs a list that isn't
        // empty.
        if (count) {
            const ChatFavoriteItem item = store.items().first();
            QCOMPARE(item.chatType, 2);
            QCOMPARE(item.messageType, 1);
            QCOMPARE(item.messageTime, 1700000000123);
            QCOMPARE(item.senderName, QString(""));
            QCOMPARE(item.conversationId, QString(""));
        }
        // The next save overwrites what could not be read.
        QVERIFY(store.addFromMessage(message("fp9"), "u2", "Bob"));
        // A new store is the guest, so it doesn't see what was just saved for u1.
        QCOMPARE(ChatFavoritesStore(prefs).items().size(), 0);
        ChatFavoritesStore reread(prefs);
        reread.switchUser("u1");
        // Unreadable text leaves just the new favorite, 0 + 1. The readable row keeps its old item
        // beside it, 1 + 1.
        QCOMPARE(reread.items().size(), count + 1);
    }

    void forwarding_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("forwardable");
        for (int t : {0, 1, 5, 6, 7, 8, 11, 12, 13})
            QTest::addRow("type %d", t) << t << true;
        // Among the refused types are voice (2), call records (9), red packets and transfers (10)
        // and the notices from 90 to 92.
        for (int t : {2, 9, 10, 90, 91, 92})
            QTest::addRow("type %d", t) << t << false;
    }

    void forwarding()
    {
        QFETCH(int, type);
        QFETCH(bool, forwardable);
        ChatFavoriteItem item;
        item.messageType = type;
        QCOMPARE(ChatFavoritesStore::isForwardable(item), forwardable);
    }

    // The source gets an outgoing flag and a quote type that differ from the defaults, so the last
    // two checks prove that neither is carried into the forwarded message.
    void toForwardMessage()
    {
        QTemporaryDir dir;
        ChatFavoritesStore store{PreferenceStore(dir.filePath("prefs.json"))};
        ChatMessage source = message("fp1", MessageType::File, "{\"fileName\":\"a.pdf\"}");
        source.chatType = ChatType::Group;
        source.isOutgoing = true;
        source.quoteType = 3;
        QVERIFY(store.addFromMessage(source, "g7", "Team"));
        const ChatMessage m = ChatFavoritesStore::toForwardMessage(store.items().first());
        QCOMPARE(m.fingerprint, QStringLiteral("fp1"));
        QCOMPARE(m.fromUid, QStringLiteral("u2"));
        // The receiver is the conversation the favorite was filed under, g7, and not the u1 that
        // the source message was sent to.
        QCOMPARE(m.toId, QStringLiteral("g7"));
        QCOMPARE(m.chatType, int(ChatType::Group));
        QCOMPARE(m.msgType, int(MessageType::File));
        QCOMPARE(m.content, source.content);
        QCOMPARE(m.nickName, std::optional<QString>("Bob"));
        QCOMPARE(m.time.toMSecsSinceEpoch(), 1700000000123);
        QVERIFY(!m.isOutgoing);
        QCOMPARE(m.quoteType, 0);
    }
};

QV_TEST_GUILESS_MAIN(TestChatFavorites)

} // namespace tst_chat_favorites

#include "tst_chat_favorites.moc"
