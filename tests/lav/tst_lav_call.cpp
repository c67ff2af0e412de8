/*
 * Runs whole calls between two real engines and a fake media server on loopback addresses,
 * covering how calls begin, change and end, and how audio and video frames travel. Each test owns
 * a CallFixture: start() logs both engines in, relaysUp() waits for the links where media goes
 * through the relays, and request() or call() brings A and B to the wanted state. The engines
 * raise events from their own threads into the recorders, so tests wait for an event or state
 * before comparing, and pause briefly where something must not happen.
 */
#include "lav_adpcm.h"
#include "lav_call_fixture.h"
#include "lav_frame_sender.h"
#include "lav_log.h"
#include "testutil/test_main.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <random>

namespace tst_lav_call {

using namespace lav;
using Ids = std::vector<int>;

namespace {

// Event ids without the direct-path event, whose place depends on packet timing.
Ids callIds(const EventRecorder &r)
{
    Ids out;
    // LoggedIn is left out because start() has already waited for it on both sides. The other ids
    // keep their order, so tests can compare whole sequences.
    for (int id : r.ids())
        if (id != event::DirectPath && id != event::LoggedIn)
            out.push_back(id);
    return out;
}

// Builds a call control packet as the peer would send it, for a test to inject through the server.
// The buffer starts at the RequestRsp size and is cut to the length encodeCall() reports.
std::vector<uint8_t> callPacket(uint16_t command, uint16_t type, int64_t from, int64_t to)
{
    std::vector<uint8_t> out(size::RequestRsp);
    size_t len = 0;
    encodeCall(command, 1, 0, {type, from, to, 0}, out, len);
    out.resize(len);
    return out;
}

// Pseudo-random content from a fixed seed, so a failing run repeats with the same bytes and a lost
// or swapped slice shows in the comparison. n must be at least 5, as the prefix overwrites the
// first five bytes.
std::vector<uint8_t> frameBytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> f(n);
    std::mt19937 rng(seed);
    for (auto &b : f)
        b = uint8_t(rng());
    const uint8_t idr[] = {0, 0, 0, 1, 0x65};
    std::copy(std::begin(idr), std::end(idr), f.begin());
    return f;
}

// Takes the next frame from the engine's video queue. An empty result means nothing could be
// popped, which lets callers poll. The buffer matches the 1 << 20 byte entries the fixture sets up
// and is then cut to the frame's length.
std::vector<uint8_t> popVideo(P2pEngine &e)
{
    std::vector<uint8_t> out(1 << 20);
    video_queue_entry entry;
    entry.data = out.data();
    entry.capacity = out.size();
    if (video_queue_pop(&e.videoQueue(), &entry) != 0)
        return {};
    out.resize(entry.len);
    return out;
}

} // namespace

// Every test builds its own server and engines, and the fixture's destructor stops them even when
// a check returns early. Call types are 1 for voice and 2 for video.
class TstLavCall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void voiceCallClosedByCaller();
    void videoCallClosedByCallee();
    void rejectAndCancel_data();
    void rejectAndCancel();
    void callWithoutAudio_data();
    void callWithoutAudio();
    void peerPauseResumeSwitch_data();
    void peerPauseResumeSwitch();
    void notifyIgnoredDuringCall();
    void acceptWithFailedHole();
    void audioFramesInOrder_data();
    void audioFramesInOrder();
    void videoFramesWhole_data();
    void videoFramesWhole();
    void logoutClosesTheCall();
};

