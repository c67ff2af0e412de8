#include "audio_backend.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <thread>

namespace lav {

bool FakeAudioBackend::start(Tap tap, std::string &error)
{
    if (failStart) {
        error = "no audio device";
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_tap = std::move(tap);
    return true;
}

void FakeAudioBackend::stop()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
}

void FakeAudioBackend::schedule(const float *samples, size_t count)
{
    std::lock_guard lock(m_mutex);
    m_scheduled.emplace_back(samples, samples + count);
}

bool FakeAudioBackend::deliver(const CaptureBlock &block)
{
    std::lock_guard lock(m_mutex);
    if (!m_tap)
        return false;
    m_tap(block);
    return true;
}

std::vector<std::vector<float>> FakeAudioBackend::scheduled() const
{
    std::lock_guard lock(m_mutex);
    return m_scheduled;
}

bool FakeAudioBackend::started() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_tap);
}

namespace {

class PulseAudioBackend : public AudioBackend
{
public:
    ~PulseAudioBackend() override { stop(); }

    InputFormat inputFormat() override { return {kRate, 1}; }

    bool start(Tap tap, std::string &error) override
    {
        int err = 0;
        const pa_sample_spec in {PA_SAMPLE_FLOAT32LE, uint32_t(kRate), 1};
        const pa_buffer_attr inAttr {uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                     uint32_t(kBlock * sizeof(float))};
        m_record = pa_simple_new(nullptr, "Qv.Vuru", PA_STREAM_RECORD, nullptr, "call microphone", &in, nullptr,
                                 &inAttr, &err);
        if (!m_record) {
            error = std::string("microphone: ") + pa_strerror(err);
            return false;
        }
        const pa_sample_spec out {PA_SAMPLE_FLOAT32LE, 8000, 1};
        const PlaybackBuffering buffering;
        const pa_buffer_attr outAttr {buffering.maxLength, buffering.targetLength, buffering.preBuffer,
                                      buffering.minRequest, uint32_t(-1)};
        m_play = pa_simple_new(nullptr, "Qv.Vuru", PA_STREAM_PLAYBACK, nullptr, "call speaker", &out, nullptr,
                               &outAttr, &err);
        if (!m_play) {
            error = std::string("speaker: ") + pa_strerror(err);
            pa_simple_free(m_record);
            m_record = nullptr;
            return false;
        }
        m_running = true;
        m_captureThread = std::thread([this, tap = std::move(tap)] {
            std::vector<float> block(kBlock);
            while (m_running) {
                int e = 0;
                if (pa_simple_read(m_record, block.data(), block.size() * sizeof(float), &e) < 0)
                    break;
                CaptureBlock b;
                b.data = block.data();
                b.frames = kBlock;
                b.channels = 1;
                b.rate = kRate;
                tap(b);
            }
        });
        m_playThread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (m_running) {
                m_wake.wait(lock, [this] { return !m_running || !m_queue.empty(); });
                while (m_running && !m_queue.empty()) {
                    std::vector<float> buf = std::move(m_queue.front());
                    m_queue.pop_front();
                    lock.unlock();
                    int e = 0;
                    pa_simple_write(m_play, buf.data(), buf.size() * sizeof(float), &e);
                    lock.lock();
                }
            }
        });
        return true;
    }

    void stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_running && !m_record)
                return;
            m_running = false;
        }
        m_wake.notify_all();
        if (m_captureThread.joinable())
            m_captureThread.join();
        if (m_playThread.joinable())
            m_playThread.join();
        if (m_record)
            pa_simple_free(m_record);
        if (m_play)
            pa_simple_free(m_play);
        m_record = m_play = nullptr;
        m_queue.clear();
    }

    void schedule(const float *samples, size_t count) override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            // A bounded queue: late audio is dropped, not piled up behind the stream.
            while (m_queue.size() >= PlaybackBuffering::kMaxQueuedBlocks)
                m_queue.pop_front();
            m_queue.emplace_back(samples, samples + count);
        }
        m_wake.notify_one();
    }

private:
    static constexpr double kRate = 48000;
    static constexpr uint32_t kBlock = 1024;
    pa_simple *m_record = nullptr;
    pa_simple *m_play = nullptr;
    std::atomic<bool> m_running {false};
    std::thread m_captureThread, m_playThread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<float>> m_queue;
};

} // namespace

std::unique_ptr<AudioBackend> createPulseAudioBackend()
{
    return std::make_unique<PulseAudioBackend>();
}

} // namespace lav
