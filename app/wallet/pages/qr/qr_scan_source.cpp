/*
 * Hands over its picture from the event loop, after start() has returned, and drops it if stop()
 * came first.
 */
#include "app/wallet/pages/qr/qr_scan_source.h"

#include <QTimer>

namespace qv::wallet {

StillImageScanSource::StillImageScanSource(QImage image, QObject *parent)
    : QrScanSource(parent), m_image(std::move(image))
{
}

void StillImageScanSource::start()
{
    m_running = true;
    QTimer::singleShot(0, this, [this] {
        if (m_running)
            emit frameReady(m_image);
    });
}

} // namespace qv::wallet
