/*
 * Drives the call bridge through its method channel against an in-process server, and checks its
 * two address helpers as plain functions. A window object ties an engine, a core and a bridge
 * together and records what the bridge sends, so a test can look at channel answers, recorded
 * events or the core's own state. A full call goes in order: configure, login on both sides,
 * request from one, accept from the other, then media and shutdown. The bridge that logged in last
 * is the current one for the whole process, so the login order decides which window still sees
 * core events.
 */
#include "host/lumivor_av_engine.h"

#include "lav_api.h"
#include "lav_fake_server.h"
#include "lav_test_util.h"
#include "platform/engine.h"
#include "testutil/test_main.h"

#include <QElapsedTimer>
#include <QTest>

namespace tst_lav_channel {

using namespace lav;
using Iface = LumivorAvEngine::Interface;

namespace {

// A call window: its engine, the bridge on it, and what the bridge sends the application.
struct Window
{
    // The order of these three members matters: they are destroyed in reverse, so the bridge goes
    // before the core and the engine whose raw pointers it was given.
    std::unique_ptr<::Engine> engine;
    std::unique_ptr<P2pEngine> core;
    std::unique_ptr<LumivorAvEngine> bridge;
    // Borrowed, not owned: the factory below sets it when the bridge asks for a backend, and it is
    // null until then.
    FakeAudioBackend *audio = nullptr;
    QList<QPair<QString, QVariantMap>> received;

    // Without an engine the bridge is built on a null pointer and no handler is installed; call()
    // and callLater() dereference the engine, so they must not be used on such a window.
    explicit Window(const std::string &bindIp, bool withEngine = true, bool audioFails = false)
    {
        if (withEngine)
            engine = std::make_unique<::Engine>(QStringLiteral("call"));
        core = makeEngine(bindIp);
        LumivorAvEngine::Options o;
        o.core = core.get();
        // Runs when the bridge asks for a backend, not here. The raw pointer is kept before
        // ownership passes on, and failStart is set by then. The lambda captures this, so a Window
        // must stay where it was built.
        o.audioBackend = [this, audioFails] {
            auto b = std::make_unique<FakeAudioBackend>();
            b->failStart = audioFails;
            audio = b.get();
            return b;
        };
        o.video.source = [] { return std::make_unique<TestPatternSource>(30); };
        // The bind address is listed as a non-loopback interface although it lies in 127/8, beside
        // an ordinary loopback entry.
        o.interfaces = [bindIp] { return std::vector<Iface> {{"lo", true, "127.0.0.1"}, {"eth0", false, bindIp}}; };
        o.acceptFirstPollMs = 12; // a tenth of the real timing
        o.acceptPollMs = 10;
        o.coreTimeoutSeconds = 60; // engine seconds: 3 s real, so a slow machine does not end the call
        bridge = std::make_unique<LumivorAvEngine>(engine.get(), o);
        if (engine)
            engine->setApplicationHandler(QString::fromLatin1(LumivorAvEngine::kChannel),
                                          [this](const MethodCall &call, MethodReply reply) {
                                              // Messages are kept in order of arrival, which lets
                                              // the tests count them by name and look at the last
                                              // one. The success reply goes back at once.
                                              received.append({call.method, call.arguments.toMap()});
                                              reply(MethodResult::success());
                                          });
    }
    MethodResult call(const QString &method, const QVariantMap &args = {})
    {
        // Waits in a nested event loop, so timers, network events and the other window's bridge
        // keep running while this call is pending.
        return QCoro::waitFor(engine->invokeMethod(QString::fromLatin1(LumivorAvEngine::kChannel), method, args));
    }
    // Starts a call without waiting; the answer lands in `out`.
    void callLater(const QString &method, const QVariantMap &args, QList<QPair<QString, MethodResult>> *out)
    {
        // The list fills in the order the answers arrive, not the order of the calls, and must
        // outlive the last pending answer because the callback holds its address.
        engine->invokeMethod(QString::fromLatin1(LumivorAvEngine::kChannel), method, args,
                             [out, method](MethodResult r) { out->append({method, r}); });
    }
    bool hasEvent(int id, qint64 account) const
    {
        // Both the id and the account must match. An absent key reads as 0.
        for (const auto &r : received)
            if (r.first == u"onEvent" && r.second.value("eventId").toInt() == id
                && r.second.value("fromAccount").toLongLong() == account)
                return true;
        return false;
    }
    int count(const QString &method) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto &r : received)
            n += r.first == method;
        return n;
    }
};

