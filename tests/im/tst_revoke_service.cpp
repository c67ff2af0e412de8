#include "im/session_harness.h"

#include "app/core/l10n/app_strings.h"
#include "app/im/im_codes.h"
#include "app/im/session/revoke_service.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_revoke_service {

class TestRevokeService : public SessionTestCase
{
    Q_OBJECT
private:
    RevokeService &rs() { return s().revokes(); }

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