void TstLavCall::voiceCallClosedByCaller()
{
    CallFixture f;
    QVERIFY(f.start("127.0.0.80", "127.0.0.81", "127.0.0.82"));
    QVERIFY(f.call(1));
    QVERIFY(f.ea.has(event::DirectPath, f.kB));
    QVERIFY(f.eb.has(event::DirectPath, f.kA));
    QCOMPARE(f.a->state().chatType, chat::Base | chat::Voice);
    QCOMPARE(f.b->state().chatState, 1);
    QVERIFY(f.a->videoPaused());
    QCOMPARE(f.a->c2cClose(f.kA, f.kB, 1), 0);
    QVERIFY(QTest::qWaitFor([&] { return f.eb.has(event::VoiceCallEnded, f.kA); }, f.kPatienceMs));
    // The side that closes gets no ended event of its own; its peer does.
    QCOMPARE(callIds(f.ea), (Ids {event::AcceptedVoice}));
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(callIds(f.eb), (Ids {event::IncomingVoice, event::VoiceCallEnded}));
    for (auto *e : {f.a.get(), f.b.get()}) {
        const auto s = e->state();
        QCOMPARE(s.chatState, 0);
        QCOMPARE(s.chatType, chat::Base);
        QCOMPARE(s.toAccount, 0);
        QVERIFY(s.videoPaused);
    }
}

void TstLavCall::videoCallClosedByCallee()
{
    CallFixture f;
    QVERIFY(f.start("127.0.0.83", "127.0.0.84", "127.0.0.85"));
    QVERIFY(f.call(2));
    QCOMPARE(f.a->state().chatType, chat::Base | chat::Voice | chat::Video);
    QVERIFY(!f.a->videoPaused());
    QVERIFY(!f.b->videoPaused());
    QCOMPARE(f.b->c2cClose(f.kB, f.kA, 2), 0);
    QVERIFY(QTest::qWaitFor([&] { return f.ea.has(event::VideoCallEnded, f.kB); }, f.kPatienceMs));
    QCOMPARE(callIds(f.ea), (Ids {event::AcceptedVideo, event::VideoCallEnded}));
    QCOMPARE(callIds(f.eb), (Ids {event::IncomingVideo}));
    // A second close without a peer is refused (-1) and still resets.
    QCOMPARE(f.b->c2cClose(f.kB, 0, 2), -1);
}

void TstLavCall::rejectAndCancel_data()
{
    QTest::addColumn<bool>("reject");
    QTest::addColumn<int>("type");
    QTest::addColumn<Ids>("callerEvents");
    QTest::addColumn<Ids>("calleeEvents");
    // A rejection is reported to the caller, a cancel to the callee, so the caller's list is empty
    // in the cancel rows. The callee sees the incoming call in all four.
    QTest::newRow("reject video") << true << 2 << Ids {event::RejectedVideo} << Ids {event::IncomingVideo};
    QTest::newRow("reject voice") << true << 1 << Ids {event::RejectedVoice} << Ids {event::IncomingVoice};
    QTest::newRow("cancel voice") << false << 1 << Ids {} << Ids {event::IncomingVoice, event::CancelledVoice};
    QTest::newRow("cancel video") << false << 2 << Ids {} << Ids {event::IncomingVideo, event::CancelledVideo};
}

void TstLavCall::rejectAndCancel()
{
    QFETCH(bool, reject);
    QFETCH(int, type);
    QFETCH(Ids, callerEvents);
    QFETCH(Ids, calleeEvents);
    CallFixture f;
    QVERIFY(f.start("127.0.0.86", "127.0.0.87", "127.0.0.88"));
    QVERIFY(f.request(type));
    // The first argument of c2cAccept() decides: 1 refuses the call, 0 accepts it.
    if (reject)
        QCOMPARE(f.b->c2cAccept(1, type), 0);
    else
        QCOMPARE(f.a->c2cCancelRequest(f.kA, f.kB, type), 0);
    QVERIFY(QTest::qWaitFor([&] { return callIds(f.ea) == callerEvents && callIds(f.eb) == calleeEvents; },
                            f.kPatienceMs));
    // The wait above ends at the first match, so a surplus event could still follow; look again
    // after a pause.
    QTest::qWait(50);
    QCOMPARE(callIds(f.ea), callerEvents);
    QCOMPARE(callIds(f.eb), calleeEvents);
    QVERIFY(QTest::qWaitFor([&] { return f.a->state().toAccount == 0 && f.b->state().toAccount == 0; }, f.kPatienceMs));
    QCOMPARE(f.b->state().chatType, chat::Base);
}

