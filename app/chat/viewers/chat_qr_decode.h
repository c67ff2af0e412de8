#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

#include <optional>

// Finds a QR code in a chat picture. The reads are pure and thread-safe; the
// page-facing entry (decodeFileAsync) runs them on the thread pool so that a
// large picture never stalls the UI thread.
class ChatQrDecode
{
public:
    // Pictures are first scanned at most this long on their longer side.
    static constexpr int kScanSide = 1200;

    // None when the file does not exist or holds no readable code.
    static std::optional<QString> decodeFile(const QString &path);
    static std::optional<QString> decodeBytes(const QByteArray &bytes);
    // The scaled scan first; the full-size scan only when the scaled copy is
    // another picture and found nothing.
    static std::optional<QString> decodeImage(const QImage &image);
    // One read of one picture: its grey levels, then the same inverted. The
    // first text that is not empty after trimming wins.
    static std::optional<QString> readOnce(const QImage &image);

    // decodeFile on the thread pool.
    static QFuture<std::optional<QString>> decodeFileAsync(const QString &path);

    // The copy read by the first scan: the picture itself when small enough.
    static QImage scanCopy(const QImage &image);

    // An http or https URI with a host: the result dialog offers "Open link".
    static bool isWebLink(const QString &text);

    ChatQrDecode() = delete;
};