int code(const MethodResult &r)
{
    // An error or a not-implemented answer becomes -100, which differs from the codes expected
    // here (0, -1, -4), so it cannot pass for one of them. A success without a numeric value reads
    // as 0.
    return r.isSuccess() ? r.value().toInt() : -100;
}

} // namespace

// Slots run in declaration order, and a _data slot feeds rows to the slot it is named after. The
// tests use separate 127.0.8.x addresses but share the process-wide current bridge.
class TstLavChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resolveServer_data();
    void resolveServer();
    void localAddress_data();
    void localAddress();
    void callThroughTheChannel();
    void videoCallThroughTheChannel();
    void pendingAcceptSupersededCancelledAndTimedOut();
    void errorsAndPlainAnswers();
    void audioLevelOnlyInVoiceCalls();
};

void TstLavChannel::resolveServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dotted ipv4 unchanged") << "10.1.2.3" << "10.1.2.3";
    QTest::newRow("empty host") << "" << "192.0.2.1";
    QTest::newRow("unresolvable name") << "nowhere.invalid" << "192.0.2.1";
    QTest::newRow("name to a proxy's fake address") << "proxied.example" << "192.0.2.1";
    QTest::newRow("dotted in 198.19/16") << "198.19.4.4" << "192.0.2.1";
    QTest::newRow("name resolved") << "media.example" << "203.0.113.7";
}

void TstLavChannel::resolveServer()
{
    QFETCH(QString, host);
    QFETCH(QString, expected);
    const auto resolve = [](const std::string &name) -> std::string {
        if (name == "proxied.example")
            return "198.18.0.9";
        if (name == "media.example")
            return "203.0.113.7";
        return {};
    };
    QCOMPARE(QString::fromStdString(LumivorAvEngine::resolveServer(host.toStdString(), resolve, "192.0.2.1")), expected);
}

void TstLavChannel::localAddress_data()
{
    QTest::addColumn<QList<QStringList>>("interfaces"); // name, loopback flag, address
    QTest::addColumn<QString>("expected");
    // Every entry is rejected for a different reason: the loopback flag, the 169.254 link-local
    // range and the 198.18 range. The result is then the same as for an empty list.
    QTest::newRow("only loopback, link-local, fake") << QList<QStringList> {{"lo", "1", "127.0.0.1"},
                                                                             {"eth0", "0", "169.254.3.3"},
                                                                             {"tun0", "0", "198.18.0.1"}}
                                                     << "127.0.0.1";
    QTest::newRow("en0 wins when listed later") << QList<QStringList> {{"eth1", "0", "10.0.0.2"}, {"en0", "0", "10.0.0.3"}}
                                                << "10.0.0.3";
    // Between wlan0 and eth0 the list order decides; eth0 gets no preference by name.
    QTest::newRow("first usable otherwise") << QList<QStringList> {{"lo", "1", "127.0.0.1"}, {"wlan0", "0", "192.168.1.4"},
                                                                    {"eth0", "0", "10.0.0.2"}}
                                            << "192.168.1.4";
    QTest::newRow("none") << QList<QStringList> {} << "127.0.0.1";
}

void TstLavChannel::localAddress()
{
    QFETCH(QList<QStringList>, interfaces);
    QFETCH(QString, expected);
    std::vector<Iface> list;
    // A row must give three strings per interface, since they are indexed without a size check.
    for (const auto &i : interfaces)
        list.push_back({i[0].toStdString(), i[1] == u"1", i[2].toStdString()});
    QCOMPARE(QString::fromStdString(LumivorAvEngine::localIpString(list)), expected);
}

