/*
 * Drives LumivorAvVideo with a synthetic camera, the OpenH264 codecs and a clock the tests move by
 * hand, and checks the encoded stream, the local preview and the decoded picture. startVideo()
 * routes encoded frames into m_encoded and the clock to m_now; a test then advances m_now before
 * each submitCameraFrame(). The receiver test replays frames collected from one object into a
 * second one through decodeAnnexbFrame(). The last test needs no video object and checks the
 * annexb helpers on hand-written bytes.
 */
#include "annexb.h"
#include "lumivor_av_video.h"
#include "p2p_engine.h"
#include "platform/texture_registry.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_lav_video {

using namespace lav;

namespace {

// The types come out in stream order, so the tests can check by index that SPS and PPS stand in
// front of the picture.
std::vector<int> nalTypes(const std::vector<uint8_t> &frame)
{
    std::vector<int> out;
    for (const auto &n : annexb::split(frame.data(), frame.size()))
        out.push_back(n.type);
    return out;
}

// An empty `source` gets the test pattern. A function that returns a null pointer is not empty, so
// it is kept; noCameraFailsTheStart() relies on that difference.
LumivorAvVideo::Factories factories(std::function<std::unique_ptr<VideoSource>()> source = {})
{
    LumivorAvVideo::Factories f;
    f.source = source ? source : [] { return std::make_unique<TestPatternSource>(0); };
    f.encoder = createOpenH264Encoder;
    f.decoder = createOpenH264Decoder;
    return f;
}

// The colour at (x, y) is within `tolerance` of `rgb` on every channel.
bool near(const QImage &image, int x, int y, uint32_t rgb, int tolerance = 40)
{
    // Shifts bind tighter than &, so for 0x123456 the red byte is 0x12. The casts to int keep the
    // differences signed; an unsigned difference would wrap instead of going below zero.
    const QRgb c = image.pixel(x, y);
    return std::abs(qRed(c) - int(rgb >> 16 & 0xFF)) <= tolerance
           && std::abs(qGreen(c) - int(rgb >> 8 & 0xFF)) <= tolerance
           && std::abs(qBlue(c) - int(rgb & 0xFF)) <= tolerance;
}

} // namespace

class TstLavVideo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test slot, so no textures, encoded
    // frames or clock value carry over.
    void init();
    void cleanup();
    void keyFramesCarryParameterSets();
    void encodesAtMostFifteenPerSecond();
    void cameraOffKeepsThePreview();
    void receiverWaitsForIdrAndReportsSizes();
    void noCameraFailsTheStart();
    void annexbHelpers();

private:
    // Starts `video` and waits for its ready callback.
    [[nodiscard]] bool startVideo(LumivorAvVideo &video);
    std::unique_ptr<P2pEngine> m_engine;
    std::unique_ptr<TextureRegistry> m_registry;
    // Frame bytes with their key flag, in the order they were encoded; the callback adds to it
    // under m_mutex.
    std::vector<std::pair<std::vector<uint8_t>, bool>> m_encoded;
    std::mutex m_mutex;
    // Microseconds handed out through nowUs. It moves only when a test adds to it, so the frame
    // rate checks don't depend on how fast the machine is.
    int64_t m_now = 0;
};

void TstLavVideo::init()
{
    m_engine = std::make_unique<P2pEngine>();
    video_queue_init(&m_engine->videoQueue(), 10, 1 << 20);
    m_registry = std::make_unique<TextureRegistry>();
    m_encoded.clear();
    m_now = 0;
}

void TstLavVideo::cleanup()
{
    m_registry.reset();
    m_engine.reset();
}

// The hooks are set before the start, so the first encoded frame is already captured and timed by
// m_now. The result is false both when the start fails and when neither callback comes within 30
// seconds.
bool TstLavVideo::startVideo(LumivorAvVideo &video)
{
    video.pumpIntervalMs = 0;
    video.nowUs = [this] { return m_now; };
    video.onEncodedFrame = [this](const std::vector<uint8_t> &frame, bool key) {
        std::lock_guard lock(m_mutex);
        m_encoded.emplace_back(frame, key);
    };
    // 0 is pending, 1 ready, 2 failed. A failure also ends the wait below, at once instead of at
    // the timeout.
    std::atomic<int> state {0};
    video.startWithTextures(
        m_registry.get(), [&](qint64, qint64) { state = 1; }, [&](const std::string &) { state = 2; });
    return QTest::qWaitFor([&] { return state != 0; }, 30000) && state == 1;
}

