// The call window's engine client: how every host answer maps to an integer, the
// 8 s time-out on a scaled clock, startVideo's failures, the host's callbacks,
// and a voice call between two real engines and the fake media server.
#include "app/call/lumivor_av.h"

#include "host/lumivor_av_engine.h"
#include "lav/lav_test_util.h"
#include "lav_fake_server.h"
#include "platform/engine.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_lumivor_av {

namespace {

// Checks LumivorAv, which sends method calls over an Engine's channel and turns the answers into
// integer codes, and turns calls from the host into signals. Most tests put a ScriptedHost at the
// other end and pass a ManualCallClock, so the test decides when time moves and when an answer
// comes. The host callbacks are tested in the other direction, by invoking methods on the engine.
// The last test swaps the script for two real bridges with their own cores, joined by a fake
// server on loopback addresses, and runs on the system clock.
const QString kChannel = QString::fromLatin1(LumivorAv::kChannel);

// A host that answers every call with `answer` (or keeps the reply when `hold`).
struct ScriptedHost
{
    Engine engine{QStringLiteral("call")};
    std::function<MethodResult(const MethodCall &)> answer = [](const MethodCall &) { return MethodResult::success(0); };
    bool hold = false;
    QList<MethodCall> calls;
    // Kept reply callbacks, so that a test can still answer a call after the client has given up
    // on it.
    QList<MethodReply> held;

    // The handler captures this, so a host must stay where it was built. It reads hold and answer
    // on each call, which lets tests set them after construction, and it records the call first,
    // so held calls are listed too.
    ScriptedHost()
    {
        engine.setMethodCallHandler(kChannel, [this](const MethodCall &call, MethodReply reply) {
            calls.append(call);
            if (hold)
                held.append(reply);
            else
                reply(answer(call));
        });
    }
};

// Runs one client call to its end on the manual clock. It never moves time forward, so a call that
// needs the time-out cannot finish here; such tests keep their own result and advance the clock
// themselves.
LavReply run(ManualCallClock &clock, QCoro::Task<LavReply> task)
{
    std::optional<LavReply> out;
    // The task and the result pointer are parameters, not captures, so they live in the
    // coroutine's frame while it is suspended. A QCoro task starts at once and goes on after its
    // returned Task object is dropped.
    auto keep = [](QCoro::Task<LavReply> t, std::optional<LavReply> *out) -> QCoro::Task<void> { *out = co_await std::move(t); };
    keep(std::move(task), &out);
    // An answer may need several rounds to pass through the awaiting coroutines. Twenty is the
    // upper limit, and the loop stops as soon as the result is there.
    for (int i = 0; i < 20 && !out; ++i)
        clock.advance(0);
    // No row expects -999, so a call that never finished cannot be mistaken for a real -1.
    return out.value_or(LavReply{-999, std::nullopt});
}

} // namespace

class TstLumivorAv : public QObject
{
    Q_OBJECT
private slots:
    void replyMapping_data();
    void replyMapping();
    void argumentsOnTheWire();
    void timeOutAfterEightSeconds();
    void startVideoFailures_data();
    void startVideoFailures();
    void hostCallbacks();
    void realEnginesAcceptAVoiceCall();
};

void TstLumivorAv::replyMapping_data()
{
    QTest::addColumn<int>("kind"); // 0 success value, 1 error, 2 not implemented, 3 no channel
    // Used only by kind 0; the other kinds ignore it.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    // Integers pass through with their sign, whatever their width, so the host's own -2 stays
    // distinct from the client's -1.
    QTest::newRow("integer") << 0 << QVariant(-2) << -2 << "";
    QTest::newRow("64-bit integer") << 0 << QVariant(qint64(7)) << 7 << "";
    // Booleans mean success or failure and are not read as numbers: true gives 0, not 1, and false
    // gives -1.
    QTest::newRow("true") << 0 << QVariant(true) << 0 << "";
    QTest::newRow("false") << 0 << QVariant(false) << -1 << "";
    QTest::newRow("nothing") << 0 << QVariant() << 0 << "";
    QTest::newRow("map") << 0 << QVariant(QVariantMap{{"a", 1}}) << 0 << "";
    // Only real integers carry a code. The text "3" is not parsed and 1.5 is not rounded; like a
    // map or nothing at all, they count as plain success, 0.
    QTest::newRow("text") << 0 << QVariant("3") << 0 << "";
    QTest::newRow("fraction") << 0 << QVariant(1.5) << 0 << "";
    QTest::newRow("host error") << 1 << QVariant() << -1 << "mic_denied";
    // A missing method or channel gives the same -1 as a host error, but with no error object;
    // only a host error brings one.
    QTest::newRow("not implemented") << 2 << QVariant() << -1 << "";
    QTest::newRow("no engine channel") << 3 << QVariant() << -1 << "";
}

