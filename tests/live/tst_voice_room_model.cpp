#include "fakes/rtc/fake_rtc_room.h"
#include "app/core/json/json.h"
#include "app/live/voice_room/voice_room_model.h"
#include "app/media/media_url_helper.h"
#include "room_test_world.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_voice_room_model {

using namespace room_test;

namespace {

const QString kRoom = QStringLiteral("10000001"); // the seeded voice room

// A snapshot answer in which a seat whose user switched the microphone off
// reads muted, as some services show it.
void showSelfMuteAsMuted(FakeMeetingServer::Reply &reply)
{
    Json body = qv::json::parse(reply.body).value_or(Json::object());
    for (Json &seat : body["data"]["seats"])
        seat["is_muted"] = seat.value("is_muted", false) || seat.value("self_muted", false);
    reply.body = QByteArray::fromStdString(qv::json::dump(body));
}

} // namespace

// The voice room's lifecycle and actions against the development meeting
// service (its state and room WebSocket) and the fake LiveKit bus, on a
// scaled clock.
class TestVoiceRoomModel : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FakeRtcBus> m_bus;
    World m_world;
    int m_pollConnectedMs = 800;

    std::unique_ptr<VoiceRoomModel> enter(const QString &uid, const QString &name)
    {
        auto m = std::make_unique<VoiceRoomModel>(m_world.meeting, uid, name, QString(), m_world.apiBase(),
                                                  m_bus->factory());
        m->timing.pollConnectedMs = m_pollConnectedMs;
        m->timing.pollDisconnectedMs = 200;
        m->timing.heartbeatMs = 100;
        m->timing.refreshDebounceMs = 40;
        m->start();
        return m;
    }
    int count(const QString &request) const { return m_world.count(request); }
    QString snapshotOf(const QString &uid) const
    {
        return QStringLiteral("GET /api/voice-rooms/%1/snapshot?user_id=%2").arg(kRoom, uid);
    }