void TstLavChannel::callThroughTheChannel()
{
    LavFakeServer server({"127.0.8.1", 0, ""});
    QVERIFY(server.start());
    Window a("127.0.8.2"), b("127.0.8.3");
    // The server was created with port 0, so the port is read from it after start().
    const QVariantMap where {{"host", "127.0.8.1"}, {"port", server.port()}};
    QCOMPARE(code(a.call("configure", where)), 0);
    QCOMPARE(code(a.call("configure", where)), 0); // the core starts once
    QCOMPARE(code(b.call("configure", where)), 0);
    QCOMPARE(code(a.call("login", {{"account", "1001"}})), 0); // numeric text works
    // A's event has to arrive before B logs in, because from then on core events go to B's bridge.
    QVERIFY(QTest::qWaitFor([&] { return a.hasEvent(event::LoggedIn, 1001); }, 30000));
    QCOMPARE(code(b.call("login", {{"account", 2002}})), 0);
    QVERIFY(QTest::qWaitFor([&] { return b.hasEvent(event::LoggedIn, 2002); }, 30000));
    // Only the bridge that logged in last receives core events: engines share one core
    // per process, but here each window has its own core and B logged in last.
    QCOMPARE(LumivorAvEngine::current(), b.bridge.get());

    QCOMPARE(code(a.call("request", {{"toAccount", 2002}, {"type", 1}})), 0);
    QVERIFY(QTest::qWaitFor([&] { return b.hasEvent(event::IncomingVoice, 1001); }, 30000));
    // "accept" with the address already known still waits for the first poll.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(code(b.call("accept", {{"toAccount", 1001}, {"type", 1}})), 0);
    QVERIFY(timer.elapsed() >= 12);
    // B is the current bridge now, so A's progress is read from its core instead of from recorded
    // events.
    QVERIFY(QTest::qWaitFor([&] { return a.core->state().chatState == 1; }, 30000));
    // Events -6 and 24 never reach the application.
    QVERIFY(b.count("onEvent") > 0);
    // The count above keeps this loop from passing on an empty list. Messages of other kinds carry
    // no eventId and read as 0.
    for (const auto &r : b.received)
        QVERIFY(r.second.value("eventId").toInt() != event::VideoRelayConnected);

    QCOMPARE(b.call("startAudio").value().toBool(), true);
    QCOMPARE(code(b.call("close", {{"toAccount", 1001}})), 0);
    QCOMPARE(b.call("shutdown").value().toBool(), true);
    // B's shutdown leaves no current bridge; it does not fall back to A, although A is still
    // running and answers its own shutdown below.
    QCOMPARE(LumivorAvEngine::current(), nullptr);
    QVERIFY(b.core->isTerminated());
    QCOMPARE(a.call("shutdown").value().toBool(), true);
}

