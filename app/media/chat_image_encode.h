#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The one encoder every outgoing chat picture passes through: JPEG of quality
// 88 with its longer side at most 2160 px. Pure functions on decoded images;
// callers run them off the main thread (QtConcurrent) for large pictures.
class ChatImageEncode
{
public:
    static constexpr int kMaxSide = 2160;
    static constexpr int kJpegQuality = 88;

    // None for empty input, undecodable bytes and images without area.
    static std::optional<QImage> decode(const QByteArray &bytes);
    // Scales down (smoothly) to a longer side of 2160 px when either side is
    // larger, then encodes as JPEG, quality 88.
    static QByteArray encode(const QImage &image);
    static std::optional<QByteArray> toJpeg(const QByteArray &bytes);
    // The size encode() gives a picture of `size`.
    static QSize encodedSize(const QSize &size);

    // x clamped to 0..W-1, y to 0..H-1, width to 1..W-x, height to 1..H-y.
    static QImage crop(const QImage &image, int x, int y, int width, int height);
    // A quarter turn anticlockwise.
    static QImage rotateCcw90(const QImage &image);

    // Sent and edited pictures are written here, never over the user's own file:
    // <application data>/chat_images.
    static QString outgoingFolder();
    // Writes `jpeg` as a new file (mode 0600) in `folder` (outgoingFolder() when
    // empty); its path, or none when it could not be written.
    static std::optional<QString> writeOutgoing(const QByteArray &jpeg, const QString &folder = {});

    ChatImageEncode() = delete;
};
