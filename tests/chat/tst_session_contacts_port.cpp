/*
 * Drives a contacts port over a sub window's services and checks that its answers follow the
 * sources beneath it. The user comes from a saved sign-in, which is seeded before the restore; the
 * roster is set on the services and announced by a notification; friend requests come from a fake
 * server's reply; the read mark comes from the preferences. All steps share one harness and build
 * on each other, so their order matters.
 */
#include "im/session_harness.h"

#include "app/chat/contacts/session_contacts_port.h"
#include "app/im/api/friend_req_unread_store.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_session_contacts_port {

class TestSessionContactsPort : public QObject
{
    Q_OBJECT
private slots:
    void readsTheControllersUserRosterAndRequests()
    {
        SessionHarness h;
        QVERIFY(h.start());
        UserEntity saved;
        saved.userUid = QStringLiteral("u1");
        saved.nickname = QStringLiteral("Me");
        saved.token = h.jwt(30 * 86400);
        h.seedSavedUser(saved);
        std::unique_ptr<SessionServices> controller = h.subWindowServices();
        SessionContactsPort session(*controller);
        QCOMPARE(session.userUid(), QString()); // nobody yet
        h.wait(controller->lifecycle().restoreForSubWindow());
        QCOMPARE(session.userUid(), QStringLiteral("u1"));
        QCOMPARE(session.token(), saved.token);

        QSignalSpy changed(&session, &ContactsPort::changed);
        FriendEntity alice;
        alice.userUid = QStringLiteral("u2");
        alice.nickname = QStringLiteral("alice");
        GroupEntity team;
        team.gId = QStringLiteral("g1");
        team.gName = QStringLiteral("Team");
        controller->roster().setRoster({alice}, {team});
        // The port passes this on as its own changed signal, which is what a view would wait for
        // before reading the lists again.
        controller->notifyListeners();
        QVERIFY(changed.count() >= 1);
        QCOMPARE(session.friends(), QList<FriendEntity>{alice});
        QCOMPARE(session.groups(), QList<GroupEntity>{team});

        Json list = Json::array();
        list.push_back(Json{{"user_uid", "u7"}, {"nickname", "Req"}, {"ex1", "hello"}, {"ex10", 2000}});
        // This request has no "ex1", and its "ex10" of 1000 lies below the mark of 1500 set
        // further down.
        list.push_back(Json{{"user_uid", "u8"}, {"nickname", "Old"}, {"ex10", 1000}});
        h.rest->onEnvelope(1008, 4, 7, FakeRestServer::envelopeReply(true, list));
        const std::optional<QList<FriendRequestEntity>> requests = h.wait(session.queryFriendRequests("u1"));
        QVERIFY(requests);
        QCOMPARE(requests->size(), 2);
        QCOMPARE(requests->first(), (FriendRequestEntity{"u7", "Req", "hello", 2000}));
        // One query sends one request, with the user's uid as its data.
        QCOMPARE(h.rest->envelopes(1008, 4, 7).size(), 1);
        QCOMPARE(h.rest->envelopes(1008, 4, 7).first().newData, QStringLiteral("u1"));

        // The watermark the friend-request dialog leaves in the preferences.
        QCOMPARE(h.wait(session.readWatermark("u1")), std::optional<qint64>(0));
        // Written by a separate store object over the same preferences, so the next read shows
        // that the port does not hold on to the earlier 0.
        FriendReqUnreadStore(*h.prefs).markRead(QStringLiteral("u1"), 1500);
        QCOMPARE(h.wait(session.readWatermark("u1")), std::optional<qint64>(1500));
        // Of the times 2000 and 1000 only 2000 is later than the mark of 1500, which leaves one
        // unread request.
        QCOMPARE(FriendReqUnreadStore::unreadCount(*requests, 1500), 1);
    }
};

QV_TEST_MAIN(TestSessionContactsPort)

} // namespace tst_session_contacts_port

#include "tst_session_contacts_port.moc"
