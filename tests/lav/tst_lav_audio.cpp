/*
 * Feeds an audio pipeline through a fake device and checks both directions: captured blocks are
 * mixed down, resampled to 8 kHz and cut into 480-sample frames, and queued ADPCM frames are
 * decoded for playback. Except in startFailures(), start() builds the pipeline on the engine from
 * init() and hands back the fake backend. Blocks given to deliver() are handled by a worker, so
 * those results are polled for, while processCaptureBuffer() and pumpPlayback() run on the test's
 * own thread and are checked at once. Time comes from m_now, which moves on when the pipeline
 * reads the clock.
 */
#include "lav_adpcm.h"
#include "lav_audio_pipeline.h"
#include "p2p_engine.h"
#include "testutil/test_main.h"

#include <QTest>

#include <cmath>

namespace tst_lav_audio {

using namespace lav;

namespace {

// Blocks as a device delivers them.
struct Block
{
    std::vector<float> samples;
    // Borrows the samples without copying them, so the Block must outlive the view and not be
    // resized meanwhile. channels must not be zero, since it divides the sample count: 3300
    // samples with 33 channels give 100 frames.
    CaptureBlock view(uint32_t channels, double rate)
    {
        CaptureBlock b;
        b.data = samples.data();
        b.frames = uint32_t(samples.size() / channels);
        b.channels = channels;
        b.rate = rate;
        return b;
    }
};

std::vector<float> constant(size_t n, float v)
{
    return std::vector<float>(n, v);
}

} // namespace

// Qt Test runs init() before and cleanup() after every test function and every row of a _data
// table, so no pipeline, level or clock value carries over.
class TstLavAudio : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void blocksAt48kHz();
    void blocksAt44100Hz();
    void channelsAreMixedDown();
    void clampAndNonFinite();
    void muteDropsThePartialFrame();
    void levelRules_data();
    void levelRules();
    void playbackStartDropAndFades();
    void startTwiceKeepsTheRun();
    void startFailures_data();
    void startFailures();

private:
    FakeAudioBackend *start(InputFormat format = {48000, 1});
    std::unique_ptr<P2pEngine> m_engine;
    std::unique_ptr<LavAudioPipeline> m_audio;
    FakeAudioBackend *m_backend = nullptr;
    // Levels reported so far (the capture worker adds them).
    std::vector<float> levels()
    {
        std::lock_guard lock(m_levelMutex);
        return m_levels;
    }
    std::vector<float> m_levels;
    std::mutex m_levelMutex;
    double m_now = 0;
};

void TstLavAudio::init()
{
    m_engine = std::make_unique<P2pEngine>();
    audio_queue_init(&m_engine->audioQueue(), 10, 240);
    m_levels.clear();
    m_now = 0;
}

void TstLavAudio::cleanup()
{
    // The pipeline goes first because it was built on *m_engine, and its onLevel callback writes
    // to members of this object.
    m_audio.reset();
    m_engine.reset();
}

// Builds a new pipeline around a fake device of the given format and returns that device, or null
// when startAudio() fails. The factory keeps a raw pointer before ownership moves to the pipeline,
// so the result must not be used once m_audio is replaced or reset.
FakeAudioBackend *TstLavAudio::start(InputFormat format)
{
    m_backend = nullptr;
    m_audio = std::make_unique<LavAudioPipeline>(*m_engine, [this, format] {
        auto backend = std::make_unique<FakeAudioBackend>();
        backend->format = format;
        m_backend = backend.get();
        return backend;
    });
    m_audio->playbackIntervalMs = 0; // the test runs the playback tick itself
    // Every read moves one second on, far beyond the 45 ms spacing of level reports, so the
    // spacing never holds back a level.
    m_audio->clockSeconds = [this] { return m_now += 1.0; };
    m_audio->onLevel = [this](float level) {
        std::lock_guard lock(m_levelMutex);
        m_levels.push_back(level);
    };
    std::string error;
    if (!m_audio->startAudio(error))
        return nullptr;
    return m_backend;
}