void TstLavChannel::videoCallThroughTheChannel()
{
    LavFakeServer server({"127.0.8.10", 0, ""});
    QVERIFY(server.start());
    Window a("127.0.8.11"), b("127.0.8.12");
    const QVariantMap where {{"host", "127.0.8.10"}, {"port", server.port()}};
    QCOMPARE(code(a.call("configure", where)), 0);
    QCOMPARE(code(b.call("configure", where)), 0);
    QCOMPARE(code(a.call("login", {{"account", 1001}})), 0);
    QCOMPARE(code(b.call("login", {{"account", 2002}})), 0);
    // The logins follow each other without a wait, so A's event could be lost to B's bridge. The
    // server state of both cores is checked instead.
    QVERIFY(QTest::qWaitFor([&] { return a.core->state().srvState == 1 && b.core->state().srvState == 1; }, 30000));
    QCOMPARE(code(a.call("request", {{"toAccount", 2002}, {"type", 2}})), 0);
    QVERIFY(QTest::qWaitFor([&] { return b.hasEvent(event::IncomingVideo, 1001); }, 30000));
    QCOMPARE(code(b.call("accept", {{"toAccount", 1001}, {"type", 2}})), 0);
    QVERIFY(QTest::qWaitFor([&] { return a.core->state().chatState == 1; }, 30000));
    // Both windows start video; B sees A's test pattern and is told its size once.
    const MethodResult bVideo = b.call("startVideo");
    QVERIFY(bVideo.isSuccess());
    QVERIFY(a.call("startVideo").isSuccess());
    // (Generous: the first decoded picture is slow under ThreadSanitizer on a loaded machine.)
    QVERIFY(QTest::qWaitFor([&] { return b.count("onVideoSize") >= 1; }, 20000));
    // Leaves time for further pictures, so a size sent with each picture would push the count
    // above 1.
    QTest::qWait(300);
    QCOMPARE(b.count("onVideoSize"), 1);
    for (const auto &r : b.received)
        if (r.first == u"onVideoSize")
            QCOMPARE(r.second, (QVariantMap {{"width", 640}, {"height", 480}}));
    const qint64 remote = bVideo.value().toMap().value("remoteTextureId").toLongLong();
    const QImage picture = b.engine->textures().latestFrame(remote);
    QCOMPARE(picture.size(), QSize(640, 480));
    // The bars are 80 pixels wide, so x = 120 is the middle of bar 1 (80 + 40). Bounds are used
    // instead of exact values because the picture has been through video coding.
    const QRgb yellow = picture.pixel(120, 100);
    QVERIFY(qRed(yellow) > 200 && qGreen(yellow) > 200 && qBlue(yellow) < 60);
    QCOMPARE(b.call("shutdown").value().toBool(), true);
    QCOMPARE(a.call("shutdown").value().toBool(), true);
    // Shutdown also takes the remote texture out of the window's registry, so the old id finds
    // nothing.
    QVERIFY(!b.engine->textures().texture(remote));
}

void TstLavChannel::pendingAcceptSupersededCancelledAndTimedOut()
{
    LavFakeServer server({"127.0.8.4", 0, ""});
    QVERIFY(server.start());
    Window w("127.0.8.5");
    QCOMPARE(code(w.call("configure", {{"host", "127.0.8.4"}, {"port", server.port()}})), 0);
    QCOMPARE(code(w.call("login", {{"account", 3003}})), 0);
    QVERIFY(QTest::qWaitFor([&] { return w.hasEvent(event::LoggedIn, 3003); }, 30000));
    QList<QPair<QString, MethodResult>> answers;
    // The peer 4004 is unknown to the server: its address never arrives.
    w.callLater("accept", {{"toAccount", 4004}, {"type", 1}}, &answers);
    w.callLater("accept", {{"toAccount", 4004}, {"type", 1}}, &answers);
    // One answer means that the second accept replaced the first and is itself still waiting.
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == 1; }, 30000));
    QCOMPARE(code(answers[0].second), -4); // superseded
    w.callLater("reject", {{"type", 1}}, &answers);
    // Two more answers are due: the one for the second accept, which the reject cancels, and the
    // reject's own.
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == 3; }, 30000));
    QCOMPARE(answers[1].first, QStringLiteral("accept")); // -4 comes before the reject's own answer
    QCOMPARE(code(answers[1].second), -4);
    QCOMPARE(answers[2].first, QStringLiteral("reject"));
    // Left alone, the wait ends after the 81st check with -1.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(code(w.call("accept", {{"toAccount", 4004}, {"type", 1}})), -1);
    // The first check comes after 12 ms and the other 80 at 10 ms intervals, so at least 12 + 800
    // = 812 ms must pass.
    QVERIFY(timer.elapsed() >= 12 + 80 * 10);
    // "shutdown" during a pending accept answers it with -4 first.
    answers.clear();
    w.callLater("accept", {{"toAccount", 4004}, {"type", 1}}, &answers);
    // Both calls are sent without waiting; a blocking accept would run to its timeout before
    // shutdown could reach it.
    w.callLater("shutdown", {}, &answers);
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, 30000));
    QCOMPARE(answers[0].first, QStringLiteral("accept"));
    QCOMPARE(code(answers[0].second), -4);
    QCOMPARE(answers[1].second.value().toBool(), true);
}

