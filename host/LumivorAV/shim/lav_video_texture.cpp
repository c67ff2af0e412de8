/*
 * Converts planar 4:2:0 pictures to RGB32 in integer arithmetic, each 2×2 pixel block sharing one
 * chroma sample.
 */
#include "lav_video_texture.h"

#include <algorithm>

namespace lav {

QImage LavVideoTexture::toImage(const I420Frame &f)
{
    QImage image(f.width, f.height, QImage::Format_RGB32);
    for (int row = 0; row < f.height; ++row) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int col = 0; col < f.width; ++col) {
            // Limited-range luma, scaled by 256: with neutral chroma, 235 gives (298 * 219 + 128)
            // >> 8 = 255, and values below 16 clamp to 0.
            const int y = f.y[size_t(row) * size_t(f.width) + size_t(col)] - 16;
            const size_t c = size_t(row / 2) * size_t(f.width / 2) + size_t(col / 2);
            const int u = f.u[c] - 128, v = f.v[c] - 128;
            const int r = std::clamp((298 * y + 409 * v + 128) >> 8, 0, 255);
            const int g = std::clamp((298 * y - 100 * u - 208 * v + 128) >> 8, 0, 255);
            const int b = std::clamp((298 * y + 516 * u + 128) >> 8, 0, 255);
            line[col] = qRgb(r, g, b);
        }
    }
    return image;
}

} // namespace lav
