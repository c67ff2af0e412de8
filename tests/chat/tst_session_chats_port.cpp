// The chats port of a window's SessionServices: history search through the
// chat database with the scope handed over as the database expects it (and
// its wildcards taken literally), and the session's list, marks and
// operations read and reached through the port.
#include "app/chat/conversations/session_chats_port.h"
#include "app/chat/search/recent_searches.h"
#include "im/session_harness.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_session_chats_port {

namespace {

// The peer is the conversation's other side for either kind of chat. In a single chat it is also
// the sender, so the message reads as one received from that friend; in a group the sender is a
// fixed member, since a group id cannot be one.
ChatMessage message(const QString &fingerprint, const QString &peer, int chatType, const QString &content)
{
    ChatMessage m;
    m.fingerprint = fingerprint;
    m.fromUid = chatType == ChatType::Group ? QStringLiteral("kim") : peer;
    m.toId = peer;
    m.chatType = chatType;
    m.msgType = MessageType::Text;
    m.content = content;
    m.time = QDateTime::currentDateTime();
    return m;
}

// A failed search gives the same empty list as a search without hits, so the caller checks ok()
// first. The list is sorted because messages inserted in quick succession carry nearly equal
// times; expected lists therefore have to be written in sorted order.
QStringList fingerprints(const DbResult<QList<ChatSearchHit>> &result)
{
    QStringList out;
    if (result.ok())
        for (const ChatSearchHit &hit : result.value())
            out << hit.message.fingerprint;
    out.sort();
    return out;
}

} // namespace

class TestSessionChatsPort : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init() and dropped by cleanup(), which Qt Test runs around every data row as well
    // as every test function.
    std::unique_ptr<SessionHarness> h;