void TstLavAudio::blocksAt48kHz()
{
    auto *backend = start();
    QVERIFY(backend);
    // 1024 frames at 48 kHz give 171 samples at 8 kHz; three complete one 480-sample frame
    // with 33 samples carried into the next.
    Block b {constant(1024, 0.25f)};
    for (int i = 0; i < 3; ++i)
        QVERIFY(backend->deliver(b.view(1, 48000)));
    QVERIFY(QTest::qWaitFor([&] { return m_audio->encodedFrameCount() == 1; }, 30000));
    // Each block is rounded up by itself: 1024 / 6 is 170.67, so 171, and 3 * 171 - 480 = 33. A
    // fraction carried between blocks would give 512 - 480 = 32.
    QTRY_COMPARE(m_audio->captureLen(), 33);
    QCOMPARE(m_audio->captureDropCount(), 0u);
}

void TstLavAudio::blocksAt44100Hz()
{
    auto *backend = start({44100, 1});
    QVERIFY(backend);
    // Ten blocks of 1024 frames at 44.1 kHz go through the resampler: about 1857 samples.
    Block b;
    b.samples.resize(1024);
    for (int k = 0; k < 10; ++k) {
        for (int i = 0; i < 1024; ++i)
            b.samples[size_t(i)] = 0.3f * float(std::sin(2 * M_PI * 300 * (k * 1024 + i) / 44100.0));
        QVERIFY(backend->deliver(b.view(1, 44100)));
        QTest::qWait(10); // a device delivers a block every 23 ms
    }
    QCOMPARE(m_audio->captureDropCount(), 0u);
    QVERIFY(QTest::qWaitFor([&] { return m_audio->encodedFrameCount() >= 3; }, 30000));
    // About 1857 samples fill three frames (1440) and part of a fourth. The pause gives a surplus
    // frame time to show before the upper bound is checked.
    QTest::qWait(50);
    QVERIFY(m_audio->encodedFrameCount() <= 4);
    // A block at another rate than the microphone's is dropped.
    QVERIFY(backend->deliver(b.view(1, 48000)));
    // deliver() still returns true for the refused block; the drop counter is what shows it.
    QTRY_COMPARE(m_audio->captureDropCount(), 1u);
}

void TstLavAudio::channelsAreMixedDown()
{
    auto *backend = start({48000, 2});
    QVERIFY(backend);
    // Stereo with opposite channels averages to silence; equal channels keep their value.
    Block opposite, equal;
    for (int i = 0; i < 1024; ++i) {
        opposite.samples.insert(opposite.samples.end(), {0.5f, -0.5f});
        equal.samples.insert(equal.samples.end(), {0.5f, 0.5f});
    }
    QVERIFY(backend->deliver(opposite.view(2, 48000)));
    QTRY_COMPARE(levels().size(), size_t(1));
    QVERIFY(backend->deliver(equal.view(2, 48000)));
    QTRY_COMPARE(levels().size(), size_t(2));
    QCOMPARE(levels()[0], 0.0f);
    QCOMPARE(levels()[1], 1.0f);
    // 16-bit planar samples too.
    std::vector<int16_t> left(1024, 16384), right(1024, 16384);
    // Planar input passes one pointer per channel. 16384 of 32768 is 0.5 again, so the level must
    // match the float case. The sample vectors stay alive until the level has arrived.
    const void *planes[2] = {left.data(), right.data()};
    CaptureBlock planar;
    planar.planes = planes;
    planar.frames = 1024;
    planar.channels = 2;
    planar.rate = 48000;
    planar.format = SampleFormat::Int16;
    planar.interleaved = false;
    QVERIFY(backend->deliver(planar));
    QTRY_COMPARE(levels().size(), size_t(3));
    QCOMPARE(levels()[2], 1.0f);
    // 33 channels: dropped and counted.
    Block many {constant(33 * 100, 0.1f)};
    QVERIFY(backend->deliver(many.view(33, 48000)));
    QTRY_COMPARE(m_audio->captureDropCount(), 1u);
}