private slots:
    void init()
    {
        m_pollConnectedMs = 800;
        QVERIFY(m_world.start(this, kRoom));
        m_bus = std::make_unique<FakeRtcBus>();
        // Tokens of the fake bus instead of LiveKit ones.
        FakeRtcBus *bus = m_bus.get();
        m_world.intercept([bus](const World::Request &r) -> std::optional<World::Reply> {
            if (!r.rawPath.endsWith(QLatin1String("/audio-live/token")))
                return std::nullopt;
            const Json body = r.json().value_or(Json::object());
            const QString uid = qv::json::text(body, {"user_id"});
            return FakeMeetingServer::envelope(
                true, Json{{"token", bus->issueToken(QStringLiteral("voice-room-") + r.segments.value(2), uid).toStdString()},
                           {"wsUrl", bus->url().toStdString()}});
        });
    }

    void listenerEnters()
    {
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!bob->loading());
        QVERIFY(!bob->error());
        QCOMPARE(bob->rtcRole().value_or(QString()), QStringLiteral("audience"));
        QCOMPARE(count(QStringLiteral("POST /api/voice-rooms/%1/listener/join").arg(kRoom)), 1);
        QVERIFY(bob->rtc().isConnected());
        QVERIFY(!bob->rtc().isMicEnabled());
        QVERIFY(!bob->onSeat());
        // The room socket comes up: one refresh at once, then the slow poll.
        QTRY_VERIFY(bob->wsConnected());
        QCOMPARE(bob->pollIntervalMs(), 800);
        QCOMPARE(m_bus->members(QStringLiteral("voice-room-") + kRoom), QStringList{kBob});
    }

    void hostWithoutSeatEntry()
    {
        auto alice = enter(kAlice, QStringLiteral("Alice"));
        QTRY_VERIFY(!alice->loading());
        QCOMPARE(alice->rtcRole().value_or(QString()), QStringLiteral("host"));
        QCOMPARE(count(QStringLiteral("POST /api/voice-rooms/%1/listener/join").arg(kRoom)), 0);
        QVERIFY(alice->rtc().isMicEnabled());
        QVERIFY(alice->heartbeatRunning());
        QTRY_VERIFY(count(QStringLiteral("POST /api/voice-rooms/%1/seat/%2/heartbeat").arg(kRoom, kAlice)) >= 1);
    }

    // Approval puts the listener on a seat (speaker), a host mute switches the
    // microphone off, a muted speaker cannot switch it on, a removal sends
    // them back to the audience.
    void roleChanges()
    {
        auto alice = enter(kAlice, QStringLiteral("Alice"));
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!alice->loading() && !bob->loading() && bob->wsConnected());
        QSignalSpy bobToasts(bob.get(), &VoiceRoomModel::toast);
        wait(bob->requestSeat());
        QCOMPARE(bobToasts.takeFirst().first().toString(), QStringLiteral("已申请上麦，等待主持同意"));
        QTRY_COMPARE(bob->snapshot()->myRequestStatus.value_or(QString()), QStringLiteral("pending"));
        wait(alice->approve(kBob));
        QTRY_COMPARE(bob->rtcRole().value_or(QString()), QStringLiteral("speaker"));
        QVERIFY(bob->onSeat());
        QTRY_VERIFY(bob->rtc().isMicEnabled());

        wait(alice->hostMute(*bob->mySeat()));
        QTRY_VERIFY(!bob->micEnabled());
        QVERIFY(!bob->rtc().isMicEnabled());
        // Bob is told who switched his microphone off.
        QTRY_COMPARE(bobToasts.count(), 1);
        QCOMPARE(bobToasts.takeFirst().first().toString(), QStringLiteral("你已被主持人静音"));
        wait(bob->toggleMic());
        QCOMPARE(bobToasts.takeFirst().first().toString(), QStringLiteral("你已被主持人静音"));
        QVERIFY(!bob->micEnabled());

        wait(alice->hostKick(*bob->mySeat()));
        QTRY_COMPARE(bob->rtcRole().value_or(QString()), QStringLiteral("audience"));
        QVERIFY(!bob->onSeat());
        QCOMPARE(alice->rtcRole().value_or(QString()), QStringLiteral("host")); // never downgraded
    }

    void selfMuteAndUnmute_data()
    {
        QTest::addColumn<bool>("selfMuteShownAsHostMute");
        QTest::newRow("service keeps the two apart") << false;
        QTest::newRow("service shows a self-mute as the host's") << true;
    }

    // A speaker and the host switch their own microphone off and on again; only
    // the host's mute keeps a speaker from switching it on.
    void selfMuteAndUnmute()
    {
        QFETCH(bool, selfMuteShownAsHostMute);
        if (selfMuteShownAsHostMute) {
            auto inner = m_world.service->server().handler;
            m_world.service->server().handler = [inner](const FakeMeetingServer::Request &r) {
                FakeMeetingServer::Reply reply = inner(r);
                if (!r.rawPath.endsWith(QLatin1String("/snapshot")))
                    return reply;
                showSelfMuteAsMuted(reply);
                return reply;
            };
        }
        auto alice = enter(kAlice, QStringLiteral("Alice"));
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!alice->loading() && !bob->loading());
        wait(bob->requestSeat());
        wait(alice->approve(kBob));
        QTRY_VERIFY(bob->rtc().isMicEnabled());
        QSignalSpy bobToasts(bob.get(), &VoiceRoomModel::toast);
        for (VoiceRoomModel *m : {bob.get(), alice.get()}) {
            wait(m->toggleMic());
            QVERIFY(!m->micEnabled() && !m->rtc().isMicEnabled());
            QCOMPARE(m->mySeat() && m->mySeat()->isMuted, selfMuteShownAsHostMute);
            wait(m->toggleMic());
            QVERIFY2(m->micEnabled() && m->rtc().isMicEnabled(), qPrintable(m->userId()));
            QVERIFY(!m->mySeat() || !m->mySeat()->isMuted);
        }
        QCOMPARE(bobToasts.count(), 0);
        wait(alice->hostMute(*bob->mySeat()));
        QTRY_VERIFY(!bob->micEnabled());
        wait(bob->toggleMic());
        QCOMPARE(bobToasts.takeFirst().first().toString(), QStringLiteral("你已被主持人静音"));
    }

    // A snapshot asked for while the host's own microphone was off (the service
    // shows that as a muted seat) answers only after the host switched it on
    // again: it does not switch the microphone off, nor blame the host.
    void snapshotOlderThanAnUnmuteLeavesItOn()
    {
        bool holdNext = false;
        auto inner = m_world.service->server().handler;
        m_world.service->server().handler = [inner, &holdNext](const FakeMeetingServer::Request &r) {
            FakeMeetingServer::Reply reply = inner(r);
            if (!r.rawPath.endsWith(QLatin1String("/snapshot")))
                return reply;
            showSelfMuteAsMuted(reply);
            if (std::exchange(holdNext, false))
                reply.delayMs = 2000; // answers as of now, after the unmute below
            return reply;
        };
        auto alice = enter(kAlice, QStringLiteral("Alice"));
        QTRY_VERIFY(!alice->loading());
        QSignalSpy toasts(alice.get(), &VoiceRoomModel::toast);
        wait(alice->toggleMic());
        QVERIFY(!alice->micEnabled() && alice->mySeat() && alice->mySeat()->isMuted);
        holdNext = true;
        QCoro::Task<void> stale = alice->refreshSnapshot();
        QTRY_VERIFY(!holdNext);
        wait(alice->toggleMic());
        QVERIFY(alice->micEnabled() && alice->rtc().isMicEnabled());
        wait(std::move(stale));
        QVERIFY(alice->micEnabled() && alice->rtc().isMicEnabled());
        QVERIFY(alice->mySeat() && !alice->mySeat()->isMuted);
        QCOMPARE(toasts.count(), 0);
    }

    // Without a media server the microphone stays off when a seat is taken
    // (the host's on entering, a speaker's on approval): the others see those
    // seats muted too, not an open microphone.
    void microphoneThatStaysOffIsShownToOthers()
    {
        m_world.intercept([](const World::Request &r) -> std::optional<World::Reply> {
            if (!r.rawPath.endsWith(QLatin1String("/audio-live/token")))
                return std::nullopt;
            return FakeMeetingServer::envelope(true, Json{{"token", ""}, {"wsUrl", ""}});
        });
        const auto shownMuted = [](const VoiceRoomModel &viewer, const QString &uid) {
            for (const VoiceRoomSeat &seat : viewer.snapshot() ? viewer.snapshot()->seats : QList<VoiceRoomSeat>())
                if (seat.userId == uid)
                    return seat.shownMuted();
            return false;
        };
        auto alice = enter(kAlice, QStringLiteral("Alice"));
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!alice->loading() && !bob->loading());
        QVERIFY(!alice->micEnabled());
        QTRY_VERIFY(bob->snapshot() && shownMuted(*bob, kAlice));
        wait(bob->requestSeat());
        wait(alice->approve(kBob));
        QTRY_VERIFY(bob->onSeat());
        QVERIFY(!bob->micEnabled());
        QTRY_VERIFY(shownMuted(*alice, kBob));
    }

    // The host invites a listener to a seat: a listener without an avatar of
    // their own is sent with the avatar address of their user id.
    void inviteSendsTheAvatarAddress_data()
    {
        QTest::addColumn<QString>("listenerAvatar");
        QTest::addColumn<QString>("sent");
        QTest::newRow("no avatar") << QString() << MediaUrlHelper::avatarUrl(kBob);
        QTest::newRow("own avatar") << QStringLiteral("https://img.example/b.png") << QStringLiteral("https://img.example/b.png");
    }
    void inviteSendsTheAvatarAddress()
    {
        QFETCH(QString, listenerAvatar);
        QFETCH(QString, sent);
        QVERIFY(!sent.isEmpty());
        auto alice = enter(kAlice, QStringLiteral("Alice"));
        QTRY_VERIFY(!alice->loading());
        QSignalSpy toasts(alice.get(), &VoiceRoomModel::toast);
        wait(alice->inviteListener(ListenerInfo{kBob, QStringLiteral("Bob"), listenerAvatar}));
        std::optional<Json> body;
        for (const auto &r : m_world.service->server().requests())
            if (r.rawPath.endsWith(QLatin1String("/seat/invite")))
                body = r.json();
        QVERIFY(body);
        QCOMPARE(qv::json::text(*body, {"avatar"}), sent);
        QCOMPARE(qv::json::text(*body, {"user_id"}), kBob);
    }

    void burstOfEventsRefreshesOnce()
    {
        m_pollConnectedMs = 600000; // no poll while the burst is counted, however slowly it goes
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!bob->loading() && bob->wsConnected());
        QTest::qWait(100);
        const int before = count(snapshotOf(kBob));
        // One burst, sent at once so that a loaded machine cannot space it out.
        for (int i = 0; i < 3; ++i)
            m_world.service->server().broadcast(kRoom, QStringLiteral("seat_changed"), Json::object());
        QTRY_VERIFY(count(snapshotOf(kBob)) - before >= 1);
        QVERIFY(!QTest::qWaitFor([&] { return count(snapshotOf(kBob)) - before > 1; }, 200)); // nor a second one after it
        QCOMPARE(count(snapshotOf(kBob)) - before, 1);
    }

    void giftEventsReachTheEffects()
    {
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!bob->loading() && bob->wsConnected());
        QSignalSpy gifts(bob.get(), &VoiceRoomModel::giftEvent);
        const int before = count(snapshotOf(kBob));
        QVERIFY(wait(bob->api().sendVoiceRoomGift(kRoom, kBob, QStringLiteral("Bob"), {}, QStringLiteral("rose"),
                                                  QStringLiteral("玫瑰"), kAlice)).ok);
        QTRY_COMPARE(gifts.count(), 1);
        QCOMPARE(gifts.first().first().value<DesktopGiftEvent>().giftId, QStringLiteral("rose"));
        QTRY_VERIFY(count(snapshotOf(kBob)) > before);
    }

    void exitRunsOnce()
    {
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!bob->loading() && bob->wsConnected());
        QSignalSpy closed(bob.get(), &VoiceRoomModel::closed);
        auto first = bob->exit();
        auto second = bob->exit();
        QCoro::waitFor(first);
        QCoro::waitFor(second);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(count(QStringLiteral("DELETE /api/voice-rooms/%1/listener/leave").arg(kRoom)), 1);
        QVERIFY(m_bus->members(QStringLiteral("voice-room-") + kRoom).isEmpty());
        QCOMPARE(bob->pollIntervalMs(), -1);
        QVERIFY(!bob->heartbeatRunning());
        const int after = int(m_world.requests.size());
        QTest::qWait(300);
        QCOMPARE(int(m_world.requests.size()), after); // no poll or refresh after leaving
    }

    void chatRules()
    {
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_VERIFY(!bob->loading());
        QVERIFY(!wait(bob->sendChat(QStringLiteral("   "))));
        QCOMPARE(count(QStringLiteral("POST /api/voice-rooms/%1/messages").arg(kRoom)), 0);
        QVERIFY(wait(bob->sendChat(QString(200, QLatin1Char('x')))));
        QTRY_VERIFY(bob->snapshot() && !bob->snapshot()->messages.isEmpty()
                    && bob->snapshot()->messages.last().content.size() == 200);
    }

    void catalogueFallsBackToPrices()
    {
        m_world.intercept([](const World::Request &r) -> std::optional<World::Reply> {
            if (r.rawPath.endsWith(QLatin1String("gift-catalog")))
                return FakeMeetingServer::envelope(true, Json{{"gifts", Json::array()}});
            if (r.rawPath.endsWith(QLatin1String("gift-prices")))
                return FakeMeetingServer::envelope(true, Json{{"prices", {{"rose", 1}, {"car", 500}, {"heart", 10}}}});
            return std::nullopt;
        });
        auto bob = enter(kBob, QStringLiteral("Bob"));
        QTRY_COMPARE(bob->giftCatalog().size(), 3);
        QStringList ids;
        for (const auto &g : bob->giftCatalog()) {
            ids << g.id;
            QCOMPARE(g.name, g.id);
            QCOMPARE(g.animFormat, DesktopGiftAnimFormat::Vap);
        }
        QCOMPARE(ids, (QStringList{"rose", "heart", "car"}));
    }
};

QV_TEST_GUILESS_MAIN(TestVoiceRoomModel)

} // namespace tst_voice_room_model

#include "tst_voice_room_model.moc"
