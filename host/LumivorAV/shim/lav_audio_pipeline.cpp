/*
 * Moves call audio both ways between an AudioBackend and the P2pEngine. For capture, the device
 * thread mixes blocks to mono in onCaptureBuffer and puts them in a slot ring; a worker thread
 * converts them to 8 kHz, cuts them into ADPCM frames and sends them through the engine. For
 * playback, pumpPlayback takes frames from the engine's audio queue, decodes them and schedules
 * them on the backend. startAudio and stopAudio exclude each other through m_startMutex, and
 * m_audioActive gates both directions.
 */
#include "lav_audio_pipeline.h"

#include "lav_log.h"
#include "p2p_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <speex/speex_resampler.h>

namespace lav {
namespace {

// 480 samples are 60 ms at 8 kHz; ADPCM stores 4 bits per sample, which gives 240 bytes.
constexpr int kFrameSamples = 480;
constexpr size_t kFrameBytes = 240;
constexpr double kLevelIntervalS = 0.045;

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

LavAudioPipeline::LavAudioPipeline(P2pEngine &engine, BackendFactory factory)
    : m_engine(engine), m_factory(std::move(factory))
{
    clockSeconds = steadySeconds;
}

LavAudioPipeline::~LavAudioPipeline()
{
    stopAudio();
}

bool LavAudioPipeline::startAudio(std::string &error)
{
    std::lock_guard lock(m_startMutex);
    lav_system_log("[LumivorAV][mac] startAudio enter active=%d core=%d", m_audioActive.load(),
                   m_engine.isTerminated() ? 0 : 1);
    // An existing backend means audio is already running, so a second call succeeds without
    // resetting anything.
    if (m_backend)
        return true;
    // Each start begins unmuted, even after a setMuted(true) made while stopped. The threads
    // created below do not run yet, so the state is reset before they can use it.
    m_muted = false;
    m_captureResetPending = false;
    m_audioActive = true;
    m_captureLen = 0;
    m_encState = {};
    m_decState = {};
    m_playStarted = m_playbackHasAudio = false;
    m_playbackLastSample = 0;
    m_playbackFadeInSamples = 0;
    m_rxPlayed = m_rxUnderruns = m_rxDrops = 0;
    m_audioSendFailureCount = 0;
    m_audioCaptureBlockCount = m_audioEncodedFrameCount = 0;
    m_audioPlaybackTickCount = 0;
    // Far enough in the past that the first processed block may report a level at once.
    m_lastAudioLevelEmit = -1e9;
    audio_queue_clear(&m_engine.audioQueue());

    m_backend = m_factory ? m_factory() : nullptr;
    // Failures from here on clean up through stopLocked, which copes with a half-built state.
    // stopAudio would not do, as it locks m_startMutex, already held here.
    auto fail = [&](const std::string &text) {
        error = text;
        stopLocked();
        return false;
    };
    if (!m_backend)
        return fail("音频启动失败: no audio backend");
    const InputFormat in = m_backend->inputFormat();
    // Written as !(rate > 0) so that NaN is refused too.
    if (!(in.rate > 0) || in.channels == 0 || in.channels >= 33)
        return fail("麦克风硬件格式无效");
    m_captureRate = in.rate;
    int err = 0;
    // One channel, because onCaptureBuffer has already mixed down. processCaptureBuffer needs the
    // converter to exist even at 48 kHz, where it averages samples instead.
    m_converter = speex_resampler_init(1, uint32_t(std::lround(in.rate)), 8000, 5, &err);
    if (!m_converter)
        return fail("音频格式转换器创建失败");
    try {
        // Slots get their full size up front so that the device callback fills them without
        // allocating.
        for (auto &slot : m_captureFrames)
            slot.assign(kSlotFrames, 0.0f);
    } catch (...) {
        return fail("音频采集缓冲分配失败");
    }
    m_captureFrameLengths.fill(0);
    m_captureReadIndex = m_captureWriteIndex = 0;
    m_captureDropCount = 0;
    while (m_captureSemaphore.try_acquire()) {
    } // releases left from the last run (or from mutes while stopped)
    // Set before the thread starts, or the loop could read false and end at once. The worker also
    // exists before the device opens, so the first blocks have a consumer.
    m_captureWorkerRunning = true;
    m_captureThread = std::thread([this] { captureWorkerLoop(); });

    std::string deviceError;
    if (!m_backend->start([this](const CaptureBlock &b) { onCaptureBuffer(b); }, deviceError)) {
        lav_system_log("[LumivorAV] AVAudioEngine 启动失败: %s", deviceError.c_str());
        return fail(deviceError.empty() ? std::string("音频设备启动失败") : deviceError);
    }
    // With an interval of zero or less no thread is made, and pumpPlayback has to be called from
    // elsewhere.
    if (playbackIntervalMs > 0) {
        m_playRunning = true;
        m_playThread = std::thread([this] {
            auto next = std::chrono::steady_clock::now();
            while (m_playRunning) {
                pumpPlayback();
                // Counting from the previous deadline keeps the time spent in a tick from adding
                // drift: at a 60 ms interval, ticks are due at 0, 60 and 120 even if one takes 10
                // ms.
                next += std::chrono::milliseconds(playbackIntervalMs);
                std::this_thread::sleep_until(next);
            }
        });
    }
    lav_log_write("I", "[LumivorAV][mac] audio started active:%d hw_rate:%.0f hw_channels:%u target_rate:%.0f queue_init:%d",
                  m_audioActive.load(), in.rate, in.channels, 8000.0, m_engine.audioQueue().inited ? 1 : 0);
    lav_system_log("[LumivorAV][mac] startAudio ready active=%d", m_audioActive.load());
    return true;
}

void LavAudioPipeline::stopAudio()
{
    std::lock_guard lock(m_startMutex);
    stopLocked();
}

void LavAudioPipeline::stopLocked()
{
    m_audioActive = false;
    m_playRunning = false;
    // The thread may be asleep until its next deadline, so the join can take about one interval.
    if (m_playThread.joinable())
        m_playThread.join(); // a running tick ends before the player goes
    if (m_backend)
        m_backend->stop(); // no tap call runs after this
    // Comes after the device stop, so no producer writes to slots being cleared, and before the
    // converter is destroyed, since the worker uses it.
    stopCaptureWorker();
    m_backend.reset();
    if (m_converter) {
        speex_resampler_destroy(m_converter);
        m_converter = nullptr;
    }
    std::lock_guard playLock(m_playMutex);
    m_captureLen = 0;
    m_playStarted = m_playbackHasAudio = false;
    m_playbackLastSample = 0;
    m_playbackFadeInSamples = 0;
    audio_queue_clear(&m_engine.audioQueue());
}

void LavAudioPipeline::stopCaptureWorker()
{
    if (!m_captureThread.joinable())
        return;
    m_captureWorkerRunning = false;
    // The worker may be blocked in acquire. Clearing the flag first and then releasing makes it
    // see the end when it wakes.
    m_captureSemaphore.release();
    m_captureThread.join();
    if (m_captureDropCount > 0)
        lav_system_log("[LumivorAV] 采集队列丢弃 %u 块硬件 PCM", m_captureDropCount.load());
    for (auto &slot : m_captureFrames)
        slot.clear();
    m_captureFrameLengths.fill(0);
    m_captureReadIndex = m_captureWriteIndex = 0;
    m_captureDropCount = 0;
}

void LavAudioPipeline::setMuted(bool muted)
{
    m_muted = muted;
    // The worker is asked to drop the partial frame, so samples from before and after a mute
    // change are not joined in one frame. The release wakes it even when no block is queued.
    m_captureResetPending = true;
    if (m_captureWorkerRunning)
        m_captureSemaphore.release();
}

// --- capture ------------------------------------------------------------------------------

void LavAudioPipeline::onCaptureBuffer(const CaptureBlock &block)
{
    if (!m_audioActive || !m_captureWorkerRunning || block.frames == 0)
        return;
    const uint32_t count = ++m_audioCaptureBlockCount;
    if (count == 1 || count % 50 == 0) {
        lav_system_log("[LumivorAV][mac] capture block=%u frames=%u rate=%.0f channels=%u", count, block.frames,
                       block.rate, block.channels);
        lav_log_write("I", "[LumivorAV][mac] capture block:%u frames:%u rate:%.0f channels:%u format:%d interleaved:%d",
                      count, block.frames, block.rate, block.channels, int(block.format), block.interleaved);
    }
    // Ring with one producer and one consumer: this side alone advances the write index during a
    // run, and the acquire on the read index pairs with the release in dequeueCaptureFrame.
    const uint32_t write = m_captureWriteIndex.load(std::memory_order_relaxed);
    const uint32_t read = m_captureReadIndex.load(std::memory_order_acquire);
    const bool dataMissing = block.interleaved ? !block.data : !block.planes;
    // One slot stays free so that equal indexes can mean empty; when the ring is full, the new
    // block is dropped, not the oldest. The rate must lie within 0.5 Hz of the one the converter
    // was set up for.
    if (block.frames > kSlotFrames || block.channels == 0 || block.channels > 32 || m_captureRate <= 0
        || std::fabs(block.rate - m_captureRate) > 0.5 || (write + 1) % kSlots == read
        || m_captureFrames[write].empty() || block.format == SampleFormat::Other || dataMissing) {
        ++m_captureDropCount;
        return;
    }
    float *out = m_captureFrames[write].data();
    const uint32_t ch = block.channels;
    for (uint32_t f = 0; f < block.frames; ++f) {
        double sum = 0;
        for (uint32_t c = 0; c < ch; ++c) {
            if (block.format == SampleFormat::Float32) {
                sum += block.interleaved ? static_cast<const float *>(block.data)[f * ch + c]
                                         : static_cast<const float *>(block.planes[c])[f];
            } else {
                // Int16 is scaled to the float range, so -32768 becomes -1.0.
                sum += (block.interleaved ? static_cast<const int16_t *>(block.data)[f * ch + c]
                                          : static_cast<const int16_t *>(block.planes[c])[f])
                       * (1.0 / 32768.0);
            }
        }
        // The mean over the channels cannot exceed the loudest one: 0.5 and 0.1 give 0.3.
        out[f] = float(sum / ch);
    }
    m_captureFrameLengths[write] = block.frames;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Publishes the slot. Samples and length must be written before this, because the worker may
    // read them as soon as it sees the new index.
    m_captureWriteIndex.store((write + 1) % kSlots, std::memory_order_release);
    m_captureSemaphore.release();
}

// False means an empty ring or a slot with an unusable length, which is skipped.
bool LavAudioPipeline::dequeueCaptureFrame(std::vector<float> &out, uint32_t &frames)
{
    const uint32_t read = m_captureReadIndex.load(std::memory_order_relaxed);
    if (read == m_captureWriteIndex.load(std::memory_order_acquire))
        return false;
    const uint32_t len = m_captureFrameLengths[read];
    const bool ok = len >= 1 && len <= kSlotFrames && !m_captureFrames[read].empty();
    if (ok) {
        out.assign(m_captureFrames[read].begin(), m_captureFrames[read].begin() + len);
        frames = len;
    }
    // Frees the slot for the producer, so the samples must have been copied out by now.
    m_captureReadIndex.store((read + 1) % kSlots, std::memory_order_release);
    return ok;
}

void LavAudioPipeline::captureWorkerLoop()
{
    std::vector<float> block;
    while (m_captureWorkerRunning) {
        m_captureSemaphore.acquire();
        if (m_captureResetPending.exchange(false))
            m_captureLen = 0;
        uint32_t frames = 0;
        // One wake-up drains the ring, so later permits may find nothing and the worker simply
        // waits again. The reset flag is checked per block too, to catch a mute change during a
        // long drain.
        while (m_captureWorkerRunning && dequeueCaptureFrame(block, frames)) {
            if (m_captureResetPending.exchange(false))
                m_captureLen = 0;
            processCaptureBuffer(block.data(), frames, m_captureRate);
        }
    }
}

void LavAudioPipeline::processCaptureBuffer(const float *samples, uint32_t frames, double rate)
{
    if (!m_audioActive || m_muted || !samples || !m_converter || frames == 0) {
        m_captureLen = 0;
        return;
    }
    std::vector<float> out;
    if (std::fabs(rate - 48000) < 0.5) {
        // Each output sample is the mean of six inputs, rounded up for a short last group: 1024
        // frames give 171 samples, the last one averaging 4. Dividing by the real group size keeps
        // its level right.
        out.resize((frames + 5) / 6);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint32_t start = uint32_t(i * 6), end = std::min(frames, start + 6);
            double sum = 0;
            for (uint32_t k = start; k < end; ++k)
                sum += samples[k];
            out[i] = float(sum / (end - start));
        }
    } else {
        // The 64 spare samples leave room for output beyond the exact ratio: 441 frames at 44100
        // Hz give 80 + 64 = 144.
        const auto capacity = uint32_t(std::ceil(double(frames) * 8000.0 / rate)) + 64;
        out.resize(capacity);
        spx_uint32_t inLen = frames, outLen = capacity;
        if (speex_resampler_process_float(m_converter, 0, samples, &inLen, out.data(), &outLen)
                != RESAMPLER_ERR_SUCCESS
            || outLen == 0)
            return;
        out.resize(outLen);
    }
    double sumSquares = 0;
    for (float value : out) {
        // NaN would pass through clamp, so it is replaced first; after the clamp the product fits
        // int16_t.
        float x = std::isfinite(value) ? value : 0.0f;
        x = std::clamp(x, -1.0f, 1.0f);
        sumSquares += double(x) * x;
        m_captureAccum[size_t(m_captureLen.load())] = int16_t(std::lround(x * 32767.0f));
        // The fill level carries over between calls. With 171 samples per block, the third block
        // completes a frame and leaves 513 - 480 = 33 for the next.
        if (++m_captureLen < kFrameSamples)
            continue;
        m_captureLen = 0;
        // Checked again because a mute or stop can arrive in the middle of a block; the finished
        // frame is then discarded before it touches the encoder state.
        if (m_muted || !m_audioActive || m_engine.isTerminated())
            continue;
        uint8_t frame[kFrameBytes];
        // ADPCM codes differences, so m_encState has to carry over from frame to frame.
        adpcm_coder(m_captureAccum.data(), frame, kFrameSamples, &m_encState);
        const int ret = m_engine.c2cAudioFrame(frame, kFrameBytes);
        const uint32_t n = ++m_audioEncodedFrameCount;
        if (n == 1 || n % 10 == 0) {
            const EngineState s = m_engine.state();
            lav_system_log("[LumivorAV][mac] capture ADPCM frame=%u sendRet=%d audioState=%u toState=%u", n, ret,
                           s.audioState, s.toState);
            lav_log_write("I",
                          "[LumivorAV][mac] capture ADPCM frame:%u send_ret:%d chat_state:%d chat_type:%d "
                          "audio_state:%u to_state:%u",
                          n, ret, s.chatState, s.chatType, s.audioState, s.toState);
        }
        if (ret != 0) {
            // Counts failures in a row; the first and every 20th are logged, and one success
            // starts the count again.
            ++m_audioSendFailureCount;
            if (m_audioSendFailureCount == 1 || m_audioSendFailureCount % 20 == 0)
                lav_system_log("[LumivorAV][mac] c2cAudioFrame failed ret=%d count=%u", ret, m_audioSendFailureCount);
        } else {
            m_audioSendFailureCount = 0;
        }
    }
    const double now = clockSeconds();
    if (now - m_lastAudioLevelEmit >= kLevelIntervalS) {
        m_lastAudioLevelEmit = now;
        const double rms = std::sqrt(sumSquares / double(out.size()));
        // Values up to 0.008 count as silence and 0.208 is full scale: an rms of 0.108 gives 0.5.
        const float level = float(std::min(1.0, std::max(0.0, (rms - 0.008) * 5)));
        // Runs on the capture worker, so the callback must not call stopAudio, which joins that
        // thread.
        if (onLevel && m_audioActive && !m_muted)
            onLevel(level);
    }
}

// --- playback ------------------------------------------------------------------------------

void LavAudioPipeline::pumpPlayback()
{
    std::lock_guard lock(m_playMutex);
    if (!m_audioActive || !m_backend)
        return;
    audio_queue &ring = m_engine.audioQueue();
    const uint32_t tick = ++m_audioPlaybackTickCount;
    const int q = audio_queue_size(&ring);
    if (tick == 1 || tick % 20 == 0) {
        lav_system_log("[LumivorAV][mac] playback tick=%u queue=%d played=%d underrun=%d drops=%d", tick, q,
                       m_rxPlayed, m_rxUnderruns, m_rxDrops);
        lav_log_write("I", "[LumivorAV][mac] playback tick:%u queue:%d started:%d played:%d underrun:%d drops:%d",
                      tick, q, m_playStarted, m_rxPlayed, m_rxUnderruns, m_rxDrops);
    }
    // Playback waits for three frames, 180 ms, at the start and again after each underrun. Until
    // then nothing is scheduled and no underrun is counted.
    if (!m_playStarted) {
        if (q < 3)
            return;
        m_playStarted = true;
    }
    uint8_t frame[kFrameBytes];
    audio_queue_entry entry {frame, sizeof frame, 0};
    // From six frames on, the oldest is thrown away to cut the delay, at most one per tick: with 7
    // queued, one is dropped and one played, leaving 5.
    if (q >= 6 && audio_queue_pop(&ring, &entry) == 0)
        ++m_rxDrops;
    float out[kFrameSamples] = {};
    entry.len = 0;
    if (audio_queue_pop(&ring, &entry) == 0) {
        int16_t pcm[kFrameSamples];
        adpcm_decoder(frame, pcm, kFrameSamples, &m_decState);
        if (!m_playbackHasAudio)
            m_playbackFadeInSamples = 40;
        for (int i = 0; i < kFrameSamples; ++i) {
            int s = pcm[i];
            if (m_playbackFadeInSamples > 0) {
                // Fades in over 40 samples (5 ms) after silence to avoid a click. The factor runs
                // from 1/40 to 40/40, so a first sample of 8000 becomes 200.
                s = s * (41 - m_playbackFadeInSamples) / 40;
                --m_playbackFadeInSamples;
            }
            out[i] = float(s) / 32768.0f;
            pcm[i] = int16_t(s);
        }
        m_playbackLastSample = pcm[kFrameSamples - 1];
        m_playbackHasAudio = true;
        ++m_rxPlayed;
    } else {
        // Ramps from the last played sample down to zero, leaving the rest silent: after 16384 the
        // block starts at 0.5, then 0.4875. Clearing m_playStarted below means one such block per
        // underrun, followed by buffering again.
        if (m_playbackHasAudio)
            for (int i = 0; i < 40; ++i)
                out[i] = float(40 - i) / 40.0f * float(m_playbackLastSample) / 32768.0f;
        m_playbackHasAudio = false;
        m_playbackFadeInSamples = 0;
        m_playStarted = false;
        ++m_rxUnderruns;
    }
    // Counts scheduled blocks only, so at 60 ms each the statistics appear after every 30 s of
    // output.
    if ((m_rxPlayed + m_rxUnderruns) % 500 == 0)
        lav_system_log("[LumivorAV] 播放统计: played=%d underrun=%d drops=%d", m_rxPlayed, m_rxUnderruns, m_rxDrops);
    m_backend->schedule(out, kFrameSamples);
}

} // namespace lav
