/*
 * Checks what a signed-in session does with incoming instant messages: what it stores,
 * acknowledges, counts as unread, announces and refuses. Tests mostly hand a packet's fields
 * straight to the receive service and then read the effects from the database, the conversation
 * list, the recorded notifications and the log lines. The acknowledgement test goes through the
 * fake message server's socket instead, and the roster, group and offline tests prepare replies on
 * the fake REST server first. The signed-in user is u1 throughout. Each test gets a new harness,
 * so fingerprints, clock changes and mutes do not carry over.
 */
#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/models/image_album.h"
#include "testutil/test_main.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace tst_receive_service {

namespace {

// Builds the message text that travels inside a packet: f is the sender, t the receiver or group,
// ty the message kind and m the content. Keys in extra are written last, so they add to these four
// or replace them.
QString body(const QString &f, const QString &t, int ty, const QString &m, const Json &extra = Json::object())
{
    Json b = Json::object();
    b["f"] = qv::json::utf8(f);
    b["t"] = qv::json::utf8(t);
    b["ty"] = ty;
    b["m"] = qv::json::utf8(m);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        b[it.key()] = it.value();
    return qv::json::dumpText(b);
}

// Content of a recall (ty 91) or a delete (ty 92): uid is the one asking and fp the fingerprint of
// the message to remove. The result goes into body() as m, so it is JSON text inside JSON text.
QString revokeBody(const QString &uid, const QString &fp)
{
    return qv::json::dumpText(Json{{"uid", qv::json::utf8(uid)}, {"nickName", "n"}, {"fpForMessage", qv::json::utf8(fp)}});
}

} // namespace

// The base class supplies the harness h and the session s(). Qt Test runs each private slot as a
// test and feeds it the rows of the slot with the same name plus _data, so the two names must
// change together.
class TestReceiveService : public SessionTestCase
{
    Q_OBJECT
private:
    // Gives -1 when the list has no such conversation, so a comparison with 0 also proves that the
    // conversation is listed.
    int unreadOf(int alarmType, const QString &id) const
    {
        for (const Conversation &c : h->session->conversations().list())
            if (c.alarmType == alarmType && c.dataId == id)
                return c.unread;
        return -1;
    }
    // An unlisted conversation and one with an empty last line both give an empty string, so
    // compare the result with text that is not empty.
    QString lastContentOf(int alarmType, const QString &id) const
    {
        for (const Conversation &c : h->session->conversations().list())
            if (c.alarmType == alarmType && c.dataId == id)
                return c.lastContent;
        return {};
    }
    // Skips the socket and waits for the handler to finish, so a test can check the stored rows on
    // the next line. The arguments from and typeu belong to the packet, while content carries its
    // own sender and kind; tests make the two disagree on purpose.
    void receive(const QString &fp, const QString &from, const QString &content, int typeu)
    {
        h->wait(s().receive().onImMessage(fp, from, content, typeu));
    }

private slots:
    // A failed QVERIFY here makes Qt Test skip the test function, so the tests can use h and the
    // session without checking them.
    void init()
    {
        QVERIFY(startSignedIn());
        h->quickMessages();
    }
    void cleanup() { h.reset(); }

    // --- receiving ----------------------------------------------------------------

