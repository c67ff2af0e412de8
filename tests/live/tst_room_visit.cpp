#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/room/room_visit.h"
#include "room_test_world.h"
#include "testutil/test_main.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>

namespace tst_room_visit {

using namespace room_test;

namespace {

const QString kRoom = QStringLiteral("10000001"); // the seeded voice room

VoiceRoomSnapshot withMessages(int count)
{
    VoiceRoomSnapshot s;
    for (int i = 0; i < count; ++i)
        s.messages.append(VoiceRoomMessage{});
    return s;
}

} // namespace

// What both room models share, against the development meeting service and
// its room WebSocket on a scaled clock: polling that follows the socket, one
// refresh per burst of room events, nothing after leaving, the snapshot's
// chat growth, the gift catalogue and the chat rules.
class TestRoomVisit : public QObject
{
    Q_OBJECT
private:
    World m_world;

    std::unique_ptr<RoomVisit> session(const QString &uid)
    {
        auto s = std::make_unique<RoomVisit>(m_world.meeting, uid, uid == kBob ? QStringLiteral("Bob") : QStringLiteral("Alice"),
                                               QString(), m_world.apiBase(),
                                               QStringLiteral("【RoomSessionTest/WS】"));
        s->timing = {5000, 100, 40};
        return s;
    }
    int count(const QString &request) const { return m_world.count(request); }
    QString messagesPath() const { return QStringLiteral("POST /api/voice-rooms/%1/messages").arg(kRoom); }

private slots:
    void init() { QVERIFY(m_world.start(this, kRoom)); }

    // Fast polling while the socket is down, slow once it is up (with one
    // refresh at once), and a burst of room events asks for one refresh.
    void pollingFollowsTheSocket()
    {
        auto bob = session(kBob);
        QSignalSpy due(bob.get(), &RoomVisit::refreshDue);
        bob->startPolling();
        QCOMPARE(bob->pollIntervalMs(), 100);
        QTRY_VERIFY(due.count() >= 2); // polls
        bob->connectSocket();
        QTRY_VERIFY(bob->wsConnected());
        QCOMPARE(bob->pollIntervalMs(), 5000);
        QTest::qWait(100);
        due.clear();
        // One burst, sent at once so that a loaded machine cannot space it out.
        for (int i = 0; i < 3; ++i)
            m_world.service->server().broadcast(kRoom, QStringLiteral("seat_changed"), Json::object());
        QTRY_VERIFY(due.count() >= 1);
        QVERIFY(!due.wait(300)); // nor a second one after it
        QCOMPARE(due.count(), 1);
    }

    // Leaving closes the socket and stops asking for refreshes; polling does
    // not start again; after dispose a fetch reports nothing.
    void leavingStopsRefreshes()
    {
        auto bob = session(kBob);
        bob->startPolling();
        bob->connectSocket();
        QTRY_VERIFY(bob->wsConnected());
        QSignalSpy due(bob.get(), &RoomVisit::refreshDue);
        bob->stopPolling();
        bob->beginLeaving();
        QTRY_VERIFY(!bob->wsConnected());
        bob->startPolling();
        QCOMPARE(bob->pollIntervalMs(), -1);
        m_world.service->server().broadcast(kRoom, QStringLiteral("seat_changed"), Json::object());
        QTest::qWait(200);
        QCOMPARE(due.count(), 0);

        QVERIFY(wait(bob->fetchSnapshot()).has_value());
        bob->dispose();
        QVERIFY(!wait(bob->fetchSnapshot()).has_value());
    }

    // chatGrew only when a stored snapshot holds more messages than were seen;
    // setting a snapshot with no count keeps the count seen before.
    void chatGrowthCountsSeenMessages()
    {
        auto bob = session(kBob);
        QSignalSpy changed(bob.get(), &RoomVisit::changed);
        QSignalSpy grew(bob.get(), &RoomVisit::chatGrew);
        bob->setSnapshot(withMessages(2), 2);
        bob->applySnapshot(withMessages(2));
        QCOMPARE(grew.count(), 0);
        bob->applySnapshot(withMessages(3));
        QCOMPARE(grew.count(), 1);
        bob->applySnapshot(withMessages(1));
        QCOMPARE(grew.count(), 1);
        bob->setSnapshot(withMessages(5)); // the count seen stays 1
        bob->applySnapshot(withMessages(2));
        QCOMPARE(grew.count(), 2);
        QCOMPARE(changed.count(), 4);

        const auto fetched = wait(bob->fetchSnapshot());
        QVERIFY(fetched);
        QCOMPARE(fetched->hostId, kAlice);
    }