void TstLumivorAv::replyMapping()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QFETCH(QString, error);
    ManualCallClock clock;
    ScriptedHost host;
    // An empty handler replaces the one set by ScriptedHost's constructor, so the call finds
    // nobody on the channel.
    if (kind == 3)
        host.engine.setMethodCallHandler(kChannel, {});
    host.answer = [&](const MethodCall &) {
        if (kind == 1)
            return MethodResult::error(error, QStringLiteral("麦克风未授权，请在系统设置中允许后重试"));
        if (kind == 2)
            return MethodResult::notImplemented();
        return MethodResult::success(value);
    };
    LumivorAv av(&host.engine, clock);
    const LavReply reply = run(clock, av.startAudio());
    QCOMPARE(reply.code, code);
    QCOMPARE(bool(reply.error), !error.isEmpty());
    if (reply.error)
        QCOMPARE(reply.error->code, error);
}

void TstLumivorAv::argumentsOnTheWire()
{
    ManualCallClock clock;
    ScriptedHost host;
    LumivorAv av(&host.engine, clock);
    // Only the host name is passed. The port on the wire, 10000, is added by the client, and this
    // test leaves av.port untouched.
    run(clock, av.configure(QStringLiteral("im.example.invalid")));
    run(clock, av.login(QStringLiteral("1001")));
    run(clock, av.request(QStringLiteral("2002"), LumivorAv::kVideo));
    run(clock, av.setMuted(true));
    QCOMPARE(host.calls.size(), 4);
    QCOMPARE(host.calls[0].method, QStringLiteral("configure"));
    QCOMPARE(host.calls[0].arguments.toMap(), (QVariantMap{{"host", "im.example.invalid"}, {"port", 10000}}));
    QCOMPARE(host.calls[1].arguments.toMap(), (QVariantMap{{"account", "1001"}}));
    // The call type travels as a plain number: kVideo arrives as 2.
    QCOMPARE(host.calls[2].arguments.toMap(), (QVariantMap{{"toAccount", "2002"}, {"type", 2}}));
    QCOMPARE(host.calls[3].arguments.toMap(), (QVariantMap{{"muted", true}}));
    // The main window has no engine: every call gives -1.
    LumivorAv none(nullptr, clock);
    QCOMPARE(run(clock, none.accept("2002", 1)).code, -1);
}

void TstLumivorAv::timeOutAfterEightSeconds()
{
    ManualCallClock clock;
    ScriptedHost host;
    host.hold = true; // e.g. an accept whose peer address never comes
    LumivorAv av(&host.engine, clock);
    std::optional<LavReply> out;
    auto keep = [](QCoro::Task<LavReply> t, std::optional<LavReply> *out) -> QCoro::Task<void> { *out = co_await std::move(t); };
    // The call starts here and stays suspended on the held reply, so the 8 s count from this
    // point.
    keep(av.accept("2002", 1), &out);
    // Stops one millisecond short: at 7999 there must be no result, and the next 1 ms makes it
    // 8000 and ends the wait.
    clock.advance(7999);
    QVERIFY(!out);
    clock.advance(1);
    QVERIFY(out);
    QCOMPARE(out->code, -1);
    // A time-out here is a bare -1 without an error, unlike startVideo(), which names it
    // "timeout".
    QVERIFY(!out->error);
    // The host's late answer is ignored.
    QCOMPARE(host.held.size(), 1);
    // Had it been taken, this answer would turn the code into 0; the advance(0) after it gives it
    // the chance to arrive.
    host.held.first()(MethodResult::success(0));
    clock.advance(0);
    QCOMPARE(out->code, -1);
}

