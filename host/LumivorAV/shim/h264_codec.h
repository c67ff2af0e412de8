#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lav {

// A 4:2:0 planar picture (I420).
struct I420Frame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v; // strides: width, width / 2, width / 2
    void allocate(int w, int h)
    {
        width = w;
        height = h;
        y.assign(size_t(w) * size_t(h), 0);
        u.assign(size_t(w / 2) * size_t(h / 2), 128);
        v.assign(size_t(w / 2) * size_t(h / 2), 128);
    }
};

struct EncoderSettings
{
    int width = 640;
    int height = 480;
    int fps = 15;
    int bitrate = 800000;       // average, bit/s
    int maxBytesPerSecond = 100000;
    int keyFrameInterval = 30;  // frames
};

// H.264 Baseline, no reordering, one frame in, one Annex-B access unit out.
class H264Encoder
{
public:
    virtual ~H264Encoder() = default;
    virtual bool open(const EncoderSettings &settings, std::string &error) = 0;
    // `out` receives the Annex-B bytes (empty when the encoder skipped the frame).
    virtual bool encode(const I420Frame &frame, int64_t timestampMs, bool forceKeyFrame, std::vector<uint8_t> &out,
                        bool &keyFrame) = 0;
};

class H264Decoder
{
public:
    virtual ~H264Decoder() = default;
    // Decodes one access unit (Annex-B); true with `picture` filled when a picture came out.
    virtual bool decode(const uint8_t *data, size_t len, I420Frame &picture) = 0;
};

std::unique_ptr<H264Encoder> createOpenH264Encoder();
// A decoder set up for the given parameter sets (fed again with each key frame).
std::unique_ptr<H264Decoder> createOpenH264Decoder();

} // namespace lav