void TstLavCall::callWithoutAudio_data()
{
    QTest::addColumn<int>("isTcp");
    QTest::addColumn<QString>("base");
    QTest::newRow("direct") << 0 << QStringLiteral("127.0.3.");
    QTest::newRow("audio relay") << 1 << QStringLiteral("127.0.4.");
}

void TstLavCall::callWithoutAudio()
{
    QFETCH(int, isTcp);
    QFETCH(QString, base);
    CallFixture f;
    // Engine time runs 4 times faster here, not 20: the silence limit (10
    // engine s) is then 2.5 real s, longer than a loaded machine pauses the
    // engines' threads, and each side's keep-alive goes twice a real second.
    f.scale = 4;
    // start() hands scale and timeout to the engines, so both must be set before it.
    f.timeout = 10;
    const std::string b = base.toStdString();
    QVERIFY(f.start(b + "1", b + "2", b + "3", uint8_t(isTcp)));
    if (isTcp)
        QVERIFY(f.relaysUp());
    QVERIFY(f.call(2));
    // Neither side captures audio (no microphone) for longer than the silence
    // limit: the keep-alives hold the call. They are whole 240-byte frames of
    // encoded silence, the only audio frame a peer takes, and play as silence.
    QTest::qWait(int(16 * 1000 / f.scale));
    // The wait was 16 engine seconds, 4 real ones, against a limit of 10, so without keep-alives
    // the call would have ended by now.
    QVERIFY(!f.ea.has(event::VideoCallEnded, f.kB));
    QVERIFY(!f.eb.has(event::VideoCallEnded, f.kA));
    QCOMPARE(f.a->state().chatState, 1);
    QCOMPARE(f.b->state().chatState, 1);
    // Each side's receive queue holds what its peer sent. One frame from it, decoded from a fresh
    // state, must give 480 samples of exact silence.
    for (lav::P2pEngine *side : {f.a.get(), f.b.get()}) {
        uint8_t out[240];
        audio_queue_entry entry {out, sizeof out, 0};
        QVERIFY(audio_queue_size(&side->audioQueue()) > 0);
        QCOMPARE(audio_queue_pop(&side->audioQueue(), &entry), 0);
        QCOMPARE(entry.len, size_t(240));
        int16_t pcm[480];
        adpcm_state fresh;
        adpcm_decoder(out, pcm, 480, &fresh);
        QVERIFY(std::all_of(std::begin(pcm), std::end(pcm), [](int16_t v) { return v == 0; }));
    }
    if (isTcp) {
        QVERIFY(f.server->audioRelayKeepAlives() > 0);
        QCOMPARE(f.server->audioRelayShortFrames(), 0);
    }
    // A peer that goes away sends nothing more: the call ends by the silence limit.
    f.b->p2pExit();
    // The limit is 10 engine seconds, 2.5 real ones at this scale, and the patience comes on top:
    // 17500 ms in all.
    QVERIFY(QTest::qWaitFor([&] { return f.ea.has(event::VideoCallEnded, f.kB); },
                            int(10 * 1000 / f.scale) + f.kPatienceMs));
    QCOMPARE(f.a->state().chatState, 0);
}

void TstLavCall::peerPauseResumeSwitch_data()
{
    QTest::addColumn<int>("callType");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("chatType");
    QTest::addColumn<bool>("paused");
    // In all six rows paused is true exactly when the resulting chat type lacks the video bit.
    // Pause with type 2 removes that bit, resume and switch with type 2 add it, and the voice rows
    // end with voice only.
    QTest::newRow("pause video") << 2 << int(cmd::Pause) << 2 << event::PeerPausedVideo << (chat::Base | chat::Voice)
                                 << true;
    QTest::newRow("pause voice") << 1 << int(cmd::Pause) << 1 << event::PeerPausedVoice << (chat::Base | chat::Voice)
                                 << true;
    QTest::newRow("resume video") << 1 << int(cmd::Resume) << 2 << event::PeerResumedVideo
                                  << (chat::Base | chat::Voice | chat::Video) << false;
    QTest::newRow("resume voice") << 1 << int(cmd::Resume) << 1 << event::PeerResumedVoice
                                  << (chat::Base | chat::Voice) << true;
    QTest::newRow("switch to voice") << 2 << int(cmd::Switch) << 1 << event::SwitchedToVoice
                                     << (chat::Base | chat::Voice) << true;
    QTest::newRow("switch to video") << 1 << int(cmd::Switch) << 2 << event::SwitchedToVideo
                                     << (chat::Base | chat::Voice | chat::Video) << false;
}