    // The rows of packets that arrive in one read are committed (another
    // connection to the file sees them) when the server has their
    // acknowledgements; each is counted once.
    void storedBeforeAcknowledged()
    {
        // A second connection does not see rows of a transaction the first one still holds open.
        // Asking through the session's own connection would find them too early and prove nothing.
        qv::sqlite::Database other;
        QVERIFY(other.open(*h->database->filePathFor(*h->database->currentUid())));
        // The statement is prepared anew for each question and ends with it, so no read stays open
        // between two acknowledgements to pin an older view of the file.
        const auto committed = [&other](const QString &fp) {
            qv::sqlite::Statement st = other.prepare("SELECT 1 FROM messages WHERE fingerprint = ?");
            st.bind(1, fp);
            return st.step() == qv::sqlite::Statement::Step::Row;
        };
        QStringList fps;
        // The five frames are joined and sent with one call, so that the client can meet several
        // packets in one read, which is the case under test.
        QByteArray burst;
        for (int i = 0; i < 5; ++i) {
            fps.append(QStringLiteral("fp-ack-%1").arg(i));
            const Json packet = FakeImServer::makePacket(
                2, body(QStringLiteral("u2"), QStringLiteral("u1"), 0, QStringLiteral("hi %1").arg(i)),
                QStringLiteral("u2"), QStringLiteral("u1"), fps.last(), true, 3);
            burst += FakeImServer::frame(QByteArray::fromStdString(qv::json::dump(packet)));
        }
        QStringList acked;
        QStringList committedAtAck;
        // The check has to run inside this handler, at the moment an acknowledgement arrives. Made
        // after the loop, it would find the rows even if they had been committed late.
        connect(h->im.get(), &FakeImServer::packetReceived, this, [&](const Json &p) {
            // Only packets of type 4 are acknowledgements; their dataContent is the fingerprint
            // being acknowledged.
            if (p.value("type", 0) != 4)
                return;
            const QString fp = QString::fromStdString(p.value("dataContent", std::string()));
            acked.append(fp);
            if (committed(fp))
                committedAtAck.append(fp);
        });
        QVERIFY(h->im->sendRaw(burst));
        QTRY_COMPARE(acked.size(), fps.size());
        // Comparing whole lists checks the order as well, and shows that no fingerprint was
        // acknowledged twice up to this point.
        QCOMPARE(acked, fps);
        QCOMPARE(committedAtAck, fps);
        QCOMPARE(unreadOf(AlarmType::Single, QStringLiteral("u2")), 5);
        QVERIFY(!h->logLines.join(QLatin1Char('\n')).contains(QStringLiteral("not committed")));
    }

    void dispatchByTypeu_data()
    {
        // Every row sends the same body under another typeu, so the outcome depends on that number
        // alone.
        QTest::addColumn<int>("typeu");
        QTest::addColumn<bool>("storedExpected");
        QTest::newRow("chat 3") << 3 << true;
        QTest::newRow("group 45") << 45 << true;
        QTest::newRow("group send 44 ignored") << 44 << false;
        QTest::newRow("62 ignored") << 62 << false;
        QTest::newRow("friend request 5 not stored") << 5 << false;
        QTest::newRow("friend accepted 8 not stored") << 8 << false;
        QTest::newRow("call signal 31") << 31 << false;
    }
    void dispatchByTypeu()
    {
        QFETCH(int, typeu);
        QFETCH(bool, storedExpected);
        const QString secret = QStringLiteral("secret-words");
        // The spy must exist before the packet is delivered, since it records only signals emitted
        // after its creation.
        QSignalSpy requests(&s().roster(), &RosterService::friendRequestsChanged);
        receive(QStringLiteral("fp-d"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("g1"), 0, secret),
                typeu);
        QCOMPARE(h->stored(QStringLiteral("fp-d")).has_value(), storedExpected);
        // A friend command is not a message: it tells the pages to read the
        // requests (and the roster) again.
        const bool friendCommand = typeu == 5 || typeu == 8;
        QCOMPARE(requests.size(), friendCommand ? 1 : 0);
        // Only the rows 44 and 62 get here: these must leave a log line naming the ignored number.
        // The call signal and the friend commands are not stored either, but no such line is asked
        // of them.
        if (!storedExpected && typeu != 31 && !friendCommand) {
            QVERIFY(std::any_of(h->logLines.cbegin(), h->logLines.cend(), [&](const QString &l) {
                return l.contains(QStringLiteral("ignore typeu=%1").arg(typeu));
            }));
        }
        // Holds for each row, stored or not: the text of a message must not reach the log.
        QVERIFY(!h->leaked(secret));
    }

