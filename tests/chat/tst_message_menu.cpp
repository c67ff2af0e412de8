/*
 * Checks which entries the menu of a chat message offers and what happens when they are run. The
 * first group of tests calls the rule functions directly with fixed groups, user id and clock, and
 * compares their results with tables of rows. The second group builds a MessageMenu on a shown
 * page, runs entries by key against the harness's session, and reads the outcome from the snack
 * bar, the database and the packets or requests the fake servers recorded. A fresh, signed-in
 * harness is set up before each test and dropped after it, so no test sees another's favorites,
 * messages or packets.
 */
#include "im/session_harness.h"

#include "app/chat/chat_page/message_menu.h"
#include "app/chat/chat_page/message_menu_rules.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/im_codes.h"
#include "app/ui/app_button.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_message_menu {

namespace {

// Ties the helpers together: this id owns "g-mine", sends the outgoing messages, receives the
// incoming single-chat ones and is passed to the rules as the current user.
const QString kMe = QStringLiteral("u1");
// The rules take the current time as an argument, so this fixed instant makes message ages exact
// to the millisecond and keeps the time-limit rows independent of the real clock.
const qint64 kNow = 1'700'000'000'000;

// One group owned by kMe and one owned by somebody else. Rows that need a group missing from this
// list use "g-gone", so adding that id here would break them.
QList<GroupEntity> groups()
{
    GroupEntity mine;
    mine.gId = QStringLiteral("g-mine");
    mine.ownerUid = kMe;
    GroupEntity theirs;
    theirs.gId = QStringLiteral("g-theirs");
    theirs.ownerUid = QStringLiteral("u9");
    return {mine, theirs};
}

// Builds a message that is ageMs old at kNow. A group id makes it a group message, no group makes
// it a single chat. The fingerprint is the same on each call, so a test that stores or looks up a
// message should set its own.
ChatMessage message(int type, bool outgoing, qint64 ageMs, const QString &group = {})
{
    ChatMessage m;
    m.fingerprint = QStringLiteral("fp-1");
    m.msgType = type;
    m.isOutgoing = outgoing;
    m.fromUid = outgoing ? kMe : QStringLiteral("u2");
    m.chatType = group.isEmpty() ? ChatType::Single : ChatType::Group;
    // In a group the receiver is the group itself in both directions. In a single chat it is the
    // other side: "u2" for an outgoing message, kMe for an incoming one.
    m.toId = group.isEmpty() ? (outgoing ? QStringLiteral("u2") : kMe) : group;
    m.time = QDateTime::fromMSecsSinceEpoch(kNow - ageMs);
    m.content = QStringLiteral("hello");
    return m;
}

// 604'800'000 ms, far past the two minutes within which a sender may recall, so a row of this age
// that still allows recall does so through group ownership.
constexpr qint64 kWeek = 7LL * 24 * 3600 * 1000;

// Runs one entry to its end (arguments by value: the task outlives the caller's temporaries).
QCoro::Task<void> runEntry(MessageMenu *menu, QString key, ChatMessage m, bool *done)
{
    // key and m live in this coroutine's frame, so they stay valid while run() is suspended in a
    // dialog. done is only a pointer: the caller's flag has to outlive the task, and it turns true
    // only once run() has finished.
    auto task = menu->run(key, m);
    co_await task;
    *done = true;
}

} // namespace

class TestMessageMenu : public QObject
{
    Q_OBJECT
private:
    // Set in init() and reset in cleanup(), so s() may be called only between the two.
    std::unique_ptr<SessionHarness> h;

    SessionServices &s() { return h->mainSession(); }

    // A failing QVERIFY leaves only this function, not init(), but the failure is recorded and Qt
    // Test then skips the test body.
    void signIn()
    {
        QVERIFY(h->restoreSignedInUser());
    }

    // Searches from the window, so a bar parented above the page is found too. The last match is
    // taken as the current one, because an earlier bar may still exist when a second text is
    // shown.
    static QString snackText(QWidget *page)
    {
        const auto bars = page->window()->findChildren<AppSnackBar *>();
        return bars.isEmpty() ? QString() : bars.last()->text();
    }

private slots:
    void initTestCase()
    {
        // Later tests compare snack bar texts with English literals, so the language has to be
        // fixed before any of them runs.
        AppStrings::setLanguage(QStringLiteral("en"));
        ThemeLook::setAnimationsEnabled(false);
    }

    // --- rules ---------------------------------------------------------------------