    // Blank text is not sent; muted chat stops everybody but the host; a
    // refused send is reported and says false.
    void chatRules()
    {
        auto bob = session(kBob);
        QSignalSpy toasts(bob.get(), &RoomVisit::toast);
        QVERIFY(!wait(bob->sendChat(QStringLiteral("  \n "), false)));
        QCOMPARE(count(messagesPath()), 0);

        VoiceRoomSnapshot muted;
        muted.chatMuted = true;
        bob->setSnapshot(muted);
        QVERIFY(!wait(bob->sendChat(QStringLiteral("hi"), false)));
        QCOMPARE(toasts.takeFirst().first().toString(), AppStrings::s(QStringLiteral("live.chatMuted")));
        QCOMPARE(count(messagesPath()), 0);
        QVERIFY(wait(bob->sendChat(QStringLiteral(" hi "), true)));
        QCOMPARE(count(messagesPath()), 1);
        QVERIFY(!bob->sendingChat());
        QVERIFY(toasts.isEmpty());
        const auto fetched = wait(bob->fetchSnapshot());
        QVERIFY(fetched && !fetched->messages.isEmpty());
        QCOMPARE(fetched->messages.last().content, QStringLiteral("hi"));

        m_world.intercept([](const World::Request &r) -> std::optional<World::Reply> {
            if (r.rawPath.endsWith(QLatin1String("/messages")) && r.method == "POST")
                return FakeMeetingServer::envelope(false);
            return std::nullopt;
        });
        QVERIFY(!wait(bob->sendChat(QStringLiteral("again"), true)));
        QCOMPARE(toasts.takeFirst().first().toString(), AppStrings::s(QStringLiteral("live.sendFailed")));
        QVERIFY(!bob->sendingChat());
    }

    // The catalogue, or the price list when it is empty; gifts resolve by id;
    // a room with gifts off keeps the sheet closed.
    void giftCatalogue()
    {
        auto bob = session(kBob);
        QSignalSpy loaded(bob.get(), &RoomVisit::giftCatalogChanged);
        wait(bob->loadGiftCatalog());
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!bob->giftCatalog().isEmpty());
        const DesktopCatalogGift first = bob->giftCatalog().first();
        QCOMPARE(bob->resolveCatalogGift(first.id).value_or(DesktopCatalogGift{}).id, first.id);
        QVERIFY(!bob->resolveCatalogGift(QStringLiteral("no-such-gift")));

        m_world.intercept([](const World::Request &r) -> std::optional<World::Reply> {
            if (r.rawPath.endsWith(QLatin1String("gift-catalog")))
                return FakeMeetingServer::envelope(true, Json{{"gifts", Json::array()}});
            if (r.rawPath.endsWith(QLatin1String("gift-prices")))
                return FakeMeetingServer::envelope(true, Json{{"prices", {{"rose", 1}, {"car", 500}}}});
            return std::nullopt;
        });
        wait(bob->loadGiftCatalog());
        QCOMPARE(loaded.count(), 2);
        QStringList ids;
        for (const auto &g : bob->giftCatalog())
            ids << g.id;
        QCOMPARE(ids, (QStringList{"rose", "car"}));

        QSignalSpy toasts(bob.get(), &RoomVisit::toast);
        QVERIFY(bob->mayOpenGiftSheet());
        VoiceRoomSnapshot off;
        off.giftsEnabled = false;
        bob->setSnapshot(off);
        QVERIFY(!bob->mayOpenGiftSheet());
        QCOMPARE(toasts.takeFirst().first().toString(), AppStrings::s(QStringLiteral("live.giftsDisabled")));
    }
};

QV_TEST_GUILESS_MAIN(TestRoomVisit)

} // namespace tst_room_visit

#include "tst_room_visit.moc"
