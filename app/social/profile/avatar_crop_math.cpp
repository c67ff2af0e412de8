/*
 * Turns an image's size, a zoom and a drag offset into the rectangle to draw and the square of
 * image pixels to cut. Both directions use one scale, the cover scale times the clamped zoom, so
 * the cut matches the drawing. sourceRect clamps the offset itself while imageRect takes it as
 * given, so the two agree only for an offset that has already been through clampOffset.
 */
#include "app/social/profile/avatar_crop_math.h"

#include <algorithm>
#include <cmath>

namespace AvatarCropMath {

qreal coverScale(int w, int h)
{
    if (w <= 0 || h <= 0)
        return 1;
    return std::max(kViewport / w, kViewport / h);
}

qreal clampUserScale(qreal s)
{
    // std::clamp would hand NaN straight back, since both of its comparisons are false for it.
    if (std::isnan(s))
        return kMinScale;
    return std::clamp(s, kMinScale, kMaxScale);
}

QPointF clampOffset(QPointF offset, int w, int h, qreal userScale)
{
    const qreal s = coverScale(w, h) * clampUserScale(userScale);
    // The floor of 0 keeps the low bound below the high one when rounding leaves a drawn side a
    // hair under 280. For 560 x 1120 at zoom 1 the scale is 0.5, so x is pinned to 0 and y may run
    // from -140 to 140.
    const qreal maxX = std::max<qreal>(0, (w * s - kViewport) / 2);
    const qreal maxY = std::max<qreal>(0, (h * s - kViewport) / 2);
    return {std::clamp(offset.x(), -maxX, maxX), std::clamp(offset.y(), -maxY, maxY)};
}

QRectF imageRect(QPointF offset, int w, int h, qreal userScale)
{
    const qreal s = coverScale(w, h) * clampUserScale(userScale);
    return {(kViewport - w * s) / 2 + offset.x(), (kViewport - h * s) / 2 + offset.y(), w * s, h * s};
}

QRectF sourceRect(QPointF offset, int w, int h, qreal userScale)
{
    const qreal s = coverScale(w, h) * clampUserScale(userScale);
    const QPointF o = clampOffset(offset, w, h, userScale);
    const qreal left0 = (kViewport - w * s) / 2 + o.x();
    const qreal top0 = (kViewport - h * s) / 2 + o.y();
    // Viewport edges mapped back to image pixels: 560 x 1120 at zoom 2 has scale 1 and left0 -140,
    // so x runs from 140 to 420 and the side is 280.
    const qreal x0 = std::clamp<qreal>(-left0 / s, 0, w);
    const qreal y0 = std::clamp<qreal>(-top0 / s, 0, h);
    const qreal x1 = std::clamp<qreal>((kViewport - left0) / s, 0, w);
    const qreal y1 = std::clamp<qreal>((kViewport - top0) / s, 0, h);
    const qreal side = std::min(x1 - x0, y1 - y0);
    if (!(side > 0))
        return {0, 0, qreal(w), qreal(h)};
    return {x0, y0, side, side};
}

namespace {

// Halves away from zero; a value within a millionth of a half counts as one
// (437.4999999 from 980 / 2.24 is the half 437.5).
int roundHalfAway(qreal v)
{
    return int(std::round(std::round(v * 1e6) / 1e6));
}

} // namespace

QRect roundedRect(const QRectF &r)
{
    return {roundHalfAway(r.left()), roundHalfAway(r.top()), roundHalfAway(r.width()), roundHalfAway(r.height())};
}

} // namespace AvatarCropMath
