#include "im/session_harness.h"

#include "app/chat/chat_page/chat_avatar_menu.h"
#include "app/chat/chat_page/chat_composer.h"
#include "app/chat/chat_page/chat_header.h"
#include "app/chat/chat_page/chat_message_list.h"
#include "app/chat/chat_page/chat_page.h"
#include "app/chat/chat_page/composer_attachments.h"
#include "app/chat/chat_page/chat_time_separator.h"
#include "app/chat/chat_page/composer_widgets.h"
#include "app/chat/pages/image_viewer_page.h"
#include "app/core/l10n/app_strings.h"
#include "app/im/im_codes.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/theme_look.h"
#include "testutil/temporary_folder.h"
#include "testutil/test_main.h"

#include <QCoroTimer>
#include <QFileDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

namespace tst_chat_page {

namespace {

const QString kMe = QStringLiteral("u1");
constexpr qint64 kMinute = 60'000;

QString body(const QString &f, const QString &t, const QString &m)
{
    Json b = Json::object();
    b["f"] = qv::json::utf8(f);
    b["t"] = qv::json::utf8(t);
    b["ty"] = 0;
    b["m"] = qv::json::utf8(m);
    return qv::json::dumpText(b);
}

ChatMessage at(qint64 ms, const QString &fp = QStringLiteral("fp"))
{
    ChatMessage m;
    m.fingerprint = fp;
    m.time = QDateTime::fromMSecsSinceEpoch(ms);
    return m;
}

QCoro::Task<QList<ChatMessage>> late(QList<ChatMessage> list, int delayMs)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    co_return list;
}

} // namespace

class TestChatPage : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SessionHarness> h;
    std::unique_ptr<ChatPage> page;

    SessionServices &s() { return h->mainSession(); }

    void signIn()
    {
        QVERIFY(h->restoreSignedInUser());
    }

    Conversation friendConversation(const QString &uid, const QString &name)
    {
        FriendEntity f;
        f.userUid = uid;
        f.nickname = name;
        return h->wait(s().conversations().ensureFriendConversation(f));
    }

    // Stored messages with `peer`, one a minute, the newest a minute ago.
    QList<ChatMessage> seed(const QString &peer, int count)
    {
        QList<ChatMessage> list;
        for (int i = 0; i < count; ++i) {
            ChatMessage m;
            m.fingerprint = QStringLiteral("%1-%2").arg(peer).arg(i, 4, 10, QLatin1Char('0'));
            m.parentFp = QStringLiteral("parent-%1").arg(m.fingerprint);
            m.fromUid = i % 2 ? kMe : peer;
            m.toId = i % 2 ? peer : kMe;
            m.isOutgoing = i % 2;
            m.content = QStringLiteral("message %1").arg(i);
            m.nickName = QStringLiteral("Peer");
            m.time = QDateTime::fromMSecsSinceEpoch(h->clockMs - (count - i) * kMinute);
            h->wait(h->database->insertMessage(m));
            list.append(m);
        }
        return list;
    }

    // The group "g1" under `name` in the server's roster (none: the user is
    // in no group), read by a roster refresh.
    void groupsAre(const QString &name)
    {
        const Json groups = name.isEmpty() ? Json::array() : Json::array({Json{{"g_id", "g1"}, {"g_name", qv::json::utf8(name)}}});
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, groups));
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
    }

    Conversation teamConversation()
    {
        groupsAre(QStringLiteral("Team"));
        GroupEntity team;
        team.gId = QStringLiteral("g1");
        team.gName = QStringLiteral("Team");
        return h->wait(s().conversations().ensureGroupConversation(team));
    }

    // `count` lines of another member in the team's chat, a minute apart, the
    // newest a minute ago: more than the page shows at once.
    void groupLinesFromOthers(int count)
    {
        for (int i = 0; i < count; ++i) {
            ChatMessage m;
            m.fingerprint = QStringLiteral("g-%1").arg(i);
            m.fromUid = QStringLiteral("u3");
            m.toId = QStringLiteral("g1");
            m.chatType = ChatType::Group;
            m.content = QStringLiteral("line %1").arg(i);
            m.time = QDateTime::fromMSecsSinceEpoch(h->clockMs - (count - i) * kMinute);
            h->wait(h->database->insertMessage(m));
        }
    }

    // The snack bar showing over the page's window, if any.
    AppSnackBar *snackBar() const
    {
        for (AppSnackBar *bar : page->window()->findChildren<AppSnackBar *>())
            if (bar->isVisible())
                return bar;
        return nullptr;
    }

    // Its bottom edge lies above the composer's top edge.
    bool clearOfComposer(const AppSnackBar *bar) const
    {
        const QWidget *window = page->window();
        return bar->mapTo(window, QPoint(0, bar->height())).y() <= page->composer()->mapTo(window, QPoint(0, 0)).y();
    }

    void show(std::unique_ptr<ChatPage> &p)
    {
        p->resize(800, 700);
        p->show();
        QApplication::setActiveWindow(p.get());
    }

