// The camera source of the QR scanner: QCamera into a QVideoSink, each frame
// handed on as an image.

#include "app/wallet/pages/qr/qr_scan_source.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace qv::wallet {

namespace {

class CameraScanSource : public QrScanSource
{
public:
    explicit CameraScanSource(const QCameraDevice &device)
    {
        m_camera = new QCamera(device, this);
        m_sink = new QVideoSink(this);
        m_session.setCamera(m_camera);
        m_session.setVideoSink(m_sink);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            if (!m_running || !frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                emit frameReady(image);
        });
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
            if (error != QCamera::NoError)
                emit failed(text);
        });
    }

    void start() override
    {
        m_running = true;
        m_camera->start();
    }
    void stop() override
    {
        m_running = false;
        m_camera->setTorchMode(QCamera::TorchOff);
        m_camera->stop();
    }
    bool torchSupported() const override { return m_camera->isTorchModeSupported(QCamera::TorchOn); }
    void setTorch(bool on) override
    {
        if (torchSupported())
            m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

private:
    QMediaCaptureSession m_session;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
    bool m_running = false;
};

} // namespace

std::unique_ptr<QrScanSource> makeCameraScanSource()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return nullptr;
    return std::make_unique<CameraScanSource>(device);
}

} // namespace qv::wallet
