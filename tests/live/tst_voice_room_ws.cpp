#include "app/core/json/json.h"
#include "app/live/room/voice_room_ws_service.h"
#include "fakes/fake_meeting_server.h"
#include "testutil/event_rounds.h"
#include "testutil/port_block.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace tst_voice_room_ws {

// The room WebSocket on a scaled clock: backoff 40/80/150/300 ms (+ up to
// 3 ms jitter), watchdog tick 30 ms. The silence limit (90 ms) is measured on
// the test's own clock, which moves only when a test moves it: however slowly
// a loaded machine runs, no silence is seen that the test did not make.
class TestVoiceRoomWs : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeMeetingServer> m_server;
    QList<bool> m_changes;
    QStringList m_events;
    qint64 m_nowMs = 0;
    int m_clockReads = 0; // frames and watchdog ticks read the clock

    std::unique_ptr<VoiceRoomRealtimeService> make(const QString &apiBase, const QString &meeting = QStringLiteral("m1"),
                                                   const QString &user = QStringLiteral("u1"))
    {
        auto s = std::make_unique<VoiceRoomRealtimeService>(apiBase, meeting, user);
        s->timing.pingMs = 1000;
        s->timing.healthMs = 30;
        s->timing.silentMs = 90;
        s->clockMs = [this] {
            ++m_clockReads;
            return m_nowMs;
        };
        // No case counts on it: only a connection that does not come at all ends.
        s->timing.connectTimeoutMs = 30000;
        s->timing.backoffMs[0] = 40;
        s->timing.backoffMs[1] = 80;
        s->timing.backoffMs[2] = 150;
        s->timing.backoffMs[3] = 300;
        s->timing.jitterMs = 4;
        s->onConnectionChanged = [this](bool c) { m_changes.append(c); };
        s->onEvent = [this](const VoiceRoomRealtimeEvent &e) {
            m_events.append(e.event + QLatin1Char('=') + (e.payload ? qv::json::dumpText(*e.payload) : QStringLiteral("none")));
        };
        return s;
    }

    // A port nothing listens on.
    static QString closedBase() { return QStringLiteral("http://127.0.0.1:%1/api").arg(qv::test::closedPort()); }

