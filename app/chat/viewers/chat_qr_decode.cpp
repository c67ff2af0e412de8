/*
 * Turns a picture into the text of its QR code along one chain: file to bytes, bytes to image,
 * image to grey levels, grey levels to the reader. A step that fails gives nullopt, the same
 * answer as a picture without a code. One image costs at most four reader passes: the scaled copy
 * plain and inverted, then the full size plain and inverted. The functions share no state.
 */
#include "app/chat/viewers/chat_qr_decode.h"

#include "platform/sent_copies.h"

#include <QFile>
#include <QUrl>
#include <QtConcurrentRun>

// text() as UTF-8 (std::string) rather than the older wide string.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <vector>

namespace {

// `grey` must hold width × height bytes without row padding, and must outlive the view, which only
// points into it.
std::optional<QString> readGrey(const std::vector<uint8_t> &grey, int width, int height)
{
    try {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setBinarizer(ZXing::Binarizer::LocalAverage);
        const ZXing::ImageView view(grey.data(), width, height, ZXing::ImageFormat::Lum);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid())
            return std::nullopt;
        const QString text = QString::fromStdString(result.text()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    } catch (...) {
        // A reader failure is the same as nothing found.
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> ChatQrDecode::decodeFile(const QString &path)
{
    QFile file;
    if (!qv::openLocalFile(file, path))
        return std::nullopt;
    return decodeBytes(file.readAll());
}

std::optional<QString> ChatQrDecode::decodeBytes(const QByteArray &bytes)
{
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes) || image.isNull())
        return std::nullopt;
    return decodeImage(image);
}

QImage ChatQrDecode::scanCopy(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const int longer = std::max(w, h);
    if (longer <= kScanSide)
        return image;
    // 4000 × 3000 becomes 1200 × 900. For 10000 × 3 the height rounds to 0 and is raised to 1,
    // since a zero side would give a null image.
    const int sw = std::max(1, int(std::lround(double(w) * kScanSide / longer)));
    const int sh = std::max(1, int(std::lround(double(h) * kScanSide / longer)));
    return image.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QString> ChatQrDecode::decodeImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage small = scanCopy(image);
    if (auto text = readOnce(small))
        return text;
    // Equal sizes mean that scanCopy() returned the picture itself, so another read would only
    // repeat the first.
    if (small.size() == image.size())
        return std::nullopt;
    return readOnce(image);
}

std::optional<QString> ChatQrDecode::readOnce(const QImage &image)
{
    // This format fixes the byte order as R, G, B, A on every platform, which the indexing below
    // relies on; alpha is ignored.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width();
    const int h = rgba.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The weights add up to 1000 and the 500 rounds to nearest: white gives 255500 / 1000
            // = 255, so the result fits a byte.
            const uchar *p = row + 4 * x;
            // Rec. 601 luma in integers.
            grey[size_t(y) * w + x] = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        }
    }
    if (auto text = readGrey(grey, w, h))
        return text;
    // Second pass, for light codes on a dark ground; the buffer is inverted in place as the plain
    // levels are no longer needed.
    for (auto &g : grey)
        g = uint8_t(255 - g);
    return readGrey(grey, w, h);
}

QFuture<std::optional<QString>> ChatQrDecode::decodeFileAsync(const QString &path)
{
    // The path is captured by value because the task may run after the caller's string is gone.
    return QtConcurrent::run([path]() { return decodeFile(path); });
}

bool ChatQrDecode::isWebLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
