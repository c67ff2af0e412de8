#pragma once

#include "audio_backend.h"
#include "lav_adpcm.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

struct SpeexResamplerState_;

namespace lav {

class P2pEngine;

// The audio half of a call: microphone → 8 kHz mono → 60 ms frames of 480 samples
// → IMA ADPCM (240 bytes) → the engine's audio send; and the engine's receive ring
// → ADPCM decode → speaker on a 60 ms tick with a 3-frame start buffer, a late-frame
// drop at 6 and 40-sample fades.
//
// Threads: start and stop on the caller's (the bridge's work queue); the tap on the
// backend's thread; the capture worker and the playback tick on threads of their own;
// setMuted from the UI thread. Stop joins the worker and the tick before anything is
// freed.
class LavAudioPipeline
{
public:
    using BackendFactory = std::function<std::unique_ptr<AudioBackend>()>;

    LavAudioPipeline(P2pEngine &engine, BackendFactory factory);
    ~LavAudioPipeline();
    LavAudioPipeline(const LavAudioPipeline &) = delete;
    LavAudioPipeline &operator=(const LavAudioPipeline &) = delete;

    // Starts audio; true at once when it already runs. On failure fills `error`
    // and leaves everything stopped.
    bool startAudio(std::string &error);
    void stopAudio();
    // Mute drops the partial frame and stops sending and level reports.
    void setMuted(bool muted);
    bool active() const { return m_audioActive.load(); }
    bool muted() const { return m_muted.load(); }
    AudioBackend *backend() const { return m_backend.get(); }

    // Microphone level 0..1, at most once per 45 ms, from the capture worker.
    std::function<void(float level)> onLevel;
    // Seconds for the level gate (tests replace it).
    std::function<double()> clockSeconds;
    // The playback tick's period; 0 runs no tick thread (tests call pumpPlayback).
    int playbackIntervalMs = 60;

    // --- steps, public for tests -----------------------------------------------------
    void onCaptureBuffer(const CaptureBlock &block);  // tap thread
    void processCaptureBuffer(const float *samples, uint32_t frames, double rate); // worker
    void pumpPlayback();                               // playback tick

    // Counters of the current run.
    uint32_t captureDropCount() const { return m_captureDropCount.load(); }
    uint32_t encodedFrameCount() const { return m_audioEncodedFrameCount.load(); }
    int rxPlayed() const { return m_rxPlayed; }
    int rxUnderruns() const { return m_rxUnderruns; }
    int rxDrops() const { return m_rxDrops; }
    int captureLen() const { return m_captureLen; }
    const std::array<int16_t, 480> &captureAccum() const { return m_captureAccum; }

private:
    static constexpr int kSlots = 8;
    static constexpr uint32_t kSlotFrames = 8192;

    void stopLocked();
    void captureWorkerLoop();
    bool dequeueCaptureFrame(std::vector<float> &out, uint32_t &frames);
    void stopCaptureWorker();

    P2pEngine &m_engine;
    BackendFactory m_factory;
    std::unique_ptr<AudioBackend> m_backend;
    std::mutex m_startMutex;

    double m_captureRate = 0;
    SpeexResamplerState_ *m_converter = nullptr;

    // capture (worker)
    std::array<int16_t, 480> m_captureAccum {};
    std::atomic<int> m_captureLen {0}; // worker; read by tests
    adpcm_state m_encState;
    std::atomic<bool> m_muted {false};
    std::atomic<bool> m_captureResetPending {false};
    std::atomic<bool> m_audioActive {false};
    std::array<std::vector<float>, kSlots> m_captureFrames;
    std::array<uint32_t, kSlots> m_captureFrameLengths {};
    std::atomic<uint32_t> m_captureReadIndex {0};
    std::atomic<uint32_t> m_captureWriteIndex {0};
    std::atomic<uint32_t> m_captureDropCount {0};
    std::atomic<bool> m_captureWorkerRunning {false};
    std::thread m_captureThread;
    // Lives as long as the pipeline: setMuted (UI thread) and the tap release it
    // while stop may be tearing a run down on the work queue.
    std::counting_semaphore<> m_captureSemaphore{0};
    std::atomic<uint32_t> m_audioCaptureBlockCount {0};
    std::atomic<uint32_t> m_audioEncodedFrameCount {0};
    uint32_t m_audioSendFailureCount = 0;
    double m_lastAudioLevelEmit = -1e9;

    // playback (tick)
    std::thread m_playThread;
    std::atomic<bool> m_playRunning {false};
    std::mutex m_playMutex; // one tick at a time, and none while stopping
    adpcm_state m_decState;
    bool m_playStarted = false;
    bool m_playbackHasAudio = false;
    int16_t m_playbackLastSample = 0;
    int m_playbackFadeInSamples = 0;
    int m_rxPlayed = 0, m_rxUnderruns = 0, m_rxDrops = 0;
    uint32_t m_audioPlaybackTickCount = 0;
};

} // namespace lav
