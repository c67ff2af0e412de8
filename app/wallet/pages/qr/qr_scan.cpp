#include "app/wallet/pages/qr/qr_scan.h"

#include "app/core/async/signal_wait.h"
#include "app/ui/app_folders.h"
#include "app/wallet/pages/base/wallet_routes.h"
#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

// text() as UTF-8 (std::string) rather than the older wide string.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

namespace qv::wallet {

namespace {

QCoro::Task<std::optional<QString>> pickPicture(QWidget *context)
{
    auto *dialog = new QFileDialog(context, QString(), AppFolders::pictures(), AppFolders::imageFilter());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    auto signalled = qv::signalOrGone(dialog, &QFileDialog::finished);
    const std::optional<int> result = co_await signalled;
    if (!guard || !result || *result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    const QStringList texts = QrScanner::decode(QImage(guard->selectedFiles().constFirst()));
    if (texts.isEmpty())
        co_return std::nullopt;
    co_return texts.constFirst();
}

} // namespace

QCoro::Task<std::optional<QString>> QrScanner::scan(QWidget *context, const WalletHost *host)
{
    const Scan routed = walletRoutes(context, host).scanQrCode;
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
