#pragma once

#include "h264_codec.h"
#include "platform/texture_registry.h"

#include <mutex>

namespace lav {

// The latest picture of one video stream, as the call window paints it.
class LavVideoTexture : public TextureSource
{
public:
    void onFrame(QImage image)
    {
        std::lock_guard lock(m_mutex);
        m_latest = std::move(image);
    }
    QImage copyPixelBuffer() const override
    {
        std::lock_guard lock(m_mutex);
        return m_latest;
    }
    // An I420 picture converted to 32-bit RGB.
    static QImage toImage(const I420Frame &frame);

private:
    mutable std::mutex m_mutex;
    QImage m_latest;
};

} // namespace lav
