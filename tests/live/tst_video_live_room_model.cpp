#include "fakes/rtc/fake_rtc_room.h"
#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "app/live/video_room/video_live_room_model.h"
#include "room_test_world.h"
#include "testutil/event_rounds.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSignalSpy>
#include <QTest>

namespace tst_video_live_room_model {

using namespace room_test;

namespace {

const QString kRoom = QStringLiteral("10000002");
const QString kRtcRoom = QStringLiteral("video-live-10000002");

enum class TokenMode { Normal, Refused, EmptyToken, UrlOnly, NoMediaServer };

// A room whose camera cannot be opened (a machine without one).
class NoCameraRoom : public FakeRtcRoom
{
public:
    using FakeRtcRoom::FakeRtcRoom;
    QCoro::Task<RtcResult> setCameraEnabled(bool) override { co_return RtcResult::failure(QStringLiteral("no camera")); }
};

} // namespace


// The video live room's connection and actions against the development
// meeting service and the fake LiveKit bus, on a scaled clock: tokens, the
// retry timeline, the stall check, the audience's placeholders, the egress
// switch and leaving at awkward moments.
class TestVideoLiveRoomModel : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeRtcBus> m_bus;
    World m_world;
    QList<Json> m_tokenBodies;
    TokenMode m_tokenMode = TokenMode::Normal;
    int m_tokenDelayMs = 0;
    int m_retryStepMs = 30;
    int m_maxRetryWaitMs = 150;
    int m_pollConnectedMs = 300;
    std::optional<bool> m_hostOnline; // overrides what the service reports

    std::unique_ptr<VideoLiveRoomModel> enter(const QString &uid, RtcRoomFactory rooms = {})
    {
        auto m = std::make_unique<VideoLiveRoomModel>(m_world.meeting, uid, uid == kBob ? QStringLiteral("Bob") : QStringLiteral("Alice"),
                                                      QString(), m_world.apiBase(),
                                                      rooms ? rooms : m_bus->factory());
        m->timing.pollConnectedMs = m_pollConnectedMs;
        m->timing.pollDisconnectedMs = 200;
        m->timing.refreshDebounceMs = 40;
        m->timing.stallCheckMs = 50;
        m->timing.stallLimitMs = 300;
        m->timing.retryStepMs = m_retryStepMs;
        m->timing.maxRetryWaitMs = m_maxRetryWaitMs;
        m->timing.secondMs = 50;
        m->start();
        return m;
    }
    int count(const QString &request) const { return m_world.count(request); }
    QString egress(const char *what) const
    {
        return QStringLiteral("POST /api/voice-rooms/%1/video-live/egress/%2").arg(kRoom, QLatin1String(what));
    }
    static bool connected(const VideoLiveRoomModel &m)
    {
        return !m.connecting() && !m.reconnecting() && !m.error() && m.room()
               && m.room()->connectionState() == RtcConnectionState::Connected;
    }

private slots:
    void init()
    {
        m_bus = std::make_unique<FakeRtcBus>();
        QVERIFY(m_world.start(this, kRoom));
        QCOMPARE(m_world.meeting.hostId, kBob);
        m_tokenMode = TokenMode::Normal;
        m_tokenDelayMs = 0;
        m_pollConnectedMs = 300;
        m_hostOnline.reset();
        m_tokenBodies.clear();
        m_world.intercept([this](const World::Request &r) -> std::optional<World::Reply> {
            if (!r.rawPath.endsWith(QLatin1String("/video-live/token")))
                return std::nullopt;
            const Json body = r.json().value_or(Json::object());
            m_tokenBodies << body;
            const std::string token = m_bus->issueToken(kRtcRoom, qv::json::text(body, {"user_id"})).toStdString();
            Json data{{"token", token}, {"wsUrl", m_bus->url().toStdString()}};
            if (m_tokenMode == TokenMode::Refused)
                return FakeMeetingServer::envelope(false, nullptr, 500);
            if (m_tokenMode == TokenMode::EmptyToken)
                data["token"] = "";
            if (m_tokenMode == TokenMode::UrlOnly)
                data = Json{{"token", token}, {"url", m_bus->url().toStdString()}};
            if (m_tokenMode == TokenMode::NoMediaServer)
                data = Json{{"token", ""}, {"wsUrl", ""}, {"mediaUnavailable", true}};
            auto reply = FakeMeetingServer::envelope(true, data);
            reply.delayMs = m_tokenDelayMs;
            return reply;
        });
        m_world.rewrite([this](const World::Request &r, World::Reply &reply) {
            if (!m_hostOnline || !r.rawPath.endsWith(QLatin1String("/snapshot")))
                return;
            Json doc = qv::json::parse(reply.body).value_or(Json::object());
            doc["data"]["hostOnline"] = *m_hostOnline;
            reply.body = QByteArray::fromStdString(qv::json::dump(doc));
        });
    }