// Sends the command from the server in B's name, so B's own engine does not issue it and the test
// looks at A's handling alone.
void TstLavCall::peerPauseResumeSwitch()
{
    QFETCH(int, callType);
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(int, event);
    QFETCH(int, chatType);
    QFETCH(bool, paused);
    CallFixture f;
    QVERIFY(f.start("127.0.0.92", "127.0.0.93", "127.0.0.94"));
    QVERIFY(f.call(callType));
    // The server passes the peer's packet on to A.
    QVERIFY(f.server->sendToAccount(f.kA, callPacket(uint16_t(command), uint16_t(type), f.kB, f.kA)));
    QVERIFY(QTest::qWaitFor([&] { return f.ea.has(event, f.kB); }, f.kPatienceMs));
    QCOMPARE(int(f.a->state().chatType), chatType);
    QCOMPARE(f.a->videoPaused(), paused);
    // Another sender named in the body is refused.
    f.ea.clear();
    // The record was cleared after the first packet's event had arrived, so that event cannot be
    // mistaken for a reaction to this one.
    QVERIFY(f.server->sendToAccount(f.kA, callPacket(uint16_t(command), uint16_t(type), 999, f.kA)));
    QTest::qWait(100);
    QVERIFY(f.ea.ids().empty());
}

void TstLavCall::notifyIgnoredDuringCall()
{
    CallFixture f;
    QVERIFY(f.start("127.0.0.95", "127.0.0.96", "127.0.0.97"));
    QVERIFY(f.call(1));
    auto c = makeEngine("127.0.0.98");
    EventRecorder ec;
    ec.attach(*c);
    c->p2pInit(f.server->ip(), f.server->port(), 0, 10);
    c->c2sLogin(3003, kDefaultLoginPassword);
    QVERIFY(QTest::qWaitFor([&] { return ec.has(event::LoggedIn, 3003); }, f.kPatienceMs));
    // Taken before the third engine calls, because setting up A's call may already have added to
    // the count.
    const int notifies = f.server->receivedCount(cmd::C2SHole);
    QCOMPARE(c->c2sGetAccount(f.kB, 1), 0);
    // A's own request is one of the two, so the second is the third engine's.
    QVERIFY(QTest::qWaitFor([&] { return f.server->receivedCount(cmd::Request) >= 2; }, f.kPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return f.server->receivedCount(cmd::C2SHole) >= notifies + 1; }, f.kPatienceMs));
    QTest::qWait(100);
    QCOMPARE(f.server->receivedCount(cmd::C2SHole), notifies + 1);
    // B stays in its call with A and reports nothing about the third party.
    const auto s = f.b->state();
    QCOMPARE(s.chatState, 1);
    QCOMPARE(s.toAccount, f.kA);
    QCOMPARE(callIds(f.eb), (Ids {event::IncomingVoice}));
    // ec was declared after c and is destroyed before it, while c's handler still points to ec, so
    // the engine is stopped first.
    c->p2pExit();
}

