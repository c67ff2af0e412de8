/*
 * Cuts a square out of encoded image bytes and returns it as JPEG, with a missing value for
 * unusable input or a failed encoding.
 */
#include "app/social/profile/avatar_crop.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace AvatarCrop {

std::optional<QByteArray> cropToSquareJpeg(const QByteArray &bytes, int x, int y, int width, int height)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    const int cx = std::clamp(x, 0, image.width() - 1);
    const int cy = std::clamp(y, 0, image.height() - 1);
    // The square shrinks to what is left instead of moving: in a 1000 x 800 image, x 700, y 100
    // and 400 x 400 give min(400, 400, 300, 700) = 300.
    const int side = std::min({width, height, image.width() - cx, image.height() - cy});
    if (side <= 0)
        return std::nullopt;
    QImage square = image.copy(cx, cy, side, side);
    // Smaller squares keep their size; nothing is scaled up.
    if (side > kMaxSide)
        square = square.scaled(kMaxSide, kMaxSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG has no alpha channel.
    if (square.hasAlphaChannel())
        square = square.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!square.save(&buffer, "JPEG", kJpegQuality) || out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QByteArray> cropFromRequest(const QVariantMap &request)
{
    const QVariant raw = request.value(QStringLiteral("raw"));
    if (raw.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    // A missing width or height becomes 0, so the cut returns none.
    const auto integer = [&request](const char *key) { return request.value(QLatin1String(key)).toInt(); };
    return cropToSquareJpeg(raw.toByteArray(), integer("x"), integer("y"), integer("width"), integer("height"));
}

} // namespace AvatarCrop
