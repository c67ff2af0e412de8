// The media engine's device and codec module: PulseAudio for the call's
// microphone and speaker, the first V4L2 camera and openh264. Loaded by the
// engine the first time a call needs one of them (see lav_devices.h), so that
// these libraries and everything they link are not loaded at program start.

#include "audio_backend.h"
#include "h264_codec.h"
#include "lav_devices.h"
#include "video_source.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <thread>
#include <wels/codec_api.h>

namespace lav {

// ---- PulseAudio

namespace {

// Runs the call's sound on two threads over blocking PulseAudio streams. The capture thread reads
// fixed blocks and hands each to the tap; the playback thread writes out what schedule() has
// queued. m_mutex guards the queue, and m_running ends both loops. The streams are opened before
// the threads start and freed only after both are joined.
class PulseAudioBackend : public AudioBackend
{
public:
    ~PulseAudioBackend() override { stop(); }

    InputFormat inputFormat() override { return {kRate, 1}; }

    // Opens both streams before starting a thread, so a failure returns false with the reason in
    // error and no thread to end. The tap is moved into the capture thread and called there, so it
    // must not call stop(), which joins that thread.
    bool start(Tap tap, std::string &error) override
    {
        int err = 0;
        const pa_sample_spec in {PA_SAMPLE_FLOAT32LE, uint32_t(kRate), 1};
        // uint32_t(-1) leaves a value to the server. Only the fragment size is set, to one block:
        // 1024 floats are 4096 bytes, about 21 ms at 48000 Hz.
        const pa_buffer_attr inAttr {uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                     uint32_t(kBlock * sizeof(float))};
        m_record = pa_simple_new(nullptr, "Qv.Vuru", PA_STREAM_RECORD, nullptr, "call microphone", &in, nullptr,
                                 &inAttr, &err);
        if (!m_record) {
            error = std::string("microphone: ") + pa_strerror(err);
            return false;
        }
        // Playback runs at 8000 Hz mono, unlike the 48000 Hz capture, so blocks given to
        // schedule() must already be at that rate.
        const pa_sample_spec out {PA_SAMPLE_FLOAT32LE, 8000, 1};
        const PlaybackBuffering buffering;
        const pa_buffer_attr outAttr {buffering.maxLength, buffering.targetLength, buffering.preBuffer,
                                      buffering.minRequest, uint32_t(-1)};
        m_play = pa_simple_new(nullptr, "Qv.Vuru", PA_STREAM_PLAYBACK, nullptr, "call speaker", &out, nullptr,
                               &outAttr, &err);
        if (!m_play) {
            error = std::string("speaker: ") + pa_strerror(err);
            // The microphone is already open at this point. Freeing and clearing it leaves the
            // object as before start(), so a later stop() returns at once.
            pa_simple_free(m_record);
            m_record = nullptr;
            return false;
        }
        // Set before the threads exist, because both loops test it first and would otherwise end
        // at once.
        m_running = true;
        m_captureThread = std::thread([this, tap = std::move(tap)] {
            std::vector<float> block(kBlock);
            while (m_running) {
                int e = 0;
                if (pa_simple_read(m_record, block.data(), block.size() * sizeof(float), &e) < 0)
                    break;
                // The block points into this thread's buffer, which the next read overwrites, so
                // its samples are good only during the tap call.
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
                // The predicate covers both a wake-up without cause and a block queued before the
                // wait began.
                m_wake.wait(lock, [this] { return !m_running || !m_queue.empty(); });
                while (m_running && !m_queue.empty()) {
                    std::vector<float> buf = std::move(m_queue.front());
                    m_queue.pop_front();
                    // The write can block until the stream has room. The block has been moved out
                    // of the queue, so the lock can be dropped and schedule() is not held up
                    // meanwhile.
                    lock.unlock();
                    int e = 0;
                    pa_simple_write(m_play, buf.data(), buf.size() * sizeof(float), &e);
                    lock.lock();
                }
            }
        });
        return true;
    }