    // The sender named in the body has to agree with the packet's sender. Here the packet comes
    // from u2 while the body claims u3, so nothing is stored.
    void forgedSenderDropped()
    {
        receive(QStringLiteral("fp-f"), QStringLiteral("u2"), body(QStringLiteral("u3"), QStringLiteral("u1"), 0,
                                                                   QStringLiteral("x")), 3);
        QVERIFY(!h->stored(QStringLiteral("fp-f")));
        // The server may relay the user's own message from another device.
        receive(QStringLiteral("fp-own"), QStringLiteral("0"), body(QStringLiteral("u1"), QStringLiteral("u2"), 0,
                                                                    QStringLiteral("x")), 3);
        const auto own = h->stored(QStringLiteral("fp-own"));
        QVERIFY(own && own->isOutgoing && own->toId == QStringLiteral("u2"));
        // The count is 0 and not -1: the relayed copy puts the chat in the list but adds nothing
        // unread.
        QCOMPARE(unreadOf(AlarmType::Single, QStringLiteral("u2")), 0);
    }

    void duplicateCountedOnce()
    {
        // Both deliveries use this same content and the fingerprint fp-dup, as when a server
        // repeats a packet.
        const QString content = body(QStringLiteral("u2"), QStringLiteral("u1"), 0, QStringLiteral("x"));
        // A received message tells the list and the message listeners, not
        // the upload ones.
        QSignalSpy messages(&h->session->conversations(), &ConversationService::messagesChanged);
        QSignalSpy list(&h->session->conversations(), &ConversationService::conversationsChanged);
        QSignalSpy uploads(&s().messages(), &MessageService::uploadsChanged);
        receive(QStringLiteral("fp-dup"), QStringLiteral("u2"), content, 3);
        // The signals are counted after the first delivery only; the second is judged by the
        // unread count and the notifications, which must both stay at 1.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(list.size(), 1);
        QCOMPARE(uploads.size(), 0);
        receive(QStringLiteral("fp-dup"), QStringLiteral("u2"), content, 3);
        QCOMPARE(unreadOf(AlarmType::Single, QStringLiteral("u2")), 1);
        QCOMPARE(h->notifications.size(), 1);
    }

    // A live one-to-one body carries no nickname: a friend's message is named
    // from the roster; a name the body gives wins; a stranger stays unnamed.
    void friendMessageNamedFromRoster()
    {
        // The friend has both a nickname and a remark, so the test can tell which of them ends up
        // on the message.
        Json bob = Json::object();
        bob["user_uid"] = "u2";
        bob["nickname"] = "Bob";
        bob["remark"] = "Bobby";
        // The reply has to be in place before the refresh, which reads the friends from it.
        h->rest->onEnvelope(1008, 2, 7, FakeRestServer::envelopeReply(true, Json::array({bob})));
        h->wait(s().lifecycle().refreshRosterAndOffline());
        QCOMPARE(s().roster().friends().size(), 1);

        receive(QStringLiteral("n-1"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 0,
                                                                  QStringLiteral("x")), 3);
        // The nickname Bob is stored, not the user's private remark Bobby.
        QCOMPARE(h->stored(QStringLiteral("n-1"))->nickName, std::optional<QString>(QStringLiteral("Bob")));
        QCOMPARE(s().roster().friends().first().nickname, QStringLiteral("Bob"));

        // The same sender now gives a name in the body, and Robert is stored although the roster
        // still says Bob.
        const Json named{{"nickName", "Robert"}};
        receive(QStringLiteral("n-2"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 0,
                                                                  QStringLiteral("x"), named), 3);
        QCOMPARE(h->stored(QStringLiteral("n-2"))->nickName, std::optional<QString>(QStringLiteral("Robert")));

        receive(QStringLiteral("n-3"), QStringLiteral("u3"), body(QStringLiteral("u3"), QStringLiteral("u1"), 0,
                                                                  QStringLiteral("x")), 3);
        // Accepts both a missing and an empty name, since either leaves the stranger unnamed.
        QVERIFY(h->stored(QStringLiteral("n-3"))->nickName.value_or(QString()).isEmpty());
    }

