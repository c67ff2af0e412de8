/*
 * Plays one side of a demo video call, driving the bridge by method calls on its channel as an
 * application would. `Window` joins an `Engine` to a `LumivorAvEngine` whose microphone and camera
 * are synthetic, and records the event ids that come back. `runChannelParty` takes both roles
 * through configure, login, call setup, audio and video, then lets the call run. The callee checks
 * the picture and sound it received, while the caller hangs up. Each wait keeps the Qt event loop
 * running, since events arrive through it.
 */
#include "channel_party.h"

#include "host/lumivor_av_engine.h"
#include "p2p_engine.h"
#include "platform/engine.h"
#include "platform/texture_registry.h"
#include "video_source.h"

#include <QCoreApplication>
#include <QImage>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace demo {
namespace {

using namespace std::chrono_literals;

// The application's side of one call window's channel.
class Window
{
public:
    Window(lav::P2pEngine &core, const std::string &bindIp, std::string role)
        : m_engine(QStringLiteral("call")), m_role(std::move(role))
    {
        LumivorAvEngine::Options o;
        o.core = &core;
        // The bridge owns the backend; `m_mic` keeps only a raw pointer, null until this factory
        // has run.
        o.audioBackend = [this] {
            auto b = std::make_unique<lav::FakeAudioBackend>();
            m_mic = b.get();
            return b;
        };
        o.video.source = [] { return std::make_unique<lav::TestPatternSource>(30); };
        o.interfaces = [bindIp] { return std::vector<LumivorAvEngine::Interface> {{"eth0", false, bindIp}}; };
        m_bridge = std::make_unique<LumivorAvEngine>(&m_engine, o);
        m_engine.setApplicationHandler(channel(), [this](const MethodCall &call, MethodReply reply) {
            const QVariantMap args = call.arguments.toMap();
            if (call.method == u"onEvent") {
                const int id = args.value(QStringLiteral("eventId")).toInt();
                say("%s event %d %lld", m_role.c_str(), id, args.value(QStringLiteral("fromAccount")).toLongLong());
                // Ids are kept for the window's whole life, so a wait also succeeds for an event
                // that arrived before it began.
                m_events.push_back(id);
            } else if (call.method == u"onVideoSize") {
                say("%s remote-size %dx%d", m_role.c_str(), args.value(QStringLiteral("width")).toInt(),
                    args.value(QStringLiteral("height")).toInt());
            }
            reply(MethodResult::success());
        });
    }
    ~Window()
    {
        // The handler captures `this` and appends to `m_events`, which is destroyed before the
        // bridge and the engine, so it has to be detached first.
        m_engine.setApplicationHandler(channel(), {});
    }

    // Calls `method` and waits for its answer (the event loop runs meanwhile).
    MethodResult call(const char *method, const QVariantMap &args = {})
    {
        const MethodResult r = QCoro::waitFor(m_engine.invokeMethod(channel(), QString::fromLatin1(method), args));
        say("%s %s -> %s", m_role.c_str(), method,
            r.isSuccess() ? qPrintable(r.value().toString()) : qPrintable(r.errorCode()));
        return r;
    }
    bool has(int eventId) const { return std::find(m_events.begin(), m_events.end(), eventId) != m_events.end(); }
    bool waitForEvent(int eventId, std::chrono::milliseconds limit)
    {
        return waitFor([&] { return has(eventId); }, limit, [] { QCoreApplication::processEvents(); });
    }
    // Lets `time` pass with the event loop running.
    void pass(std::chrono::milliseconds time)
    {
        // The condition is never true, so the wait runs to its time limit while events are
        // processed.
        waitFor([] { return false; }, time, [] { QCoreApplication::processEvents(); });
    }
    lav::FakeAudioBackend *microphone() const { return m_mic.load(); }
    TextureRegistry &textures() { return m_engine.textures(); }

private:
    static QString channel() { return QString::fromLatin1(LumivorAvEngine::kChannel); }

