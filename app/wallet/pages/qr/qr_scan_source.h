#pragma once

// Where the QR scanner's pictures come from: the camera, or one still image
// (a picture file the user picks, or a fixture in tests). The camera source
// lives in its own file and goes through the audio/video module.
//
// Main thread.

#include <QImage>
#include <QObject>

#include <memory>

namespace qv::wallet {

class QrScanSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool torchSupported() const { return false; }
    virtual void setTorch(bool on) { Q_UNUSED(on); }

signals:
    // One picture to read (camera frames arrive continuously).
    void frameReady(const QImage &frame);
    // The source cannot deliver (camera missing, refused or failed).
    void failed(const QString &reason);
};

// Delivers one picture once started.
class StillImageScanSource : public QrScanSource
{
    Q_OBJECT
public:
    explicit StillImageScanSource(QImage image, QObject *parent = nullptr);

    void start() override;
    void stop() override { m_running = false; }

private:
    QImage m_image;
    bool m_running = false;
};

// The default camera as a source, or null when the machine has none.
[[nodiscard]] std::unique_ptr<QrScanSource> makeCameraScanSource();

} // namespace qv::wallet
