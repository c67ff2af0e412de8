#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lav {

enum class SampleFormat { Float32, Int16, Other };

// One block of microphone samples as the device delivered it.
struct CaptureBlock
{
    const void *data = nullptr;          // interleaved samples
    const void *const *planes = nullptr; // one plane per channel when not interleaved
    uint32_t frames = 0;
    uint32_t channels = 0;
    double rate = 0;
    SampleFormat format = SampleFormat::Float32;
    bool interleaved = true;
};

struct InputFormat
{
    double rate = 0;
    uint32_t channels = 0;
};

// The audio device: a microphone tap at the device's rate and a speaker that
// plays 8 kHz mono float buffers one after the other.
class AudioBackend
{
public:
    using Tap = std::function<void(const CaptureBlock &)>;
    virtual ~AudioBackend() = default;
    // The microphone's format (rate 0 when there is none).
    virtual InputFormat inputFormat() = 0;
    // Opens both directions; the tap then runs on the backend's own thread.
    virtual bool start(Tap tap, std::string &error) = 0;
    // Closes both directions; no tap call runs once it returns.
    virtual void stop() = 0;
    // Queues samples (8 kHz, mono) behind those already queued.
    virtual void schedule(const float *samples, size_t count) = 0;
};

// PulseAudio (also PipeWire's pulse server): 48 kHz mono float capture in blocks of
// 1024 frames, 8 kHz mono float playback.
std::unique_ptr<AudioBackend> createPulseAudioBackend();

// How the PulseAudio playback stream buffers (bytes of 8 kHz mono float): a
// few 60 ms frames, not the server's default of about two seconds, so the
// pipeline's 3-frame start and its drop of late frames at 6 decide the delay.
// The backend's own queue in front of the stream holds at most
// kMaxQueuedBlocks blocks; the oldest goes when a new one comes.
struct PlaybackBuffering
{
    static constexpr uint32_t kFrameBytes = 480 * sizeof(float); // one 60 ms frame
    static constexpr size_t kMaxQueuedBlocks = 2;
    uint32_t maxLength = 6 * kFrameBytes;
    uint32_t targetLength = 3 * kFrameBytes;
    uint32_t preBuffer = kFrameBytes;
    uint32_t minRequest = kFrameBytes;
};

// A backend without devices: tests and the call demo hand in capture blocks and
// read what was scheduled for playback.
class FakeAudioBackend : public AudioBackend
{
public:
    InputFormat format {48000, 1};
    bool failStart = false;

    InputFormat inputFormat() override { return format; }
    bool start(Tap tap, std::string &error) override;
    void stop() override;
    void schedule(const float *samples, size_t count) override;

    // Calls the tap as the device thread would; false when not started.
    bool deliver(const CaptureBlock &block);
    std::vector<std::vector<float>> scheduled() const;
    bool started() const;

private:
    mutable std::mutex m_mutex;
    Tap m_tap;
    std::vector<std::vector<float>> m_scheduled;
};

} // namespace lav