void TstLavVideo::keyFramesCarryParameterSets()
{
    LumivorAvVideo video(*m_engine, factories());
    QVERIFY(startVideo(video));
    QVERIFY(video.remoteTextureId() > 0);
    QVERIFY(video.localTextureId() > 0);
    for (int i = 0; i < 75; ++i) {
        // Just over a fifteenth of a second, so the frame rate limit lets each of the 75 frames
        // through.
        m_now += 66667;
        video.submitCameraFrame(TestPatternSource::pattern(i));
    }
    // Nothing is waited for here: the check counts on submitCameraFrame() having encoded the frame
    // before it returns.
    QCOMPARE(m_encoded.size(), size_t(75));
    // The first frame: SPS, PPS, then the IDR picture.
    const auto first = nalTypes(m_encoded[0].first);
    QVERIFY(m_encoded[0].second);
    QVERIFY(first.size() >= 3);
    QCOMPARE(first[0], annexb::kSps);
    QCOMPARE(first[1], annexb::kPps);
    QCOMPARE(first[2], annexb::kIdr);
    // Key frames at most 30 apart, each with its parameter sets in front; none elsewhere.
    int lastKey = 0;
    for (size_t i = 1; i < m_encoded.size(); ++i) {
        const auto types = nalTypes(m_encoded[i].first);
        if (m_encoded[i].second) {
            QVERIFY(int(i) - lastKey <= 30);
            lastKey = int(i);
            QCOMPARE(types[0], annexb::kSps);
            QCOMPARE(types[1], annexb::kPps);
        } else {
            QVERIFY(std::find(types.begin(), types.end(), annexb::kSps) == types.end());
        }
    }
    QVERIFY(lastKey > 30);
    // The loop measures a gap only when it meets a key frame, so the tail needs its own check:
    // with a last key frame at index 60 the rest is 15 long.
    QVERIFY(75 - lastKey <= 30);
    QCOMPARE(video.encodedCount(), 75);
    video.stop();
    QCOMPARE(video.remoteTextureId(), -1);
    // remoteTextureId() is -1 by now and no longer names the texture, so the registry is asked for
    // a literal id.
    QVERIFY(!m_registry->texture(1));
}

void TstLavVideo::encodesAtMostFifteenPerSecond()
{
    LumivorAvVideo video(*m_engine, factories());
    QVERIFY(startVideo(video));
    // One second of a 30 fps camera.
    for (int i = 0; i < 30; ++i) {
        m_now += 33333;
        video.submitCameraFrame(TestPatternSource::pattern(i));
    }
    QVERIFY(video.encodedCount() <= 15);
    // The lower bound shows that the limit thins the stream and doesn't stall it: every second one
    // of 30 frames makes 15, with one to spare at the edge.
    QVERIFY(video.encodedCount() >= 14);
}

void TstLavVideo::cameraOffKeepsThePreview()
{
    LumivorAvVideo video(*m_engine, factories());
    QVERIFY(startVideo(video));
    QSignalSpy frames(m_registry.get(), &TextureRegistry::frameAvailable);
    video.setCameraOff(true);
    for (int i = 0; i < 5; ++i) {
        // Longer than a fifteenth of a second, so the zero count below comes from the camera
        // switch and not from the rate limit.
        m_now += 100000;
        video.submitCameraFrame(TestPatternSource::pattern(i));
    }
    QCOMPARE(video.encodedCount(), 0);
    // wait() only sees signals emitted while it runs; the count covers those that came before it.
    QVERIFY(frames.wait(1000) || frames.count() > 0);
    QCOMPARE(frames.first().first().toLongLong(), video.localTextureId());
    const QImage preview = m_registry->latestFrame(video.localTextureId());
    QCOMPARE(preview.size(), QSize(640, 480));
    QVERIFY(near(preview, 120, 100, TestPatternSource::kBars[1]));
    QVERIFY(!m_engine->videoPaused()); // the camera switch leaves the engine's receive side alone
    video.setCameraOff(false);
    m_now += 100000;
    video.submitCameraFrame(TestPatternSource::pattern(5));
    QCOMPARE(video.encodedCount(), 1);
}