void TstLumivorAv::startVideoFailures_data()
{
    QTest::addColumn<int>("kind"); // 0 ok, 1 error, 2 wrong shape, 3 no handler, 4 time-out
    QTest::addColumn<QString>("error");
    QTest::newRow("ok") << 0 << "";
    QTest::newRow("video_start") << 1 << "video_start";
    // The scripted host never sends bad_reply, no_handler or timeout. The client makes them up
    // itself, so startVideo() always says why there is no picture.
    QTest::newRow("not a map") << 2 << "bad_reply";
    QTest::newRow("no handler") << 3 << "no_handler";
    QTest::newRow("time-out") << 4 << "timeout";
}

void TstLumivorAv::startVideoFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, error);
    ManualCallClock clock;
    ScriptedHost host;
    // Only the time-out row keeps the reply back; every other row is answered or finds no handler
    // at once.
    host.hold = kind == 4;
    if (kind == 3)
        host.engine.setMethodCallHandler(kChannel, {});
    host.answer = [kind](const MethodCall &) {
        if (kind == 1)
            return MethodResult::error("video_start", "no camera");
        if (kind == 2)
            return MethodResult::success(42);
        return MethodResult::success(QVariantMap{{"remoteTextureId", qint64(3)}, {"localTextureId", qint64(4)}});
    };
    LumivorAv av(&host.engine, clock);
    std::optional<LavVideoReply> out;
    auto keep = [](QCoro::Task<LavVideoReply> t, std::optional<LavVideoReply> *out) -> QCoro::Task<void> {
        *out = co_await std::move(t);
    };
    keep(av.startVideo(), &out);
    // One step of 8000 ms reaches the time-out. The other rows must finish without any time
    // passing.
    clock.advance(kind == 4 ? 8000 : 0);
    QVERIFY(out);
    QCOMPARE(out->error ? out->error->code : QString(), error);
    if (kind == 0) {
        QCOMPARE(out->remoteTextureId, 3);
        QCOMPARE(out->localTextureId, 4);
    }
}

void TstLumivorAv::hostCallbacks()
{
    ManualCallClock clock;
    Engine engine(QStringLiteral("call"));
    LumivorAv av(&engine, clock);
    // Before the handler is installed a host call finds nobody.
    std::optional<MethodResult> early;
    engine.invokeApplicationMethod(kChannel, "onEvent", QVariantMap{{"eventId", 23}}, [&](MethodResult r) { early = r; });
    clock.advance(0);
    // Constructing LumivorAv does not register on the channel; only ensureHandler() below does,
    // and calls made before it are answered with MissingChannel.
    QVERIFY(early && early->kind() == MethodResult::Kind::MissingChannel);

    av.ensureHandler();
    QSignalSpy events(&av, &LumivorAv::event);
    QSignalSpy sizes(&av, &LumivorAv::videoSize);
    QSignalSpy levels(&av, &LumivorAv::audioLevel);
    engine.invokeApplicationMethod(kChannel, "onEvent", QVariantMap{{"eventId", 8}, {"fromAccount", qint64(2002)}});
    // An event without fields is still passed on, with eventId 0 and no account, so two events are
    // expected in all.
    engine.invokeApplicationMethod(kChannel, "onEvent", QVariantMap{});
    // A size needs both sides and a width above zero. This call and the next one are dropped,
    // which leaves only 640 by 480.
    engine.invokeApplicationMethod(kChannel, "onVideoSize", QVariantMap{{"width", 0}, {"height", 480}});
    engine.invokeApplicationMethod(kChannel, "onVideoSize", QVariantMap{{"width", 640}});
    engine.invokeApplicationMethod(kChannel, "onVideoSize", QVariantMap{{"width", 640}, {"height", 480}});
    // Levels are capped at 1.0, so 1.7 arrives as 1.0, and a call without a level counts as 0.0
    // instead of being dropped.
    engine.invokeApplicationMethod(kChannel, "onAudioLevel", QVariantMap{{"level", 1.7}});
    engine.invokeApplicationMethod(kChannel, "onAudioLevel", QVariantMap{});
    // An unknown method must raise none of the three signals; the exact counts below would show
    // it.
    engine.invokeApplicationMethod(kChannel, "somethingElse", QVariantMap{});
    clock.advance(0);
    QCOMPARE(events.count(), 2);
    const auto first = events.at(0).at(0).value<LavEvent>();
    QCOMPARE(first.eventId, 8);
    QCOMPARE(first.fromAccount.value_or(0), 2002);
    const auto second = events.at(1).at(0).value<LavEvent>();
    QCOMPARE(second.eventId, 0);
    QVERIFY(!second.fromAccount);
    QCOMPARE(sizes.count(), 1);
    QCOMPARE(sizes.at(0), (QList<QVariant>{640, 480}));
    QCOMPARE(levels.count(), 2);
    QCOMPARE(levels.at(0).at(0).toDouble(), 1.0);
    QCOMPARE(levels.at(1).at(0).toDouble(), 0.0);
}