    // Ends both threads, then frees the streams. A second call, or one without a successful
    // start(), finds neither the flag nor a stream and returns, which lets the destructor call it
    // unconditionally. Blocks still queued are discarded, not played.
    void stop() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_running && !m_record)
                return;
            // Changed under the mutex so that the playback thread cannot test its predicate, miss
            // the notification and then sleep for good.
            m_running = false;
        }
        m_wake.notify_all();
        // The capture thread sees the flag only once its current read returns, so this can wait
        // for about a block. Both joins must come before the frees, as the threads use the
        // streams.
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

    // Copies the samples into the queue, so the caller may reuse its buffer on return. A full
    // queue loses its oldest block to make room for the new one, and outside a running call the
    // samples are ignored.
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

std::unique_ptr<AudioBackend> pulseAudioBackend()
{
    return std::make_unique<PulseAudioBackend>();
}


// ---- openh264

namespace {

// Wraps one openh264 encoder: open() creates and configures it, then encode() turns each I420
// picture into one run of bytes. The encoder is owned here and released in the destructor, also
// when open() failed after creating it.
class OpenH264Encoder : public H264Encoder
{
public:
    ~OpenH264Encoder() override
    {
        if (m_enc) {
            m_enc->Uninitialize();
            WelsDestroySVCEncoder(m_enc);
        }
    }

    bool open(const EncoderSettings &s, std::string &error) override
    {
        if (WelsCreateSVCEncoder(&m_enc) != 0 || !m_enc) {
            error = "编码器创建失败";
            return false;
        }
        SEncParamExt p;
        m_enc->GetDefaultParams(&p);
        p.iUsageType = CAMERA_VIDEO_REAL_TIME;
        p.iPicWidth = s.width;
        p.iPicHeight = s.height;
        p.fMaxFrameRate = float(s.fps);
        p.iTargetBitrate = s.bitrate;
        // The settings give the cap in bytes per second and the encoder wants bits: 100000 bytes
        // become 800000 bits.
        p.iMaxBitrate = s.maxBytesPerSecond * 8;
        p.iRCMode = RC_BITRATE_MODE;
        p.uiIntraPeriod = uint32_t(s.keyFrameInterval);
        // Keeps the parameter set ids the same from one key frame to the next.
        p.eSpsPpsIdStrategy = CONSTANT_ID;
        p.bEnableFrameSkip = true; // lets the rate control hold the byte-rate cap
        p.iMultipleThreadIdc = 1;
        p.iSpatialLayerNum = 1;
        p.iTemporalLayerNum = 1;
        p.iNumRefFrame = 1;
        // With a single spatial layer, its size, frame rate and bit rates repeat those of the
        // whole stream and must be changed together with them.
        SSpatialLayerConfig &layer = p.sSpatialLayers[0];
        layer.iVideoWidth = s.width;
        layer.iVideoHeight = s.height;
        layer.fFrameRate = float(s.fps);
        layer.iSpatialBitrate = s.bitrate;
        layer.iMaxSpatialBitrate = s.maxBytesPerSecond * 8;
        layer.uiProfileIdc = PRO_BASELINE;
        layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
        if (m_enc->InitializeExt(&p) != 0) {
            error = "视频编码器准备失败";
            return false;
        }
        int format = videoFormatI420;
        m_enc->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
        return true;
    }

