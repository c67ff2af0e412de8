#pragma once

// The geometry of the avatar editor: a square viewport of kViewport logical
// pixels over an image of w x h pixels. The image is drawn at the cover scale
// (just covering the viewport) times the user's zoom (1..4), centred and then
// shifted by an offset in viewport pixels; the offset is kept so that the
// image always covers the whole viewport. Pure functions.

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace AvatarCropMath {

constexpr qreal kViewport = 280;
constexpr qreal kMinScale = 1;
constexpr qreal kMaxScale = 4;

// max(V / w, V / h), or 1 when either side is not positive.
qreal coverScale(int w, int h);
qreal clampUserScale(qreal s);
// The offset clamped to ±(w·s − V) / 2 and ±(h·s − V) / 2 (0 when smaller).
QPointF clampOffset(QPointF offset, int w, int h, qreal userScale);
// Where the image is drawn in the viewport.
QRectF imageRect(QPointF offset, int w, int h, qreal userScale);
// The visible square in image pixels; the whole image when nothing is visible.
QRectF sourceRect(QPointF offset, int w, int h, qreal userScale);
// The rectangle rounded for the crop (halves away from zero).
QRect roundedRect(const QRectF &r);

} // namespace AvatarCropMath
