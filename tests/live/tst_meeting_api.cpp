/*
 * Runs a MeetingApi against a local fake HTTP server and checks both directions: the exact request
 * each call puts on the wire, and the result the client builds from each kind of reply. Each test
 * sets the server's answer first, either with a handler or with replies scripted for one method
 * and path, then runs the client call to its end and inspects the result or the recorded request.
 * Scripted paths leave out the query string, and a list of replies is used up in order, one per
 * call. Server and client are rebuilt before each test, while the gift catalog cache is static and
 * outlives them.
 */
#include "app/live/meeting/meeting_api.h"
#include "fakes/fake_meeting_server.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_meeting_api {

namespace {

// Turns an asynchronous client call into a blocking one: QCoro::waitFor spins an event loop until
// the coroutine finishes and hands back its result. The loop has to run, because the network
// traffic is handled through it. The task is taken by rvalue, so a call can be passed in directly.
template <typename T>
T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

using Reply = FakeMeetingServer::Reply;

} // namespace


// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestMeetingApi : public QObject
{
    Q_OBJECT
private:
    // Declared ahead of m_api, so when the fixture is destroyed the client goes first and the
    // server it talks to goes last.
    std::unique_ptr<FakeMeetingServer> m_server;
    std::unique_ptr<MeetingApi> m_api;

    // Needs at least one recorded request, since last() on an empty list is not valid. It returns
    // a copy, which stays usable while further requests arrive.
    FakeMeetingServer::Request last() const { return m_server->requests().last(); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so recorded
    // requests, scripts and a changed time-out do not carry over. If the QVERIFY fails, the test
    // body is skipped.
    void init()
    {
        m_server = std::make_unique<FakeMeetingServer>();
        QVERIFY(m_server->listen());
        // The default answer is success with an empty object. That is enough for requests(), which
        // looks at what was sent and ignores the results.
        m_server->handler = [](const FakeMeetingServer::Request &) { return FakeMeetingServer::envelope(true, Json::object()); };
        // Comes after listen(), because the client takes its base address from the running server.
        m_api = std::make_unique<MeetingApi>(m_server->apiBase());
    }

    // Every operation's method, path (ids percent-encoded), headers and body
    // text, keys in order.
    void requests_data()
    {
        // Selects the case in the switch of requests(). The numbers come from the running counter
        // i, so a row inserted in the middle shifts the ones below it, and the case labels there
        // must shift too.
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        const QByteArray none;
        int i = 0;
        // The space in "u 1" has to arrive as %20, not as a plus sign.
        QTest::newRow("list") << i++ << QByteArray("GET") << QByteArray("/api/meetings?user_id=u%201") << none;
        // The slash in "m/1" must become %2F. Left as it is, it would split the id into two path
        // segments and address another resource.
        QTest::newRow("detail") << i++ << QByteArray("GET") << QByteArray("/api/meetings/m%2F1") << none;
        // The host id travels in the query, where a bare & in "h&1" would start a new parameter,
        // so it becomes %26. The body is still an empty JSON object rather than nothing.
        QTest::newRow("delete") << i++ << QByteArray("DELETE") << QByteArray("/api/meetings/m%2F1?host_id=h%261")
                                << QByteArray("{}");
        // The media value comes from the last argument of getCallToken: case 3 passes true and
        // expects "video".
        QTest::newRow("call token") << i++ << QByteArray("POST") << QByteArray("/api/call/token")
                                    << QByteArray(R"({"user_id":"u","peer_id":"p","nickname":"N","media":"video"})");
        QTest::newRow("snapshot") << i++ << QByteArray("GET") << QByteArray("/api/voice-rooms/m1/snapshot?user_id=u")
                                  << none;
        QTest::newRow("message") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/messages")
                                 << QByteArray(R"({"user_id":"u","nickname":"N","avatar":"A","content":"hi"})");
        QTest::newRow("audio token") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/audio-live/token")
                                     << QByteArray(R"({"user_id":"u","nickname":"N","role":"speaker"})");
        QTest::newRow("video token") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/video-live/token")
                                     << QByteArray(R"({"user_id":"u","nickname":"N","role":"audience"})");
        QTest::newRow("audio egress start") << i++ << QByteArray("POST")
                                            << QByteArray("/api/voice-rooms/m1/audio-live/egress/start")
                                            << QByteArray(R"({"host_id":"h"})");
        QTest::newRow("video egress stop") << i++ << QByteArray("POST")
                                           << QByteArray("/api/voice-rooms/m1/video-live/egress/stop")
                                           << QByteArray(R"({"host_id":"h"})");
        QTest::newRow("seat request") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/seat/request")
                                      << QByteArray(R"({"user_id":"u","nickname":"N","avatar":"A"})");
        QTest::newRow("cancel request") << i++ << QByteArray("DELETE") << QByteArray("/api/voice-rooms/m1/seat/request")
                                        << QByteArray(R"({"user_id":"u"})");
        QTest::newRow("approve") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/seat/approve")
                                 << QByteArray(R"({"host_id":"h","user_id":"u"})");
        QTest::newRow("reject") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/seat/reject")
                                << QByteArray(R"({"host_id":"h","user_id":"u"})");
        QTest::newRow("invite") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/seat/invite")
                                << QByteArray(R"({"host_id":"h","user_id":"u","nickname":"N","avatar":"A"})");
        // The seat's user id goes into the path and is encoded there ("u/2" gives u%2F2), while
        // the person acting goes into the body as operator_id.
        QTest::newRow("mute") << i++ << QByteArray("PUT") << QByteArray("/api/voice-rooms/m1/seat/u%2F2/mute")
                              << QByteArray(R"({"operator_id":"h"})");
        QTest::newRow("unmute") << i++ << QByteArray("PUT") << QByteArray("/api/voice-rooms/m1/seat/u/unmute")
                                << QByteArray(R"({"operator_id":"h"})");
        QTest::newRow("leave seat") << i++ << QByteArray("DELETE") << QByteArray("/api/voice-rooms/m1/seat/u")
                                    << QByteArray(R"({"operator_id":"u"})");
        // The user is named in the path alone, yet the POST still carries an empty object as its
        // body.
        QTest::newRow("heartbeat") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/seat/u/heartbeat")
                                   << QByteArray("{}");
        QTest::newRow("listener join") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/listener/join")
                                       << QByteArray(R"({"user_id":"u","nickname":"N","avatar":"A"})");
        QTest::newRow("listener leave") << i++ << QByteArray("DELETE")
                                        << QByteArray("/api/voice-rooms/m1/listener/leave")
                                        << QByteArray(R"({"user_id":"u"})");
        // Case 21 passes an empty receiver, and the receiver_id key is then left out altogether
        // instead of being sent as an empty string. The count of 1 is not an argument in the call;
        // the client supplies it.
        QTest::newRow("gift to room") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/gifts")
                                      << QByteArray(R"({"user_id":"u","nickname":"N","avatar":"A","gift_id":"g","gift_name":"G","count":1})");
        // The same call with receiver "r" gives the same body plus receiver_id at the end.
        QTest::newRow("gift to user") << i++ << QByteArray("POST") << QByteArray("/api/voice-rooms/m1/gifts")
                                      << QByteArray(R"({"user_id":"u","nickname":"N","avatar":"A","gift_id":"g","gift_name":"G","count":1,"receiver_id":"r"})");
        QTest::newRow("catalog") << i++ << QByteArray("GET") << QByteArray("/api/voice-rooms/gift-catalog") << none;
        QTest::newRow("prices") << i++ << QByteArray("GET") << QByteArray("/api/voice-rooms/gift-prices") << none;
    }
    // Makes the one client call the row selects, then compares the recorded request with the row
    // byte for byte. The body is compared as text, so a changed key order fails here even though
    // the JSON would mean the same.
    void requests()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        MeetingApi &a = *m_api;
        const QString m = QStringLiteral("m1");
        const QString u = QStringLiteral("u");
        const QString h = QStringLiteral("h");
        const QString n = QStringLiteral("N");
        const QString av = QStringLiteral("A");
        switch (op) {
        case 0: wait(a.listMeetings(QStringLiteral("u 1"))); break;
        case 1: wait(a.fetchMeetingDetail(QStringLiteral("m/1"))); break;
        case 2: wait(a.deleteMeeting(QStringLiteral("m/1"), QStringLiteral("h&1"))); break;
        case 3: wait(a.getCallToken(u, QStringLiteral("p"), n, true)); break;
        case 4: wait(a.getVoiceRoomSnapshot(m, u)); break;
        case 5: wait(a.sendVoiceRoomMessage(m, u, n, av, QStringLiteral("hi"))); break;
        case 6: wait(a.getVoiceRoomLiveKitToken(m, u, n, QStringLiteral("speaker"))); break;
        case 7: wait(a.getVideoLiveRtcToken(m, u, n, QStringLiteral("audience"))); break;
        case 8: wait(a.startAudioLiveEgress(m, h)); break;
        case 9: wait(a.stopVideoLiveEgress(m, h)); break;
        case 10: wait(a.requestSeat(m, u, n, av)); break;
        case 11: wait(a.cancelSeatRequest(m, u)); break;
        // The host comes before the user here and in the reject and invite calls, whereas the mute
        // calls take the seat's user first and the operator last. The arguments are all strings,
        // so the compiler does not notice a swap.
        case 12: wait(a.approveSeatRequest(m, h, u)); break;
        case 13: wait(a.rejectSeatRequest(m, h, u)); break;
        case 14: wait(a.inviteToSeat(m, h, u, n, av)); break;
        case 15: wait(a.muteSeat(m, QStringLiteral("u/2"), h)); break;
        case 16: wait(a.unmuteSeat(m, u, h)); break;
        case 17: wait(a.leaveSeat(m, u, u)); break;
        case 18: wait(a.heartbeatSeat(m, u)); break;
        case 19: QCoro::waitFor(a.joinAsListener(m, u, n, av)); break;
        case 20: QCoro::waitFor(a.leaveAsListener(m, u)); break;
        case 21: wait(a.sendVoiceRoomGift(m, u, n, av, QStringLiteral("g"), QStringLiteral("G"), {})); break;
        case 22: wait(a.sendVoiceRoomGift(m, u, n, av, QStringLiteral("g"), QStringLiteral("G"), QStringLiteral("r"))); break;
        case 23: wait(a.fetchVoiceRoomGiftCatalog()); break;
        case 24: wait(a.fetchVoiceRoomGiftPrices()); break;
        }
        // Checked before last(), which needs a non-empty list. It also shows that one client call
        // makes exactly one request.
        QCOMPARE(m_server->requests().size(), 1);
        const auto r = last();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.body, body);
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // A GET has no body and so must send no content type; header() gives an empty value for
        // it. The other methods declare JSON, even where the body is just {}.
        QCOMPARE(r.header("content-type"), method == "GET" ? QByteArray() : QByteArray("application/json"));
        // Neither credentials nor cookies are attached to these calls; the user is identified by
        // the ids in the path, query or body.
        QVERIFY(r.header("authorization").isEmpty() && r.header("cookie").isEmpty());
    }

    // Checks the create request in its private and public forms, and how the returned meeting is
    // put together from the reply and the request.
    void createBody()
    {
        CreateMeetingRequest c;
        c.name = QStringLiteral("Talk");
        c.description = QStringLiteral("d");
        c.hostId = QStringLiteral("h");
        c.hostName = QStringLiteral("H");
        c.hostAvatar = QStringLiteral("av");
        // Too large for a 32-bit integer, so it also shows that the start time stays 64 bits wide
        // on the way out and in the result.
        c.startTime = 1700000000000;
        c.duration = 45;
        c.showToPublic = false;
        c.meetingType = QStringLiteral("voice_room");
        c.rtcEngine = QStringLiteral("livekit");
        // Sent because showToPublic is false. The expected body keeps the two people in this order
        // and names their fields user_id, nickname and avatar.
        c.invitees = {{QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("a1")},
                      {QStringLiteral("2"), QStringLiteral("Two"), QStringLiteral("a2")}};
        m_server->handler = [](const auto &) {
            // The reply is deliberately loose: the id is a number, the duration a string,
            // show_to_public is null and the other fields are absent. Usable values win after
            // conversion (77 becomes "77", "50" replaces the 45 that was sent), and null or absent
            // ones fall back to the request.
            return FakeMeetingServer::envelope(true, Json{{"meeting_id", 77}, {"show_to_public", nullptr}, {"duration", "50"}});
        };
        const auto m = wait(m_api->createMeeting(c));
        // The password fields are present even when no password is required, as false and an empty
        // string, unlike rtc_engine, which is dropped when empty.
        QCOMPARE(last().body,
                 QByteArray(R"({"name":"Talk","description":"d","host_id":"h","host_name":"H","host_avatar":"av",)"
                            R"("start_time":1700000000000,"duration":45,"require_password":false,"password":"",)"
                            R"("show_to_public":false,"meeting_type":"voice_room","rtc_engine":"livekit",)"
                            R"("invitees":[{"user_id":"1","nickname":"One","avatar":"a1"},{"user_id":"2","nickname":"Two","avatar":"a2"}]})"));
        QVERIFY(m);
        QCOMPARE(m->id, QStringLiteral("77"));
        QCOMPARE(m->title, QStringLiteral("Talk")); // falls back to what was sent
        QCOMPARE(m->type, QStringLiteral("voice_room"));
        // The null in the reply must not count as a value of its own; the false that was sent
        // stays.
        QVERIFY(!m->showToPublic);
        QCOMPARE(m->duration, 50);
        QCOMPARE(m->startTime, 1700000000000);

        // Public: never the invitees; no engine: no rtc_engine key.
        c.showToPublic = true;
        c.rtcEngine.clear();
        c.meetingType = QStringLiteral("video_live_room");
        wait(m_api->createMeeting(c));
        const Json body = *last().json();
        QVERIFY(!body.contains("invitees"));
        QVERIFY(!body.contains("rtc_engine"));

        // Success with null data gives no meeting. The fallback to the request fills gaps in a
        // returned object but does not replace a missing one.
        m_server->handler = [](const auto &) { return FakeMeetingServer::envelope(true, nullptr); };
        QVERIFY(!wait(m_api->createMeeting(c)));
    }

    // What counts as success, and the failure value of each kind of failure.
    void envelopes()
    {
        const QString path = QStringLiteral("/api/voice-rooms/m/seat/request");
        // Each call sends one seat request and so takes the reply scripted just before it. The
        // result is a plain yes or no.
        const auto post = [this]() { return wait(m_api->requestSeat(QStringLiteral("m"), QStringLiteral("u"), {}, {})); };
        // The success field must be the JSON boolean true. The string "true", the number 1 and a
        // missing field are each a failure, even with status 200.
        m_server->script("POST", path, {FakeMeetingServer::json(Json{{"success", "true"}})});
        QVERIFY(!post());
        m_server->script("POST", path, {FakeMeetingServer::json(Json{{"success", 1}})});
        QVERIFY(!post());
        m_server->script("POST", path, {FakeMeetingServer::json(Json{{"data", 1}})});
        QVERIFY(!post());
        // The status counts as well as the envelope: a 500 fails although its body says success.
        m_server->script("POST", path, {FakeMeetingServer::envelope(true, nullptr, 500)});
        QVERIFY(!post());
        m_server->script("POST", path, {Reply{200, "not json", "text/plain"}});
        QVERIFY(!post());
        // Valid JSON, but an array at the top level, so there is no success field to read.
        m_server->script("POST", path, {Reply{200, "[1]"}});
        QVERIFY(!post());
        // A dropped connection (the network stack may try once more).
        m_server->handler = [](const auto &) { return Reply{0, {}, {}, 0, true}; };
        QVERIFY(!post());
        m_server->handler = [](const auto &) { return FakeMeetingServer::envelope(true); };
        // For this call any doubt about 201 is settled here: it is accepted like 200. Sending a
        // gift is stricter, as the "201 success" row in gifts_data() shows.
        m_server->script("POST", path, {FakeMeetingServer::envelope(true, nullptr, 201)});
        QVERIFY(post());

        // DELETE: an empty 2xx body is a success; other methods need an envelope.
        m_server->script("DELETE", QStringLiteral("/api/meetings/m"), {Reply{204, {}}});
        QVERIFY(wait(m_api->deleteMeeting(QStringLiteral("m"), QStringLiteral("h"))));
        m_server->script("PUT", QStringLiteral("/api/voice-rooms/m/seat/u/mute"), {Reply{204, {}}});
        QVERIFY(!wait(m_api->muteSeat(QStringLiteral("m"), QStringLiteral("u"), QStringLiteral("h"))));
    }

    void listAndDetail()
    {
        const QString list = QStringLiteral("/api/meetings");
        // Data that is an object instead of an array is read as an empty list, not as an error.
        m_server->script("GET", list, {FakeMeetingServer::envelope(true, Json{{"a", 1}})});
        auto r = wait(m_api->listMeetings(QStringLiteral("u")));
        QVERIFY(r.ok() && r->isEmpty());
        // The stray 5 sits beside an object, and the call fails as a whole instead of returning a
        // shortened list. The gift catalog differs: it skips such an entry.
        m_server->script("GET", list, {FakeMeetingServer::envelope(true, Json::array({Json{{"id", "1"}}, 5}))});
        r = wait(m_api->listMeetings(QStringLiteral("u")));
        QVERIFY(!r.ok());
        m_server->script("GET", list, {FakeMeetingServer::envelope(true, Json::array({Json{{"id", "1"}, {"type", "voice_room"}}}))});
        r = wait(m_api->listMeetings(QStringLiteral("u")));
        QVERIFY(r.ok());
        QCOMPARE(r->size(), 1);
        QCOMPARE(r->first().id, QStringLiteral("1"));

        const QString detail = QStringLiteral("/api/meetings/9");
        // Four replies for four calls in a row: a meeting, a refusal, success with null data, and
        // a 503. The first also shows that meeting_id is accepted as the id, where the list above
        // used id.
        m_server->script("GET", detail, {FakeMeetingServer::envelope(true, Json{{"meeting_id", "9"}}),
                                         FakeMeetingServer::envelope(false, Json::object()),
                                         FakeMeetingServer::envelope(true, nullptr),
                                         FakeMeetingServer::envelope(true, nullptr, 503)});
        MeetingFetchResult f = wait(m_api->fetchMeetingDetail(QStringLiteral("9")));
        QVERIFY(f.found && f.meeting && f.meeting->id == QStringLiteral("9"));
        f = wait(m_api->fetchMeetingDetail(QStringLiteral("9")));
        // A refusal that did arrive means "not found", not a network error, so a caller can tell a
        // missing meeting from a failed connection.
        QVERIFY(!f.found && !f.networkError && !f.meeting);
        f = wait(m_api->fetchMeetingDetail(QStringLiteral("9")));
        QVERIFY(!f.found && !f.networkError);
        f = wait(m_api->fetchMeetingDetail(QStringLiteral("9")));
        // The 503 carries a success envelope, but the status decides, and it is reported as a
        // network error.
        QVERIFY(!f.found && f.networkError);
    }

    void snapshotErrors()
    {
        const QString path = QStringLiteral("/api/voice-rooms/m/snapshot");
        // Three outcomes have to stay apart: malformed data is an error, a refusal is a valid
        // answer without a snapshot, and a proper object gives a snapshot. Test ok() before
        // looking at value().
        m_server->script("GET", path, {FakeMeetingServer::envelope(true, Json{{"seats", "x"}}),
                                       FakeMeetingServer::envelope(false, nullptr),
                                       FakeMeetingServer::envelope(true, Json{{"meetingName", "R"}})});
        auto s = wait(m_api->getVoiceRoomSnapshot(QStringLiteral("m"), QStringLiteral("u")));
        QVERIFY(!s.ok());
        s = wait(m_api->getVoiceRoomSnapshot(QStringLiteral("m"), QStringLiteral("u")));
        QVERIFY(s.ok() && !s.value());
        s = wait(m_api->getVoiceRoomSnapshot(QStringLiteral("m"), QStringLiteral("u")));
        // The reply holds just meetingName, so the fields it lacks do not make the snapshot fail.
        QVERIFY(s.ok() && s.value() && s.value()->meetingName == QStringLiteral("R"));
    }

    void tokens()
    {
        const QString path = QStringLiteral("/api/voice-rooms/m/audio-live/token");
        m_server->script("POST", path, {FakeMeetingServer::envelope(true, Json{{"token", "t"}, {"url", "wss://lk"}}),
                                        FakeMeetingServer::envelope(true, Json{{"token", "t"}, {"wsUrl", "wss://a"}, {"url", "wss://b"}}),
                                        FakeMeetingServer::envelope(false, Json{{"token", "t"}})});
        const auto get = [this]() {
            return wait(m_api->getVoiceRoomLiveKitToken(QStringLiteral("m"), QStringLiteral("u"), {}, QStringLiteral("host")));
        };
        auto t = get();
        QVERIFY(t && t->token() == QStringLiteral("t") && t->url() == QStringLiteral("wss://lk"));
        t = get();
        QCOMPARE(t->url(), QStringLiteral("wss://a"));
        QVERIFY(!get());
    }

    void gifts_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("insufficient");
        // The rows give this column plain string literals, which Qt Test converts from UTF-8 to
        // QString. The column must stay a QString for that to match.
        QTest::addColumn<QString>("message");
        QTest::newRow("ok") << FakeMeetingServer::envelope(true, Json{{"coins", 5}, {"coinCost", 1}}) << true << false << QString();
        // Too few coins: the client's own words, not the service's text.
        QTest::newRow("402 with error") << FakeMeetingServer::json(Json{{"error", "余额 0"}}, 402) << false << true << "金币余额不足";
        // Status 402 alone marks the balance as too low. The body may be missing, or hold an error
        // that is not text as in the next row, without changing the result.
        QTest::newRow("402 without body") << Reply{402, {}, "text/plain"} << false << true << "金币余额不足";
        QTest::newRow("402 numeric error") << FakeMeetingServer::json(Json{{"error", 7}}, 402) << false << true << "金币余额不足";
        // With status 200 and a refusal, the service's own error text is passed on, and the
        // failure is not blamed on coins.
        QTest::newRow("200 not success") << FakeMeetingServer::json(Json{{"success", false}, {"error", "closed"}}) << false
                                         << false << "closed";
        // Here 200 is the one status shown to succeed: a 201 fails despite its success envelope,
        // and with no error text to show the client uses its general message.
        QTest::newRow("201 success") << FakeMeetingServer::envelope(true, nullptr, 201) << false << false << "送礼失败";
        QTest::newRow("500") << Reply{500, "oops", "text/plain"} << false << false << "送礼失败";
    }
    void gifts()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, ok);
        QFETCH(bool, insufficient);
        QFETCH(QString, message);
        // The rows differ in the reply alone; the names, avatar and receiver are left empty
        // because they play no part in reading it.
        m_server->script("POST", QStringLiteral("/api/voice-rooms/m/gifts"), {reply});
        const VoiceRoomGiftSendResult r = wait(m_api->sendVoiceRoomGift(QStringLiteral("m"), QStringLiteral("u"), {}, {},
                                                                        QStringLiteral("g"), {}, {}));
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.insufficientCoins, insufficient);
        // An unset message counts as empty, which is what the "ok" row expects.
        QCOMPARE(r.message.value_or(QString()), message);
    }

    void giftTransportFailure()
    {
        m_server->handler = [](const auto &) { return Reply{0, {}, {}, 0, true}; };
        const auto r = wait(m_api->sendVoiceRoomGift(QStringLiteral("m"), QStringLiteral("u"), {}, {}, QStringLiteral("g"), {}, {}));
        QVERIFY(!r.ok && !r.insufficientCoins);
        // A dropped connection must still give the user something to read. The wording is left
        // open; it just may not be empty.
        QVERIFY(r.message && !r.message->isEmpty());
    }

    void catalog()
    {
        const QString path = QStringLiteral("/api/voice-rooms/gift-catalog");
        // The cache is static and init() does not reset it, so it is emptied here to make the
        // counts below independent of earlier use.
        DesktopGiftCatalogCache::replace({});
        // Of the six gifts, three remain: "off" is disabled, one has an empty id, and the 5 is not
        // an object. Of the four categories, c3 is dropped for its empty name and c4 because
        // enabled is 0. In the second reply the string "0" also counts as disabled.
        m_server->script("GET", path,
                         {FakeMeetingServer::envelope(true, Json{{"gifts", Json::array({
                                                                   Json{{"id", "b"}, {"price", 9}, {"sort_order", 1}},
                                                                   Json{{"id", "a"}, {"price", 3}, {"sort_order", 1}},
                                                                   Json{{"id", "off"}, {"enabled", false}},
                                                                   Json{{"id", ""}},
                                                                   5,
                                                                   Json{{"id", "z"}, {"sort_order", 0}}})},
                                                                {"categories", Json::array({
                                                                   Json{{"id", "c2"}, {"name", "B"}, {"sort_order", 2}},
                                                                   Json{{"id", "c1"}, {"name", "A"}, {"sort_order", 1}},
                                                                   Json{{"id", "c3"}, {"name", ""}},
                                                                   Json{{"id", "c4"}, {"name", "D"}, {"enabled", 0}}})}}),
                          FakeMeetingServer::envelope(true, Json{{"gifts", Json::array({Json{{"id", "x"}, {"enabled", "0"}}})}})});
        auto c = wait(m_api->fetchVoiceRoomGiftCatalog());
        QVERIFY(c);
        QStringList ids;
        for (const auto &g : c->gifts)
            ids << g.id;
        // Sorted by sort_order, so z (0) leads. The other two tie on 1, and a goes before b
        // although it arrived later; it has both the lower price and the lower id.
        QCOMPARE(ids, (QStringList{"z", "a", "b"}));
        QCOMPARE(c->categories.size(), 2);
        QCOMPARE(c->categories[0].id, QStringLiteral("c1"));
        // The cache keeps the arrival order.
        QCOMPARE(DesktopGiftCatalogCache::gifts().first().id, QStringLiteral("b"));
        // Every gift disabled: none, and the cache keeps what it had.
        QVERIFY(!wait(m_api->fetchVoiceRoomGiftCatalog()));
        // The three are b, a and z from the first reply. Disabled and invalid gifts were already
        // left out before the cache was filled.
        QCOMPARE(DesktopGiftCatalogCache::gifts().size(), 3);
    }

    void prices()
    {
        const QString path = QStringLiteral("/api/voice-rooms/gift-prices");
        // Unusable entries are dropped one by one: b is negative, one key is empty and "x" is not
        // a number. The string "7" is converted, and 2.9 is cut to 2, not rounded to 3.
        m_server->script("GET", path,
                         {FakeMeetingServer::json(Json{{"success", true},
                                                       {"data", {{"prices", {{"a", 5}, {"b", -1}, {"c", "7"}, {"", 3}, {"d", "x"}, {"e", 2.9}}}}}}),
                          FakeMeetingServer::envelope(true, Json{{"prices", Json::array()}}),
                          FakeMeetingServer::envelope(true, Json{{"prices", {{"b", -1}}}})});
        const auto p = wait(m_api->fetchVoiceRoomGiftPrices());
        QVERIFY(p);
        QCOMPARE(*p, (QMap<QString, qint64>{{"a", 5}, {"c", 7}, {"e", 2}}));
        // The second reply has an array where an object of prices belongs. The third has an
        // object, but its single price is negative, so nothing remains. Both give no value rather
        // than an empty map.
        QVERIFY(!wait(m_api->fetchVoiceRoomGiftPrices()));
        QVERIFY(!wait(m_api->fetchVoiceRoomGiftPrices()));
    }

    // A request the service never answers fails after the time-out instead of hanging the page.
    void timeout()
    {
        // Set before the request so that it applies to it. The reply is held back for 5000 ms, far
        // beyond these 150 ms, so the time-out has to end the call. init() builds a new client, so
        // the short limit affects no other test.
        m_api->timeoutMs = 150;
        m_server->script("GET", QStringLiteral("/api/meetings/slow"), {Reply{200, "{}", "application/json", 5000}});
        QElapsedTimer t;
        t.start();
        const MeetingFetchResult f = wait(m_api->fetchMeetingDetail(QStringLiteral("slow")));
        QVERIFY(f.networkError);
        QVERIFY(t.elapsed() < 5000);  // before the slow reply would have come
    }
};

QV_TEST_GUILESS_MAIN(TestMeetingApi)

} // namespace tst_meeting_api

#include "tst_meeting_api.moc"