private slots:
    void init()
    {
        m_server = std::make_unique<FakeMeetingServer>();
        QVERIFY(m_server->listen());
        m_changes.clear();
        m_events.clear();
        m_nowMs = 0;
        m_clockReads = 0;
    }

    void address()
    {
        const auto s = make(QStringLiteral("https://meet.example.test/api"), QStringLiteral("a/b"), QStringLiteral("u 1"));
        QCOMPARE(s->address().toString(QUrl::FullyEncoded),
                 QStringLiteral("wss://meet.example.test/ws/voice-rooms/a%2Fb?user_id=u%201"));
        const auto t = make(QStringLiteral("http://127.0.0.1:8090/api"));
        QCOMPARE(t->address().toString(), QStringLiteral("ws://127.0.0.1:8090/ws/voice-rooms/m1?user_id=u1"));
    }

    void emptyIdsNeverConnect()
    {
        auto s = make(m_server->apiBase(), QStringLiteral("m1"), QString());
        s->connectSocket();
        QVERIFY(s->findChildren<QWebSocket *>().isEmpty()); // no socket, so nothing reaches the server later
        QCOMPARE(m_server->upgradesSeen(), 0);
        QVERIFY(m_changes.isEmpty());
        QVERIFY(!s->reconnectPending());
    }

    void framesAndEvents()
    {
        auto s = make(m_server->apiBase());
        s->connectSocket();
        QTRY_COMPARE(m_changes, QList<bool>{true});
        QTRY_COMPARE(m_server->socketCount(QStringLiteral("m1")), 1);
        m_server->sendRaw(QStringLiteral("m1"), R"({"event":"connected","payload":{}})");
        m_server->sendRaw(QStringLiteral("m1"), R"({"event":"","payload":1})");
        m_server->sendRaw(QStringLiteral("m1"), "not json");
        m_server->sendRaw(QStringLiteral("m1"), "[1,2]");
        m_server->broadcast(QStringLiteral("m1"), QStringLiteral("seat_changed"), nullptr);
        m_server->broadcast(QStringLiteral("m1"), QStringLiteral("gift_sent"), Json{{"giftId", "g"}});
        QTRY_COMPARE(m_events, (QStringList{"seat_changed=none", R"(gift_sent={"giftId":"g"})"}));

        // connect() while connected does nothing; force replaces the socket
        // without reporting a disconnection in between.
        const QList<QWebSocket *> sockets = s->findChildren<QWebSocket *>();
        s->connectSocket();
        QCOMPARE(s->findChildren<QWebSocket *>(), sockets); // no new socket, so no second upgrade later
        QCOMPARE(m_server->upgradesSeen(), 1);
        s->connectSocket(true);
        QTRY_COMPARE(m_server->upgradesSeen(), 2);
        QTRY_COMPARE(m_server->socketCount(QStringLiteral("m1")), 1);
        QCOMPARE(m_changes, QList<bool>{true});
        s->close();
        QCOMPARE(m_changes, (QList<bool>{true, false}));
    }

    void backoff()
    {
        auto s = make(closedBase());
        s->connectSocket();
        const int expected[] = {40, 80, 150, 300, 300};
        for (int attempt = 1; attempt <= 5; ++attempt) {
            // Each count is seen before the next attempt (a round later at the earliest).
            QVERIFY(qv::test::waitEachRound([&] { return s->reconnectAttempts() >= attempt; }));
            QCOMPARE(s->reconnectAttempts(), attempt);
            QVERIFY(s->reconnectPending());
            const int delay = s->pendingReconnectDelayMs();
            QVERIFY2(delay >= expected[attempt - 1] && delay < expected[attempt - 1] + 4, qPrintable(QString::number(delay)));
        }
        QVERIFY(m_changes.isEmpty()); // never connected, so never reported

        // close() during a pending reconnection cancels it for good.
        s->close();
        QVERIFY(!s->reconnectPending());
        QTest::qWait(400);
        QCOMPARE(s->reconnectAttempts(), 5);
        QVERIFY(m_changes.isEmpty());
    }

    // A server that drops the socket: disconnected, then reconnected after
    // the first backoff step; the success resets the count.
    void reconnectAfterDrop()
    {
        auto s = make(m_server->apiBase());
        s->connectSocket();
        QTRY_COMPARE(m_changes, QList<bool>{true});
        QTRY_COMPARE(m_server->socketCount(), 1);
        m_server->closeSockets();
        QVERIFY(qv::test::waitEachRound([&] { return m_changes.size() >= 2; }));
        QCOMPARE(m_changes, (QList<bool>{true, false}));
        QCOMPARE(s->reconnectAttempts(), 1);
        const int delay = s->pendingReconnectDelayMs();
        QVERIFY(delay >= 40 && delay < 44);
        QTRY_COMPARE(m_changes, (QList<bool>{true, false, true}));
        QCOMPARE(s->reconnectAttempts(), 0);
        QCOMPARE(m_server->upgradesSeen(), 2);
    }

    void watchdog()
    {
        m_server->greet = false;
        auto s = make(m_server->apiBase());
        s->connectSocket();
        QTRY_COMPARE(m_changes, QList<bool>{true});
        auto *socket = s->findChild<QWebSocket *>();
        QVERIFY(socket);
        // Frames keep it alive: one every 40 ms, each read before the clock moves on ...
        for (int i = 0; i < 6; ++i) {
            m_nowMs += 40;
            QSignalSpy read(socket, &QWebSocket::textMessageReceived);
            m_server->sendRaw(QStringLiteral("m1"), "junk still counts");
            QVERIFY(read.wait(30000));
        }
        // ... so a tick 80 ms after the last frame (320 ms after the opening) leaves it.
        m_nowMs += 80;
        int reads = m_clockReads;
        QVERIFY(qv::test::waitEachRound([&] { return m_clockReads > reads; }));
        QCOMPARE(s->reconnectAttempts(), 0);
        QCOMPARE(m_server->upgradesSeen(), 1);
        // Silence beyond the limit reconnects at once on the next tick, without a reported gap.
        m_nowMs += 11;
        reads = m_clockReads;
        QVERIFY(qv::test::waitEachRound([&] { return m_clockReads > reads; }));
        QCOMPARE(s->reconnectAttempts(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->upgradesSeen() >= 2, 30000);
        QCOMPARE(m_changes, QList<bool>{true});
        s->close();
    }

    void closeDuringHandshake()
    {
        auto s = make(m_server->apiBase());
        s->connectSocket();
        s->close();
        QTest::qWait(150);
        QCOMPARE(m_changes, QList<bool>{});
        QVERIFY(!s->isConnected());
        QCOMPARE(m_server->socketCount(), 0);
    }
};

QV_TEST_GUILESS_MAIN(TestVoiceRoomWs)

} // namespace tst_voice_room_ws

#include "tst_voice_room_ws.moc"