    void entries_data()
    {
        QTest::addColumn<ChatMessage>("m");
        // The lists are compared as a whole, so a row fixes the order of the entries as well as
        // their presence.
        QTest::addColumn<QStringList>("keys");
        const QStringList none;
        QTest::newRow("own text, fresh") << message(MessageType::Text, true, 1000)
                                         << QStringList{"copy", "forward", "favorite", "revoke", "delete"};
        QTest::newRow("their text") << message(MessageType::Text, false, 1000)
                                    << QStringList{"copy", "forward", "favorite", "delete"};
        QTest::newRow("their image, friend chat")
            << message(MessageType::Image, false, 1000)
            << QStringList{"scanQr", "saveAs", "forward", "favorite", "delete"};
        // The owner of the group may recall a member's picture a week later. Sharing to the group
        // is offered here too, while the text row for the same group gets recall without it.
        QTest::newRow("member's image, my group")
            << message(MessageType::Image, false, kWeek, QStringLiteral("g-mine"))
            << QStringList{"scanQr", "saveAs", "forward", "favorite", "groupShare", "revoke", "delete"};
        QTest::newRow("member's image, their group")
            << message(MessageType::Image, false, 1000, QStringLiteral("g-theirs"))
            << QStringList{"scanQr", "saveAs", "forward", "favorite", "delete"};
        QTest::newRow("member's text, my group")
            << message(MessageType::Text, false, kWeek, QStringLiteral("g-mine"))
            << QStringList{"copy", "forward", "favorite", "revoke", "delete"};
        QTest::newRow("file") << message(MessageType::File, false, 1000)
                              << QStringList{"saveAs", "forward", "favorite", "delete"};
        QTest::newRow("short video") << message(MessageType::ShortVideo, false, 1000)
                                     << QStringList{"saveAs", "forward", "favorite", "delete"};
        QTest::newRow("voice") << message(MessageType::Voice, false, 1000) << QStringList{"favorite", "delete"};
        QTest::newRow("call record") << message(MessageType::VoipRecord, false, 1000)
                                     << QStringList{"favorite", "delete"};
        QTest::newRow("red packet") << message(MessageType::RedPacket, false, 1000)
                                    << QStringList{"favorite", "delete"};
        QTest::newRow("system notice") << message(MessageType::System, false, 1000) << none;
        // This row and the next are outgoing and one second old, so age and sender would permit
        // recall; the message type alone must empty the menu.
        QTest::newRow("recall notice") << message(MessageType::RevokeNotice, true, 1000) << none;
        QTest::newRow("recall command") << message(MessageType::RevokeCommand, true, 1000) << none;
    }
    void entries()
    {
        QFETCH(ChatMessage, m);
        QFETCH(QStringList, keys);
        // The last argument says whether the send failed. It is false here, and
        // failedSendOffersNoRecall() covers true.
        QCOMPARE(MessageMenuRules::entryKeys(m, groups(), kMe, kNow, false), keys);
    }

