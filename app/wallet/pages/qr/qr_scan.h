#pragma once

// How the wallet pages read a QR code: through one scanner, installed by the
// camera scanner page when it exists. Without one, the user picks a picture
// file and the first QR code in it is read. A scanner over one still image
// serves tests and screenshots.

#include <QImage>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace qv::wallet {

class WalletHost;

class QrScanner
{
public:
    // Reads one code; none when the user went back or nothing was read.
    using Scan = std::function<QCoro::Task<std::optional<QString>>(QWidget *context)>;

    // Reads with the scanner of the wallet routes of `host`, else of the
    // wallet host of `context` (WalletRoutes::scanQrCode); without one, from
    // a picture file the user picks.
    static QCoro::Task<std::optional<QString>> scan(QWidget *context, const WalletHost *host = nullptr);

    // A scanner that reads the first QR code of `image`.
    static Scan stillImage(QImage image);
    // The texts of the QR codes found in `image`, in reading order.
    static QStringList decode(const QImage &image);
};

} // namespace qv::wallet
