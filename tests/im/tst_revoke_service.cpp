#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/im_codes.h"
#include "app/im/session/revoke_service.h"
#include "testutil/test_main.h"

#include <QScopeGuard>
#include <QTest>

namespace tst_revoke_service {

class TestRevokeService : public SessionTestCase
{
    Q_OBJECT
private:
    RevokeService &rs() { return s().revokes(); }

    // The user's text message `fp` of a moment ago in the group g1 (owned by
    // another member), the last of the group's chat in the list.
    ChatMessage ownGroupMessage(const QString &fp)
    {
        GroupEntity g;
        g.gId = QStringLiteral("g1");
        g.gName = QStringLiteral("G");
        g.ownerUid = QStringLiteral("u9");
        s().roster().setRoster({}, {g});
        const ChatMessage m = h->storedOutgoing(fp, 10'000, ChatType::Group, QStringLiteral("u1"), QStringLiteral("g1"));
        h->wait(s().conversations().touchConversation(false, true, QStringLiteral("g1"), m.content, m.time,
                                                      QStringLiteral("G")));
        return m;
    }

private slots:
    void init()
    {
        QVERIFY(startSignedIn());
        h->quickMessages();
    }
    void cleanup() { h.reset(); }

    void revokeWindow_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("ok");
        QTest::newRow("119 s") << qint64(119'000) << true;
        QTest::newRow("120 s") << qint64(120'000) << false;
    }
    void revokeWindow()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, ok);
        const ChatMessage m = h->storedOutgoing(QStringLiteral("r1"), ageMs);
        QCOMPARE(h->wait(rs().revokeMessage(m)), ok);
        const auto after = h->stored(QStringLiteral("r1"));
        QVERIFY(after);
        QCOMPARE(after->msgType, ok ? int(MessageType::RevokeNotice) : int(MessageType::Text));
        if (ok)
            QVERIFY(after->content.contains(QStringLiteral("\"originalContent\":\"hello\"")));
        else
            QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.revokeTooOld")));
    }