void TstLavCall::acceptWithFailedHole()
{
    CallFixture f;
    QVERIFY(f.start("127.0.0.99", "127.0.0.100", "127.0.0.101"));
    // The server tells B of a caller whose address cannot be reached (0.0.0.0:0), then passes on its request.
    std::vector<uint8_t> notify(size::HoleLookup);
    size_t len = 0;
    encodeC2SHoleNotify(1, 0, {{777, "0.0.0.0", 0, "", 0}, {f.kB, "127.0.0.101", 9901, "127.0.0.101", 9901}}, notify,
                        len);
    QVERIFY(f.server->sendToAccount(f.kB, notify));
    // B must have 777 as its peer before the request arrives; this wait keeps the two packets in
    // order.
    QVERIFY(QTest::qWaitFor([&] { return f.b->state().toAccount == 777; }, f.kPatienceMs));
    QVERIFY(f.server->sendToAccount(f.kB, callPacket(cmd::Request, 1, 777, f.kB)));
    QVERIFY(QTest::qWaitFor([&] { return f.eb.has(event::IncomingVoice, 777); }, f.kPatienceMs));
    // The incoming call is reported even without a direct path. The missing path shows only here,
    // as -2, and then no answer reaches the server.
    QCOMPARE(f.b->c2cAccept(0, 1), -2);
    QTest::qWait(100);
    QCOMPARE(f.server->receivedCount(cmd::RequestRsp), 0);
    QCOMPARE(f.b->state().chatState, 0);
}

void TstLavCall::audioFramesInOrder_data()
{
    QTest::addColumn<int>("isTcp");
    QTest::addColumn<QString>("base");
    QTest::newRow("direct") << 0 << QStringLiteral("127.0.1.");
    QTest::newRow("audio relay") << 1 << QStringLiteral("127.0.2.");
}

void TstLavCall::audioFramesInOrder()
{
    QFETCH(int, isTcp);
    QFETCH(QString, base);
    CallFixture f;
    const std::string b = base.toStdString();
    QVERIFY(f.start(b + "1", b + "2", b + "3", uint8_t(isTcp)));
    if (isTcp)
        QVERIFY(f.relaysUp());
    QVERIFY(f.call(1));
    // Baseline taken after the call is set up, so the final check counts only this test's frames.
    const int relayed = f.server->audioRelayMediaFrames();
    uint8_t frame[240], out[240];
    audio_queue_entry entry {out, sizeof out, 0};
    // The receive queue drops a frame that arrives while its lock is held (the
    // audio path is lossy by design, and this test polls the same queue), so a
    // frame that does not arrive is sent again each second; order is still
    // checked by content.
    int sent = 0;
    // Set when a frame of unexpected content arrives, which ends the wait at once instead of
    // running into the deadline.
    bool outOfOrder = false;
    // A keep-alive of encoded silence (all zero bytes) may come between frames
    // on a slow machine: it is skipped, and no test frame is all zeros.
    auto deliver = [&](lav::P2pEngine *from, lav::P2pEngine *to, uint8_t value, int previous) {
        std::fill(std::begin(frame), std::end(frame), value);
        for (QDeadlineTimer patience(f.kPatienceMs); !patience.hasExpired();) {
            if (from->c2cAudioFrame(frame, 240) != 0)
                return false;
            // Repeats count too, since the relay passes on every copy.
            ++sent;
            const bool got = QTest::qWaitFor([&] {
                while (audio_queue_pop(&to->audioQueue(), &entry) == 0) {
                    if (std::all_of(std::begin(out), std::end(out), [](uint8_t b) { return b == 0; }))
                        continue;
                    if (out[0] == value)
                        return true;
                    if (int(out[0]) != previous) { // only a late copy of the frame before may come first
                        outOfOrder = true;
                        return true;
                    }
                }
                return false;
            }, 1000);
            // Meeting a wrong frame also ends the poll as got, so the flag decides the result.
            if (got)
                return !outOfOrder;
        }
        return false;
    };
    // A's values run from 1 to 100 and B's from 254 down to 155, so none is zero and the two
    // directions never share a value. previous is the same side's last value, 256 - i for B, and
    // -1 in the first round, when no older frame can be waiting.
    for (int i = 1; i <= 100; ++i) {
        QVERIFY(deliver(f.a.get(), f.b.get(), uint8_t(i), i == 1 ? -1 : i - 1));
        QCOMPARE(entry.len, size_t(240));
        QCOMPARE(int(out[0]), i);
        QCOMPARE(int(out[239]), i);
        // B answers with a frame of its own (a call carries audio both ways, else it falls silent).
        QVERIFY(deliver(f.b.get(), f.a.get(), uint8_t(255 - i), i == 1 ? -1 : 256 - i));
        QCOMPARE(int(out[0]), 255 - i);
    }
    QCOMPARE(f.server->audioRelayMediaFrames() - relayed, isTcp ? sent : 0);
    // A frame of another length is not queued.
    QCOMPARE(f.b->playAudio(frame, 200), 0);
}