    // Replaces out with the encoded bytes of one picture. True with an empty out means that the
    // rate control skipped the picture, so callers must check for that before sending; false means
    // that nothing was encoded.
    bool encode(const I420Frame &f, int64_t timestampMs, bool forceKeyFrame, std::vector<uint8_t> &out,
                bool &keyFrame) override
    {
        out.clear();
        keyFrame = false;
        if (!m_enc)
            return false;
        if (forceKeyFrame)
            m_enc->ForceIntraFrame(true);
        SSourcePicture pic {};
        pic.iColorFormat = videoFormatI420;
        pic.iPicWidth = f.width;
        pic.iPicHeight = f.height;
        // The planes are read as tightly packed, with chroma at half width: a 640 wide picture has
        // strides 640, 320 and 320.
        pic.iStride[0] = f.width;
        pic.iStride[1] = pic.iStride[2] = f.width / 2;
        // The picture struct takes non-const pointers, hence the casts. The planes belong to the
        // caller and must stay alive until EncodeFrame returns.
        pic.pData[0] = const_cast<uint8_t *>(f.y.data());
        pic.pData[1] = const_cast<uint8_t *>(f.u.data());
        pic.pData[2] = const_cast<uint8_t *>(f.v.data());
        pic.uiTimeStamp = timestampMs;
        SFrameBSInfo info {};
        if (m_enc->EncodeFrame(&pic, &info) != cmResultSuccess)
            return false;
        if (info.eFrameType == videoFrameTypeSkip)
            return true;
        // Only an IDR picture counts as a key frame, since decoding can start there without
        // earlier pictures.
        keyFrame = info.eFrameType == videoFrameTypeIDR;
        for (int l = 0; l < info.iLayerNum; ++l) {
            const SLayerBSInfo &layer = info.sLayerInfo[l];
            size_t size = 0;
            // The NAL units of a layer lie back to back in its buffer, so the sum of their lengths
            // is the size to copy: units of 12, 8 and 900 bytes give 920. A key frame's parameter
            // sets can come as a layer of their own, so all layers are joined in order.
            for (int n = 0; n < layer.iNalCount; ++n)
                size += size_t(layer.pNalLengthInByte[n]);
            out.insert(out.end(), layer.pBsBuf, layer.pBsBuf + size);
        }
        return true;
    }

private:
    ISVCEncoder *m_enc = nullptr;
};

// Wraps one openh264 decoder, set up in the constructor. A failed set-up cannot be reported there,
// so it leaves m_dec null and every decode() then returns false.
class OpenH264Decoder : public H264Decoder
{
public:
    OpenH264Decoder()
    {
        if (WelsCreateDecoder(&m_dec) != 0 || !m_dec) {
            m_dec = nullptr;
            return;
        }
        SDecodingParam p {};
        p.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
        // Without concealment a damaged picture comes back as an error instead of being patched up
        // from earlier ones.
        p.eEcActiveIdc = ERROR_CON_DISABLE;
        if (m_dec->Initialize(&p) != 0) {
            WelsDestroyDecoder(m_dec);
            m_dec = nullptr;
        }
    }
    ~OpenH264Decoder() override
    {
        if (m_dec) {
            m_dec->Uninitialize();
            WelsDestroyDecoder(m_dec);
        }
    }

    // Decodes one piece of the stream into a tightly packed I420 picture. False covers a decoding
    // error as well as data that completed no picture, and leaves picture untouched in both cases.
    bool decode(const uint8_t *data, size_t len, I420Frame &picture) override
    {
        if (!m_dec)
            return false;
        uint8_t *planes[3] = {};
        SBufferInfo info {};
        const DECODING_STATE st = m_dec->DecodeFrameNoDelay(data, int(len), planes, &info);
        // A status of 1 means that a picture is ready; without it the planes must not be read.
        if (st != dsErrorFree || info.iBufferStatus != 1)
            return false;
        const int w = info.UsrData.sSystemBuffer.iWidth;
        const int h = info.UsrData.sSystemBuffer.iHeight;
        // The decoder's rows may be wider than the picture and its planes stay its own, so rows
        // are copied one by one. With width 640 and stride 704, row 2 is read at 1408 and written
        // at 1280. Both chroma planes share the second stride.
        const int ys = info.UsrData.sSystemBuffer.iStride[0];
        const int cs = info.UsrData.sSystemBuffer.iStride[1];
        picture.allocate(w, h);
        for (int r = 0; r < h; ++r)
            std::memcpy(picture.y.data() + size_t(r) * size_t(w), planes[0] + size_t(r) * size_t(ys), size_t(w));
        for (int r = 0; r < h / 2; ++r) {
            std::memcpy(picture.u.data() + size_t(r) * size_t(w / 2), planes[1] + size_t(r) * size_t(cs),
                        size_t(w / 2));
            std::memcpy(picture.v.data() + size_t(r) * size_t(w / 2), planes[2] + size_t(r) * size_t(cs),
                        size_t(w / 2));
        }
        return true;
    }

private:
    ISVCDecoder *m_dec = nullptr;
};

} // namespace

std::unique_ptr<H264Encoder> openH264Encoder()
{
    return std::make_unique<OpenH264Encoder>();
}

std::unique_ptr<H264Decoder> openH264Decoder()
{
    return std::make_unique<OpenH264Decoder>();
}


// ---- V4L2 camera

namespace {

// Reads whole I420 pictures from a camera on a thread of its own and passes each to the callback.
// start() settles the device and the picture size before the thread begins, and stop() joins the
// thread before closing the device it reads from.
class V4l2Source : public VideoSource
{
public:
    ~V4l2Source() override { stop(); }

