/*
 * Gives callers the text of one QR code through a Scan function: the one the wallet routes supply,
 * or else a fallback that lets the user choose a picture file. The fallback and stillImage() both
 * go through decode() and take its first text, or give nullopt when the list is empty. Decoding
 * runs in the calling thread.
 */
#include "app/wallet/pages/qr/qr_scan.h"

#include "app/ui/app_file_dialog.h"
#include "app/ui/app_folders.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include <QCoroSignal>
#include <QPointer>

// text() as UTF-8 (std::string) rather than the older wide string.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

namespace qv::wallet {

namespace {

QCoro::Task<std::optional<QString>> pickPicture(QWidget *context)
{
    AppFileDialog::Request request;
    request.folder = AppFolders::pictures();
    request.filters = {AppFolders::imageFilter()};
    QCoro::Task<QStringList> choosing = AppFileDialog::choose(context, request);
    const QStringList files = co_await choosing;
    if (files.isEmpty())
        co_return std::nullopt;
    // A file that cannot be loaded becomes a null image, for which decode() gives an empty list,
    // so it ends like a picture without a code.
    const QStringList texts = QrScanner::decode(QImage(files.constFirst()));
    if (texts.isEmpty())
        co_return std::nullopt;
    co_return texts.constFirst();
}

} // namespace

QCoro::Task<std::optional<QString>> QrScanner::scan(QWidget *context, const WalletHost *host)
{
    const Scan routed = walletRoutes(context, host).scanQrCode;
    // Kept in the coroutine frame, so the function object and its captures outlive the suspended
    // wait below.
    const Scan scanner = routed ? routed : Scan(pickPicture);
    co_return co_await scanner(context);
}

QrScanner::Scan QrScanner::stillImage(QImage image)
{
    return [image](QWidget *) -> QCoro::Task<std::optional<QString>> {
        const QStringList texts = decode(image);
        if (texts.isEmpty())
            co_return std::nullopt;
        co_return texts.constFirst();
    };
}

QStringList QrScanner::decode(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The view does not copy the pixels, so grey must live until the reading ends.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    QStringList texts;
    try {
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid() && !result.text().empty())
                texts.append(QString::fromStdString(result.text()));
        }
    } catch (...) {
        // A reader failure is the same as nothing found.
    }
    return texts;
}

} // namespace qv::wallet