void TstLavAudio::clampAndNonFinite()
{
    QVERIFY(start());
    // At 48 kHz each output sample is the mean of six inputs.
    std::vector<float> in;
    for (float v : {2.0f, std::nanf(""), 1.0f, -1.5f, INFINITY, 0.5f})
        in.insert(in.end(), 6, v);
    m_audio->processCaptureBuffer(in.data(), uint32_t(in.size()), 48000);
    const auto &acc = m_audio->captureAccum();
    QCOMPARE(m_audio->captureLen(), 6);
    // Finite values are clamped to -1..1 and scaled by 32767, so 2.0 gives 32767 and -1.5 gives
    // -32767. NaN and infinity become 0 instead of being clamped. 0.5 gives 16383.5, which rounds
    // to 16384.
    QCOMPARE(acc[0], int16_t(32767));
    QCOMPARE(acc[1], int16_t(0));
    QCOMPARE(acc[2], int16_t(32767));
    QCOMPARE(acc[3], int16_t(-32767));
    QCOMPARE(acc[4], int16_t(0));
    QCOMPARE(acc[5], int16_t(16384));
}

void TstLavAudio::muteDropsThePartialFrame()
{
    auto *backend = start();
    QVERIFY(backend);
    Block b {constant(1024, 0.3f)};
    QVERIFY(backend->deliver(b.view(1, 48000)));
    QTRY_COMPARE(m_audio->captureLen(), 171);
    const size_t reported = levels().size();
    m_audio->setMuted(true);
    QTRY_COMPARE(m_audio->captureLen(), 0);
    // Four blocks would make 684 samples, more than one whole frame, so a frame count of zero
    // shows that muted input is discarded and not saved up.
    for (int i = 0; i < 4; ++i)
        QVERIFY(backend->deliver(b.view(1, 48000)));
    QTest::qWait(50);
    QCOMPARE(m_audio->encodedFrameCount(), 0u);
    QCOMPARE(levels().size(), reported); // no level while muted
    m_audio->setMuted(false);
    QVERIFY(backend->deliver(b.view(1, 48000)));
    QTRY_COMPARE(m_audio->captureLen(), 171); // unmuting starts a fresh frame
}

void TstLavAudio::levelRules_data()
{
    QTest::addColumn<float>("amplitude");
    QTest::addColumn<float>("level");
    // The expected levels lie on (rms - 0.008) / 0.2, clamped to 0..1: for example (0.108 - 0.008)
    // / 0.2 = 0.5.
    QTest::newRow("below 0.008 rms") << 0.007f << 0.0f;
    QTest::newRow("0.108 rms") << 0.108f << 0.5f;
    QTest::newRow("0.208 rms") << 0.208f << 1.0f;
    QTest::newRow("loud") << 0.9f << 1.0f;
}

void TstLavAudio::levelRules()
{
    QFETCH(float, amplitude);
    QFETCH(float, level);
    QVERIFY(start());
    const auto in = constant(1024, amplitude); // a constant signal's rms is its value
    m_audio->processCaptureBuffer(in.data(), 1024, 48000);
    QCOMPARE(levels().size(), size_t(1));
    QVERIFY(std::fabs(levels()[0] - level) < 1e-4);
    // Within 45 ms of the last report nothing more is reported.
    m_audio->clockSeconds = [this] { return m_now += 0.02; };
    // The clock now moves 20 ms for each buffer: 20 and 40 ms after the report are too early, 60
    // ms is past the limit.
    m_audio->processCaptureBuffer(in.data(), 1024, 48000);
    m_audio->processCaptureBuffer(in.data(), 1024, 48000);
    QCOMPARE(levels().size(), size_t(1));
    m_audio->processCaptureBuffer(in.data(), 1024, 48000);
    QCOMPARE(levels().size(), size_t(2));
}