private slots:
    void initTestCase()
    {
        AppStrings::setLanguage(QStringLiteral("en"));
        ThemeLook::setAnimationsEnabled(false);
    }

    // --- separators ----------------------------------------------------------------

    void separators_data()
    {
        QTest::addColumn<QList<ChatMessage>>("messages");
        QTest::addColumn<QList<bool>>("shown");
        const qint64 t = 1'750'000'000'000;
        QTest::newRow("4 min 59 s apart: one") << QList<ChatMessage>{at(t), at(t + 5 * kMinute - 1000)}
                                               << QList<bool>{true, false};
        QTest::newRow("5 min apart: two") << QList<ChatMessage>{at(t), at(t + 5 * kMinute)}
                                          << QList<bool>{true, true};
        QTest::newRow("older after newer counts too") << QList<ChatMessage>{at(t), at(t - 5 * kMinute)}
                                                      << QList<bool>{true, true};
        QTest::newRow("time 0 shows none") << QList<ChatMessage>{at(t), at(0)} << QList<bool>{true, false};
    }
    void separators()
    {
        QFETCH(QList<ChatMessage>, messages);
        QFETCH(QList<bool>, shown);
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(ChatTimeSeparator::showBefore(messages, i), shown[i]);
    }

    void separatorText_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
        QTest::newRow("today") << QDateTime(QDate(2026, 6, 15), QTime(9, 5)) << QStringLiteral("09:05");
        QTest::newRow("yesterday") << QDateTime(QDate(2026, 6, 14), QTime(23, 7)) << QStringLiteral("6/14 23:07");
        QTest::newRow("last year") << QDateTime(QDate(2025, 12, 3), QTime(8, 0)) << QStringLiteral("2025/12/3 08:00");
        QTest::newRow("epoch") << QDateTime::fromMSecsSinceEpoch(0) << QString();
    }
    void separatorText()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(ChatTimeSeparator::text(time, QDateTime(QDate(2026, 6, 15), QTime(12, 0))), text);
    }

    // --- the page over the session ----------------------------------------------------

    void init()
    {
        h = std::make_unique<SessionHarness>();
        QVERIFY(h->start());
        signIn();
    }
    void cleanup()
    {
        page.reset();
        h.reset();
    }

    // Opening clears the unread count; a message arriving while the page is
    // open never raises it and shows in the list; typing and Enter sends the
    // chat packet to the server and the message joins the list.
    void openReadReceiveSend()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        h->wait(s().receive().onImMessage(QStringLiteral("in-1"), QStringLiteral("u2"),
                                body(QStringLiteral("u2"), kMe, QStringLiteral("hello")), 3));
        QCOMPARE(s().conversations().list().first().unread, 1);

        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        QCOMPARE(s().conversations().list().first().unread, 0);
        QCOMPARE(page->bodyState(), QStringLiteral("list"));
        QCOMPARE(page->messages().size(), 1);

        h->wait(s().receive().onImMessage(QStringLiteral("in-2"), QStringLiteral("u2"),
                                body(QStringLiteral("u2"), kMe, QStringLiteral("again")), 3));
        QTRY_COMPARE(page->messages().size(), 2);
        QCOMPARE(s().conversations().list().first().unread, 0);

        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("hi Bob"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        const auto sent = qv::json::parseObject(
            qv::json::qstr(h->im->keptPacketsOfType(2).first().value("dataContent", std::string())));
        QCOMPARE(qv::json::text(*sent, {"m"}), QStringLiteral("hi Bob"));
        QTRY_COMPARE(page->messages().size(), 3);
        const auto mine = std::find_if(page->messages().cbegin(), page->messages().cend(),
                                       [](const ChatMessage &m) { return m.content == QLatin1String("hi Bob"); });
        QVERIFY(mine != page->messages().cend());
        QVERIFY(mine->isOutgoing);
        QVERIFY(page->list()->rowFor(mine->fingerprint));
        QVERIFY(page->composer()->text().isEmpty());
    }

    // The user leaves the group while its chat is open: once the roster no
    // longer holds it, the composer gives way to the notice (the history
    // stays); a message the server never takes shows the failed mark.
    void leftGroupChatIsReadOnly()
    {
        const Json groups = Json::array({Json{{"g_id", "g1"}, {"g_name", "Team"}}});
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, groups));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        GroupEntity team;
        team.gId = QStringLiteral("g1");
        team.gName = QStringLiteral("Team");
        const Conversation chat = h->wait(s().conversations().ensureGroupConversation(team));
        page = std::make_unique<ChatPage>(nullptr, s(), chat);
        show(page);
        QTRY_VERIFY(!page->loading());
        QVERIFY(page->composer()->isVisible());
        auto *notice = page->findChild<QWidget *>(QStringLiteral("chat-readonly-notice"));
        QVERIFY(notice && !notice->isVisible());

        h->im->acknowledgeData = false; // the server refuses what comes next
        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("still here?"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(page->messages().size(), 1);
        const QString fp = page->messages().first().fingerprint;
        QTRY_VERIFY(page->list()->rowFor(fp)->findChild<QWidget *>(QStringLiteral("image-upload-side-status")));

        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(true, Json::array()));
        h->clockMs += 60'000;
        h->wait(s().roster().refreshProfiles());
        QTRY_VERIFY(!page->composer()->isVisible());
        QVERIFY(notice->isVisible());
        QCOMPARE(page->bodyState(), QStringLiteral("list"));
    }

    // A stored draft comes back into the field without being saved again.
    void draftRestored()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        h->wait(s().conversations().saveDraft(bob.alarmType, bob.dataId, QStringLiteral("unsent words")));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->composer()->text(), QStringLiteral("unsent words"));
        QVERIFY(!page->composer()->draftPending());
        QCOMPARE(page->bodyState(), QStringLiteral("empty"));
    }

    // A chat that opens, or comes back into view, takes what is typed; a text
    // field the person is typing in elsewhere keeps the keyboard.
    void opensReadyForTyping()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *list = new QPushButton(QStringLiteral("row"));
        auto *search = new QLineEdit;
        column->addWidget(list);
        column->addWidget(search);
        auto *chat = new ChatPage(nullptr, s(), bob);
        column->addWidget(chat);
        window.resize(800, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        list->setFocus();
        QTRY_VERIFY(!chat->loading());
        QTRY_VERIFY(chat->composer()->field()->hasFocus());

        chat->hide();
        list->setFocus();
        chat->show();
        QTRY_VERIFY(chat->composer()->field()->hasFocus());

        chat->hide();
        search->setFocus();
        chat->show();
        QCoreApplication::processEvents();
        QVERIFY(search->hasFocus());
    }

    // Opening at a message deep in history shows the window around it with
    // the row tinted; the tint goes after 2.5 s. A fingerprint that is only
    // a message's parent fingerprint finds it too.
    void locateWindowAndHighlight_data()
    {
        QTest::addColumn<bool>("byParent");
        QTest::newRow("fingerprint") << false;
        QTest::newRow("parent fingerprint") << true;
    }
    void locateWindowAndHighlight()
    {
        QFETCH(bool, byParent);
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        const QList<ChatMessage> stored = seed(QStringLiteral("u2"), 400);
        const ChatMessage target = stored[100];
        page = std::make_unique<ChatPage>(nullptr, s(), bob, byParent ? *target.parentFp : target.fingerprint);
        QCOMPARE(page->highlightClearMs, 2500);
        show(page);
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->messages().size(), 121);
        QCOMPARE(page->messages().first().fingerprint, stored[40].fingerprint);
        QCOMPARE(page->highlightFingerprint(), std::optional<QString>(target.fingerprint));
        QVERIFY(page->list()->rowFor(target.fingerprint)->highlighted());
        QTRY_VERIFY_WITH_TIMEOUT(!page->highlightFingerprint(), 30000);
        QVERIFY(!page->list()->rowFor(target.fingerprint)->highlighted());
    }

    // The load of the conversation shown first finishes after the switch to
    // another one: its messages (and its draft) are dropped.
    void lateLoadDropped()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        const Conversation carol = friendConversation(QStringLiteral("u3"), QStringLiteral("Carol"));
        const QList<ChatMessage> bobs = seed(QStringLiteral("u2"), 3);
        seed(QStringLiteral("u3"), 2);
        h->wait(s().conversations().saveDraft(bob.alarmType, bob.dataId, QStringLiteral("bob's draft")));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        SessionServices *session = &s();
        page->openConversation = [session, bobs](Conversation c) -> QCoro::Task<QList<ChatMessage>> {
            if (c.dataId == QLatin1String("u2"))
                return late(bobs, 200);
            return session->conversations().openConversation(c);
        };
        show(page);
        QTest::qWait(20); // the first load is waiting
        page->setConversation(carol);
        QTRY_VERIFY(!page->loading());
        QTest::qWait(400); // bob's load has finished by now
        QCOMPARE(page->messages().size(), 2);
        QCOMPARE(page->messages().first().toId, QStringLiteral("u1"));
        QCOMPARE(page->messages().first().fromUid, QStringLiteral("u3"));
        QVERIFY(page->composer()->text().isEmpty());
    }

    // Each change redraws what it touches: the sign-in, the link, the list,
    // the roster or upload ticks leave the shown messages as they are; stored
    // messages that changed are read again.
    void messagesReadAgainOnlyWhenStoredOnesChanged()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        seed(QStringLiteral("u2"), 2);
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->messages().size(), 2);

        ChatMessage late;
        late.fingerprint = QStringLiteral("late");
        late.fromUid = QStringLiteral("u2");
        late.toId = kMe;
        late.content = QStringLiteral("stored behind the page's back");
        late.time = QDateTime::fromMSecsSinceEpoch(h->clockMs);
        h->wait(h->database->insertMessage(late));
        s().notifyListeners(SessionServices::Everything & ~unsigned(SessionServices::Messages));
        QTest::qWait(50);
        QCOMPARE(page->messages().size(), 2);

        s().noteMessagesChanged();
        QTRY_COMPARE(page->messages().size(), 3);
    }

    // A chat opened as its first message lands: the message arrives while
    // the page's first read is still on its way (or between reads), and is
    // in the chat once the reads are done, with no later change needed.
    void messageLandingWhileTheChatOpensIsShown_data()
    {
        QTest::addColumn<int>("readDelayMs");
        QTest::newRow("while the first read waits") << 200;
        QTest::newRow("reads answered at once") << 0;
    }
    void messageLandingWhileTheChatOpensIsShown()
    {
        QFETCH(int, readDelayMs);
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        SessionServices *session = &s();
        int reads = 0;
        auto pending = std::make_shared<int>(0); // reads not come back yet
        page->openConversation = [session, readDelayMs, &reads, pending](Conversation c) -> QCoro::Task<QList<ChatMessage>> {
            ++reads;
            ++*pending;
            return [](SessionServices *session, Conversation c, int delayMs,
                      std::shared_ptr<int> pending) -> QCoro::Task<QList<ChatMessage>> {
                QList<ChatMessage> list = co_await session->conversations().openConversation(c);
                co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
                --*pending;
                co_return list;
            }(session, std::move(c), readDelayMs, pending);
        };
        show(page);
        QTRY_COMPARE(reads, 1);
        h->wait(s().receive().onImMessage(QStringLiteral("first"), QStringLiteral("u2"),
                                          body(QStringLiteral("u2"), kMe, QStringLiteral("hi, it's Bob")), 3));
        QTRY_VERIFY(!page->loading());
        QTRY_COMPARE(page->messages().size(), 1);
        QCOMPARE(page->messages().first().fingerprint, QStringLiteral("first"));
        QTRY_VERIFY(page->list()->rowFor(QStringLiteral("first")));
        QCOMPARE(s().conversations().list().first().unread, 0);

        // Her reply joins it, from the send's return and the read after it alike.
        h->clockMs += 1000;
        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("hi Bob"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(page->messages().size(), 2);
        QTRY_COMPARE(*pending, 0); // reads under way have come back
        QCoreApplication::processEvents();
        QCOMPARE(page->messages().size(), 2);
        QCOMPARE(page->messages().first().fingerprint, QStringLiteral("first"));
        QCOMPARE(page->messages().last().content, QStringLiteral("hi Bob"));
    }

    // The link came back and the offline messages were read (a re-login):
    // those of the open chat show in it, read.
    void offlineMessagesShowInTheOpenChat()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->bodyState(), QStringLiteral("empty"));
        Json queued = Json::array();
        queued.push_back(Json{{"chat_type", "0"}, {"msg_type", "0"}, {"msg_content", "while you were away"},
                              {"msg_content2", "away-1"}, {"user_uid", "u2"}, {"friend_user_uid", kMe.toStdString()},
                              {"history_time2", std::to_string(h->clockMs)}});
        h->rest->onEnvelope(1008, 4, 8, FakeRestServer::envelopeReply(true, qv::json::dump(queued)));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        QTRY_COMPARE(page->messages().size(), 1);
        QCOMPARE(page->messages().first().fingerprint, QStringLiteral("away-1"));
        QCOMPARE(page->bodyState(), QStringLiteral("list"));
        QCOMPARE(h->conversation(AlarmType::Single, QStringLiteral("u2"))->unread, 0);
    }

    // Signing in again from the connection icon starts the session without
    // an open chat: the chat on screen becomes the open one again, so what
    // arrives shows in it and what is typed goes out.
    void signInAgainKeepsTheChatOnScreenOpen()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        QVERIFY(h->wait(s().lifecycle().reconnect()));
        QTRY_COMPARE(s().conversations().activeConversationId(), std::optional<QString>(QStringLiteral("u2")));
        h->wait(s().receive().onImMessage(QStringLiteral("after"), QStringLiteral("u2"),
                                          body(QStringLiteral("u2"), kMe, QStringLiteral("are you back?")), 3));
        QTRY_COMPARE(page->messages().size(), 1);
        h->clockMs += 1000;
        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("yes"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(page->messages().size(), 2);
        QCOMPARE(page->messages().last().content, QStringLiteral("yes"));
    }

    void deletedElsewhere()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        seed(QStringLiteral("u2"), 2);
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        QVERIFY(page->composer()->isVisible());
        h->wait(s().conversations().deleteConversation(bob));
        QCOMPARE(page->bodyState(), QStringLiteral("deleted"));
        QVERIFY(!page->composer()->isVisible());

        // Bob writes again: the chat starts anew on the page still shown,
        // with his message in it (and read), not the history deleted before.
        h->wait(s().receive().onImMessage(QStringLiteral("anew"), QStringLiteral("u2"),
                                          body(QStringLiteral("u2"), kMe, QStringLiteral("me again")), 3));
        QTRY_COMPARE(page->messages().size(), 1);
        QCOMPARE(page->messages().first().fingerprint, QStringLiteral("anew"));
        QCOMPARE(page->bodyState(), QStringLiteral("list"));
        QVERIFY(page->composer()->isVisible());
        QCOMPARE(s().conversations().activeConversationId(), std::optional<QString>(QStringLiteral("u2")));
        QCOMPARE(h->conversation(AlarmType::Single, QStringLiteral("u2"))->unread, 0);
    }

    // Right click on an avatar: a stranger in a group offers the mention, a
    // friend in a group both entries, the peer of a friend chat the profile.
    void avatarMenu_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("stranger in a group") << true << "u9" << false << QStringList{"mention"};
        QTest::newRow("friend in a group") << true << "u2" << false << QStringList{"mention", "profile"};
        QTest::newRow("friend chat peer") << false << "u2" << false << QStringList{"profile"};
        QTest::newRow("stranger, friend chat") << false << "u9" << false << QStringList{};
        QTest::newRow("own message") << true << "u1" << true << QStringList{};
    }
    void avatarMenu()
    {
        QFETCH(bool, group);
        QFETCH(QString, sender);
        QFETCH(bool, outgoing);
        QFETCH(QStringList, keys);
        FriendEntity bob;
        bob.userUid = QStringLiteral("u2");
        bob.nickname = QStringLiteral("Bob");
        s().roster().setRoster({bob}, {});
        const Conversation c = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        page = std::make_unique<ChatPage>(nullptr, s(), c);
        std::optional<FriendEntity> opened;
        page->onOpenFriendProfile = [&opened](const FriendEntity &f) { opened = f; };
        ChatMessage m;
        m.fingerprint = QStringLiteral("fp");
        m.fromUid = sender;
        m.chatType = group ? ChatType::Group : ChatType::Single;
        m.toId = group ? QStringLiteral("g1") : kMe;
        m.isOutgoing = outgoing;
        m.nickName = QStringLiteral(" Sender ");
        QCOMPARE(page->avatars().keysFor(m), keys);
        if (keys.contains(QStringLiteral("mention"))) {
            page->avatars().run(m, QStringLiteral("mention"));
            QCOMPARE(page->composer()->text(), QStringLiteral("@Sender "));
            QCOMPARE(page->composer()->panels().atBlocks().first().uid, sender);
        }
        if (keys.contains(QStringLiteral("profile"))) {
            page->avatars().run(m, QStringLiteral("profile"));
            QVERIFY(opened);
            QCOMPARE(opened->userUid, QStringLiteral("u2"));
        }
        // Without a profile to open, no "View profile".
        page->onOpenFriendProfile = nullptr;
        QVERIFY(!page->avatars().keysFor(m).contains(QStringLiteral("profile")));
    }

    // Actions with nothing behind them are not offered; each appears once
    // its hook is set.
    void unavailableActionsHidden()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        const QStringList actions{"chat-header-profile", "chat-header-voice-call", "chat-header-video-call"};
        for (const bool hooked : {false, true}) {
            page = std::make_unique<ChatPage>(nullptr, s(), bob);
            if (hooked) {
                page->onOpenFriendProfile = [](const FriendEntity &) {};
                page->onCall = [](bool, const QString &, const QString &) {};
            }
            show(page);
            QTRY_VERIFY(!page->loading());
            for (const QString &name : actions)
                QCOMPARE(page->header()->button(name)->isVisible(), hooked);
            QCOMPARE(page->composer()->findChild<QWidget *>(QStringLiteral("composer-voice-call"))->isVisible(), hooked);
            QCOMPARE(page->header()->findChild<QWidget *>(QStringLiteral("chat-header-peer"))->cursor().shape(),
                     hooked ? Qt::PointingHandCursor : Qt::ArrowCursor);
            QVERIFY(page->header()->button(QStringLiteral("chat-header-search"))->isVisible());
        }
    }

    // A tapped picture opens the viewer over every picture of the list.
    void imageViewerOverAllPictures()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        QList<ChatMessage> stored = seed(QStringLiteral("u2"), 4);
        for (int i : {0, 2, 3}) {
            ChatMessage picture = stored[i];
            picture.fingerprint += QStringLiteral("-pic");
            picture.msgType = MessageType::Image;
            picture.content = QStringLiteral("p%1.jpg").arg(i);
            h->wait(h->database->insertMessage(picture));
        }
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        QList<ChatMessage> shown;
        int start = -1;
        page->onOpenImages = [&](const QList<ChatMessage> &images, int index) {
            shown = images;
            start = index;
        };
        show(page);
        QTRY_VERIFY(!page->loading());
        ChatMessage tapped;
        for (const ChatMessage &m : page->messages())
            if (m.content == QLatin1String("p2.jpg"))
                tapped = m;
        page->openImage(tapped);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(start, 1);
        QCOMPARE(shown[start].content, QStringLiteral("p2.jpg"));
        ChatMessage unknown = tapped;
        unknown.fingerprint = QStringLiteral("gone");
        start = -1;
        page->openImage(unknown);
        QCOMPARE(start, -1);

        // Without a hook of the shell the viewer page opens over the window.
        auto plain = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(plain);
        QTRY_VERIFY(!plain->loading());
        plain->openImage(tapped);
        auto *viewer = plain->window()->findChild<ImageViewerPage *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->index(), 1);
    }
    // A refused send's line belongs to its chat and to what it tells: another
    // chat does not show it and opening one drops it, it reads in the language
    // of the moment, and it goes once the user is a member again, when the
    // list keeps its newest lines in sight over the composer that came back.
    void errorLineStaysWithItsChat()
    {
        const Conversation team = teamConversation();
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        groupLinesFromOthers(40);
        page = std::make_unique<ChatPage>(nullptr, s(), team);
        show(page);
        QTRY_VERIFY(!page->loading());
        auto *line = page->findChild<AppLabel *>(QStringLiteral("chat-error-line"));
        QVERIFY(line);
        const auto refuse = [&] {
            QVERIFY(!h->wait(s().messages().sendText(QStringLiteral("anyone?"))));
            QTRY_VERIFY(line->isVisible());
            QCOMPARE(line->plainText(), AppStrings::s(QStringLiteral("chat.groupLeft")));
        };

        groupsAre(QString()); // removed
        QTRY_VERIFY(!page->composer()->isVisible());
        refuse();
        if (QTest::currentTestFailed())
            return;
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("zh"));
        QCOMPARE(line->plainText(), AppStrings::text(QStringLiteral("zh"), QStringLiteral("chat.groupLeft")));
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        QCOMPARE(line->plainText(), AppStrings::text(QStringLiteral("en"), QStringLiteral("chat.groupLeft")));

        page->setConversation(bob);
        QVERIFY(line->plainText().isEmpty());
        QTRY_VERIFY(!page->loading());
        QVERIFY(!s().signIn().lastError());
        QVERIFY(!line->isVisible());
        page->setConversation(team);
        QTRY_VERIFY(!page->loading());
        QVERIFY(!line->isVisible());

        refuse();
        if (QTest::currentTestFailed())
            return;
        groupsAre(QStringLiteral("Team")); // invited back
        QTRY_VERIFY(page->composer()->isVisible());
        QScrollBar *bar = page->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QTRY_VERIFY(!line->isVisible());
        QVERIFY(!s().signIn().lastError());
    }

    // Removed from the group with its chat open at its newest lines, the user
    // sends at once: the server refuses the message, the composer gives way
    // to the read-only bar and the error line, and the list still ends with
    // that message and its failed mark.
    void refusedSendStaysInSightAsTheChatTurnsReadOnly()
    {
        const Conversation team = teamConversation();
        groupLinesFromOthers(40);
        page = std::make_unique<ChatPage>(nullptr, s(), team);
        show(page);
        QTRY_VERIFY(!page->loading());
        QScrollBar *bar = page->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());

        h->refuseChatPackets(ImRefusal::NotAMember);
        ComposerTextEdit *field = page->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("still here?"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(!page->composer()->isVisible());
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("chat-readonly-notice"))->isVisible());
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("chat-error-line"))->isVisible());
        QTRY_COMPARE(page->messages().size(), 41);
        const ChatMessage sent = page->messages().last();
        QCOMPARE(sent.content, QStringLiteral("still here?"));
        ChatMessageRow *row = page->list()->rowFor(sent.fingerprint);
        QTRY_VERIFY(row && row->findChild<QWidget *>(QStringLiteral("image-upload-side-status")));
        QTest::qWait(100); // what the change set going has run
        const QWidget *view = page->list()->viewport();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(row->mapTo(view, QPoint(0, row->height())).y() <= view->height());
    }

    // A file whose upload failed is retried in the same run by a click on its
    // bubble: it goes up and out, its failed mark goes, and so does the
    // upload's error line.
    void failedFileRetriedByAClick()
    {
        // The composer stages its copies in the temporary folder it finds when
        // it is built: one of the test's own.
        const qv::test::OwnTemporaryFolder tmp;
        QVERIFY(tmp.isValid());
        h->quickMessages();
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());
        const QString path = h->dir.filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the notes");
        file.close();
        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{500, "down"});
        page->composer()->attachments().pickFiles = [path](bool) -> QCoro::Task<QList<PickedFile>> {
            co_return QList<PickedFile>{{QStringLiteral("notes.txt"), path, std::nullopt}};
        };
        page->composer()->attachments().pickAndSend(false);
        auto *line = page->findChild<AppLabel *>(QStringLiteral("chat-error-line"));
        QTRY_VERIFY(line->isVisible());
        QTRY_COMPARE(page->messages().size(), 1);
        const ChatMessage failed = page->messages().last();
        QVERIFY(s().messages().uploadFailedOf(failed.fingerprint));
        ChatMessageRow *row = nullptr;
        QTRY_VERIFY((row = page->list()->rowFor(failed.fingerprint)) && row->findChild<QWidget *>(QStringLiteral("file-send-failed")));

        h->rest->onUpload(QStringLiteral("BigFileUploader"), FakeRestServer::Reply{200, "ok", 0, "text/plain"});
        const int uploads = int(h->rest->uploads().size());
        QTest::mouseClick(row->findChild<QWidget *>(QStringLiteral("chat-file-body")), Qt::LeftButton);
        QTRY_COMPARE(int(h->rest->uploads().size()), uploads + 1);
        QTRY_VERIFY(!s().messages().uploadFailedOf(failed.fingerprint));
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        QTRY_VERIFY(!line->isVisible());
    }

    // A group renamed while its chat is open, then left: the header keeps the
    // name the group goes by now, not the one it had when the chat opened.
    void titleAfterRenameAndLeaving()
    {
        const Conversation team = teamConversation();
        page = std::make_unique<ChatPage>(nullptr, s(), team);
        QString shown;
        page->onOpenGroupInfo = [&](const QString &, const QString &title) { shown = title; };
        show(page);
        QTRY_VERIFY(!page->loading());
        QCOMPARE(page->header()->title(), QStringLiteral("Team"));
        groupsAre(QStringLiteral("Team Q"));
        QTRY_COMPARE(page->header()->title(), QStringLiteral("Team Q"));
        groupsAre(QString());
        QTRY_VERIFY(!page->composer()->isVisible());
        QCOMPARE(page->header()->title(), QStringLiteral("Team Q"));
        page->openPeerProfile();
        QCOMPARE(shown, QStringLiteral("Team Q"));
    }

    // The menu's snack bars sit over the list, clear of the composer's
    // buttons; "Save as" shows "Saving…" only until its dialog opens, and
    // "Saved" after the copy.
    void snackBarsClearOfTheComposer()
    {
        const Conversation bob = friendConversation(QStringLiteral("u2"), QStringLiteral("Bob"));
        QTemporaryDir dir;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir.filePath(QStringLiteral("pic.png"))));
        ChatMessage picture = seed(QStringLiteral("u2"), 1).first();
        picture.msgType = MessageType::Image;
        picture.content = QStringLiteral("pic.png");
        picture.localPath = dir.filePath(QStringLiteral("pic.png"));
        page = std::make_unique<ChatPage>(nullptr, s(), bob);
        show(page);
        QTRY_VERIFY(!page->loading());

        h->wait(page->menu()->run(QStringLiteral("favorite"), picture));
        AppSnackBar *bar = snackBar();
        QVERIFY(bar);
        QCOMPARE(bar->text(), AppStrings::s(QStringLiteral("chat.favorited")));
        QVERIFY(clearOfComposer(bar));

        QPointer<QFileDialog> dialog;
        QString barWhileAsked;
        const QString target = dir.filePath(QStringLiteral("copy.png"));
        h->wait(page->menu()->run(QStringLiteral("saveAs"), picture));
        QTRY_VERIFY((dialog = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    return d;
            return static_cast<QFileDialog *>(nullptr);
        }()));
        if (AppSnackBar *asking = snackBar())
            barWhileAsked = asking->text();
        QCOMPARE(barWhileAsked, QString());
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog.data())->done(QDialog::Accepted);
        QTRY_VERIFY(QFileInfo::exists(target));
        QTRY_VERIFY(snackBar() && snackBar()->text() == AppStrings::s(QStringLiteral("chat.saved")));
        QVERIFY(clearOfComposer(snackBar()));
    }
};

QV_TEST_MAIN(TestChatPage)

} // namespace tst_chat_page

#include "tst_chat_page.moc"
