#pragma once

#include "h264_codec.h"
#include "lav_frame_sender.h"
#include "lav_video_texture.h"
#include "serial_queue.h"
#include "video_source.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TextureRegistry;

namespace lav {

class P2pEngine;

// The video side of a call: camera → local preview texture; camera → H.264 at most
// 15 frames per second (a key frame with SPS and PPS in front at least every 30
// frames) → the frame sender; and the engine's video ring → (from the first IDR)
// decoder, rebuilt whenever the parameter sets change → remote texture, reporting
// each change of the remote picture size once.
//
// Threads: start / stop / setCameraOff from any thread (the UI thread, or the
// bridge's work queue on shutdown); start and stop are serialised, so one runs
// after the other, never inside it. Setup, camera frames and encoding on the
// video queue; sending on the send queue; decoding on the receive pump (every
// 15 ms). `ready`, `error` and `onRemoteSize` are called on those threads: the
// caller posts them to its own (calling start or stop from them would wait on
// the queue that runs them).
class LumivorAvVideo
{
public:
    struct Factories
    {
        std::function<std::unique_ptr<VideoSource>()> source;
        std::function<std::unique_ptr<H264Encoder>()> encoder;
        std::function<std::unique_ptr<H264Decoder>()> decoder;
    };
    using Ready = std::function<void(qint64 remoteId, qint64 localId)>;
    using Error = std::function<void(const std::string &message)>;

    LumivorAvVideo(P2pEngine &engine, Factories factories);
    ~LumivorAvVideo();
    LumivorAvVideo(const LumivorAvVideo &) = delete;
    LumivorAvVideo &operator=(const LumivorAvVideo &) = delete;

    void startWithTextures(TextureRegistry *registry, Ready ready, Error error);
    void stop();
    // Off: the preview goes on, nothing is encoded or sent; the peer's video keeps playing.
    void setCameraOff(bool off);
    bool cameraOff() const { return m_cameraOff.load(); }

    std::function<void(int width, int height)> onRemoteSize;
    // Every encoded frame as it goes to the sender (tests, the demo).
    std::function<void(const std::vector<uint8_t> &frame, bool keyFrame)> onEncodedFrame;
    // Microseconds for the 15 fps gate (tests replace it).
    std::function<int64_t()> nowUs;
    // The receive pump's period; 0 runs no pump (tests call pumpVideo).
    int pumpIntervalMs = 15;

    // --- receiving side, public for tests ----------------------------------------------
    void pumpVideo();
    void decodeAnnexbFrame(const uint8_t *data, size_t len);
    // Hands one camera picture in as the source would (tests).
    void submitCameraFrame(const I420Frame &frame) { captureOutput(frame); }

    qint64 remoteTextureId() const { return m_remoteId; }
    qint64 localTextureId() const { return m_localId; }
    int encodedCount() const { return m_statEncoded.load(); }
    int idrCount() const { return m_statIdr.load(); }
    int decodedCount() const { return m_decodeFrameCount.load(); }
    int decoderBuilds() const { return m_decoderBuilds.load(); }
    bool waitingForIdr() const { return m_waitIdr.load(); }
    FrameSender &sender() { return m_sender; }

private:
    void stopLocked();
    bool setupCaptureAndEncoder(std::string &error);
    void teardownCaptureAndEncoder();
    void captureOutput(const I420Frame &frame);
    void onEncoded(const std::vector<uint8_t> &bytes, bool keyFrame);
    void startRecvPump();
    void rebuildDecoderIfNeeded();

    P2pEngine &m_engine;
    Factories m_factories;
    TextureRegistry *m_textures = nullptr;
    std::shared_ptr<LavVideoTexture> m_remoteTex, m_localTex;
    qint64 m_remoteId = -1, m_localId = -1;
    std::unique_ptr<VideoSource> m_source;
    std::unique_ptr<H264Encoder> m_enc;
    std::unique_ptr<SerialQueue> m_videoQueue, m_sendQueue;
    FrameSender m_sender;
    std::atomic<bool> m_cameraOff {false};
    std::atomic<bool> m_running {false};
    int64_t m_captureFrameCount = 0;
    int64_t m_captureOutputCount = 0;
    int64_t m_lastSubmitUs = INT64_MIN / 2;
    bool m_forceKeyFramePending = true;
    bool m_firstEncoded = true;
    std::vector<uint8_t> m_encSps, m_encPps;
    std::atomic<int> m_statEncoded {0}, m_statIdr {0}, m_statSpsPps {0};

    // receiving
    std::mutex m_decodeMutex;
    std::unique_ptr<H264Decoder> m_dec;
    std::vector<uint8_t> m_decFormat;
    std::vector<uint8_t> m_sps, m_pps;
    std::atomic<bool> m_waitIdr {true};
    std::atomic<int> m_decodeFrameCount {0};
    std::atomic<int> m_decoderBuilds {0};
    int m_remoteW = 0, m_remoteH = 0;
    std::thread m_pumpThread;
    std::atomic<bool> m_pumpRunning {false};
    std::vector<uint8_t> m_pumpBuffer; // one frame's room, made once (pump thread)
    std::mutex m_lifecycleMutex;       // start and stop, one at a time
};

} // namespace lav
