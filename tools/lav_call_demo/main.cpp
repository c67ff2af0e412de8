// lav_call_demo: a whole voice and video call between two engines in two processes
// over the fake media server, with the fake audio backend and the moving test pattern.
//
//   lav_call_demo [--channel] [--png FILE] [--seconds S] [--ip-base 127.0.9.]
//       starts the fake media server and the two parties, prints their events and
//       writes the callee's last decoded remote picture to FILE (remote.png).
//       --channel: each party drives its engine only through the call window's
//       method channel (configure, login, request / accept, startAudio,
//       startVideo, close, shutdown), as the application does; without it the
//       parties drive the engine objects directly.
//   lav_call_demo --role caller|callee --server IP:PORT --bind IP [--channel] [--png FILE] [--seconds S]
//       one party (started by the first form).
#include "channel_party.h"
#include "demo_common.h"
#include "lav_api.h"
#include "lav_audio_pipeline.h"
#include "lav_fake_server.h"
#include "lumivor_av_video.h"
#include "p2p_engine.h"
#include "platform/texture_registry.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

using namespace lav;
using namespace demo;
using namespace std::chrono_literals;

namespace {

// Plays one side of the call by driving the engine objects directly: log in, set up the call,
// start audio, start video, hold, check, tear down. Returns 0 or the number of the step that
// failed: 3 login, 4 request or incoming call, 5 accept, 6 audio, 7 video, 8 picture, 9 no sound
// played.
int runParty(const Args &a)
{
    const bool caller = a.role == "caller";
    const int64_t me = caller ? kCaller : kCallee;
    const int64_t peer = caller ? kCallee : kCaller;
    EngineOptions options;
    options.bindIp = a.bind;
    options.tickMs = 100;
    P2pEngine core(options);
    // Both queues are set up before p2pInit, so they are ready before the engine gets a server to
    // talk to.
    audio_queue_init(&core.audioQueue(), 10, 240);
    video_queue_init(&core.videoQueue(), 10, 1 << 20);
    // The handler appends and has() reads under this mutex, so an event may arrive from another
    // thread during a wait. Events are not removed, so one that came before its wait began still
    // counts.
    std::mutex eventMutex;
    std::vector<int> events;
    core.setEventHandler([&](int id, int64_t account, const uint8_t *, size_t) {
        say("%s event %d %lld", a.role.c_str(), id, static_cast<long long>(account));
        std::lock_guard lock(eventMutex);
        events.push_back(id);
    });
    auto has = [&](int id) {
        std::lock_guard lock(eventMutex);
        return std::find(events.begin(), events.end(), id) != events.end();
    };
    const auto colon = a.server.rfind(':');
    // Splits IP:PORT at the last colon; main has already checked that there is one.
    core.p2pInit(a.server.substr(0, colon), uint16_t(std::atoi(a.server.c_str() + colon + 1)), 0, 10);
    core.p2pSetLocalIpAndPort(a.bind);
    core.c2sLogin(me, kDefaultLoginPassword);
    if (!waitFor([&] { return has(event::LoggedIn); }, 5s))
        return 3;
    // runDemo waits for exactly this line from the callee before it starts the caller, so its
    // wording has to match there.
    say("%s logged-in", a.role.c_str());

    if (caller) {
        // The wait for the answer starts only if the request itself returned 0; both failures are
        // step 4.
        if (core.c2sGetAccount(peer, 2) != 0 || !waitFor([&] { return has(event::AcceptedVideo); }, 5s))
            return 4;
    } else {
        // The callee needs the call and a usable peer address before it accepts. The limit is
        // longer than the caller's because the caller's process is started only after this side
        // has logged in.
        if (!waitFor([&] { return has(event::IncomingVideo) && core.c2cPeerAddressReady(peer); }, 10s))
            return 4;
        // The result is ignored on purpose: after at most 1 s the accept is tried either way, and
        // its return value decides.
        waitFor([&] { return core.state().toState == 1; }, 1s);
        if (core.c2cAccept(0, 2) != 0)
            return 5;
    }
    say("%s in-call", a.role.c_str());

    // Audio: a 440 Hz tone from the fake microphone, played from the receive ring.
    FakeAudioBackend *mic = nullptr;
    // The pipeline gets ownership of the backend and `mic` only borrows it. `mic` stays null until
    // the pipeline calls this factory, which is why the tone feeder is created after startAudio.
    LavAudioPipeline audio(core, [&] {
        auto b = std::make_unique<FakeAudioBackend>();
        mic = b.get();
        return b;
    });
    std::string error;
    if (!audio.startAudio(error))
        return 6;
    // Held by pointer so that the feeder can be ended by hand before the audio stops.
    auto feeder = std::make_unique<ToneFeeder>(mic);

    // Video: the moving test pattern at 30 fps, sent at 15.
    TextureRegistry textures;
    LumivorAvVideo::Factories factories;
    factories.source = [] { return std::make_unique<TestPatternSource>(30); };
    factories.encoder = createOpenH264Encoder;
    factories.decoder = createOpenH264Decoder;
    LumivorAvVideo video(core, factories);
    video.onRemoteSize = [&](int w, int h) { say("%s remote-size %dx%d", a.role.c_str(), w, h); };
    // 0 while starting, 1 once video is up, 2 on an error.
    std::atomic<int> videoState {0};
    video.startWithTextures(
        &textures, [&](qint64, qint64) { videoState = 1; }, [&](const std::string &) { videoState = 2; });
    // Either outcome ends the wait, so an error is reported without using up the 5 s; the second
    // test catches both the error and the timeout.
    if (!waitFor([&] { return videoState != 0; }, 5s) || videoState != 1)
        return 7;

    std::this_thread::sleep_for(std::chrono::milliseconds(int(a.seconds * 1000)));
    int rc = 0;
    if (!caller) {
        // The picture is taken while the call is still up; a null image means that no remote frame
        // arrived.
        const QImage remote = textures.latestFrame(video.remoteTextureId());
        say("callee video decoded=%d audio played=%d", video.decodedCount(), audio.rxPlayed());
        if (remote.isNull() || !remote.save(QString::fromStdString(a.png), "PNG"))
            rc = 8;
        else
            say("callee wrote %s", a.png.c_str());
        // Overrides an 8 from above, so 9 can also hide a missing picture.
        if (audio.rxPlayed() == 0)
            rc = 9;
        // The result is already settled here; this only gives the caller up to 5 s to end the
        // call.
        waitFor([&] { return has(event::VideoCallEnded); }, 5s);
    } else {
        say("caller video sent slices=%d whole=%d", video.sender().slices(), video.sender().exFrames());
        std::this_thread::sleep_for(500ms); // let the callee take its picture
        core.c2cClose(me, peer, 2);
        say("caller closed");
    }
    // The feeder goes first, since its thread delivers into a backend that belongs to the
    // pipeline. Video and audio stop next, while the engine they use still runs, then come logout
    // and exit.
    feeder.reset();
    video.stop();
    audio.stopAudio();
    core.c2sLogout();
    core.p2pExit();
    return rc;
}

// Runs the server in this process and each party as a child process of the same program. Returns 0
// if both parties succeeded, 1 if one failed, 2 if the server could not start and 3 if the callee
// did not log in.
int runDemo(const Args &a, const QString &self)
{
    // Port 0 lets the server choose its ports, so the address for the children is read back after
    // start(). The endings 1, 2 and 3 give server, caller and callee an address each.
    LavFakeServer server({a.ipBase + "1", 0, ""});
    if (!server.start()) {
        std::fprintf(stderr, "lav_call_demo: the media server cannot bind %s1\n", a.ipBase.c_str());
        return 2;
    }
    say("server %s:%u", server.ip().c_str(), server.port());
    const QString where = QString::fromStdString(server.ip()) + ":" + QString::number(server.port());
    const QString seconds = QString::number(a.seconds);
    QProcess callee, caller;
    // Only stdout is piped, because its lines are read here; stderr goes straight through.
    for (QProcess *p : {&callee, &caller})
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Connected only after the login loop below, which reads the callee's lines itself.
    // canReadLine leaves a half-received line in the buffer until its end arrives.
    auto relay = [](QProcess &p) {
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [&p] {
            while (p.canReadLine())
                say("%s", p.readLine().trimmed().constData());
        });
    };
    const QStringList mode = a.channel ? QStringList {"--channel"} : QStringList {};
    callee.start(self, QStringList {"--role", "callee", "--server", where, "--bind", QString::fromStdString(a.ipBase + "3"),
                                    "--png", QString::fromStdString(a.png), "--seconds", seconds}
                           + mode);
    // The caller starts once the callee is logged in (the server only looks up known accounts).
    bool calleeIn = false;
    // Works without a running event loop. The 10 s apply to each wait for output, not to the whole
    // login.
    while (!calleeIn && callee.waitForReadyRead(10000)) {
        while (callee.canReadLine()) {
            const QByteArray line = callee.readLine().trimmed();
            say("%s", line.constData());
            calleeIn |= line == "callee logged-in";
        }
    }
    if (!calleeIn) {
        callee.kill();
        callee.waitForFinished();
        return 3;
    }
    relay(callee);
    relay(caller);
    caller.start(self, QStringList {"--role", "caller", "--server", where, "--bind", QString::fromStdString(a.ipBase + "2"),
                                    "--seconds", seconds}
                           + mode);
    // Leaves 30 s for setup and teardown on top of the call: 3 seconds give 33000 ms.
    const int limit = int(a.seconds * 1000) + 30000;
    caller.waitForFinished(limit);
    callee.waitForFinished(limit);
    // No event loop runs here, so pending signals are handled once by hand, and the loop below
    // prints what is still buffered.
    QCoreApplication::processEvents();
    for (QProcess *p : {&caller, &callee})
        while (p->canReadLine())
            say("%s", p->readLine().trimmed().constData());
    // A crash counts as 100, apart from runParty's own step numbers.
    const int rcCaller = caller.exitStatus() == QProcess::NormalExit ? caller.exitCode() : 100;
    const int rcCallee = callee.exitStatus() == QProcess::NormalExit ? callee.exitCode() : 100;
    say("done caller=%d callee=%d", rcCaller, rcCallee);
    return rcCaller == 0 && rcCallee == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Args a;
    for (int i = 1; i < argc; ++i) {
        // True if a word follows. An option that needs a value but comes last matches no branch
        // and ends in the usage text.
        const bool v = i + 1 < argc;
        if (!std::strcmp(argv[i], "--role") && v)
            a.role = argv[++i];
        else if (!std::strcmp(argv[i], "--server") && v)
            a.server = argv[++i];
        else if (!std::strcmp(argv[i], "--bind") && v)
            a.bind = argv[++i];
        else if (!std::strcmp(argv[i], "--png") && v)
            a.png = argv[++i];
        else if (!std::strcmp(argv[i], "--seconds") && v)
            a.seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--ip-base") && v)
            a.ipBase = argv[++i];
        else if (!std::strcmp(argv[i], "--channel"))
            a.channel = true;
        else {
            // Asked-for help goes to stdout with 0; an unknown or incomplete option goes to stderr
            // with 2.
            const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
            std::fprintf(help ? stdout : stderr,
                         "usage: lav_call_demo [--channel] [--png FILE] [--seconds S] [--ip-base 127.0.9.]\n");
            return help ? 0 : 2;
        }
    }
    // Without a role this process is the parent, and it starts its own executable again with
    // --role.
    if (a.role.empty())
        return runDemo(a, QCoreApplication::applicationFilePath());
    if ((a.role != "caller" && a.role != "callee") || a.server.find(':') == std::string::npos || a.bind.empty())
        return 2;
    return a.channel ? runChannelParty(a) : runParty(a);
}