void TstLavVideo::receiverWaitsForIdrAndReportsSizes()
{
    std::vector<std::pair<std::vector<uint8_t>, bool>> stream;
    {
        LumivorAvVideo sender(*m_engine, factories());
        QVERIFY(startVideo(sender));
        for (int i = 0; i < 70; ++i) {
            m_now += 66667;
            sender.submitCameraFrame(TestPatternSource::pattern(i));
        }
        // Copied out because the receiver's startVideo() points its callback at the same
        // m_encoded.
        stream = m_encoded;
    }
    QCOMPARE(stream.size(), size_t(70));
    int secondKey = 0;
    for (size_t i = 1; i < stream.size() && !secondKey; ++i)
        if (stream[i].second)
            secondKey = int(i);
    // Also fails when no second key frame was found, as secondKey is then still 0. Past 5, there
    // is at least one frame to feed before the key frame.
    QVERIFY(secondKey > 5);

    LumivorAvVideo receiver(*m_engine, factories());
    QVERIFY(startVideo(receiver));
    std::vector<std::pair<int, int>> sizes;
    receiver.onRemoteSize = [&](int w, int h) { sizes.emplace_back(w, h); };
    // Joining at frame 5: nothing is shown until the next key frame.
    for (int i = 5; i < secondKey; ++i)
        receiver.decodeAnnexbFrame(stream[size_t(i)].first.data(), stream[size_t(i)].first.size());
    QCOMPARE(receiver.decodedCount(), 0);
    QVERIFY(receiver.waitingForIdr());
    for (size_t i = size_t(secondKey); i < stream.size(); ++i)
        receiver.decodeAnnexbFrame(stream[i].first.data(), stream[i].first.size());
    QVERIFY(!receiver.waitingForIdr());
    // With the second key frame at index 30, for example, 70 - 30 = 40 frames must have been
    // decoded, the key frame included.
    QCOMPARE(receiver.decodedCount(), int(stream.size()) - secondKey);
    QCOMPARE(receiver.decoderBuilds(), 1); // the same parameter sets with every key frame
    QCOMPARE(sizes, (std::vector<std::pair<int, int>> {{640, 480}}));
    const QImage remote = m_registry->latestFrame(receiver.remoteTextureId());
    // The tolerance of near() absorbs what the colour conversion and the lossy coding change.
    QVERIFY(near(remote, 40, 100, TestPatternSource::kBars[0]));
    QVERIFY(near(remote, 280, 100, TestPatternSource::kBars[3]));

    // A stream with other parameter sets (a smaller picture) rebuilds the decoder once.
    auto small = createOpenH264Encoder();
    EncoderSettings settings;
    settings.width = 320;
    settings.height = 240;
    std::string error;
    QVERIFY(small->open(settings, error));
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> out;
        bool key = false;
        QVERIFY(small->encode(TestPatternSource::pattern(i, 320, 240), i * 66, i == 0, out, key));
        receiver.decodeAnnexbFrame(out.data(), out.size());
    }
    QCOMPARE(receiver.decoderBuilds(), 2);
    QCOMPARE(sizes, (std::vector<std::pair<int, int>> {{640, 480}, {320, 240}}));
}

void TstLavVideo::noCameraFailsTheStart()
{
    LumivorAvVideo video(*m_engine, factories([] { return std::unique_ptr<VideoSource>(); }));
    std::atomic<int> state {0};
    std::string message;
    video.startWithTextures(
        m_registry.get(), [&](qint64, qint64) { state = 1; },
        [&](const std::string &m) {
            // The text is stored before the atomic state, so a reader that sees 2 also sees the
            // whole message. In the other order the test could read it too early.
            message = m;
            state = 2;
        });
    QVERIFY(QTest::qWaitFor([&] { return state != 0; }, 30000));
    QCOMPARE(state.load(), 2);
    QCOMPARE(QString::fromStdString(message), QStringLiteral("未检测到摄像头"));
    // The textures stay registered until stop.
    QVERIFY(m_registry->texture(video.remoteTextureId()));
    video.stop();
    QVERIFY(!m_registry->texture(1));
}

void TstLavVideo::annexbHelpers()
{
    // Three units behind start codes of 4, 3 and 4 bytes. The type is the low five bits of the
    // first byte: 0x67 gives 7 (SPS), 0x68 gives 8 (PPS), 0x65 gives 5 (IDR).
    const std::vector<uint8_t> stream = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 4, 5};
    const auto nals = annexb::split(stream.data(), stream.size());
    QCOMPARE(nals.size(), size_t(3));
    QCOMPARE(nals[0].type, annexb::kSps);
    QCOMPARE(nals[0].size, size_t(3));
    QCOMPARE(nals[1].startCodeLength, 3);
    QCOMPARE(nals[2].type, annexb::kIdr);
    QCOMPARE(nals[2].size, size_t(3));
    // Length-prefixed units; the walk stops at a length running past the end.
    const std::vector<uint8_t> avcc = {0, 0, 0, 2, 0x65, 9, 0, 0, 0, 9, 0x41};
    // The first unit has length 2 and is rewritten with a start code. The second claims 9 bytes
    // with one left, so it is dropped while the first is kept.
    const auto out = annexb::fromLengthPrefixed(avcc.data(), avcc.size(), 4);
    QCOMPARE(out, (std::vector<uint8_t> {0, 0, 0, 1, 0x65, 9}));
    QVERIFY(annexb::startsWithStartCode(stream.data(), stream.size()));
    QVERIFY(!annexb::startsWithStartCode(avcc.data(), avcc.size()));
}

QV_TEST_GUILESS_MAIN(TstLavVideo)

} // namespace tst_lav_video

#include "tst_lav_video.moc"
