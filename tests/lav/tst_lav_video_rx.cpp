/*
 * Checks how an engine receives video by sending it hand-made datagrams over loopback and looking
 * at its video queue and log lines. init() starts a fake server, logs in a raw UDP peer and engine
 * A, and sets up a video call between them, so each test begins with the call running. slice() and
 * wholeFrame() build the packets, sendToA() sends them from the peer's socket, and ringSize(),
 * pop() and logged() read the outcome. The engine works on its own time: an expected result is
 * waited for, while an absence is checked after a log line or a pause.
 */
#include "lav_api.h"
#include "lav_fake_server.h"
#include "lav_log.h"
#include "lav_test_util.h"
#include "lav_video_util.h"
#include "testutil/test_main.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tst_lav_video_rx {

using namespace lav;

namespace {

constexpr int64_t kA = 1001;
constexpr int64_t kR = 4242; // the raw peer played by the test

// A UDP socket the test speaks the engine's protocol through.
class RawSocket
{
public:
    explicit RawSocket(const char *ip)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        // The port stays 0, so bind() takes a free one from the system; getsockname() below reads
        // back which one it was.
        a.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &a.sin_addr);
        bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_ip = ip;
    }
    ~RawSocket() { close(m_fd); }
    uint16_t port() const { return m_port; }
    const std::string &ip() const { return m_ip; }
    void sendTo(const std::string &ip, uint16_t port, const std::vector<uint8_t> &data)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        sendto(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    // One datagram within `ms`; empty when none came.
    std::vector<uint8_t> receive(int ms, std::string *fromIp = nullptr, uint16_t *fromPort = nullptr)
    {
        timeval tv {0, ms * 1000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::vector<uint8_t> buf(kMaxPacket);
        sockaddr_in a {};
        socklen_t len = sizeof a;
        const ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&a), &len);
        // Covers a timeout, an error and a datagram without payload alike: the caller sees an
        // empty vector for each.
        if (n <= 0)
            return {};
        buf.resize(size_t(n));
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        if (fromIp)
            *fromIp = text;
        if (fromPort)
            *fromPort = ntohs(a.sin_port);
        return buf;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::string m_ip;
};

// `encode` gets a buffer of the largest packet size and reports the used length, to which the
// buffer is then cut. The length starts at 0, so an encoder that doesn't set it yields an empty
// packet.
template<typename Encode>
std::vector<uint8_t> build(Encode encode)
{
    std::vector<uint8_t> out(kMaxPacket);
    size_t len = 0;
    encode(out, len);
    out.resize(len);
    return out;
}

// Cuts slice `packId` out of `frame` and labels it with the given numbers. These are not checked
// against the frame, which lets sliceLimits() send headers that contradict the payload.
std::vector<uint8_t> slice(uint64_t frameId, uint16_t packNum, uint16_t packId, uint32_t frameLen,
                           const std::vector<uint8_t> &frame, bool goodCrc = true, int64_t from = kR)
{
    const size_t offset = size_t(packId) * kMaxVideoSlice;
    // The offset is capped at the frame size so that the subtraction can't wrap: for slice 3 of a
    // 3000-byte frame, an offset of 4200 becomes 3000 and the slice is empty.
    const size_t n = std::min(kMaxVideoSlice, frame.size() - std::min(frame.size(), offset));
    std::span<const uint8_t> bytes(frame.data() + std::min(frame.size(), offset), n);
    VideoFrameBody b;
    b.from = from;
    b.to = kA;
    b.desc = {640, 480, 15, 800, 0, 0};
    b.frameId = frameId;
    b.frameLen = frameLen;
    b.packNum = packNum;
    b.packId = packId;
    b.packLen = uint16_t(n);
    // Flipping one bit makes the bad checksum certain to differ from the right one.
    b.crc = video_slice_crc32(bytes.data(), n) ^ (goodCrc ? 0u : 1u);
    return build([&](Out o, size_t &l) { return encodeVideoFrame(1, 0, b, bytes, o, l); });
}

// Carries the frame in a single packet, so no reassembly is involved.
std::vector<uint8_t> wholeFrame(const std::vector<uint8_t> &frame, int64_t from = kR)
{
    return build([&](Out o, size_t &l) { return encodeVideoFrameEx(0, 0, {from, kA, {}}, frame, o, l); });
}