    // An at list holding 0 marks the group for the user although it does not contain their uid.
    // The mark is kept under the key 9: followed by the group id.
    void groupMentions()
    {
        const Json at{{"at", Json::array({"0"})}, {"nickName", "m1"}};
        receive(QStringLiteral("g-1"), QStringLiteral("m1"), body(QStringLiteral("m1"), QStringLiteral("g1"), 0,
                                                                  QStringLiteral("x"), at), 45);
        QVERIFY(s().conversations().atMeKeys().contains(QStringLiteral("9:g1")));
        QCOMPARE(h->notifications.size(), 1);
        // A group notification puts the sender's name before the text, here m1 and x.
        QCOMPARE(h->notifications.first().body, QStringLiteral("m1: x"));
        // The same at list in the user's own relayed message must not mark g2: nobody is alerted
        // by their own words.
        receive(QStringLiteral("g-2"), QStringLiteral("0"), body(QStringLiteral("u1"), QStringLiteral("g2"), 0,
                                                                 QStringLiteral("x"), at), 45);
        QVERIFY(!s().conversations().atMeKeys().contains(QStringLiteral("9:g2")));
        QCOMPARE(h->notifications.size(), 1); // no notification of the user's own copy
    }

    // A message of a group the roster does not list yet (the user was just
    // added) reads the group list again, once in the throttle period, and
    // the chat takes the group's name instead of its number.
    void messageOfANewGroupNamesItsChat()
    {
        // The prepared list holds g9 only. That is why g8, used further down, stays unknown even
        // after the list has been read again.
        h->rest->onEnvelope(1016, 25, 7, FakeRestServer::envelopeReply(
                                             true, Json::array({Json{{"g_id", "g9"}, {"g_name", "New crew"}}})));
        const auto title = [this] {
            for (const Conversation &c : s().conversations().list())
                if (c.alarmType == AlarmType::Group && c.dataId == QStringLiteral("g9"))
                    return c.title;
            return QString();
        };
        // Counts the group list requests the fake server has seen so far.
        const auto loads = [this] { return int(h->rest->envelopes(1016, 25, 7).size()); };
        // Taken as a baseline, because the list may already have been requested before this point;
        // the checks below look at the difference.
        const int before = loads();
        receive(QStringLiteral("ng-1"), QStringLiteral("m1"), body(QStringLiteral("m1"), QStringLiteral("g9"), 0,
                                                                   QStringLiteral("hi all")), 45);
        // Polls, because the name may arrive only after receive() has returned.
        QTRY_COMPARE(title(), QStringLiteral("New crew"));
        QCOMPARE(loads(), before + 1);
        receive(QStringLiteral("ng-2"), QStringLiteral("m1"), body(QStringLiteral("m1"), QStringLiteral("g9"), 0,
                                                                   QStringLiteral("again")), 45);
        receive(QStringLiteral("ng-3"), QStringLiteral("m1"), body(QStringLiteral("m1"), QStringLiteral("g8"), 0,
                                                                   QStringLiteral("elsewhere")), 45);
        // Two more messages cause one more request in total: ng-2 needs none and ng-3 asks for g8.
        QTRY_COMPARE(loads(), before + 2); // g9 is known now; g8 is looked up once
        receive(QStringLiteral("ng-4"), QStringLiteral("m1"), body(QStringLiteral("m1"), QStringLiteral("g8"), 0,
                                                                   QStringLiteral("still")), 45);
        // Leaves an unwanted request time to reach the server. Without the pause the count could
        // be compared before that request had arrived, and the test would pass wrongly.
        QTest::qWait(100);
        QCOMPARE(loads(), before + 2);
    }