void TstLavAudio::playbackStartDropAndFades()
{
    auto *backend = start();
    QVERIFY(backend);
    // Frames of a steady tone, coded with one running state as the sender does.
    adpcm_state enc;
    std::vector<std::array<uint8_t, 240>> frames(12);
    for (auto &f : frames) {
        int16_t pcm[480];
        for (auto &s : pcm)
            s = 8000;
        adpcm_coder(pcm, f.data(), 480, &enc);
    }
    auto push = [&](int n, int from) {
        for (int i = 0; i < n; ++i)
            QCOMPARE(m_engine->playAudio(frames[size_t(from + i)].data(), 240), 1);
    };
    push(2, 0);
    m_audio->pumpPlayback();
    QCOMPARE(backend->scheduled().size(), size_t(0)); // fewer than 3 frames: waits
    push(1, 2);
    m_audio->pumpPlayback();
    auto played = backend->scheduled();
    QCOMPARE(played.size(), size_t(1));
    // The first frame fades in over 40 samples: sample i gets (i + 1) / 40.
    adpcm_state dec;
    int16_t expected[480];
    adpcm_decoder(frames[0].data(), expected, 480, &dec);
    for (int i = 0; i < 480; ++i) {
        // Integer arithmetic with the fraction cut off: sample 0 gets 1/40 of its value, sample 39
        // already all of it.
        const int s = i < 40 ? expected[i] * (i + 1) / 40 : expected[i];
        QCOMPARE(played[0][size_t(i)], float(s) / 32768.0f);
    }
    // Six or more waiting: the oldest is dropped and the next played.
    push(5, 3); // 2 + 5 = 7 waiting
    // This one pump takes two frames off the queue: frame 1 is dropped and frame 2 played, which
    // leaves 5 of 7.
    m_audio->pumpPlayback();
    QCOMPARE(m_audio->rxDrops(), 1);
    QCOMPARE(audio_queue_size(&m_engine->audioQueue()), 5);
    // Drain, then an empty ring: one fade-out from the last sample, then the wait for 3 again.
    for (int i = 0; i < 5; ++i)
        m_audio->pumpPlayback();
    const float last = backend->scheduled().back()[479];
    m_audio->pumpPlayback();
    played = backend->scheduled();
    const auto &fade = played.back();
    // Fade sample i is last * (40 - i) / 40, so the fade starts at the full value, without a jump,
    // and reaches zero at sample 40.
    QCOMPARE(fade[0], last);
    QCOMPARE(fade[20], float(20) / 40.0f * last);
    QCOMPARE(fade[39], last / 40.0f);
    QCOMPARE(fade[40], 0.0f);
    QCOMPARE(m_audio->rxUnderruns(), 1);
    push(2, 8);
    const size_t before = backend->scheduled().size();
    m_audio->pumpPlayback();
    QCOMPARE(backend->scheduled().size(), before);
    // One at the start, one after the drop and five while draining; the dropped frame and the
    // fade-out do not count.
    QCOMPARE(m_audio->rxPlayed(), 7);
}

void TstLavAudio::startTwiceKeepsTheRun()
{
    auto *backend = start();
    QVERIFY(backend);
    m_audio->setMuted(true);
    std::string error;
    // Called on m_audio itself, because start() would build a new pipeline and lose the muted
    // state under test.
    QVERIFY(m_audio->startAudio(error));
    QVERIFY(m_audio->muted());
    QCOMPARE(m_audio->backend(), static_cast<AudioBackend *>(backend));
    m_audio->stopAudio();
    QVERIFY(!m_audio->active());
    m_audio->stopAudio(); // harmless twice
}

void TstLavAudio::startFailures_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("deviceFails");
    QTest::addColumn<QString>("message");
    // The first three rows share one message for an unusable format. The last has a valid format,
    // so the start gets as far as the failing device.
    QTest::newRow("no rate") << 0.0 << 1 << false << QStringLiteral("麦克风硬件格式无效");
    QTest::newRow("no channels") << 48000.0 << 0 << false << QStringLiteral("麦克风硬件格式无效");
    QTest::newRow("33 channels") << 48000.0 << 33 << false << QStringLiteral("麦克风硬件格式无效");
    QTest::newRow("device fails") << 48000.0 << 1 << true << QStringLiteral("no audio device");
}

void TstLavAudio::startFailures()
{
    QFETCH(double, rate);
    QFETCH(int, channels);
    QFETCH(bool, deviceFails);
    QFETCH(QString, message);
    // Built here and not through start(), which does not pass the error text on.
    m_audio = std::make_unique<LavAudioPipeline>(*m_engine, [&] {
        auto backend = std::make_unique<FakeAudioBackend>();
        backend->format = {rate, uint32_t(channels)};
        backend->failStart = deviceFails;
        return backend;
    });
    std::string error;
    QVERIFY(!m_audio->startAudio(error));
    QCOMPARE(QString::fromStdString(error), message);
    QVERIFY(!m_audio->active());
    QVERIFY(!m_audio->backend());
}

QV_TEST_GUILESS_MAIN(TstLavAudio)

} // namespace tst_lav_audio

#include "tst_lav_audio.moc"
