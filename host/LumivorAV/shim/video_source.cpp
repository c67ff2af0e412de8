/*
 * Draws a synthetic picture and delivers it through a callback, either from a timed worker thread
 * or when emitFrame is called directly. start joins any earlier worker before it replaces the
 * callback, and stop joins the current one. The picture index carries on across restarts.
 */
#include "video_source.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace lav {

const uint32_t TestPatternSource::kBars[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                              0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};

namespace {

void rgbToYuv(uint32_t rgb, uint8_t &y, uint8_t &u, uint8_t &v)
{
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    // White gives 56228 / 256 + 16 = 235 and black gives 16, so luma stays within 16 to 235.
    y = uint8_t(std::clamp((66 * r + 129 * g + 25 * b + 128) / 256 + 16, 0, 255));
    u = uint8_t(std::clamp((-38 * r - 74 * g + 112 * b + 128) / 256 + 128, 0, 255));
    v = uint8_t(std::clamp((112 * r - 94 * g - 18 * b + 128) / 256 + 128, 0, 255));
}

} // namespace

I420Frame TestPatternSource::pattern(int index, int width, int height)
{
    I420Frame f;
    f.allocate(width, height);
    const int barWidth = width / 8;
    // The square moves 8 pixels per picture along the lower band.
    const int side = 64;
    // At width 640 the range is 576 pixels: picture 71 is at 568 and picture 72 is back at 0.
    const int sx = (index * 8) % (width - side);
    const int sy = height - side - 16;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const bool square = col >= sx && col < sx + side && row >= sy && row < sy + side;
            uint8_t y, u, v;
            // The min keeps leftover columns in the last bar when the width is not a multiple of
            // 8.
            rgbToYuv(square ? 0xFFFFFF : kBars[std::min(7, col / barWidth)], y, u, v);
            f.y[size_t(row) * size_t(width) + size_t(col)] = y;
            if (row % 2 == 0 && col % 2 == 0) {
                const size_t c = size_t(row / 2) * size_t(width / 2) + size_t(col / 2);
                f.u[c] = u;
                f.v[c] = v;
            }
        }
    }
    return f;
}

bool TestPatternSource::start(FrameCallback onFrame, std::string &)
{
    // Assigning to a thread that is still joinable would terminate the program.
    stop();
    m_onFrame = std::move(onFrame);
    if (m_fps <= 0)
        return true;
    m_running = true;
    m_thread = std::thread([this] {
        auto next = std::chrono::steady_clock::now();
        while (m_running) {
            emitFrame();
            // Stepping the deadline, not the current time, keeps drawing time from stretching the
            // interval.
            next += std::chrono::microseconds(1000000 / m_fps);
            std::this_thread::sleep_until(next);
        }
    });
    return true;
}

void TestPatternSource::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void TestPatternSource::emitFrame()
{
    if (m_onFrame)
        m_onFrame(pattern(m_index++));
}

} // namespace lav