void TstLavCall::videoFramesWhole_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("exFrames");
    QTest::addColumn<int>("slices");
    // On the lan and relay routes 8156 bytes still go out as one whole frame, and one byte more
    // makes 6 slices. The direct route slices every size tried here, 3000 bytes into 3.
    const struct
    {
        const char *route;
        int size, ex, slices;
    } rows[] = {{"direct", 3000, 0, 3}, {"direct", 8156, 0, 6}, {"direct", 8157, 0, 6},
                {"lan", 3000, 1, 0},    {"lan", 8156, 1, 0},    {"lan", 8157, 0, 6},
                {"relay", 3000, 1, 0},  {"relay", 8156, 1, 0},  {"relay", 8157, 0, 6}};
    for (const auto &r : rows)
        QTest::addRow("%s %d", r.route, r.size) << QString::fromLatin1(r.route) << r.size << r.ex << r.slices;
}

void TstLavCall::videoFramesWhole()
{
    QFETCH(QString, route);
    QFETCH(int, size);
    QFETCH(int, exFrames);
    QFETCH(int, slices);
    CallFixture f;
    // The route follows from the set-up: separate addresses for direct, one address shared by A
    // and B for lan, and 1 as the last argument for relay.
    if (route == u"direct")
        QVERIFY(f.start("127.0.3.1", "127.0.3.2", "127.0.3.3"));
    else if (route == u"lan") // one public address: the engines reach each other at their local addresses
        QVERIFY(f.start("127.0.4.1", "127.0.4.2", "127.0.4.2"));
    else
        QVERIFY(f.start("127.0.5.1", "127.0.5.2", "127.0.5.3", 1));
    if (route == u"relay")
        QVERIFY(f.relaysUp());
    QVERIFY(f.call(2));
    FrameSender sender(*f.a);
    sender.reset();
    const auto frame = frameBytes(size_t(size), uint8_t(size));
    sender.sendEncodedFrame(frame.data(), frame.size());
    // The counters were reset just before the send, so they cover this frame alone; in each row
    // one of the two is zero.
    QCOMPARE(sender.exFrames(), exFrames);
    QCOMPARE(sender.slices(), slices);
    QCOMPARE(sender.sendErrors(), 0);
    std::vector<uint8_t> got;
    // The predicate stores what it pops, because a popped frame is gone from the queue.
    QVERIFY(QTest::qWaitFor([&] { return !(got = popVideo(*f.b)).empty(); }, f.kPatienceMs));
    QVERIFY(got == frame);
    // One packet for a frame sent whole, otherwise one for each slice.
    if (route == u"relay")
        QCOMPARE(f.server->videoRelayCount(exFrames ? cmd::VideoFrameEx : cmd::VideoFrame), exFrames ? 1 : slices);
}

// Logging out in the middle of a call has to end it for the peer too: B gets the same event as
// after a normal close.
void TstLavCall::logoutClosesTheCall()
{
    CallFixture f;
    QVERIFY(f.start("127.0.6.1", "127.0.6.2", "127.0.6.3"));
    QVERIFY(f.call(1));
    QCOMPARE(f.a->c2sLogout(), 0);
    QVERIFY(QTest::qWaitFor([&] { return f.eb.has(event::VoiceCallEnded, f.kA); }, f.kPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return !f.server->loggedIn(f.kA); }, f.kPatienceMs));
    QCOMPARE(f.a->state().myAccount, 0);
    // Logged out: nothing can be sent any more.
    uint8_t frame[240] = {};
    QCOMPARE(f.a->c2cAudioFrame(frame, 240), -1);
    QCOMPARE(f.a->c2sGetAccount(f.kB, 1), -1);
}

QV_TEST_GUILESS_MAIN(TstLavCall)

} // namespace tst_lav_call

#include "tst_lav_call.moc"
