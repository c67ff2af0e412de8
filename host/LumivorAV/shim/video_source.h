#pragma once

#include "h264_codec.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lav {

// A camera: 640x480 I420 pictures on the source's own thread.
class VideoSource
{
public:
    using FrameCallback = std::function<void(const I420Frame &)>;
    virtual ~VideoSource() = default;
    // False with `error` when there is no camera or it cannot be opened.
    virtual bool start(FrameCallback onFrame, std::string &error) = 0;
    virtual void stop() = 0;
    virtual std::string name() const = 0;
};

// A moving test pattern: eight vertical colour bars and a white square that moves
// across the picture, at `fps` (0: pictures only through emitFrame()).
class TestPatternSource : public VideoSource
{
public:
    explicit TestPatternSource(int fps = 30) : m_fps(fps) {}
    ~TestPatternSource() override { stop(); }
    bool start(FrameCallback onFrame, std::string &error) override;
    void stop() override;
    std::string name() const override { return "test pattern"; }
    // Draws picture number `index` and hands it to the callback.
    void emitFrame();
    // The picture number `index` of the pattern.
    static I420Frame pattern(int index, int width = 640, int height = 480);
    // The bar colours, left to right (RGB).
    static const uint32_t kBars[8];

private:
    int m_fps;
    int m_index = 0;
    FrameCallback m_onFrame;
    std::atomic<bool> m_running {false};
    std::thread m_thread;
};

// The first V4L2 camera (/dev/video0 unless QV_LAV_CAMERA names another), read
// through libv4l2 in I420 at 640x480.
std::unique_ptr<VideoSource> createV4l2Source();

} // namespace lav
