// The media engine's glue under two threads at once: mute while the audio
// stops, video stop while it starts, a serial queue destroyed while another
// thread waits on it; and the video pump's buffer, made once. `make tsan`
// runs these under ThreadSanitizer (host/LumivorAV/tsan.supp holds the
// suppressions for Qt's own, uninstrumented internals).

#include "audio_backend.h"
#include "lav_audio_pipeline.h"
#include "lumivor_av_video.h"
#include "p2p_engine.h"
#include "serial_queue.h"
#include "testutil/test_main.h"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>

using namespace lav;

// ThreadSanitizer's runtime brings its own operator new: there the allocation
// count below is left to the ordinary build.
#if defined(__SANITIZE_THREAD__)
#define LAV_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LAV_UNDER_TSAN 1
#endif
#endif

namespace {

// Allocations of a megabyte or more, counted while `g_counting` is set.
std::atomic<bool> g_counting {false};
std::atomic<int> g_bigAllocations {0};

} // namespace

#ifndef LAV_UNDER_TSAN
void *operator new(std::size_t size)
{
    if (g_counting.load(std::memory_order_relaxed) && size >= (1u << 20))
        g_bigAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
#endif

class TstLavThreads : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_engine = std::make_unique<P2pEngine>();
        audio_queue_init(&m_engine->audioQueue(), 10, 240);
        video_queue_init(&m_engine->videoQueue(), 10, 1 << 20);
    }
    void cleanup() { m_engine.reset(); }

    // The UI thread mutes while the work queue stops the audio.
    void muteDuringStop()
    {
        for (int round = 0; round < 100; ++round) {
            LavAudioPipeline audio(*m_engine, [] { return std::make_unique<FakeAudioBackend>(); });
            audio.playbackIntervalMs = 0;
            std::string error;
            QVERIFY(audio.startAudio(error));
            std::atomic<bool> go {false};
            std::thread ui([&] {
                while (!go) {
                }
                for (int k = 0; k < 50; ++k)
                    audio.setMuted(k % 2 == 0);
            });
            go = true;
            audio.stopAudio();
            ui.join();
            QVERIFY(!audio.active());
        }
    }

    // Shutdown stops the video on the work queue while the UI thread starts it.
    void stopDuringStart()
    {
        LumivorAvVideo::Factories f;
        f.source = [] { return std::make_unique<TestPatternSource>(0); };
        f.encoder = createOpenH264Encoder;
        f.decoder = createOpenH264Decoder;
        for (int round = 0; round < 20; ++round) {
            LumivorAvVideo video(*m_engine, f);
            video.pumpIntervalMs = 5;
            std::atomic<bool> go {false};
            std::thread ui([&] {
                while (!go) {
                }
                video.startWithTextures(nullptr, {}, {});
            });
            std::thread work([&] {
                while (!go) {
                }
                video.stop();
            });
            go = true;
            ui.join();
            work.join();
            video.stop();
        }
    }

    // A queue destroyed while another thread waits on it fails that wait
    // instead of leaving it hanging.
    void syncOnADyingQueueFails()
    {
        auto queue = std::make_unique<SerialQueue>("test.dying");
        std::atomic<bool> release {false};
        std::atomic<bool> busy {false};
        queue->async([&] {
            busy = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        QTRY_VERIFY(busy.load());
        SerialQueue *raw = queue.get();
        auto waited = std::async(std::launch::async, [raw] { return raw->sync([] {}); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the sync task is queued
        std::thread destroyer([&] { queue.reset(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
        destroyer.join();
        QCOMPARE(waited.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        QCOMPARE(waited.get(), false);

        SerialQueue alive("test.alive");
        int ran = 0;
        QVERIFY(alive.sync([&] { ++ran; }));
        QCOMPARE(ran, 1);
    }

    // A queue destroyed while its worker sleeps until a delayed task's time
    // drops the task unrun; the worker's wait must not read the dropped entry
    // (AddressSanitizer sees it in `make sanitize`).
    void destroyedWhileWaitingForADelayedTask()
    {
        std::atomic<bool> ran {false};
        {
            SerialQueue queue("test.delayed");
            queue.after(std::chrono::hours(1), [&] { ran = true; });
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the worker waits for it
        }
        QVERIFY(!ran.load());
    }

    // The receive pump makes its frame buffer once, not on every tick; the
    // speaker's buffering is a few frames.
    void pumpAndSpeakerBuffers()
    {
        const PlaybackBuffering buffering;
        QVERIFY(buffering.targetLength <= 3 * PlaybackBuffering::kFrameBytes);
        QVERIFY(buffering.maxLength <= 6 * PlaybackBuffering::kFrameBytes);
        QVERIFY(PlaybackBuffering::kMaxQueuedBlocks <= 3);

#ifdef LAV_UNDER_TSAN
        QSKIP("allocations are counted in the ordinary build");
#endif
        LumivorAvVideo::Factories f;
        LumivorAvVideo video(*m_engine, f);
        g_bigAllocations = 0;
        g_counting = true;
        for (int i = 0; i < 100; ++i)
            video.pumpVideo();
        g_counting = false;
        QVERIFY2(g_bigAllocations.load() <= 1, qPrintable(QString::number(g_bigAllocations.load())));
    }

private:
    std::unique_ptr<P2pEngine> m_engine;
};

QV_TEST_GUILESS_MAIN(TstLavThreads)
#include "tst_lav_threads.moc"