    // The host publishes microphone and camera; the audience publishes nothing
    // and watches the host's camera.
    void hostPublishesAudienceWatches()
    {
        auto bob = enter(kBob);
        QTRY_VERIFY(connected(*bob));
        QCOMPARE(qv::json::text(m_tokenBodies.value(0), {"role"}), QStringLiteral("host"));
        QVERIFY(bob->micOn() && bob->cameraOn() && !bob->cameraUnavailable());
        QVERIFY(!bob->localVideoTrack().isEmpty());
        QVERIFY(m_bus->lastOptions().adaptiveStream && m_bus->lastOptions().dynacast);
        QVERIFY(!bob->audiencePlaceholder()); // never for the host

        auto alice = enter(kAlice);
        QTRY_VERIFY(connected(*alice));
        QCOMPARE(qv::json::text(m_tokenBodies.value(1), {"role"}), QStringLiteral("audience"));
        QVERIFY(alice->room()->localParticipant().publications.isEmpty());
        QVERIFY(alice->micOn()); // the switch's label, though nothing is published
        QTRY_COMPARE(alice->hostVideoTrack(), bob->localVideoTrack());
        QCOMPARE(m_bus->members(kRtcRoom), (QStringList{kBob, kAlice}));
        QCOMPARE(alice->audiencePlaceholder().value_or(QString()), AppStrings::s(QStringLiteral("videoLive.waitingForHost")));
    }

    void tokenAnswers_data()
    {
        QTest::addColumn<TokenMode>("mode");
        QTest::addColumn<QString>("error"); // empty: connected
        QTest::newRow("refused") << TokenMode::Refused << AppStrings::s(QStringLiteral("videoLive.tokenFailed"));
        QTest::newRow("empty token") << TokenMode::EmptyToken << AppStrings::s(QStringLiteral("videoLive.tokenEmpty"));
        QTest::newRow("address under url") << TokenMode::UrlOnly << QString();
    }
    void tokenAnswers()
    {
        QFETCH(TokenMode, mode);
        QFETCH(QString, error);
        m_tokenMode = mode;
        auto alice = enter(kAlice);
        QSignalSpy joins(alice.get(), &VideoLiveRoomModel::joinStarted);
        if (error.isEmpty()) {
            QTRY_VERIFY(connected(*alice));
            QCOMPARE(m_bus->members(kRtcRoom), QStringList{kAlice});
            return;
        }
        QTRY_COMPARE(alice->error().value_or(QString()), error);
        QVERIFY(!alice->connecting() && !alice->reconnecting());
        QTest::qWait(200);
        QCOMPARE(joins.count(), 0); // no automatic retry
        QCOMPARE(m_bus->roomsMade(), 0);
        m_tokenMode = TokenMode::Normal;
        alice->retryFromError();
        QTRY_VERIFY(connected(*alice));
    }

    // Eight failed joins wait 1, 2, 3, 4, then 5 steps (clamped) before the next
    // attempt; the ninth failure shows its own text. A success resets the count.
    void retryTimeline()
    {
        m_bus->failConnects(9, QStringLiteral("signal refused"));
        auto alice = enter(kAlice);
        QList<int> waits;
        connect(alice.get(), &VideoLiveRoomModel::changed, this, [&]() {
            if (alice->pendingRetryMs() > 0 && waits.size() < alice->retries())
                waits << alice->pendingRetryMs();
        });
        QTRY_VERIFY_WITH_TIMEOUT(alice->error().has_value(), 30000);
        QCOMPARE(waits, (QList<int>{30, 60, 90, 120, 150, 150, 150, 150}));
        QCOMPARE(*alice->error(), QStringLiteral("signal refused"));
        QCOMPARE(m_bus->connectAttempts(), 9);

        m_bus->failConnects(3, QStringLiteral("signal refused"));
        alice->retryFromError();
        QTRY_VERIFY_WITH_TIMEOUT(connected(*alice), 30000);
        QCOMPARE(alice->retries(), 0);
        m_bus->drop(kAlice);
        // Seen before the retry 30 ms later connects again (and resets the count).
        QVERIFY(qv::test::waitEachRound([&] { return alice->retries() >= 1; }));
        QCOMPARE(alice->retries(), 1);
        QCOMPARE(alice->pendingRetryMs(), 30);
        QTRY_VERIFY(connected(*alice));

    }