void TstLavChannel::errorsAndPlainAnswers()
{
    // The last argument makes the audio backend fail to start. This window is never configured or
    // logged in, so the answers below come from a core without a server.
    Window w("127.0.8.6", true, true);
    QCOMPARE(w.call("nonsense").kind(), MethodResult::Kind::NotImplemented);
    QCOMPARE(w.call("stopVideo").value().toBool(), true); // before any startVideo
    QCOMPARE(w.call("setCameraOff", {{"off", true}}).value().toBool(), true);
    // Before configure and login the core refuses.
    QCOMPARE(code(w.call("request", {{"toAccount", 5}, {"type", 2}})), -1);
    QCOMPARE(code(w.call("close", {{"toAccount", 5}})), -1);
    // A microphone that cannot be opened.
    const MethodResult audio = w.call("startAudio");
    // The kind, code and text are checked directly, because code() would turn any error into -100.
    QCOMPARE(audio.kind(), MethodResult::Kind::Error);
    QCOMPARE(audio.errorCode(), QStringLiteral("audio_start"));
    QCOMPARE(audio.errorMessage(), QStringLiteral("no audio device"));
    // Video: texture ids from the window's registry.
    const MethodResult video = w.call("startVideo");
    QVERIFY(video.isSuccess());
    const qint64 remote = video.value().toMap().value("remoteTextureId").toLongLong();
    const qint64 local = video.value().toMap().value("localTextureId").toLongLong();
    QVERIFY(remote > 0 && local > 0 && remote != local);
    // The local picture comes from the window's own video source, so it appears without a call or
    // a login.
    QVERIFY(QTest::qWaitFor([&] { return !w.engine->textures().latestFrame(local).isNull(); }, 30000));
    QCOMPARE(w.call("stopVideo").value().toBool(), true);
    QVERIFY(!w.engine->textures().texture(local));
}

void TstLavChannel::audioLevelOnlyInVoiceCalls()
{
    Window w("127.0.8.9");
    // The core refuses the request, but the bridge still remembers type 1, and that makes this a
    // voice call for the level reports below.
    QCOMPARE(code(w.call("request", {{"toAccount", 5}, {"type", 1}})), -1); // the call type is kept
    QCOMPARE(w.call("startAudio").value().toBool(), true);
    QCOMPARE(w.call("startAudio").value().toBool(), true); // running already: unchanged
    QVERIFY(w.audio);
    std::vector<float> loud(1024, 0.5f);
    CaptureBlock block;
    // The block borrows the vector's storage, so the samples must stay alive and unmoved through
    // both deliveries. 1024 frames at 48000 Hz are about 21 ms of sound.
    block.data = loud.data();
    block.frames = 1024;
    block.channels = 1;
    block.rate = 48000;
    QVERIFY(w.audio->deliver(block));
    QVERIFY(QTest::qWaitFor([&] { return w.count("onAudioLevel") == 1; }, 30000));
    // The level is not the raw amplitude: a constant 0.5 already gives the full 1.0.
    QCOMPARE(w.received.last().second.value("level").toDouble(), 1.0);
    // A video call reports no level.
    QCOMPARE(code(w.call("request", {{"toAccount", 5}, {"type", 2}})), -1);
    QTest::qWait(60);
    QVERIFY(w.audio->deliver(block));
    // A report that must not come cannot be waited for, so the test allows 100 ms and then checks
    // that the count is still 1.
    QTest::qWait(100);
    QCOMPARE(w.count("onAudioLevel"), 1);
    QCOMPARE(w.call("stopAudio").value().toBool(), true);
}

QV_TEST_MAIN(TstLavChannel)

} // namespace tst_lav_channel

#include "tst_lav_channel.moc"
