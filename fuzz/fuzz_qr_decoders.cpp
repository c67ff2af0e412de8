// One input as a picture for the QR decoders (the chat's code finder and the
// wallet scanner's frame reader): as a file in any image format, and as raw
// grey levels (first byte: the width) so that the readers see every pattern
// of pixels, not only pictures that decode.

#include "fuzz_app.h"
#include "fuzz_input.h"

#include "app/chat/viewers/chat_qr_decode.h"
#include "app/wallet/pages/qr/qr_frame_reader.h"

#include <QImage>

#include <cstring>

namespace fuzz_qr_decoders {

void readTexts(const QImage &image)
{
    if (image.isNull())
        return;
    for (const QString &text : qv::wallet::readQrTexts(image))
        (void)ChatQrDecode::isWebLink(text);
    if (const auto text = ChatQrDecode::decodeImage(image))
        (void)ChatQrDecode::isWebLink(*text);
}

QV_FUZZ_TARGET(qr_decoders)
{
    qv::fuzz::ensureApp("fuzz_qr_decoders");
    if (size == 0)
        return 0;
    const QByteArray bytes = qv::fuzz::bytes(data, size);
    // A picture file: no more than a few megapixels, as a chat picture.
    QImage picture = QImage::fromData(bytes);
    if (!picture.isNull() && qint64(picture.width()) * picture.height() <= 4'000'000)
        readTexts(picture);
    (void)ChatQrDecode::isWebLink(qv::fuzz::text(data, size));
    // Grey levels, rows of data[0] + 1 pixels.
    const int width = data[0] + 1;
    const int height = int((size - 1) / width);
    if (height > 0) {
        QImage grey(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y)
            std::memcpy(grey.scanLine(y), data + 1 + qsizetype(y) * width, size_t(width));
        readTexts(grey);
    }
    return 0;
}

} // namespace fuzz_qr_decoders