    Engine m_engine;
    std::string m_role;
    std::unique_ptr<LumivorAvEngine> m_bridge;
    std::atomic<lav::FakeAudioBackend *> m_mic {nullptr}; // made on the bridge's work queue
    std::vector<int> m_events;                             // UI thread
};

// Turns an error reply into -100, so that callers can test for 0 alone.
int code(const MethodResult &r)
{
    return r.isSuccess() ? r.value().toInt() : -100;
}

// Blocks the microphone played to the speaker that are not silence.
int audibleBlocks(const lav::FakeAudioBackend &speaker)
{
    int n = 0;
    // One sample beyond 0.01 in either direction makes a block count: a peak of -0.02 does, a
    // block that stays within 0.005 does not.
    for (const auto &block : speaker.scheduled())
        n += std::any_of(block.begin(), block.end(), [](float s) { return std::fabs(s) > 0.01f; });
    return n;
}

} // namespace

// Returns 0 on success, otherwise a number from 3 to 11 for the step that failed. `core` is
// declared before `window` because the bridge holds a pointer to it and must be destroyed first.
int runChannelParty(const Args &a)
{
    const bool caller = a.role == "caller";
    const int64_t me = caller ? kCaller : kCallee;
    const int64_t peer = caller ? kCallee : kCaller;
    lav::EngineOptions options;
    options.bindIp = a.bind;
    options.tickMs = 100;
    lav::P2pEngine core(options);
    Window window(core, a.bind, a.role);

    const auto colon = a.server.rfind(':');
    const QVariantMap where {{"host", QString::fromStdString(a.server.substr(0, colon))},
                             {"port", std::atoi(a.server.c_str() + colon + 1)}};
    // The `||` chain fixes the order: login is sent only after configure answered 0, and the login
    // event is awaited only after login did.
    if (code(window.call("configure", where)) != 0 || code(window.call("login", {{"account", qint64(me)}})) != 0
        || !window.waitForEvent(lav::event::LoggedIn, 5s))
        return 3;
    say("%s logged-in", a.role.c_str());

    if (caller) {
        if (code(window.call("request", {{"toAccount", qint64(peer)}, {"type", 2}})) != 0
            || !window.waitForEvent(lav::event::AcceptedVideo, 5s))
            return 4;
    } else {
        if (!window.waitForEvent(lav::event::IncomingVideo, 10s))
            return 4;
        // The bridge waits for the caller's address itself before it accepts.
        if (code(window.call("accept", {{"toAccount", qint64(peer)}, {"type", 2}})) != 0)
            return 5;
    }
    say("%s in-call", a.role.c_str());

    // The backend pointer is checked as well, because the feeder and the audible-block count both
    // use it.
    if (!window.call("startAudio").value().toBool() || !window.microphone())
        return 6;
    auto feeder = std::make_unique<ToneFeeder>(window.microphone());
    const MethodResult video = window.call("startVideo");
    if (!video.isSuccess())
        return 7;
    const qint64 remote = video.value().toMap().value(QStringLiteral("remoteTextureId")).toLongLong();

    // Fractions of a second survive down to the millisecond: 2.5 becomes 2500 ms.
    window.pass(std::chrono::milliseconds(int(a.seconds * 1000)));
    int rc = 0;
    if (!caller) {
        const QImage picture = window.textures().latestFrame(remote);
        // The same fake backend serves as microphone and speaker, so its scheduled blocks are the
        // sound to be played here.
        const int audible = audibleBlocks(*window.microphone());
        say("callee audible blocks=%d", audible);
        if (picture.isNull() || !picture.save(QString::fromStdString(a.png), "PNG"))
            rc = 8;
        else
            say("callee wrote %s", a.png.c_str());
        // Silence replaces an earlier picture failure: with both, the result is 9, not 8.
        if (audible == 0)
            rc = 9;
        // The result is ignored, so a missing end event costs up to 5 seconds but leaves `rc`
        // unchanged.
        window.waitForEvent(lav::event::VideoCallEnded, 5s);
    } else {
        window.pass(500ms); // let the callee take its picture
        if (code(window.call("close", {{"toAccount", qint64(peer)}})) != 0)
            rc = 10;
        say("caller closed");
    }
    // The feeder was given a raw pointer to the backend, so it goes before the bridge shuts down.
    feeder.reset();
    // A failed shutdown is reported only when no earlier step set `rc`, which keeps the first
    // cause visible.
    if (!window.call("shutdown").value().toBool() && rc == 0)
        rc = 11;
    return rc;
}

} // namespace demo