// `n` must be at least 5, because the start code and the NAL header overwrite the first five
// bytes. After these, frames with different seeds differ in every byte, so a comparison with pop()
// tells them apart.
std::vector<uint8_t> pattern(size_t n, uint8_t seed, bool idr = false)
{
    std::vector<uint8_t> f(n);
    for (size_t i = 0; i < n; ++i)
        f[i] = uint8_t(seed + i * 7);
    // The low five bits give the NAL type: 0x65 is 5, an IDR picture, and 0x41 is 1, a picture
    // that is not IDR.
    const uint8_t head[] = {0, 0, 0, 1, uint8_t(idr ? 0x65 : 0x41)};
    std::copy(std::begin(head), std::end(head), f.begin());
    return f;
}

} // namespace

// Engine A in a video call with a peer whose packets the test writes by hand.
class TstLavVideoRx : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void slicesOutOfOrderAndDuplicated();
    void badCrcDropsThePartialFrame();
    void newerFrameDiscardsTheOlder();
    // Qt Test calls this to fill the table, then runs sliceLimits() once for each row, with a
    // fresh call from init() each time.
    void sliceLimits_data();
    void sliceLimits();
    void lyingLengthRefused();
    void strangerIgnored();
    void ringOverflowPolicy();

private:
    void sendToA(const std::vector<uint8_t> &packet) { m_peer->sendTo(m_aIp, m_aPort, packet); }
    int ringSize() { return video_queue_size(&m_a->videoQueue()); }
    std::vector<uint8_t> pop();
    [[nodiscard]] bool logged(const QString &needle);

    std::unique_ptr<LavFakeServer> m_server;
    std::unique_ptr<P2pEngine> m_a;
    std::unique_ptr<RawSocket> m_peer;
    EventRecorder m_events;
    std::string m_aIp = "127.0.7.2";
    // 0 until init() has logged A in; sendToA() needs the real port.
    uint16_t m_aPort = 0;
    // Guards m_log, which the log observer fills while logged() searches it.
    std::mutex m_logMutex;
    QStringList m_log;
};

void TstLavVideoRx::init()
{
    m_log.clear();
    // Set before the server and the engine exist, so their first lines are caught too. The list
    // was emptied above, so a line from an earlier test can't satisfy logged().
    lav::setLogObserver([this](const std::string &, const std::string &message) {
        std::lock_guard lock(m_logMutex);
        m_log << QString::fromStdString(message);
    });
    m_server = std::make_unique<LavFakeServer>(LavFakeServer::Options {"127.0.7.1", 0, ""});
    QVERIFY(m_server->start());
    m_peer = std::make_unique<RawSocket>("127.0.7.3");
    // The raw peer logs in to the server.
    m_peer->sendTo("127.0.7.1", m_server->port(), build([&](Out o, size_t &l) {
                       return encodeLogin(1, 0, {kR, kDefaultLoginPassword, "127.0.7.3", m_peer->port()}, o, l);
                   }));
    QVERIFY(!m_peer->receive(2000).empty());

    m_a = makeEngine(m_aIp, 1); // real time: the call must not fall silent while the test works
    m_events.clear();
    // Attached before the login, so that the LoggedIn event awaited below can't be missed.
    m_events.attach(*m_a);
    video_queue_init(&m_a->videoQueue(), 10, 1 << 20);
    audio_queue_init(&m_a->audioQueue(), 10, 240);
    m_a->p2pInit("127.0.7.1", m_server->port(), 0, 60);
    m_a->p2pSetLocalIpAndPort(m_aIp);
    m_a->c2sLogin(kA, kDefaultLoginPassword);
    QVERIFY(QTest::qWaitFor([&] { return m_events.has(event::LoggedIn, kA); }, 30000));
    m_aPort = m_a->state().myLocalPort;

    // A calls the raw peer: the peer answers A's hole and accepts the request through the server.
    QCOMPARE(m_a->c2sGetAccount(kR, 2), 0);
    bool accepted = false;
    // At most 20 tries of 200 ms, about four seconds. A try without a packet counts too, and holes
    // may come several times before the request.
    for (int i = 0; i < 20 && !accepted; ++i) {
        std::string ip;
        uint16_t port = 0;
        const auto packet = m_peer->receive(200, &ip, &port);
        PacketHeader h;
        if (decodeHeader(packet, h) != 0)
            continue;
        // The answer goes straight back to the address the hole came from and repeats its sequence
        // number; the answer to the request takes the way through the server instead.
        if (h.cmd == cmd::Hole)
            m_peer->sendTo(ip, port, build([&](Out o, size_t &l) { return encodeHoleRsp(h.seq, 0, {kR, kA}, o, l); }));
        if (h.cmd == cmd::Request) {
            m_peer->sendTo("127.0.7.1", m_server->port(), build([&](Out o, size_t &l) {
                               return encodeRequestRsp(2, 0, {2, kR, kA, 0}, o, l);
                           }));
            accepted = true;
        }
    }
    QVERIFY(accepted);
    QVERIFY(QTest::qWaitFor([&] {
        return m_events.has(event::AcceptedVideo, kR) && m_a->state().toState == 1;
    }, 3000));
    // With the receive side paused, the tests that expect an empty queue would prove nothing.
    QVERIFY(!m_a->videoPaused());
}

