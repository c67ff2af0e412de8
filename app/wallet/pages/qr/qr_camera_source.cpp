// The camera source of the QR scanner: the audio/video module's camera, each
// picture handed on as an image. The module is loaded when the scanner first
// asks for the camera.

#include "app/wallet/pages/qr/qr_scan_source.h"

#include "app/media/multimedia_loader.h"
#include "app/media/multimedia_port.h"

namespace qv::wallet {

namespace {

class CameraScanSource : public QrScanSource
{
public:
    // Null when the machine has no camera or the module cannot be loaded.
    static std::unique_ptr<CameraScanSource> create(qv::media::MultimediaBackend &backend)
    {
        auto source = std::unique_ptr<CameraScanSource>(new CameraScanSource);
        CameraScanSource *self = source.get();
        qv::media::CameraEvents events;
        events.frame = [self](const QImage &image) { emit self->frameReady(image); };
        events.error = [self](const QString &text) { emit self->failed(text); };
        self->m_camera = backend.createCamera(std::move(events));
        if (!self->m_camera)
            return nullptr;
        return source;
    }

    void start() override { m_camera->start(); }
    void stop() override { m_camera->stop(); }
    bool torchSupported() const override { return m_camera->torchSupported(); }
    void setTorch(bool on) override { m_camera->setTorch(on); }

private:
    CameraScanSource() = default;

    std::unique_ptr<qv::media::CameraPort> m_camera;
};

} // namespace

std::unique_ptr<QrScanSource> makeCameraScanSource()
{
    qv::media::MultimediaBackend *backend = qv::media::MultimediaLoader::backend();
    if (!backend)
        return nullptr;
    return CameraScanSource::create(*backend);
}

} // namespace qv::wallet