    // No host video while live and the host online: a retry after the limit,
    // unless somebody else's camera fills the stage or the host is offline.
    void stallRetry()
    {
        QVERIFY(wait(MeetingApi(m_world.apiBase()).startVideoLiveEgress(kRoom, kBob)));
        m_hostOnline = true;
        auto alice = enter(kAlice);
        QTRY_VERIFY(connected(*alice) && alice->isLive());
        QVERIFY(alice->showBuffering());
        QVERIFY(!alice->audiencePlaceholder());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(qv::test::waitEachRound([&] { return alice->retries() >= 1; }));
        QCOMPARE(alice->retries(), 1);
        QVERIFY(clock.elapsed() >= 300 - 60);
        QTRY_VERIFY(connected(*alice));

        // Another participant's camera is shown instead: no stall.
        auto carol = m_bus->makeRoom(RtcRoomOptions::forRooms());
        QVERIFY(wait(carol->connect(m_bus->url(), m_bus->issueToken(kRtcRoom, kCarol))).ok);
        QVERIFY(wait(carol->setCameraEnabled(true)).ok);
        QTRY_VERIFY(!alice->hostVideoTrack().isEmpty());
        QVERIFY(!alice->showBuffering());
        const int retries = alice->retries();
        QTest::qWait(700);
        QCOMPARE(alice->retries(), retries);
    }

    // The host offline: no stall retries and a placeholder; the live state
    // ending while the host is offline says so.
    void hostOffline()
    {
        QVERIFY(wait(MeetingApi(m_world.apiBase()).startVideoLiveEgress(kRoom, kBob)));
        m_hostOnline = false;
        auto alice = enter(kAlice);
        QTRY_VERIFY(connected(*alice) && alice->isLive());
        QTRY_VERIFY(alice->sawLive());
        QCOMPARE(alice->audiencePlaceholder().value_or(QString()), AppStrings::s(QStringLiteral("videoLive.hostAway")));
        QTest::qWait(700);
        QCOMPARE(alice->retries(), 0);
        QVERIFY(!alice->showBuffering());

        QVERIFY(wait(MeetingApi(m_world.apiBase()).stopVideoLiveEgress(kRoom, kBob)));
        QTRY_VERIFY(!alice->isLive());
        QVERIFY(alice->liveEndedForViewer());
        QCOMPARE(alice->audiencePlaceholder().value_or(QString()), AppStrings::s(QStringLiteral("videoLive.endedHostOffline")));
    }

    // A service without a media server: the live room is no network problem
    // for its audience, so no buffering, no retries, and the stage says why.
    void noMediaServer()
    {
        QVERIFY(wait(MeetingApi(m_world.apiBase()).startVideoLiveEgress(kRoom, kBob)));
        m_hostOnline = true;
        m_tokenMode = TokenMode::NoMediaServer;
        AppStrings::setLanguage(QStringLiteral("en"));
        auto alice = enter(kAlice);
        QTRY_VERIFY(alice->isLive() && !alice->connecting());
        QVERIFY(alice->mediaUnavailable());
        QTest::qWait(700); // past the stall limit
        QCOMPARE(alice->retries(), 0);
        QVERIFY(!alice->reconnecting() && !alice->showBuffering() && !alice->error());
        QCOMPARE(alice->audiencePlaceholder().value_or(QString()),
                 QStringLiteral("Video is unavailable: the server has no media server"));
        QCOMPARE(m_tokenBodies.size(), 1);
    }

    // A host without a camera keeps the room with the microphone and is not retried.
    void hostWithoutCamera()
    {
        FakeRtcBus *bus = m_bus.get();
        auto bob = enter(kBob, [bus](const RtcRoomOptions &o) -> std::unique_ptr<RtcRoom> {
            return std::make_unique<NoCameraRoom>(bus, o);
        });
        QTRY_VERIFY(connected(*bob));
        QVERIFY(bob->cameraUnavailable() && !bob->cameraOn());
        QTest::qWait(150);
        QCOMPARE(bob->retries(), 0);
        QCOMPARE(bob->pendingRetryMs(), -1);
        QCOMPARE(m_bus->members(kRtcRoom), QStringList{kBob});
        QCOMPARE(bob->room()->localParticipant().publications.size(), 1); // the microphone
        // Switching the camera on again tells the host why it stays off.
        QSignalSpy toasts(bob.get(), &VideoLiveRoomModel::toast);
        wait(bob->setCameraOn(true));
        QVERIFY(!bob->cameraOn());
        QCOMPARE(toasts.count(), 1);
        QVERIFY(toasts.first().first().toString().contains(QStringLiteral("no camera")));
    }