    // On failure the device is closed again and error holds the text. The callback runs on the
    // camera thread, so it must not call stop(), which would join the thread it is on.
    bool start(FrameCallback onFrame, std::string &error) override
    {
        const char *over = std::getenv("QV_LAV_CAMERA");
        // An unset or empty variable falls back to the first camera.
        m_device = over && *over ? over : "/dev/video0";
        m_fd = v4l2_open(m_device.c_str(), O_RDWR);
        if (m_fd < 0) {
            error = "未检测到摄像头";
            return false;
        }
        v4l2_format fmt {};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = 640;
        fmt.fmt.pix.height = 480;
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUV420;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        // The driver may accept the call and yet put another format in fmt, so the format is
        // checked again; the slicing below relies on planar 4:2:0.
        if (v4l2_ioctl(m_fd, VIDIOC_S_FMT, &fmt) != 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUV420) {
            error = "视频输出创建失败";
            v4l2_close(m_fd);
            m_fd = -1;
            return false;
        }
        // 640x480 was only a request; the size the driver settled on is the one that counts.
        m_width = int(fmt.fmt.pix.width);
        m_height = int(fmt.fmt.pix.height);
        m_running = true;
        m_thread = std::thread([this, onFrame = std::move(onFrame)] {
            const size_t ySize = size_t(m_width) * size_t(m_height);
            // A 4:2:0 picture holds a full luma plane and two quarter-size chroma planes: 640x480
            // gives 307200 + 2 * 76800 = 460800 bytes.
            std::vector<uint8_t> buf(ySize * 3 / 2);
            while (m_running) {
                const ssize_t n = v4l2_read(m_fd, buf.data(), buf.size());
                // A short read is no whole picture and is dropped. EAGAIN and EINTR are passing
                // conditions and lead to another read; other errors end the thread, which stop()
                // still has to join.
                if (n < ssize_t(buf.size())) {
                    if (n < 0 && errno != EAGAIN && errno != EINTR)
                        break;
                    continue;
                }
                I420Frame f;
                f.width = m_width;
                f.height = m_height;
                f.y.assign(buf.begin(), buf.begin() + long(ySize));
                // For 640x480, U takes bytes 307200 to 384000 and V the rest up to 460800.
                f.u.assign(buf.begin() + long(ySize), buf.begin() + long(ySize * 5 / 4));
                f.v.assign(buf.begin() + long(ySize * 5 / 4), buf.end());
                onFrame(f);
            }
        });
        return true;
    }

    // Works without a start() or after a failed one, as there is then no thread to join and m_fd
    // is -1. The join waits for the read in progress, and only then may the descriptor be closed.
    void stop() override
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            v4l2_close(m_fd);
        m_fd = -1;
    }

    std::string name() const override { return m_device; }

private:
    std::string m_device;
    int m_fd = -1;
    int m_width = 640, m_height = 480;
    std::atomic<bool> m_running {false};
    std::thread m_thread;
};

} // namespace

std::unique_ptr<VideoSource> v4l2Source()
{
    return std::make_unique<V4l2Source>();
}


} // namespace lav

// The module's exported entry point. C linkage keeps the name unmangled so that it can be looked
// up by its plain name, and default visibility exports it even when the build hides other symbols.
extern "C" __attribute__((visibility("default"))) const lav::DeviceFactories *lav_device_factories()
{
    // The table carries the version this module was built with, followed by the factories in the
    // order of the struct's fields. Being static, it stays valid after the return, but only while
    // the module is loaded.
    static const lav::DeviceFactories factories{lav::kDeviceFactoriesVersion, lav::pulseAudioBackend,
                                                lav::openH264Encoder, lav::openH264Decoder, lav::v4l2Source};
    return &factories;
}
