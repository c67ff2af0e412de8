/*
 * Tests how a session opens, finds, creates, pins and deletes chats, keeps drafts and wipes local
 * history. The tests drive s().conversations() through the harness h, whose wait() turns an
 * asynchronous call into a plain result. They then look at up to three places that have to agree:
 * the service's own list, the rows stored in the database and the keys in h->prefs. Messages come
 * in two ways: storeMessage() writes them straight to the database and leaves unread counts alone,
 * while receive().onImMessage() takes the normal path and raises them.
 */
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/media/media_url_helper.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_conversation_service {

// QtTest runs each private slot as a test, with init() before it and cleanup() after it, so chats,
// drafts and prefs from one test do not reach the next. Helpers that take arguments belong in the
// plain private section, where QtTest does not call them.
class TestConversationService : public SessionTestCase
{
    Q_OBJECT
private:
    // Puts one message in the database without going through the receiving code. For a group the
    // peer is the group id and goes into toId, which is where a group message carries its chat;
    // for a single chat the peer is the sender and u1, the signed-in user, the receiver. A failed
    // QVERIFY in here marks the test as failed but returns from this helper alone, so the calling
    // test runs on.
    void storeMessage(const QString &fp, int chatType, const QString &peer, qint64 ms)
    {
        ChatMessage m;
        m.fingerprint = fp;
        m.fromUid = peer;
        m.toId = chatType == ChatType::Group ? peer : QStringLiteral("u1");
        m.chatType = chatType;
        m.content = QStringLiteral("hello");
        m.time = QDateTime::fromMSecsSinceEpoch(ms);
        QVERIFY(h->wait(h->database->insertMessage(m)));
    }
    // Builds the JSON text of an incoming group message. The at value is passed through as it is,
    // so the caller decides who is mentioned; an array holding u1 is a mention of the signed-in
    // user.
    QString groupBody(const QString &from, const QString &group, const Json &at)
    {
        return qv::json::dumpText(Json{{"f", qv::json::utf8(from)}, {"t", qv::json::utf8(group)}, {"ty", 0},
                                       {"m", "hi"}, {"at", at}});
    }

private slots:
    // The harness is set up signed in as u1, which is why the draft keys below start with
    // chat_draft:u1.
    void init() { QVERIFY(startSignedIn()); }
    void cleanup() { h.reset(); }

    // --- conversations ------------------------------------------------------------

    void openingClearsUnreadAndMentionAndLoadsNewestPage()
    {
        GroupEntity g;
        g.gId = QStringLiteral("g1");
        g.gName = QStringLiteral("Team");
        s().roster().setRoster({}, {g});
        // 205 messages are more than the page of 200 expected below, so the limit is really
        // reached. They lie 1 ms apart, which gives them one definite order by time.
        for (int i = 0; i < 205; ++i)
            storeMessage(QStringLiteral("old-%1").arg(i), ChatType::Group, QStringLiteral("g1"), h->clockMs - 100'000 + i);
        const Json mention = Json::array({"u1"});
        // These three go through the receiving code, so they raise the unread count from 0 to 3
        // and set the mention mark. The 205 stored directly add nothing to it.
        for (int i = 0; i < 3; ++i)
            h->wait(s().receive().onImMessage(QStringLiteral("at-%1").arg(i), QStringLiteral("u2"),
                                    groupBody(QStringLiteral("u2"), QStringLiteral("g1"), mention), 45));
        QCOMPARE(h->conversation(AlarmType::Group, QStringLiteral("g1"))->unread, 3);
        QVERIFY(s().conversations().isAtMe(AlarmType::Group, QStringLiteral("g1")));

        // The spy is created after the messages have arrived, so the signals it counts come from
        // opening the chat and not from receiving.
        QSignalSpy changed(&s(), &SessionServices::partsChanged);
        const QList<ChatMessage> page = h->wait(s().conversations().openConversation(*h->conversation(AlarmType::Group, QStringLiteral("g1"))));
        QCOMPARE(page.size(), 200);
        QCOMPARE(h->conversation(AlarmType::Group, QStringLiteral("g1"))->unread, 0);
        QVERIFY(!s().conversations().isAtMe(AlarmType::Group, QStringLiteral("g1")));
        QCOMPARE(s().conversations().activeConversationId(), std::optional<QString>(QStringLiteral("g1")));
        QCOMPARE(s().conversations().activeChatType(), std::optional<int>(ChatType::Group));
        QVERIFY(changed.count() >= 1);
        // The unread count has to be cleared in the stored row too, or the old number would come
        // back when the list is next read from the database.
        for (const Conversation &c : h->storedConversations())
            if (c.dataId == QStringLiteral("g1"))
                QCOMPARE(c.unread, 0);
    }

    // A located message opens with up to 60 messages before it and 61 from
    // it on, oldest first; a message not stored gives none.
    void messagesAroundALocatedMessage()
    {
        // The conversation is made by hand and is not in the service's list: its dataId and
        // alarmType are enough for the lookup.
        Conversation c;
        c.dataId = QStringLiteral("g1");
        c.alarmType = AlarmType::Group;
        for (int i = 0; i < 205; ++i)
            storeMessage(QStringLiteral("m-%1").arg(i), ChatType::Group, QStringLiteral("g1"), h->clockMs - 100'000 + i);
        // This message of another group has the same time as m-100. A query by time that forgot to
        // filter by chat would pick it up and give 122 messages instead of 121.
        storeMessage(QStringLiteral("other"), ChatType::Group, QStringLiteral("g2"), h->clockMs - 100'000 + 100);

        const auto around = h->wait(s().conversations().messagesAround(c, QStringLiteral("m-100")));
        QVERIFY(around);
        QCOMPARE(around->size(), 121);
        // 60 messages before m-100 are m-40 to m-99, and 61 from it on are m-100 to m-160. That
        // makes 121, with the located message at index 60.
        QCOMPARE(around->first().fingerprint, QStringLiteral("m-40"));
        QCOMPARE(around->at(60).fingerprint, QStringLiteral("m-100"));
        QCOMPARE(around->last().fingerprint, QStringLiteral("m-160"));

        const auto nearStart = h->wait(s().conversations().messagesAround(c, QStringLiteral("m-2")));
        QVERIFY(nearStart);
        QCOMPARE(nearStart->first().fingerprint, QStringLiteral("m-0"));
        // Two messages, m-0 and m-1, come before m-2, so the first half is short. The second half
        // is not lengthened to make up for it: the total is 63, not 121.
        QCOMPARE(nearStart->size(), 2 + 61);

        QVERIFY(!h->wait(s().conversations().messagesAround(c, QStringLiteral("missing"))));
        QVERIFY(!h->wait(s().conversations().messagesAround(c, QString())));
    }

    // A friend's chat is looked up by uid, so repeated calls must not add a second entry. The
    // title follows the friend's present name on each call, and a remark wins over the nickname.
    void ensureFriendConversationCreatesOrRenames()
    {
        const Conversation created = h->wait(s().conversations().ensureFriendConversation(SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"))));
        QCOMPARE(created.title, QStringLiteral("Bob"));
        // A chat made without a message has time 0 and empty last content, so it does not pass for
        // a recently used one.
        QCOMPARE(created.updatedAt.toMSecsSinceEpoch(), 0);
        QCOMPARE(created.lastContent, QString());
        QCOMPARE(s().conversations().list().first().dataId, QStringLiteral("u2"));
        QCOMPARE(h->storedConversations().size(), 1);

        // The same friend, now with a remark: the existing one is renamed.
        const Conversation renamed = h->wait(s().conversations().ensureFriendConversation(
            SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"), QStringLiteral("Bobby"))));
        QCOMPARE(renamed.title, QStringLiteral("Bobby"));
        QCOMPARE(s().conversations().list().size(), 1);
        QCOMPARE(h->storedConversations().first().title, QStringLiteral("Bobby"));

        // Asked again unchanged: the same chat, and the list keeps it whole.
        const Conversation again = h->wait(s().conversations().ensureFriendConversation(
            SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"), QStringLiteral("Bobby"))));
        QCOMPARE(again.dataId, QStringLiteral("u2"));
        QCOMPARE(s().conversations().list().first().dataId, QStringLiteral("u2"));
        QCOMPARE(s().conversations().list().first().title, QStringLiteral("Bobby"));

        GroupEntity g;
        g.gId = QStringLiteral("g7");
        g.gName = QStringLiteral("Seven");
        const Conversation group = h->wait(s().conversations().ensureGroupConversation(g));
        QCOMPARE(group.alarmType, int(AlarmType::Group));
        g.gName = QStringLiteral("Renamed");
        // Unlike a friend's chat, an existing group chat keeps its title here: the second call
        // finds g7 and returns it as Seven, although the entity now says Renamed.
        QCOMPARE(h->wait(s().conversations().ensureGroupConversation(g)).title, QStringLiteral("Seven"));
        QCOMPARE(s().conversations().list().size(), 2);
    }

    void deletingTheOpenConversationForgetsItsMessagesAndDraft()
    {
        const Conversation c = h->wait(s().conversations().ensureFriendConversation(SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"))));
        storeMessage(QStringLiteral("m1"), ChatType::Single, QStringLiteral("u2"), h->clockMs);
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral("half a thought")));
        // The draft key is made of the user id, the alarm type as a number and the peer. Here 4
        // stands for AlarmType::Single; the group drafts further down have 9 in the same place.
        QVERIFY(h->prefs->contains(QStringLiteral("chat_draft:u1:4:u2")));
        h->wait(s().conversations().openConversation(c));
        // Read after opening, so that the check below measures the deletion alone. Deleting the
        // open chat has to raise the revision by exactly one, besides emptying the active id and
        // type.
        const int revision = s().conversations().revision();

        h->wait(s().conversations().deleteConversation(c));
        QVERIFY(!s().conversations().activeConversationId());
        QVERIFY(!s().conversations().activeChatType());
        QCOMPARE(s().conversations().revision(), revision + 1);
        QVERIFY(s().conversations().list().isEmpty());
        QVERIFY(h->storedConversations().isEmpty());
        QVERIFY(!h->wait(h->database->messageByFingerprint(QStringLiteral("m1"))).value());
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:u1:4:u2")));
        QVERIFY(!s().conversations().draftFor(AlarmType::Single, QStringLiteral("u2")));
    }

    void pinningMovesTheConversationFirst()
    {
        h->wait(s().conversations().ensureFriendConversation(SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("B"))));
        const Conversation newest = h->wait(s().conversations().ensureFriendConversation(SessionHarness::friendOf(QStringLiteral("u3"), QStringLiteral("C"))));
        // Both chats start with time 0. Touching u3 gives it the current time and moves it to the
        // top, so when u2 comes first after pinning, the pin has outranked the newer time.
        h->wait(s().conversations().touchConversation(false, false, QStringLiteral("u3"), QStringLiteral("x"),
                                      QDateTime::fromMSecsSinceEpoch(h->clockMs), QStringLiteral("C")));
        QCOMPARE(s().conversations().list().first().dataId, QStringLiteral("u3"));
        h->wait(s().conversations().togglePinConversation(*h->conversation(AlarmType::Single, QStringLiteral("u2"))));
        QCOMPARE(s().conversations().list().first().dataId, QStringLiteral("u2"));
        QVERIFY(s().conversations().list().first().alwaysTop);
        Q_UNUSED(newest);
    }

    // --- drafts -------------------------------------------------------------------

    void draftsNotifyOnlyOnChange()
    {
        QSignalSpy changed(&s(), &SessionServices::partsChanged);
        QSignalSpy drafts(&s().conversations(), &ConversationService::draftsChanged);
        QSignalSpy mutes(&s().conversations(), &ConversationService::mutesChanged);
        // Saving an empty draft where there is none changes nothing and must stay silent.
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QString()));
        QCOMPARE(changed.count(), 0);
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral(" same ")));
        // The second save has the same text, so one signal is expected for the two calls. The
        // spaces around the word are kept both in memory and in prefs: text is not trimmed when it
        // is stored.
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral(" same ")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(drafts.count(), 1);
        QCOMPARE(mutes.count(), 0);
        QCOMPARE(s().conversations().draftFor(AlarmType::Single, QStringLiteral("u2")), std::optional<QString>(QStringLiteral(" same ")));
        QCOMPARE(h->prefs->getString(QStringLiteral("chat_draft:u1:4:u2")), QStringLiteral(" same "));
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QString()));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(drafts.count(), 2);
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:u1:4:u2")));
        // Spaces and line breaks alone are no draft, and take an old one away.
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral("  \n\t ")));
        QVERIFY(!s().conversations().draftFor(AlarmType::Single, QStringLiteral("u2")));
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:u1:4:u2")));
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral("kept")));
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral("   ")));
        QVERIFY(!s().conversations().draftFor(AlarmType::Single, QStringLiteral("u2")));
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:u1:4:u2")));

        // Another user's drafts are not loaded; a later start loads ours.
        h->prefs->setString(QStringLiteral("chat_draft:u9:4:u2"), QStringLiteral("theirs"));
        h->prefs->setString(QStringLiteral("chat_draft:u1:9:g1"), QStringLiteral("ours"));
        // The two keys were written to prefs behind the service's back, so it has to read them
        // again. Of the two, the one with u1 is taken, and its 9 is turned back into
        // AlarmType::Group.
        s().conversations().reloadDrafts();
        QCOMPARE(s().conversations().drafts().size(), 1);
        QCOMPARE(s().conversations().draftFor(AlarmType::Group, QStringLiteral("g1")), std::optional<QString>(QStringLiteral("ours")));
    }

    void draftsWithoutUserAreGuestsAndNotLoaded()
    {
        // With no user signed in, the key has guest in place of the user id. Such a draft is
        // written to prefs, but reloading does not bring it back into memory.
        h->wait(s().lifecycle().logout(false));
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral("anon")));
        QCOMPARE(h->prefs->getString(QStringLiteral("chat_draft:guest:4:u2")), QStringLiteral("anon"));
        s().conversations().reloadDrafts();
        QVERIFY(s().conversations().drafts().isEmpty());
    }

    // --- clearing ---------------------------------------------------------------------

    void clearingHistoryKeepsMutesAndFavorites()
    {
        const Conversation c = h->wait(s().conversations().ensureFriendConversation(SessionHarness::friendOf(QStringLiteral("u2"), QStringLiteral("Bob"))));
        storeMessage(QStringLiteral("m1"), ChatType::Single, QStringLiteral("u2"), h->clockMs);
        h->wait(s().conversations().saveDraft(AlarmType::Single, QStringLiteral("u2"), QStringLiteral("draft")));
        // Written straight to prefs, this draft is unknown to the service's memory. Clearing
        // therefore has to go through the stored keys of the user; removing just the loaded drafts
        // would leave it behind.
        h->prefs->setString(QStringLiteral("chat_draft:u1:9:g1"), QStringLiteral("other"));
        h->prefs->setString(QStringLiteral("chat_draft:u9:4:u2"), QStringLiteral("someone else's"));
        h->prefs->setStringList(QStringLiteral("chat_search_recent"), QStringList{QStringLiteral("q")});
        h->wait(s().conversations().setConversationMuted(AlarmType::Single, QStringLiteral("u2"), true));
        ChatMessage fav;
        fav.fingerprint = QStringLiteral("fav1");
        fav.fromUid = QStringLiteral("u2");
        fav.content = QStringLiteral("keep me");
        QVERIFY(h->favorites->addFromMessage(fav, QStringLiteral("u2"), QStringLiteral("Bob")));
        h->wait(s().conversations().openConversation(c));

        h->wait(s().conversations().clearAllLocalChatHistory());
        QVERIFY(s().conversations().list().isEmpty());
        QVERIFY(s().conversations().drafts().isEmpty());
        QVERIFY(!s().conversations().activeConversationId());
        QVERIFY(h->storedConversations().isEmpty());
        QVERIFY(!h->wait(h->database->messageByFingerprint(QStringLiteral("m1"))).value());
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:u1:4:u2")));
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:u1:9:g1")));
        // The draft of u9 stays: clearing covers the signed-in user's keys, not those of others on
        // the same device.
        QVERIFY(h->prefs->contains(QStringLiteral("chat_draft:u9:4:u2")));
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_search_recent")));
        QVERIFY(s().conversations().isConversationMuted(AlarmType::Single, QStringLiteral("u2")));
        QCOMPARE(h->favorites->items().size(), 1);
        QCOMPARE(h->mediaCacheClears, 1);
    }

    void clearingWhileSignedOutClearsGuestDraftsAndSearches()
    {
        h->wait(s().lifecycle().logout(false));
        // Without a user, the guest keys are the ones to clear. Recent searches have no user id in
        // their key and go in both cases.
        h->prefs->setString(QStringLiteral("chat_draft:guest:4:u2"), QStringLiteral("anon"));
        h->prefs->setStringList(QStringLiteral("chat_search_recent"), QStringList{QStringLiteral("q")});
        h->wait(s().conversations().clearAllLocalChatHistory());
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_draft:guest:4:u2")));
        QVERIFY(!h->prefs->contains(QStringLiteral("chat_search_recent")));
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so the moc output must be included below, after
// the full class definition.
QV_TEST_MAIN(TestConversationService)

} // namespace tst_conversation_service

#include "tst_conversation_service.moc"