    // The open conversation is reloaded, not counted; a muted one is counted
    // but not announced.
    void activeAndMuted()
    {
        // Makes u2 the open chat, so the message that follows counts as read at once.
        s().conversations().setActiveConversation(QStringLiteral("u2"), ChatType::Single);
        const int revision = s().conversations().revision();
        receive(QStringLiteral("a1"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 0,
                                                                 QStringLiteral("x")), 3);
        QCOMPARE(unreadOf(AlarmType::Single, QStringLiteral("u2")), 0);
        // The revision grows by exactly one, which is the sign to reload the open chat.
        QCOMPARE(s().conversations().revision(), revision + 1);
        QCOMPARE(h->notifications.size(), 1);
        // A message for the open chat still raises a notification, but a marked one, so its
        // consumer can treat it differently.
        QVERIFY(h->notifications.first().activeConversation);
        // The mute is set before the message arrives, as the notification is decided on receipt.
        h->mutes->setMuted(AlarmType::Single, QStringLiteral("u3"), true);
        receive(QStringLiteral("a2"), QStringLiteral("u3"), body(QStringLiteral("u3"), QStringLiteral("u1"), 0,
                                                                 QStringLiteral("x")), 3);
        QCOMPARE(unreadOf(AlarmType::Single, QStringLiteral("u3")), 1);
        QCOMPARE(h->notifications.size(), 1);
        // The muted chat holds one unread message, yet the total stays 0: muted chats are left out
        // of it, and the open chat has none.
        QCOMPARE(s().conversations().unreadTotal(), 0);
    }

    // Follows message m1 through refused and accepted removals. Kind 92 deletes and leaves no row
    // of its own, while kind 91 recalls and leaves a notice under the fingerprint of the command.
    void revokeAndDeleteRights()
    {
        receive(QStringLiteral("m1"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 0,
                                                                 QStringLiteral("x")), 3);
        QVERIFY(h->stored(QStringLiteral("m1")));
        // Another peer cannot take it back, by delete or by revoke notice.
        receive(QStringLiteral("c1"), QStringLiteral("u3"), body(QStringLiteral("u3"), QStringLiteral("u1"), 92,
                                                                 revokeBody(QStringLiteral("u3"), QStringLiteral("m1"))), 3);
        receive(QStringLiteral("c2"), QStringLiteral("u3"), body(QStringLiteral("u3"), QStringLiteral("u1"), 91,
                                                                 revokeBody(QStringLiteral("u3"), QStringLiteral("m1"))), 3);
        QVERIFY(h->stored(QStringLiteral("m1")));
        // Its sender can; the notice is stored in the message's place (its
        // time, not the arrival's), the command never.
        const QDateTime sentAt = h->stored(QStringLiteral("m1"))->time;
        // The clock steps give each arrival its own time: with m1 at T, m2 comes at T + 30 s and
        // the recall c3 at T + 60 s. The notice must carry T, which places it before m2.
        h->clockMs += 30'000;
        receive(QStringLiteral("m2"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 0,
                                                                 QStringLiteral("later")), 3);
        h->clockMs += 30'000;
        receive(QStringLiteral("c3"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 91,
                                                                 revokeBody(QStringLiteral("u2"), QStringLiteral("m1"))), 3);
        QVERIFY(!h->stored(QStringLiteral("m1")));
        QVERIFY(h->stored(QStringLiteral("c3")));
        QCOMPARE(h->stored(QStringLiteral("c3"))->time, sentAt);
        // The list shows the chat's last line: the message after the recalled one, not the notice above it.
        QCOMPARE(lastContentOf(AlarmType::Single, QStringLiteral("u2")), QStringLiteral("later"));
        // With nothing after the recalled message, the notice is the last line.
        receive(QStringLiteral("c5"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 91,
                                                                 revokeBody(QStringLiteral("u2"), QStringLiteral("m2"))), 3);
        QVERIFY(h->stored(QStringLiteral("c5")));
        QCOMPARE(lastContentOf(AlarmType::Single, QStringLiteral("u2")),
                 ChatMessage::previewFor(*h->stored(QStringLiteral("c5")), QStringLiteral("u1")));
        // A notice can itself be deleted by its sender, through the fingerprint it was stored
        // under. The delete command c4 leaves no row.
        receive(QStringLiteral("c4"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 92,
                                                                 revokeBody(QStringLiteral("u2"), QStringLiteral("c3"))), 3);
        QVERIFY(!h->stored(QStringLiteral("c3")));
        QVERIFY(!h->stored(QStringLiteral("c4")));
    }