void TstLumivorAv::realEnginesAcceptAVoiceCall()
{
    LavFakeServer server({"127.0.9.1", 0, ""});
    // Must come before the two sides are built, since they take their port from server.port().
    QVERIFY(server.start());
    // One call window with its whole stack. Members are destroyed in reverse order, so av and
    // bridge go before the core and engine they were given as raw pointers. The event lambda
    // captures this, so a Side must not be moved.
    struct Side
    {
        Engine engine{QStringLiteral("call")};
        std::unique_ptr<lav::P2pEngine> core;
        std::unique_ptr<LumivorAvEngine> bridge;
        std::unique_ptr<LumivorAv> av;
        QList<LavEvent> events;
        Side(const std::string &ip, int port)
        {
            core = makeEngine(ip);
            LumivorAvEngine::Options o;
            o.core = core.get();
            o.audioBackend = [] { return std::make_unique<lav::FakeAudioBackend>(); };
            // Reports a single interface with this side's own address, so the result does not
            // depend on the machine's network.
            o.interfaces = [ip] { return std::vector<LumivorAvEngine::Interface>{{"eth0", false, ip}}; };
            o.acceptFirstPollMs = 12;
            o.acceptPollMs = 10;
            o.coreTimeoutSeconds = 60;
            bridge = std::make_unique<LumivorAvEngine>(&engine, o);
            av = std::make_unique<LumivorAv>(&engine, CallClock::system());
            // Replaces the client's default, because configure() sends this value along with the
            // host name.
            av->port = port;
            av->ensureHandler();
            QObject::connect(av.get(), &LumivorAv::event, av.get(), [this](const LavEvent &e) { events.append(e); });
        }
        // The list is never cleared, so this is also true for an event that came before the
        // question was asked.
        bool has(int id) const
        {
            for (const LavEvent &e : events)
                if (e.eventId == id)
                    return true;
            return false;
        }
    };
    Side callee("127.0.9.3", server.port());
    Side caller("127.0.9.2", server.port());
    // The callee logs in first; the caller last, so the caller's window gets the
    // core events (one process holds one current bridge).
    QCOMPARE(QCoro::waitFor(callee.av->configure("127.0.9.1")).code, 0);
    QCOMPARE(QCoro::waitFor(callee.av->login("2002")).code, 0);
    // A 0 from login() is not the end of the login; event 23 comes later. It must be seen before
    // the caller logs in, because from then on the core events go to the caller's window.
    QVERIFY(QTest::qWaitFor([&] { return callee.has(23); }, 30000));
    QCOMPARE(QCoro::waitFor(caller.av->configure("127.0.9.1")).code, 0);
    QCOMPARE(QCoro::waitFor(caller.av->login("1001")).code, 0);
    QVERIFY(QTest::qWaitFor([&] { return caller.has(23); }, 30000));

    QCOMPARE(QCoro::waitFor(caller.av->request("2002", LumivorAv::kVoice)).code, 0);
    // The callee answers: its accept gives 0 once the caller's address is known,
    // and the caller's window sees the engine's "accepted" (voice) event.
    QCOMPARE(QCoro::waitFor(callee.av->accept("1001", LumivorAv::kVoice)).code, 0);
    // The event may come before or after accept() returns, so the recorded list is polled instead
    // of waiting for a new signal.
    QVERIFY(QTest::qWaitFor([&] { return caller.has(8); }, 30000));
    QCOMPARE(QCoro::waitFor(caller.av->startAudio()).code, 0);
    QCOMPARE(QCoro::waitFor(caller.av->close("2002", LumivorAv::kVoice)).code, 0);
    // Both engines are shut down and awaited while the server and both Side objects still exist.
    QCOMPARE(QCoro::waitFor(caller.av->shutdown()).code, 0);
    QCOMPARE(QCoro::waitFor(callee.av->shutdown()).code, 0);
}

QV_TEST_MAIN(TstLumivorAv)

} // namespace tst_lumivor_av

#include "tst_lumivor_av.moc"
