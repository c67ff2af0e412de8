/*
 * Turns picture bytes into a bounded JPEG and stores the result as a new file. toJpeg() chains
 * decode() and encode(), and encode() takes its target from encodedSize(), so a size computed
 * beforehand matches the encoded picture. Cropping and rotating return new images and leave their
 * input alone, and no state is kept between calls.
 */
#include "app/media/chat_image_encode.h"

#include "platform/private_file.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTransform>
#include <QUuid>

std::optional<QImage> ChatImageEncode::decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QImage image = QImage::fromData(bytes);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    return image;
}

// Only shrinks: a picture with both sides within the limit keeps its size. Otherwise the longer
// side becomes 2160 and the other follows in proportion, so 4320x3240 gives 2160x1620.
QSize ChatImageEncode::encodedSize(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= kMaxSide && h <= kMaxSide)
        return size;
    // The product is taken in 64 bits because a large side times 2160 can overflow int. qMax keeps
    // very thin pictures from vanishing: 10000x1 would otherwise get height 0.
    if (w >= h)
        return {kMaxSide, qMax(1, int(qint64(h) * kMaxSide / w))};
    return {qMax(1, int(qint64(w) * kMaxSide / h)), kMaxSide};
}

QByteArray ChatImageEncode::encode(const QImage &image)
{
    const QSize target = encodedSize(image.size());
    // The target already has the right proportions, so the ratio is ignored here to get exactly
    // that size.
    const QImage scaled = target == image.size()
        ? image
        : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    // JPEG has no alpha channel, so such images are converted to an opaque format first.
    writer.write(scaled.hasAlphaChannel() ? scaled.convertToFormat(QImage::Format_RGB32) : scaled);
    return out;
}

std::optional<QByteArray> ChatImageEncode::toJpeg(const QByteArray &bytes)
{
    const auto image = decode(bytes);
    if (!image)
        return std::nullopt;
    return encode(*image);
}

QImage ChatImageEncode::crop(const QImage &image, int x, int y, int width, int height)
{
    const int w = image.width();
    const int h = image.height();
    // An empty image must leave here, since the bounds below would have a maximum under their
    // minimum.
    if (w <= 0 || h <= 0)
        return {};
    // The position is clamped before the size because the size limits depend on it. In an image
    // 100 wide, x 150 and width 50 become x 99 and width 1.
    x = qBound(0, x, w - 1);
    y = qBound(0, y, h - 1);
    width = qBound(1, width, w - x);
    height = qBound(1, height, h - y);
    return image.copy(x, y, width, height);
}

QImage ChatImageEncode::rotateCcw90(const QImage &image)
{
    // Positive angles turn clockwise in Qt's y-down coordinates, hence the minus. A 4x3 image
    // becomes 3x4.
    return image.transformed(QTransform().rotate(-90));
}

QString ChatImageEncode::outgoingFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/chat_images");
}

std::optional<QString> ChatImageEncode::writeOutgoing(const QByteArray &jpeg, const QString &folder)
{
    const QString dir = folder.isEmpty() ? outgoingFolder() : folder;
    // A fresh UUID names each file, so earlier pictures are not overwritten.
    const QString path = dir + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".jpg");
    if (!qv::writePrivateFile(path, jpeg))
        return std::nullopt;
    return path;
}