    // The rows lie on both sides of the limit: a gap of 60 s makes the second record a repeat, and
    // 100 s makes it a new one.
    void callRecordDedupe_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<bool>("secondStored");
        QTest::newRow("60 s") << qint64(60'000) << false;
        QTest::newRow("100 s") << qint64(100'000) << true;
    }
    void callRecordDedupe()
    {
        QFETCH(qint64, gapMs);
        QFETCH(bool, secondStored);
        // Both packets carry this same record under different fingerprints, so the check on
        // repeated fingerprints cannot be what drops the second.
        const QString rec = QStringLiteral(R"({"voipType":0,"recordType":3,"duration":5})");
        receive(QStringLiteral("v1"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 9, rec), 3);
        h->clockMs += gapMs;
        receive(QStringLiteral("v2"), QStringLiteral("u2"), body(QStringLiteral("u2"), QStringLiteral("u1"), 9, rec), 3);
        QVERIFY(h->stored(QStringLiteral("v1")));
        QCOMPARE(h->stored(QStringLiteral("v2")).has_value(), secondStored);
        // The call controller's local record follows the same rule.
        h->wait(s().callRecords().recordVoipLocally(VoipRecordMeta::tryParse(rec), QStringLiteral("u2")));
        const auto recent = h->wait(h->database->loadMessages(ChatType::Single, 30, QStringLiteral("u2")));
        QCOMPARE(recent->size(), secondStored ? 2 : 1);
    }

    // Both packets come from the peer u2, which is neither the server nor the user, so each must
    // leave a refusal in the log.
    void syncAcceptedOnlyFromServerOrSelf()
    {
        receive(QStringLiteral("s1"), QStringLiteral("u2"), QStringLiteral("{}"), 52);
        receive(QStringLiteral("s2"), QStringLiteral("u2"), QStringLiteral("{}"), 55);
        const auto refused = std::count_if(h->logLines.cbegin(), h->logLines.cend(), [](const QString &l) {
            return l.contains(QStringLiteral("refused: not from the server or own uid"));
        });
        QCOMPARE(refused, 2);
    }

    void offlineIngest()
    {
        // The items mix the forms the reader has to accept: numbers as text or as integers, and
        // the fingerprint under msg_content2 or under fingerprint.
        Json list = Json::array();
        list.push_back(Json{{"chat_type", "0"}, {"msg_type", "0"}, {"msg_content", "a"}, {"msg_content2", "o1"},
                            {"user_uid", "u2"}, {"friend_user_uid", "u1"}, {"history_time2", "1700000000000"}});
        // This item has no time, and its at field is text separated by commas instead of an array.
        list.push_back(Json{{"chat_type", 2}, {"msg_type", 0}, {"msg_content", "b"}, {"fingerprint", "o2"},
                            {"user_uid", "m1"}, {"group_id", "g1"}, {"group_name", "Group"}, {"at", "u1,m2"}});
        // The delete stands after the message o1 that it names, so one load has to take in the
        // message and then remove it again.
        list.push_back(Json{{"chat_type", "0"}, {"msg_type", "92"}, {"msg_content", revokeBody("u2", "o1").toStdString()},
                            {"user_uid", "u2"}, {"friend_user_uid", "u1"}});
        h->rest->onEnvelope(1008, 4, 8, FakeRestServer::envelopeReply(true, qv::json::dump(list)));
        h->wait(s().receive().loadOffline(QStringLiteral("u1")));
        QVERIFY(!h->stored(QStringLiteral("o1")));
        // Without a time of its own, the message takes the current time of the harness clock.
        QCOMPARE(h->stored(QStringLiteral("o2"))->time, QDateTime::fromMSecsSinceEpoch(h->clockMs));
        QCOMPARE(unreadOf(AlarmType::Group, QStringLiteral("g1")), 1);
        QVERIFY(s().conversations().atMeKeys().contains(QStringLiteral("9:g1")));
        // A reply that is not a list stores nothing and still finishes.
        h->rest->onEnvelope(1008, 4, 8, FakeRestServer::envelopeReply(true, Json{{"x", 1}}));
        h->wait(s().receive().loadOffline(QStringLiteral("u1")));
    }

};

QV_TEST_MAIN(TestReceiveService)

} // namespace tst_receive_service

#include "tst_receive_service.moc"