    // Deleting for everybody sends the take-back command, then drops the
    // local copy as a local delete does.
    void deleteForAllSendsCommandAndDropsCopy()
    {
        const ChatMessage own = h->storedOutgoing(QStringLiteral("d1"), 600'000);
        QVERIFY(h->wait(rs().deleteMessageForAll(own)));
        QVERIFY(!h->stored(QStringLiteral("d1")));
        QTRY_COMPARE(h->im->keptCountOfType(2), 1);
        const Json sent = h->im->keptPacketsOfType(2).first();
        const auto body = qv::json::parseObject(qv::json::qstr(sent.value("dataContent", std::string())));
        QCOMPARE(qv::json::integer(*body, {"ty"}), int(MessageType::RevokeCommand));
        QVERIFY(qv::json::text(*body, {"m"}).contains(QStringLiteral("\"fpForMessage\":\"d1\"")));
    }

    // A message the server refused reached nobody: recalling it fails with
    // the reason, sends nothing (the next packet on the link is the next
    // message) and leaves the message as it was; so too in a group the user
    // owns, where any message may be recalled at any age.
    void refusedMessageNotRecalled_data()
    {
        QTest::addColumn<int>("chatType");
        QTest::addColumn<QString>("to");
        QTest::newRow("friend") << int(ChatType::Single) << QStringLiteral("u2");
        QTest::newRow("own group") << int(ChatType::Group) << QStringLiteral("g1");
    }
    void refusedMessageNotRecalled()
    {
        QFETCH(int, chatType);
        QFETCH(QString, to);
        GroupEntity g;
        g.gId = QStringLiteral("g1");
        g.gName = QStringLiteral("G");
        g.ownerUid = QStringLiteral("u1");
        s().roster().setRoster({}, {g});
        h->refuseChatPackets(ImRefusal::UnknownReceiver);
        s().conversations().setActiveConversation(to, chatType);
        const auto refused = h->wait(s().messages().sendText(QStringLiteral("hello")));
        QVERIFY(refused);
        QTRY_VERIFY(s().messages().uploadFailedOf(refused->fingerprint));

        QVERIFY(!h->wait(rs().revokeMessage(*refused)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("chat.sendNotDelivered")));
        QCOMPARE(h->stored(refused->fingerprint).value_or(ChatMessage()).msgType, int(MessageType::Text));
        QVERIFY(h->wait(s().messages().sendText(QStringLiteral("next"))));
        QTRY_COMPARE(h->im->countOfType(2), 2);
        const Json second = h->im->packetsOfType(2).at(1);
        const auto body = qv::json::parseObject(qv::json::qstr(second.value("dataContent", std::string())));
        QCOMPARE(qv::json::integer(*body, {"ty"}), int(MessageType::Text));
        QCOMPARE(qv::json::text(*body, {"m"}), QStringLiteral("next"));
    }

    // A recall or a delete for everybody in a group the server no longer
    // counts the user in, sent before the client learns of it: the link takes
    // the packet, the server refuses it (an error response naming it).
    // Refused, the message stays in the store, the chat and the list's
    // preview, and the recall's or delete's failure shows with the server's
    // words; taken, the message goes (a notice in its place for a recall).
    void takeBackDoneOnlyWhenTaken_data()
    {
        QTest::addColumn<bool>("recall");
        QTest::addColumn<bool>("refused");
        QTest::newRow("recall, taken") << true << false;
        QTest::newRow("recall, refused") << true << true;
        QTest::newRow("delete for everybody, taken") << false << false;
        QTest::newRow("delete for everybody, refused") << false << true;
    }
    void takeBackDoneOnlyWhenTaken()
    {
        QFETCH(bool, recall);
        QFETCH(bool, refused);
        const ChatMessage m = ownGroupMessage(QStringLiteral("gm1"));
        if (refused)
            h->refuseChatPackets(ImRefusal::NotAMember);
        else // an earlier take-back's failure, which a taken one ends
            s().signIn().setLastError(ErrorText{QStringLiteral("session.deleteNotTaken")}, QStringLiteral("9:g1"));
        const bool done = h->wait(recall ? rs().revokeMessage(m) : rs().deleteMessageForAll(m));
        QCOMPARE(done, !refused);
        QTRY_COMPARE(h->im->keptCountOfType(2), 1); // the link took it
        const QList<ChatMessage> chat = h->wait(h->database->loadMessages(ChatType::Group, 10, QStringLiteral("g1"))).value();
        const Conversation *listed = h->conversation(AlarmType::Group, QStringLiteral("g1"));
        QVERIFY(listed);
        if (refused) {
            QCOMPARE(h->stored(m.fingerprint).value_or(ChatMessage()).msgType, int(MessageType::Text));
            QCOMPARE(chat.size(), 1);
            QCOMPARE(chat.first().content, QStringLiteral("hello"));
            QCOMPARE(listed->lastContent, QStringLiteral("hello"));
            const AppStrings::Values values{{QStringLiteral("code"), QString::number(ImRefusal::NotAMember)},
                                            {QStringLiteral("reason"), QStringLiteral("refused")}};
            QCOMPARE(s().signIn().lastError().value_or(QString()),
                     AppStrings::f(recall ? QStringLiteral("session.revokeRefused") : QStringLiteral("session.deleteRefused"),
                                   values));
            QCOMPARE(s().signIn().lastErrorConversation().value_or(QString()), QStringLiteral("9:g1"));
            QVERIFY(!s().messages().uploadFailedOf(m.fingerprint)); // the message itself was delivered
            QVERIFY(s().roster().hasLeftGroup(QStringLiteral("g1"))); // the chat turns read-only
            return;
        }
        if (recall) {
            QCOMPARE(h->stored(m.fingerprint).value_or(ChatMessage()).msgType, int(MessageType::RevokeNotice));
            QCOMPARE(chat.size(), 1);
            QCOMPARE(chat.first().msgType, int(MessageType::RevokeNotice));
            QCOMPARE(listed->lastContent, ChatMessage::previewFor(chat.first(), QStringLiteral("u1")));
        } else {
            QVERIFY(!h->stored(m.fingerprint));
            QVERIFY(chat.isEmpty());
            QCOMPARE(listed->lastContent, QString());
        }
        QVERIFY(!s().signIn().lastError());
        QVERIFY(!s().roster().hasLeftGroup(QStringLiteral("g1")));
    }

    // No answer: while the link resends, the message stays as it is; once
    // the link gives the packet up, or the link goes first (its packet then
    // not sent again after the re-login), the failure shows and the message
    // stays.
    void takeBackNotAnswered_data()
    {
        QTest::addColumn<bool>("recall");
        QTest::addColumn<bool>("linkDrops");
        QTest::newRow("recall, given up") << true << false;
        QTest::newRow("delete for everybody, given up") << false << false;
        QTest::newRow("recall, link drops") << true << true;
        QTest::newRow("delete for everybody, link drops") << false << true;
    }
    void takeBackNotAnswered()
    {
        QFETCH(bool, recall);
        QFETCH(bool, linkDrops);
        const ChatMessage m = ownGroupMessage(QStringLiteral("gm2"));
        h->im->acknowledgeData = false;
        // The link resends without end until told otherwise below.
        QoS4SendDaemon &qos = QoS4SendDaemon::instance();
        const int resendLimit = std::exchange(qos.resendLimit, 1000);
        const auto restore = qScopeGuard([&] { qos.resendLimit = resendLimit; });
        auto takeBack = recall ? rs().revokeMessage(m) : rs().deleteMessageForAll(m);
        QTRY_VERIFY(h->im->countOfType(2) >= 2);
        const int link = h->im->received().constLast().connection;
        QCOMPARE(h->stored(m.fingerprint).value_or(ChatMessage()).msgType, int(MessageType::Text));
        QVERIFY(!s().signIn().lastError());
        if (linkDrops)
            h->im->dropConnections();
        else
            qos.resendLimit = resendLimit; // given up at the next check
        QVERIFY(!h->wait(std::move(takeBack)));
        QCOMPARE(s().signIn().lastError().value_or(QString()),
                 AppStrings::s(recall ? QStringLiteral("session.revokeNotTaken") : QStringLiteral("session.deleteNotTaken")));
        QCOMPARE(h->stored(m.fingerprint).value_or(ChatMessage()).msgType, int(MessageType::Text));
        QVERIFY(!s().messages().uploadFailedOf(m.fingerprint));
        if (!linkDrops)
            return;
        QTRY_VERIFY(s().imOnline());
        QVERIFY(h->im->connectionCount() > link + 1);
        QCOMPARE(qos.size(), 0); // nothing of it is left to send on the new link
        for (const FakeImServer::Received &r : h->im->received())
            QVERIFY2(r.type() != 2 || r.connection == link, "the take-back was sent again after the re-login");
    }

    void revokeGroupRights()
    {
        GroupEntity g;
        g.gId = QStringLiteral("g1");
        g.gName = QStringLiteral("G");
        g.ownerUid = QStringLiteral("u9");
        s().roster().setRoster({}, {g});
        const ChatMessage other = h->storedOutgoing(QStringLiteral("gm"), 600'000, ChatType::Group, QStringLiteral("m1"),
                                                 QStringLiteral("g1"));
        QVERIFY(!h->wait(rs().revokeMessage(other)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.revokeOwnOnly")));
        QVERIFY(!h->wait(rs().deleteMessageForAll(other)));
        QCOMPARE(s().signIn().lastError().value_or(QString()), AppStrings::s(QStringLiteral("session.deleteOwnOnly")));
        g.myIsAdmin = true;
        s().roster().setRoster({}, {g});
        QVERIFY(h->wait(rs().revokeMessage(other)));
        const auto notice = h->stored(QStringLiteral("gm"));
        QCOMPARE(notice->msgType, int(MessageType::RevokeNotice));
        QVERIFY(notice->content.contains(QStringLiteral("\"beUid\":\"m1\",\"beNickName\":\"n-m1\"")));
    }
};

QV_TEST_MAIN(TestRevokeService)

} // namespace tst_revoke_service

#include "tst_revoke_service.moc"
