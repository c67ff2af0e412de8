/*
 * Turns a picture into the texts of its QR codes: it shrinks a large picture, reduces it to one
 * grey byte per pixel and reads that, and only when the list comes back empty reads once more with
 * the greys inverted.
 */
#include "app/wallet/pages/qr/qr_frame_reader.h"

// text() as UTF-8 (std::string) rather than the older wide string.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::wallet {

namespace {

QStringList readGrey(const std::vector<uint8_t> &grey, int width, int height)
{
    QStringList texts;
    try {
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setTryHarder(true);
        const ZXing::ImageView view(grey.data(), width, height, ZXing::ImageFormat::Lum);
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                texts.append(QString::fromStdString(result.text()));
        }
    } catch (...) {
        // A reader failure is the same as nothing found.
        texts.clear();
    }
    return texts;
}

} // namespace

QStringList readQrTexts(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage source = image;
    const int longer = std::max(image.width(), image.height());
    if (longer > kQrReadSide) {
        // A 4000 x 3000 picture gets f = 0.4 and is read at 1600 x 1200. The lower bound of 1
        // keeps the short side of a very thin picture from rounding to 0.
        const double f = double(kQrReadSide) / longer;
        source = image.scaled(std::max(1, int(std::lround(image.width() * f))),
                              std::max(1, int(std::lround(image.height() * f))), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    }
    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    // QImage pads its scan lines to a multiple of four bytes, so the rows are packed one by one
    // here; readGrey() gives the reader no row stride.
    std::vector<uint8_t> lum(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(grey.constScanLine(y), w, lum.begin() + ptrdiff_t(y) * w);
    QStringList texts = readGrey(lum, w, h);
    if (!texts.isEmpty())
        return texts;
    // Light codes on a dark ground.
    for (auto &g : lum)
        g = uint8_t(255 - g);
    return readGrey(lum, w, h);
}

} // namespace qv::wallet