    void revoke_data()
    {
        QTest::addColumn<ChatMessage>("m");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own, 1 min 59 s") << message(MessageType::Text, true, 119'000) << true;
        // The limit is exclusive: an age of 119'000 ms still allows recall, exactly 120'000 ms no
        // longer does.
        QTest::newRow("own, 2 min 0 s") << message(MessageType::Text, true, 120'000) << false;
        QTest::newRow("their, fresh") << message(MessageType::Text, false, 1000) << false;
        QTest::newRow("member's, last week, my group")
            << message(MessageType::Text, false, kWeek, QStringLiteral("g-mine")) << true;
        QTest::newRow("member's, fresh, their group")
            << message(MessageType::Text, false, 1000, QStringLiteral("g-theirs")) << false;
        QTest::newRow("own, 2 min, their group")
            << message(MessageType::Text, true, 120'000, QStringLiteral("g-theirs")) << false;
        // A sender's own fresh message needs no ownership, so a group that is not in the list does
        // not block recall. For a member's message the same missing group means no ownership and
        // no recall.
        QTest::newRow("own, fresh, unknown group")
            << message(MessageType::Text, true, 1000, QStringLiteral("g-gone")) << true;
        QTest::newRow("member's, unknown group")
            << message(MessageType::Text, false, 1000, QStringLiteral("g-gone")) << false;
    }
    void revoke()
    {
        QFETCH(ChatMessage, m);
        QFETCH(bool, allowed);
        QCOMPARE(MessageMenuRules::canRevoke(m, groups(), kMe, kNow, false), allowed);
    }

    // A message whose send failed reached nobody: of every kind, and in a
    // group the user owns too, it offers all it would but Recall.
    void failedSendOffersNoRecall_data()
    {
        QTest::addColumn<ChatMessage>("m");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("text") << message(MessageType::Text, true, 1000)
                              << QStringList{"copy", "forward", "favorite", "delete"};
        QTest::newRow("picture, my group")
            << message(MessageType::Image, true, 1000, QStringLiteral("g-mine"))
            << QStringList{"scanQr", "saveAs", "forward", "favorite", "groupShare", "delete"};
        QTest::newRow("album, their group") << message(MessageType::ImageAlbum, true, 1000, QStringLiteral("g-theirs"))
                                            << QStringList{"forward", "favorite", "delete"};
        QTest::newRow("file") << message(MessageType::File, true, 1000)
                              << QStringList{"saveAs", "forward", "favorite", "delete"};
        QTest::newRow("voice") << message(MessageType::Voice, true, 1000) << QStringList{"favorite", "delete"};
    }
    void failedSendOffersNoRecall()
    {
        QFETCH(ChatMessage, m);
        QFETCH(QStringList, keys);
        // Proves first that recall would be offered had the send succeeded. Otherwise a row could
        // pass for another reason, such as its age, and not because of the failed flag.
        QVERIFY(MessageMenuRules::entryKeys(m, groups(), kMe, kNow, false).contains(QStringLiteral("revoke")));
        QCOMPARE(MessageMenuRules::entryKeys(m, groups(), kMe, kNow, true), keys);
        QVERIFY(!MessageMenuRules::canRevoke(m, groups(), kMe, kNow, true));
    }

    void deleteForAll_data()
    {
        QTest::addColumn<ChatMessage>("m");
        QTest::addColumn<QString>("myUid");
        QTest::addColumn<bool>("allowed");
        // Deleting for everyone has no time limit: the rule is not even given the time, and a
        // week-old message of one's own is still allowed.
        QTest::newRow("own, old") << message(MessageType::Text, true, kWeek) << kMe << true;
        QTest::newRow("their, friend chat") << message(MessageType::Text, false, 1000) << kMe << false;
        QTest::newRow("member's, my group")
            << message(MessageType::Text, false, kWeek, QStringLiteral("g-mine")) << kMe << true;
        QTest::newRow("member's, their group")
            << message(MessageType::Text, false, 1000, QStringLiteral("g-theirs")) << kMe << false;
        QTest::newRow("member's, unknown group")
            << message(MessageType::Text, false, 1000, QStringLiteral("g-gone")) << kMe << false;
        // Nobody signed in owns nothing, even a group without an owner.
        QTest::newRow("signed out") << message(MessageType::Text, false, 1000, QStringLiteral("g-mine"))
                                    << QString() << false;
    }
    void deleteForAll()
    {
        QFETCH(ChatMessage, m);
        QFETCH(QString, myUid);
        QFETCH(bool, allowed);
        // The user id comes from the row instead of kMe, so that the signed-out case can pass an
        // empty one.
        QCOMPARE(MessageMenuRules::canDeleteForAll(m, groups(), myUid), allowed);
    }

    void groupShareTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << std::optional<QString>(QStringLiteral("1")) << QStringLiteral("Added to shared items");
        QTest::newRow("2") << std::optional<QString>(QStringLiteral("2"))
                           << QStringLiteral("Only the group owner can do this");
        QTest::newRow("3") << std::optional<QString>(QStringLiteral("3"))
                           << QStringLiteral("Message is invalid or not synced yet");
        // No code at all means the request brought no answer, which reads as a network error. An
        // answer with an unlisted code, such as "0" in the next row, gets the general failure
        // text.
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("Network error. Please try again.");
        QTest::newRow("other") << std::optional<QString>(QStringLiteral("0"))
                               << QStringLiteral("Could not add to shared items");
    }
    void groupShareTexts()
    {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, text);
        // Resolves the key to its text, so a key without the right English string fails here as
        // well.
        QCOMPARE(AppStrings::s(MessageMenuRules::groupShareResultKey(code)), text);
    }

    // --- actions against the session --------------------------------------------------

    void init()
    {
        // Qt Test calls this before each data row too, so the rule tests also get a new harness
        // although they never use it.
        h = std::make_unique<SessionHarness>();
        QVERIFY(h->start());
        signIn();
    }
    // Runs after the test function has returned, so its local menu and page, which work on the
    // session, are gone before the session is.
    void cleanup() { h.reset(); }