void TstLavVideoRx::cleanup()
{
    // The engine goes first, while its server and peer are still there. The log observer goes last
    // because it refers to this object and the teardown may still log.
    m_a.reset();
    m_peer.reset();
    m_server.reset();
    lav::setLogObserver({});
}

std::vector<uint8_t> TstLavVideoRx::pop()
{
    // As large as the byte limit given to video_queue_init(), so a queued frame fits. An empty
    // queue gives an empty vector.
    std::vector<uint8_t> out(1 << 20);
    video_queue_entry e;
    e.data = out.data();
    e.capacity = out.size();
    if (video_queue_pop(&m_a->videoQueue(), &e) != 0)
        return {};
    out.resize(e.len);
    return out;
}

bool TstLavVideoRx::logged(const QString &needle)
{
    // The lock is taken anew for each look, so the observer can add lines between two looks.
    return QTest::qWaitFor([&] {
        std::lock_guard lock(m_logMutex);
        return !m_log.filter(needle).isEmpty();
    }, 2000);
}

void TstLavVideoRx::slicesOutOfOrderAndDuplicated()
{
    const auto frame = pattern(3000, 1);
    // The last slice comes first and slice 0 twice. If the repeat counted as a new slice, the
    // frame would be complete after three packets, with slice 1 missing.
    for (uint16_t id : {2, 0, 0, 1})
        sendToA(slice(7, 3, id, 3000, frame));
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 1; }, 30000));
    QVERIFY(pop() == frame);
    // Time for a second copy of the frame to show up, which must not happen.
    QTest::qWait(50);
    QCOMPARE(ringSize(), 0);
}

void TstLavVideoRx::badCrcDropsThePartialFrame()
{
    const auto frame = pattern(3000, 2);
    sendToA(slice(8, 3, 0, 3000, frame));
    sendToA(slice(8, 3, 1, 3000, frame, false));
    sendToA(slice(8, 3, 2, 3000, frame));
    QVERIFY(logged(QStringLiteral("crc-mismatch. frameId:8")));
    // The log line only proves that slice 1 was handled; slice 2 was sent after it and needs a
    // moment too.
    QTest::qWait(100);
    QCOMPARE(ringSize(), 0);
    // The whole frame sent again arrives.
    for (uint16_t id : {0, 1, 2})
        sendToA(slice(8, 3, id, 3000, frame));
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 1; }, 30000));
}

void TstLavVideoRx::newerFrameDiscardsTheOlder()
{
    const auto older = pattern(3000, 3), newer = pattern(2900, 4);
    sendToA(slice(9, 3, 0, 3000, older));
    sendToA(slice(9, 3, 1, 3000, older));
    for (uint16_t id : {0, 1, 2})
        sendToA(slice(10, 3, id, 2900, newer));
    sendToA(slice(9, 3, 2, 3000, older)); // the old frame's last slice only starts a new partial frame
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 1; }, 30000));
    QTest::qWait(100);
    // Had the two slices of frame 9 been kept, its late third slice would have completed it and
    // the queue would hold two frames.
    QCOMPARE(ringSize(), 1);
    QVERIFY(pop() == newer);
}

void TstLavVideoRx::sliceLimits_data()
{
    QTest::addColumn<int>("packNum");
    QTest::addColumn<int>("packId");
    QTest::addColumn<int>("frameLen");
    QTest::addColumn<QString>("line");
    // With 1400 bytes a slice, 748 slices cover 1,047,200 bytes and 749 cover 1,048,600, so a
    // frame of 1 MiB (1,048,576) needs no more than 749.
    QTest::newRow("750 slices") << 750 << 0 << 1400 * 3 << QStringLiteral("invalid packs. frameId:11, packNum:750");
    // Slice 748 starts at 1,047,200 and ends at 1,048,600, 24 bytes past the limit, although its
    // number and count are valid.
    QTest::newRow("slice 748 of 749 ends past 1 MiB") << 749 << 748 << (1 << 20)
                                                       << QStringLiteral("too long. fid:11,packs:749, pid:748");
    // Slice numbers start at 0, so a count of 3 allows 0 to 2.
    QTest::newRow("slice id beyond its count") << 3 << 3 << 3000 << QStringLiteral("invalid packs. frameId:11");
    QTest::newRow("frame length 0") << 3 << 0 << 0 << QStringLiteral("invalid fLen:0");
    // Slice 2 covers bytes 2800 to 4200, but the frame is declared to end at 2900.
    QTest::newRow("slice past the frame") << 3 << 2 << 2900 << QStringLiteral("invalid slice range. frameId:11");
}