    // A machine without a microphone: the switch keeps its state and says so;
    // without a media server both switches say that instead.
    void switchesWithoutDevices()
    {
        auto bob = enter(kBob);
        QTRY_VERIFY(connected(*bob));
        QSignalSpy toasts(bob.get(), &VideoLiveRoomModel::toast);
        m_bus->setDeviceError(kBob, QStringLiteral("no microphone"));
        wait(bob->setMicOn(false));
        QVERIFY(bob->micOn());
        QCOMPARE(toasts.count(), 1);
        QVERIFY(toasts.takeFirst().first().toString().contains(QStringLiteral("no microphone")));
        m_bus->setDeviceError(kBob, QString());
        wait(bob->setMicOn(false));
        QVERIFY(!bob->micOn());
        QCOMPARE(toasts.count(), 0);

        m_tokenMode = TokenMode::NoMediaServer;
        auto host = enter(kBob);
        QTRY_VERIFY(host->mediaUnavailable() && !host->connecting());
        // Nothing is sent without a media server: both switches show off.
        QVERIFY(!host->micOn() && !host->cameraOn());
        QSignalSpy hostToasts(host.get(), &VideoLiveRoomModel::toast);
        wait(host->setMicOn(false));
        wait(host->setCameraOn(true));
        QCOMPARE(hostToasts.count(), 2);
        QCOMPARE(hostToasts.first().first().toString(), AppStrings::s(QStringLiteral("videoLive.mediaUnavailable")));
    }

    void egressSingleFlight()
    {
        auto bob = enter(kBob);
        QTRY_VERIFY(connected(*bob) && bob->snapshot());
        QSignalSpy toasts(bob.get(), &VideoLiveRoomModel::toast);
        auto first = bob->toggleVideoLive();
        auto second = bob->toggleVideoLive();
        QCoro::waitFor(first);
        QCoro::waitFor(second);
        QCOMPARE(count(egress("start")), 1);
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(), AppStrings::s(QStringLiteral("videoLive.started")));
        QVERIFY(bob->isLive() && !bob->togglingLive());
        wait(bob->toggleVideoLive());
        QCOMPARE(count(egress("stop")), 1);
        QCOMPARE(toasts.last().first().toString(), AppStrings::s(QStringLiteral("videoLive.stopped")));

        auto alice = enter(kAlice); // the audience has no switch
        QTRY_VERIFY(connected(*alice));
        wait(alice->toggleVideoLive());
        QCOMPARE(count(egress("start")), 1);
    }

    void leavingDuringTokenOrRetry()
    {
        m_tokenDelayMs = 200;
        auto alice = enter(kAlice);
        QSignalSpy closed(alice.get(), &VideoLiveRoomModel::closed);
        wait(alice->leave());
        QCOMPARE(closed.count(), 1);
        QTest::qWait(400);
        QCOMPARE(m_bus->roomsMade(), 0);

        m_tokenDelayMs = 0;
        m_bus->failConnects(1);
        // A wait long enough to be seen pending on a loaded machine.
        m_retryStepMs = 5000;
        m_maxRetryWaitMs = 5000;
        auto bob = enter(kBob);
        QTRY_VERIFY(bob->pendingRetryMs() > 0);
        wait(bob->leave());
        QTest::qWait(200);
        QCOMPARE(m_bus->connectAttempts(), 1);
        QVERIFY(m_bus->members(kRtcRoom).isEmpty());
    }

    void snapshotsAndChat()
    {
        // No poll while the burst is counted, however slowly it goes.
        m_pollConnectedMs = 600000;
        auto alice = enter(kAlice);
        QTRY_VERIFY(connected(*alice) && alice->wsConnected());
        QCOMPARE(alice->pollIntervalMs(), m_pollConnectedMs);
        QTest::qWait(60);
        const QString snapshot = QStringLiteral("GET /api/voice-rooms/%1/snapshot?user_id=%2").arg(kRoom, kAlice);
        const int before = count(snapshot);
        // One burst, sent at once so that a loaded machine cannot space it out.
        for (int i = 0; i < 3; ++i)
            m_world.service->server().broadcast(kRoom, QStringLiteral("seat_changed"), Json::object());
        QTRY_VERIFY(count(snapshot) - before >= 1);
        QVERIFY(!QTest::qWaitFor([&] { return count(snapshot) - before > 1; }, 200)); // nor a second one after it
        QCOMPARE(count(snapshot) - before, 1);

        QVERIFY(!wait(alice->sendChat(QStringLiteral("   "))));
        QCOMPARE(count(QStringLiteral("POST /api/voice-rooms/%1/messages").arg(kRoom)), 0);
        QSignalSpy grew(alice.get(), &VideoLiveRoomModel::chatGrew);
        QVERIFY(wait(alice->sendChat(QStringLiteral(" hi "))));
        QVERIFY(grew.count() >= 1);
        QCOMPARE(alice->snapshot()->messages.last().content, QStringLiteral("hi"));
    }
};

QV_TEST_MAIN(TestVideoLiveRoomModel)

} // namespace tst_video_live_room_model

#include "tst_video_live_room_model.moc"