    void favoriteTwiceSaysAlreadyThere()
    {
        QWidget page;
        page.resize(600, 400);
        page.show();
        MessageMenu menu(s(), &page);
        Conversation c;
        c.dataId = QStringLiteral("u2");
        // The name given here is what the favorite is stored under, as the last check of this test
        // shows.
        menu.setConversation(c, QStringLiteral("Bob"));
        const ChatMessage m = message(MessageType::Text, false, 1000);
        h->wait(menu.run(QStringLiteral("favorite"), m));
        QCOMPARE(snackText(&page), QStringLiteral("Saved to Favorites"));
        h->wait(menu.run(QStringLiteral("favorite"), m));
        QCOMPARE(snackText(&page), QStringLiteral("Already in Favorites"));
        // The second run must report the duplicate without adding it: one item remains after two
        // runs.
        QCOMPARE(h->favorites->items().size(), 1);
        QCOMPARE(h->favorites->items().first().conversationName, QStringLiteral("Bob"));
    }

    // Marking a group message as shared asks the server with the message's
    // fingerprint and tells its answer; a failed request says so.
    void groupShareMark()
    {
        QWidget page;
        page.resize(600, 400);
        page.show();
        MessageMenu menu(s(), &page);
        Conversation group;
        group.dataId = QStringLiteral("g-mine");
        group.alarmType = AlarmType::Group;
        menu.setConversation(group, QStringLiteral("Team"));
        const ChatMessage m = message(MessageType::Image, true, 1000, QStringLiteral("g-mine"));
        // A successful reply carrying the code "1", which the rules turn into "Added to shared
        // items".
        h->rest->onEnvelope(1016, 24, 28, FakeRestServer::envelopeReply(true, "1"));
        h->wait(menu.run(QStringLiteral("groupShare"), m));
        QCOMPARE(snackText(&page), QStringLiteral("Added to shared items"));
        // value(0) gives an empty record when no request was made, so the next check fails with a
        // message instead of reading past the end of the list.
        const QString asked = h->rest->envelopes(1016, 24, 28).value(0).newData;
        QVERIFY2(asked.contains(QLatin1String("\"gid\":\"g-mine\"")) && asked.contains(QLatin1String("fp-1")), qPrintable(asked));
        h->rest->onEnvelope(1016, 24, 28, FakeRestServer::envelopeReply(false, "down"));
        h->wait(menu.run(QStringLiteral("groupShare"), m));
        QCOMPARE(snackText(&page), QStringLiteral("Network error. Please try again."));
    }