private slots:
    void init()
    {
        h = std::make_unique<SessionHarness>();
        QVERIFY(h->start());
        // The database has to be open before a user can be chosen, and both steps are awaited. A
        // failed check here makes Qt Test skip the test function.
        QVERIFY(h->wait(h->database->init()));
        QVERIFY(h->wait(h->database->switchUser(QStringLiteral("u1"))));
    }
    void cleanup() { h.reset(); }

    void searchThroughTheDatabase_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QStringList>("found");
        // An empty peer and a type of -1 stand for "no scope". The query occurs in "50% off",
        // "only 10% left" and "100% agreed"; were % a wildcard, "500 off" would match too and
        // p1-plain would join the result.
        QTest::newRow("all conversations") << "0%" << "" << -1 << QStringList{"g1", "p1", "p2"};
        QTest::newRow("one friend") << "0%" << "p1" << 0 << QStringList{"p1"};
        QTest::newRow("one group") << "0%" << "g1" << 2 << QStringList{"g1"};
        // Read as a wildcard, the underscore would stand for one arbitrary character and "axb"
        // (p1-other) would be found as well.
        QTest::newRow("underscore taken literally") << "a_b" << "" << -1 << QStringList{"p1-underscore"};
    }
    void searchThroughTheDatabase()
    {
        QFETCH(QString, query);
        QFETCH(QString, peer);
        QFETCH(int, chatType);
        // Each row stores the same six messages, near misses included, and waits for each insert,
        // so the search runs over the full set.
        for (const ChatMessage &m : {message(QStringLiteral("p1"), QStringLiteral("p1"), ChatType::Single, QStringLiteral("50% off")),
                                     message(QStringLiteral("p1-plain"), QStringLiteral("p1"), ChatType::Single, QStringLiteral("500 off")),
                                     message(QStringLiteral("p1-underscore"), QStringLiteral("p1"), ChatType::Single, QStringLiteral("a_b")),
                                     message(QStringLiteral("p1-other"), QStringLiteral("p1"), ChatType::Single, QStringLiteral("axb")),
                                     message(QStringLiteral("p2"), QStringLiteral("p2"), ChatType::Single, QStringLiteral("only 10% left")),
                                     message(QStringLiteral("g1"), QStringLiteral("g1"), ChatType::Group, QStringLiteral("100% agreed"))})
            QVERIFY(h->wait(h->database->insertMessage(m)));
        SessionChatsPort port(h->mainSession());
        const std::optional<QString> peerId = peer.isEmpty() ? std::nullopt : std::optional<QString>(peer);
        const std::optional<int> type = chatType < 0 ? std::nullopt : std::optional<int>(chatType);
        const DbResult<QList<ChatSearchHit>> result = h->wait(port.searchMessages(query, peerId, type));
        QVERIFY(result.ok());
        QTEST(fingerprints(result), "found");
    }

    void sessionStateAndOperations()
    {
        SessionServices &s = h->mainSession();
        SessionChatsPort port(s);
        // Attached before the first operation, so that the signal raised by creating the
        // conversation is caught.
        QSignalSpy changed(&port, &ChatsPort::changed);
        FriendEntity pat;
        pat.userUid = QStringLiteral("p1");
        pat.nickname = QStringLiteral("Pat");
        const Conversation c = h->wait(s.conversations().ensureFriendConversation(pat));
        // At least one, because how many signals a single operation raises is no part of the
        // contract checked here.
        QVERIFY(changed.size() >= 1);
        QCOMPARE(port.conversations().size(), 1);
        QCOMPARE(port.displayTitleOf(c), s.conversations().displayTitleOf(c));

        // The draft and the mute are written through the services and read back through the port;
        // below, the pin and the deletion go the other way.
        h->wait(s.conversations().saveDraft(AlarmType::Single, QStringLiteral("p1"), QStringLiteral("later")));
        QCOMPARE(port.draftFor(AlarmType::Single, QStringLiteral("p1")), std::optional<QString>(QStringLiteral("later")));
        h->wait(s.conversations().setConversationMuted(AlarmType::Single, QStringLiteral("p1"), true));
        QVERIFY(port.isConversationMuted(AlarmType::Single, QStringLiteral("p1")));
        QVERIFY(!port.isAtMe(AlarmType::Single, QStringLiteral("p1")));

        h->wait(port.togglePinConversation(c));
        QVERIFY(s.conversations().list().first().alwaysTop);
        // The port's current entry is passed instead of c, which was copied before the
        // conversation was pinned.
        h->wait(port.deleteConversation(port.conversations().first()));
        QVERIFY(s.conversations().list().isEmpty());
        // Deleting the conversation takes its draft along.
        QVERIFY(!port.draftFor(AlarmType::Single, QStringLiteral("p1")));

        // Stored messages or upload ticks alone redraw neither the list nor
        // the banner; the list follows its own changes and the roster's, the
        // banner the link's and the sign-in's.
        QSignalSpy link(&port, &ChatsPort::linkChanged);
        // The operations above have raised this signal already; the link spy is new and starts at
        // zero.
        changed.clear();
        s.notifyListeners(SessionServices::Messages | SessionServices::Uploads);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(link.size(), 0);
        // One call for each flag: with a signal expected from either, the count of 2 shows that
        // neither flag is ignored.
        for (const unsigned what : {SessionServices::Conversations, SessionServices::Roster})
            s.notifyListeners(what);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(link.size(), 0);
        for (const unsigned what : {SessionServices::Link, SessionServices::SignIn})
            s.notifyListeners(what);
        // Still the 2 from the loop before, so link and sign-in news leave the list alone.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(link.size(), 2);

        // Recent searches land in the window's preferences.
        RecentSearches(port.preferences()).remember(QStringLiteral("hello"));
        QCOMPARE(h->prefs->getStringList(RecentSearches::kKey), QStringList{QStringLiteral("hello")});
    }
};

QV_TEST_MAIN(TestSessionChatsPort)

} // namespace tst_session_chats_port

#include "tst_session_chats_port.moc"