// The frame is made long enough for slice `packId` to be full, so the refusal comes from the
// numbers in the header and not from a short payload. The awaited log line shows the packet was
// handled before the queue is checked.
void TstLavVideoRx::sliceLimits()
{
    QFETCH(int, packNum);
    QFETCH(int, packId);
    QFETCH(int, frameLen);
    QFETCH(QString, line);
    // 749 slices are accepted as a count: the first one of such a frame is taken in.
    const auto frame = pattern(size_t(packId + 1) * kMaxVideoSlice, 5);
    sendToA(slice(11, uint16_t(packNum), uint16_t(packId), uint32_t(frameLen), frame));
    QVERIFY(logged(line));
    QCOMPARE(ringSize(), 0);
}

void TstLavVideoRx::lyingLengthRefused()
{
    // Only the length field is changed, high byte first: 0x012C is 300. Believing it would mean
    // reading 164 bytes more than arrived.
    auto packet = wholeFrame(pattern(100, 6, true));
    packet[0] = 0x01; // len 300 for a 136-byte datagram
    packet[1] = 0x2C;
    sendToA(packet);
    QVERIFY(logged(QStringLiteral("onC2CVideoFrameEx|decode fail")));
    QCOMPARE(ringSize(), 0);
}

void TstLavVideoRx::strangerIgnored()
{
    // Someone else on the network sends a frame, a close and a hole in the peer's name.
    RawSocket stranger("127.0.7.4");
    const auto frame = pattern(100, 7, true);
    // The packet names the peer as its sender, so only the address it comes from gives it away.
    stranger.sendTo(m_aIp, m_aPort, wholeFrame(frame));
    stranger.sendTo(m_aIp, m_aPort,
                    build([&](Out o, size_t &l) { return encodeClose(1, 0, {2, kR, kA}, o, l); }));
    stranger.sendTo(m_aIp, m_aPort, build([&](Out o, size_t &l) { return encodeHole(1, 0, {kR, kA}, o, l); }));
    // A refusal leaves nothing to wait for, so the test allows a fixed time for all three packets.
    QTest::qWait(200);
    QCOMPARE(ringSize(), 0);
    QCOMPARE(m_a->state().chatState, 1);
    QCOMPARE(m_a->state().toIp, m_peer->ip());
    QVERIFY(!m_events.has(event::VideoCallEnded, kR));
    // The peer's own frame is taken.
    sendToA(wholeFrame(frame));
    // The bytes are the same as the stranger's, so the source address made the difference.
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 1; }, 30000));
}

// A queue set up with a count of 10 holds nine frames, and the tenth push fails. What happens then
// depends on the frame: a picture that is not IDR builds on the ones just thrown away and is
// useless without them, while decoding can start afresh from an IDR.
void TstLavVideoRx::ringOverflowPolicy()
{
    for (int i = 0; i < 9; ++i)
        sendToA(wholeFrame(pattern(100, uint8_t(i))));
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 9; }, 30000));
    sendToA(wholeFrame(pattern(100, 50))); // a tenth frame without an IDR: ring emptied, frame dropped
    QVERIFY(logged(QStringLiteral("video_queue_push fail:-3,retry:1")));
    QCOMPARE(ringSize(), 0);
    for (int i = 0; i < 9; ++i)
        sendToA(wholeFrame(pattern(100, uint8_t(i))));
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 9; }, 30000));
    const auto idr = pattern(100, 60, true);
    sendToA(wholeFrame(idr)); // a tenth IDR frame: queued alone
    QVERIFY(QTest::qWaitFor([&] { return ringSize() == 1; }, 30000));
    // A size of 1 alone could also mean an old frame was left; the content shows it is the IDR.
    QVERIFY(pop() == idr);
}

QV_TEST_GUILESS_MAIN(TstLavVideoRx)

} // namespace tst_lav_video_rx

#include "tst_lav_video_rx.moc"