    // The delete dialog offers "Delete for everyone" only where the rules
    // allow it; "Delete for me" removes the stored row only.
    void deleteDialog()
    {
        QWidget page;
        page.resize(600, 500);
        page.show();
        MessageMenu menu(s(), &page);
        ChatMessage theirs = message(MessageType::Text, false, 1000);
        // A fingerprint of its own, so that the lookup after the deletion can only concern this
        // row.
        theirs.fingerprint = QStringLiteral("fp-theirs");
        theirs.time = QDateTime::fromMSecsSinceEpoch(h->clockMs - 1000);
        h->wait(h->database->insertMessage(theirs));

        bool done = false;
        // The entry stays suspended until a button is clicked, so waiting for it here would block
        // the click below. It is kept as a running task, and done tells when it has ended.
        auto task = runEntry(&menu, QStringLiteral("delete"), theirs, &done);
        QWidget *dialog = nullptr;
        // The dialog appears some time after the start, so the search is repeated until it
        // succeeds. The extra parentheses mark the assignment inside the condition as intended.
        QTRY_VERIFY((dialog = page.findChild<QWidget *>(QStringLiteral("chat-delete-dialog"))));
        QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("chat-delete-everyone")));
        auto *self = dialog->findChild<AppButton *>(QStringLiteral("chat-delete-self"));
        QVERIFY(self);
        self->click();
        QTRY_VERIFY(done);
        const auto stored = h->wait(h->database->messageByFingerprint(theirs.fingerprint));
        // Two layers: the outer value says that the query worked, the inner one holds the row.
        // Only a query that worked and found nothing proves the deletion.
        QVERIFY(stored && !stored.value());
        // Deleting for oneself stays local, so no packet of the type that carries chat messages
        // may have gone out.
        QCOMPARE(h->im->keptCountOfType(2), 0);

        done = false;
        const ChatMessage mine = message(MessageType::Text, true, 1000);
        auto task2 = runEntry(&menu, QStringLiteral("delete"), mine, &done);
        QTRY_VERIFY((dialog = page.findChild<QWidget *>(QStringLiteral("chat-delete-dialog"))));
        QTRY_VERIFY(dialog->findChild<QWidget *>(QStringLiteral("chat-delete-everyone")));
        // Cancel has to end the run as well, or done would stay false and the task would hang on a
        // closed dialog.
        dialog->findChild<AppButton *>(QStringLiteral("chat-delete-cancel"))->click();
        QTRY_VERIFY(done);
    }

    // The menu of a message the server refused offers no Recall, and the
    // entry run anyway sends nothing and says why.
    void refusedMessageMenu()
    {
        // Has to be set before the send, so that the message below is the one refused.
        h->refuseChatPackets(ImRefusal::UnknownReceiver);
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        const auto refused = h->wait(s().messages().sendText(QStringLiteral("hello")));
        QVERIFY(refused);
        QWidget page;
        page.resize(600, 400);
        page.show();
        MessageMenu menu(s(), &page);
        // The refusal arrives after sendText() has returned. Until the message is marked as failed
        // it is simply a fresh message of one's own, and the menu could still offer recall.
        QTRY_VERIFY(s().messages().uploadFailedOf(refused->fingerprint));
        QCOMPARE(menu.entryKeys(*refused), (QStringList{"copy", "forward", "favorite", "delete"}));

        h->wait(menu.run(QStringLiteral("revoke"), *refused));
        QCOMPARE(snackText(&page), AppStrings::s(QStringLiteral("chat.sendNotDelivered")));
        QVERIFY(h->wait(s().messages().sendText(QStringLiteral("next"))));
        // The refused text and "next" make two. A recall notice sent by the run above would come
        // between them and sit at index 1, where the type is checked below.
        QTRY_COMPARE(h->im->countOfType(2), 2);
        // The next packet on the link is the next message, not a recall notice.
        const auto next = qv::json::parseObject(
            qv::json::qstr(h->im->packetsOfType(2).at(1).value("dataContent", std::string())));
        QCOMPARE(qv::json::integer(*next, {"ty"}), int(MessageType::Text));
    }

    // Forwarding picks a target in the dialog and names it in the feedback.
    void forwardToPickedTarget()
    {
        Conversation bob;
        bob.alarmType = AlarmType::Single;
        bob.dataId = QStringLiteral("u2");
        bob.title = QStringLiteral("Bob");
        GroupEntity team;
        team.gId = QStringLiteral("g7");
        team.gName = QStringLiteral("Team");
        team.ownerUid = QStringLiteral("u9");
        // The only roster entry is this group, so the first row of the dialog is expected to be
        // "Team" and not Bob, whose chat is open. The final snack bar text confirms which target
        // was hit.
        s().roster().setRoster({}, {team});
        s().conversations().setActiveConversation(bob.dataId, ChatType::Single);

        QWidget page;
        page.resize(700, 700);
        page.show();
        MessageMenu menu(s(), &page);
        menu.setConversation(bob, QStringLiteral("Bob"));
        const ChatMessage m = message(MessageType::Text, false, 1000);
        bool done = false;
        auto task = runEntry(&menu, QStringLiteral("forward"), m, &done);
        QWidget *dialog = nullptr;
        QTRY_VERIFY((dialog = page.findChild<QWidget *>(QStringLiteral("fwd-dialog"))));
        QWidget *row = nullptr;
        QTRY_VERIFY((row = dialog->findChild<QWidget *>(QStringLiteral("fwd-row-0"))));
        QTest::mouseClick(row, Qt::LeftButton);
        // The chosen target is confirmed by name before anything is sent.
        QWidget *confirm = nullptr;
        QTRY_VERIFY((confirm = page.findChild<QWidget *>(QStringLiteral("fwd-confirm-send"))));
        // Picking a row must not send yet; the count may rise only after the confirm button is
        // clicked.
        QCOMPARE(h->im->keptCountOfType(2), 0);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(done);
        // The feedback and the packet may both show up slightly after the entry has ended, so
        // these two checks poll instead of comparing once.
        QTRY_COMPARE(snackText(&page), QStringLiteral("Forwarded to \"Team\""));
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
    }
};


QV_TEST_MAIN(TestMessageMenu)

} // namespace tst_message_menu

#include "tst_message_menu.moc"
