/*
 * Runs both directions of a video call. Outgoing pictures pass from the source's callback to the
 * video queue, where captureOutput previews, rate-limits and encodes them; onEncoded then puts
 * parameter sets in front of key frames and posts the result to the send queue. Incoming frames
 * are popped from the engine's ring by a pump thread, and decodeAnnexbFrame skips them until an
 * IDR arrives, then decodes and paints the remote texture. Starting first ends any earlier run;
 * stopping sends the teardown through the video queue and joins the pump before the decoder is
 * released.
 */
#include "lumivor_av_video.h"

#include "annexb.h"
#include "lav_log.h"
#include "p2p_engine.h"
#include "platform/texture_registry.h"

#include <chrono>

namespace lav {
namespace {

constexpr int64_t kMinFrameGapUs = 66666; // 15 frames per second
constexpr size_t kMaxFrame = 1 << 20;

// A steady clock keeps the frame gate unaffected when the wall clock is set.
int64_t steadyUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

LumivorAvVideo::LumivorAvVideo(P2pEngine &engine, Factories factories)
    : m_engine(engine), m_factories(std::move(factories)), m_sender(engine)
{
    nowUs = steadyUs;
}

LumivorAvVideo::~LumivorAvVideo()
{
    // A pump thread still joinable at destruction would terminate the program.
    stop();
}

void LumivorAvVideo::startWithTextures(TextureRegistry *registry, Ready ready, Error error)
{
    std::lock_guard lifecycle(m_lifecycleMutex);
    const EngineState s = m_engine.state();
    lav_system_log("[LumivorAV][video] start requested terminated=%d chatState=%d chatType=%d", s.terminated,
                   s.chatState, s.chatType);
    if (s.chatState == 1 && (s.chatType & chat::Video) && !m_cameraOff)
        m_engine.resumeVideo();
    // Must come before m_textures is replaced: the old ids have to be unregistered from the
    // registry that issued them.
    stopLocked();
    m_textures = registry;
    m_remoteTex = std::make_shared<LavVideoTexture>();
    m_localTex = std::make_shared<LavVideoTexture>();
    if (registry) {
        m_remoteId = registry->registerTexture(m_remoteTex);
        m_localId = registry->registerTexture(m_localTex);
    }
    // Camera permission: Linux has no per-application camera permission; a camera that
    // cannot be opened fails the setup below.
    m_videoQueue = std::make_unique<SerialQueue>("com.kw.lumivor_av.video");
    m_sendQueue = std::make_unique<SerialQueue>("com.kw.lumivor_av.video.send");
    // Set before setup is queued, because the source's callback drops pictures while this is
    // false.
    m_running = true;
    // Copied so that the queued task reports this run's ids without reading the members from
    // another thread. Both are -1 when there is no registry.
    const qint64 remoteId = m_remoteId, localId = m_localId;
    m_videoQueue->async([this, ready = std::move(ready), error = std::move(error), remoteId, localId] {
        std::string message;
        if (setupCaptureAndEncoder(message)) {
            startRecvPump();
            if (ready)
                ready(remoteId, localId);
        } else if (error) {
            error(message.empty() ? std::string("摄像头启动失败") : message);
        }
    });
}

bool LumivorAvVideo::setupCaptureAndEncoder(std::string &error)
{
    m_sender.reset();
    m_statEncoded = m_statIdr = m_statSpsPps = 0;
    m_captureFrameCount = m_captureOutputCount = 0;
    // The peer can decode nothing before an IDR, so a new encoder's first picture is requested as
    // one.
    m_forceKeyFramePending = true;
    m_firstEncoded = true;
    // Parameter sets of the previous encoder must not be put in front of the new one's key frames.
    m_encSps.clear();
    m_encPps.clear();
    m_source = m_factories.source ? m_factories.source() : nullptr;
    if (!m_source) {
        error = "未检测到摄像头";
        return false;
    }
    m_enc = m_factories.encoder ? m_factories.encoder() : nullptr;
    EncoderSettings settings;
    // Opening the encoder before the camera starts means that a failure here leaves no running
    // source to stop.
    if (!m_enc || !m_enc->open(settings, error)) {
        if (error.empty())
            error = "编码器创建失败";
        m_source.reset();
        m_enc.reset();
        return false;
    }
    if (!m_source->start(
            [this](const I420Frame &frame) {
                if (!m_running)
                    return;
                // The task runs after this callback may have returned, so it needs a picture of
                // its own.
                auto copy = std::make_shared<I420Frame>(frame);
                m_videoQueue->async([this, copy] { captureOutput(*copy); });
            },
            error)) {
        m_source.reset();
        m_enc.reset();
        return false;
    }
    lav_system_log("[LumivorAV][video] capture session started camera=%s", m_source->name().c_str());
    return true;
}

void LumivorAvVideo::captureOutput(const I420Frame &frame)
{
    const int64_t count = ++m_captureOutputCount;
    const EngineState s = m_engine.state();
    if (count == 1 || count % 30 == 0)
        lav_system_log("[LumivorAV][video] capture output count=%lld cameraOff=%d enc=%d terminated=%d paused=%d "
                       "chatState=%d chatType=%d",
                       static_cast<long long>(count), m_cameraOff.load(), m_enc ? 1 : 0, s.terminated, s.videoPaused,
                       s.chatState, s.chatType);
    // The preview keeps running while the camera is off.
    if (m_localTex) {
        m_localTex->onFrame(LavVideoTexture::toImage(frame));
        if (m_textures)
            m_textures->markTextureFrameAvailable(m_localId);
    }
    const int64_t now = nowUs();
    // The gap is measured from the last picture submitted, not the last captured. With pictures at
    // 0, 33,333 and 66,667 µs, the first and third are encoded. The initial INT64_MIN / 2 lets the
    // very first one through without overflowing the subtraction.
    if (m_cameraOff || !m_enc || s.terminated || now - m_lastSubmitUs < kMinFrameGapUs)
        return;
    m_lastSubmitUs = now;
    const int64_t index = m_captureFrameCount++;
    if (index == 0)
        lav_system_log("[LumivorAV][video] first capture %dx%d pixel=I420 terminated=%d", frame.width, frame.height,
                       s.terminated);
    const bool force = m_forceKeyFramePending;
    m_forceKeyFramePending = false;
    std::vector<uint8_t> out;
    bool key = false;
    // The timestamp counts submitted pictures at 15 per second in whole milliseconds: index 1
    // gives 66, index 2 gives 133, index 15 gives 1000. Pictures dropped by the gate leave no hole
    // in it.
    if (!m_enc->encode(frame, index * 1000 / 15, force, out, key)) {
        lav_system_log("[LumivorAV][video] EncodeFrame failed status=%d flags=%u frame=%lld", -1, 0u,
                       static_cast<long long>(index));
        return;
    }
    if (!out.empty())
        onEncoded(out, key);
}

void LumivorAvVideo::onEncoded(const std::vector<uint8_t> &bytes, bool keyFrame)
{
    const auto nals = annexb::split(bytes.data(), bytes.size());
    bool hasIdr = false;
    for (const auto &n : nals) {
        // Kept across frames, so a key frame whose own output lacks parameter sets gets the last
        // ones seen.
        if (n.type == annexb::kSps)
            m_encSps.assign(bytes.begin() + long(n.offset), bytes.begin() + long(n.offset + n.size));
        else if (n.type == annexb::kPps)
            m_encPps.assign(bytes.begin() + long(n.offset), bytes.begin() + long(n.offset + n.size));
        hasIdr |= n.type == annexb::kIdr;
    }
    bool key = keyFrame || hasIdr;
    // The first output of a run counts as a key frame even if neither the encoder nor its NAL
    // types say so, which puts any known parameter sets in front of it.
    if (!key && m_firstEncoded) {
        key = true;
        lav_system_log("[LumivorAV][video] first encoded frame treated as key frame");
    }
    m_firstEncoded = false;
    ++m_statEncoded;
    std::vector<uint8_t> out;
    out.reserve(bytes.size() + m_encSps.size() + m_encPps.size() + 8);
    if (key) {
        ++m_statIdr;
        if (!m_encSps.empty() && !m_encPps.empty()) {
            annexb::appendNal(out, m_encSps.data(), m_encSps.size());
            annexb::appendNal(out, m_encPps.data(), m_encPps.size());
            ++m_statSpsPps;
            m_sender.statSpsPps = m_statSpsPps.load();
        } else {
            lav_system_log("[LumivorAV] 警告：IDR 帧未取得 SPS/PPS，对端将无法解码！");
        }
        m_sender.statIdr = m_statIdr.load();
    }
    // Parameter sets travel only in front of key frames.
    for (const auto &n : nals)
        if (n.type != annexb::kSps && n.type != annexb::kPps)
            annexb::appendNal(out, bytes.data() + n.offset, n.size);
    // Has to run before the send task below, which moves the frame out of this buffer.
    if (onEncodedFrame)
        onEncodedFrame(out, key);
    if (m_sendQueue)
        m_sendQueue->async([this, frame = std::move(out)] { m_sender.sendEncodedFrame(frame.data(), frame.size()); });
}

void LumivorAvVideo::startRecvPump()
{
    // Tests rely on a period of 0 starting no thread; an already running pump is not started
    // twice.
    if (pumpIntervalMs <= 0 || m_pumpRunning)
        return;
    m_pumpRunning = true;
    m_pumpThread = std::thread([this] {
        auto next = std::chrono::steady_clock::now();
        while (m_pumpRunning) {
            pumpVideo();
            // The schedule advances by the period, not from the end of the work, so decoding time
            // does not stretch it. At 15 ms, a first tick that takes 40 ms is followed by two
            // ticks without a wait (due at 15 and 30), then a sleep until 45.
            next += std::chrono::milliseconds(pumpIntervalMs);
            std::this_thread::sleep_until(next);
        }
    });
}

void LumivorAvVideo::pumpVideo()
{
    // Made once: most ticks find nothing waiting.
    if (m_pumpBuffer.size() < kMaxFrame)
        m_pumpBuffer.resize(kMaxFrame);
    // At most three frames a tick, or 200 a second at 15 ms, lets a backlog shrink without one
    // tick running on indefinitely.
    for (int i = 0; i < 3; ++i) {
        video_queue_entry entry;
        entry.data = m_pumpBuffer.data();
        entry.capacity = m_pumpBuffer.size();
        if (video_queue_pop(&m_engine.videoQueue(), &entry) != 0)
            return;
        decodeAnnexbFrame(m_pumpBuffer.data(), entry.len);
    }
}

void LumivorAvVideo::decodeAnnexbFrame(const uint8_t *data, size_t len)
{
    // Held through the whole decode: teardown takes the same lock, so it cannot release the
    // decoder or clear the parameter sets midway.
    std::lock_guard lock(m_decodeMutex);
    if (!data || len < 4)
        return;
    const auto nals = annexb::split(data, len);
    bool hasIdr = false;
    for (const auto &n : nals) {
        hasIdr |= n.type == annexb::kIdr;
        if (n.type == annexb::kSps)
            m_sps.assign(data + n.offset, data + n.offset + n.size);
        else if (n.type == annexb::kPps)
            m_pps.assign(data + n.offset, data + n.offset + n.size);
    }
    // Checked after the loop above, so parameter sets that arrive ahead of the IDR in a frame of
    // their own are still remembered.
    if (m_waitIdr && !hasIdr)
        return;
    if (hasIdr && !m_sps.empty() && !m_pps.empty())
        rebuildDecoderIfNeeded();
    // An IDR that arrives before both parameter sets are known has no decoder yet; returning here
    // leaves m_waitIdr set, and the wait goes on.
    if (!m_dec)
        return;
    if (hasIdr)
        m_waitIdr = false;
    // The decoder reads the stream with its parameter sets in front of the key frame.
    std::vector<uint8_t> au;
    if (hasIdr) {
        annexb::appendNal(au, m_sps.data(), m_sps.size());
        annexb::appendNal(au, m_pps.data(), m_pps.size());
    }
    for (const auto &n : nals)
        if (n.type != annexb::kSps && n.type != annexb::kPps)
            annexb::appendNal(au, data + n.offset, n.size);
    I420Frame picture;
    if (!m_dec->decode(au.data(), au.size(), picture)) {
        return;
    }
    if (++m_decodeFrameCount == 1)
        lav_system_log("[LumivorAV][video] first decoded callback");
    if (m_remoteTex) {
        m_remoteTex->onFrame(LavVideoTexture::toImage(picture));
        if (m_textures)
            m_textures->markTextureFrameAvailable(m_remoteId);
    }
    if (picture.width > 0 && picture.height > 0 && (picture.width != m_remoteW || picture.height != m_remoteH)) {
        m_remoteW = picture.width;
        m_remoteH = picture.height;
        if (onRemoteSize)
            onRemoteSize(picture.width, picture.height);
    }
}

void LumivorAvVideo::rebuildDecoderIfNeeded()
{
    std::vector<uint8_t> format;
    annexb::appendNal(format, m_sps.data(), m_sps.size());
    annexb::appendNal(format, m_pps.data(), m_pps.size());
    // The joined bytes of both sets identify the format. Equal bytes keep the decoder and its
    // reference pictures; any difference replaces it.
    if (m_dec && format == m_decFormat)
        return;
    m_dec.reset();
    // Stored even if creation then fails: the test above also requires a decoder, so the next IDR
    // tries again.
    m_decFormat = format;
    m_dec = m_factories.decoder ? m_factories.decoder() : nullptr;
    if (!m_dec) {
        lav_system_log("[LumivorAV][video] decoder create failed status=%d", -1);
        return;
    }
    ++m_decoderBuilds;
}

void LumivorAvVideo::setCameraOff(bool off)
{
    // Only our own sending stops; the peer's video keeps playing.
    m_cameraOff = off;
}

void LumivorAvVideo::teardownCaptureAndEncoder()
{
    if (m_source)
        m_source->stop();
    m_source.reset();
    m_enc.reset();
    std::lock_guard lock(m_decodeMutex);
    m_dec.reset();
    m_decFormat.clear();
    m_sps.clear();
    m_pps.clear();
    // A new decoder has no reference pictures, so the next run has to begin at an IDR again.
    m_waitIdr = true;
    // Makes the next run report its picture size even when it equals the last one.
    m_remoteW = m_remoteH = 0;
}

void LumivorAvVideo::stop()
{
    std::lock_guard lifecycle(m_lifecycleMutex);
    stopLocked();
}

void LumivorAvVideo::stopLocked()
{
    // Cleared before the teardown is queued, so camera callbacks stop adding pictures ahead of it.
    m_running = false;
    const auto teardown = [this] {
        m_pumpRunning = false;
        // Joined before the decode lock is taken in teardownCaptureAndEncoder; waiting with that
        // lock held could block forever on a pump about to decode.
        if (m_pumpThread.joinable())
            m_pumpThread.join();
        teardownCaptureAndEncoder();
    };
    if (m_videoQueue) {
        if (!m_videoQueue->sync(teardown))
            teardown(); // the queue no longer runs tasks: nothing else touches these now
    } else {
        teardownCaptureAndEncoder();
    }
    // The video queue goes first because its tasks post to the send queue.
    m_videoQueue.reset();
    m_sendQueue.reset();
    if (m_textures) {
        if (m_remoteId >= 0)
            m_textures->unregisterTexture(m_remoteId);
        if (m_localId >= 0)
            m_textures->unregisterTexture(m_localId);
    }
    // With both ids at -1, a repeated stop unregisters nothing twice.
    m_remoteId = m_localId = -1;
}

} // namespace lav
