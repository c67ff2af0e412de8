#pragma once

#include "lav_api.h"
#include "lav_fake_server.h"
#include "lav_test_util.h"
#include "testutil/waited_for.h"

#include <QTest>

// Two engines (A calls B) on their own loopback addresses and the fake media server.
// A step that waits in vain fails the test there, saying what it waited for,
// and returns false.
struct CallFixture
{
    static constexpr int64_t kA = 1001;
    static constexpr int64_t kB = 2002;
    // Real time allowed for what must happen (a login, an event, a state):
    // a loaded machine may pause these threads for seconds, and a wait that
    // is met returns at once.
    static constexpr int kPatienceMs = 15000;
    double scale = 20;
    int timeout = 60; // in-call silence limit (engine seconds)
    std::unique_ptr<LavFakeServer> server;
    std::unique_ptr<lav::P2pEngine> a, b;
    EventRecorder ea, eb;

    // serverIp, aIp, bIp: distinct 127.0.0.x per test; isTcp 1 sends media through the relays.
    [[nodiscard]] bool start(const std::string &serverIp, const std::string &aIp, const std::string &bIp, uint8_t isTcp = 0)
    {
        server = std::make_unique<LavFakeServer>(LavFakeServer::Options {serverIp, 0, ""});
        if (!server->start())
            return false;
        a = makeEngine(aIp, scale);
        b = makeEngine(bIp, scale);
        ea.attach(*a);
        eb.attach(*b);
        for (auto *e : {a.get(), b.get()}) {
            audio_queue_init(&e->audioQueue(), 10, 240);
            video_queue_init(&e->videoQueue(), 10, 1 << 20);
        }
        a->p2pInit(serverIp, server->port(), isTcp, timeout);
        b->p2pInit(serverIp, server->port(), isTcp, timeout);
        a->p2pSetLocalIpAndPort(aIp);
        b->p2pSetLocalIpAndPort(bIp);
        a->c2sLogin(kA, lav::kDefaultLoginPassword);
        b->c2sLogin(kB, lav::kDefaultLoginPassword);
        const bool in = QTest::qWaitFor(
            [&] { return ea.has(lav::event::LoggedIn, kA) && eb.has(lav::event::LoggedIn, kB); }, kPatienceMs);
        return qv::test::waitedFor(in, QStringLiteral("both engines to log in"));
    }
    [[nodiscard]] bool relaysUp()
    {
        const bool up = QTest::qWaitFor([&] {
            const auto sa = a->state(), sb = b->state();
            return sa.audioState && sa.videoState && sb.audioState && sb.videoState;
        }, kPatienceMs);
        return qv::test::waitedFor(up, QStringLiteral("the audio and video relays of both engines"));
    }
    // A asks for a call of `type`; B waits for its incoming event.
    [[nodiscard]] bool request(int type)
    {
        if (a->c2sGetAccount(kB, type) != 0)
            return false;
        const int incoming = type == 2 ? lav::event::IncomingVideo : lav::event::IncomingVoice;
        return qv::test::waitedFor(QTest::qWaitFor([&] { return eb.has(incoming, kA); }, kPatienceMs),
                                   QStringLiteral("B's incoming call event"));
    }
    // A whole call: request, accept, both sides in the call with the hole punched.
    [[nodiscard]] bool call(int type)
    {
        if (!request(type))
            return false;
        if (!qv::test::waitedFor(QTest::qWaitFor([&] { return b->state().toState == 1; }, kPatienceMs),
                                 QStringLiteral("B's direct path to A (the hole punched)")))
            return false;
        if (b->c2cAccept(0, type) != 0)
            return false;
        const int accepted = type == 2 ? lav::event::AcceptedVideo : lav::event::AcceptedVoice;
        const bool inCall = QTest::qWaitFor([&] {
            return ea.has(accepted, kB) && a->state().chatState == 1 && a->state().toState == 1
                   && b->state().toState == 1;
        }, kPatienceMs);
        return qv::test::waitedFor(inCall, QStringLiteral("A to see the call accepted and both sides in it"));
    }
    void stop()
    {
        if (a)
            a->p2pExit();
        if (b)
            b->p2pExit();
        if (server)
            server->stop();
    }
    ~CallFixture() { stop(); }
};
