#pragma once

// The full-page QR scanner: the camera preview with the scan window, the
// torch button, and a picture-file choice for machines without a camera.
// It reads one code and closes with its text (the first code of a picture
// that holds several); going back closes it with nothing.
//
// Main thread. Decoding runs on a worker thread, one picture at a time;
// camera frames that arrive meanwhile only refresh the preview.

#include <QCoroTask>
#include <QEasingCurve>
#include <QImage>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;

class AppIconButton;

namespace qv::wallet {

class QrScanSource;

class QRScanPage : public QWidget
{
    Q_OBJECT
public:
    // `source` null: no camera; the page offers the picture choice only.
    explicit QRScanPage(std::unique_ptr<QrScanSource> source, QWidget *parent = nullptr);
    ~QRScanPage() override;

    // Pushes the page on the wallet navigator of `context`; the scanned
    // text, or nothing when the user went back.
    static QCoro::Task<std::optional<QString>> show(QWidget *context);

    bool torchOn() const { return m_torch; }
    bool hasCamera() const { return m_source != nullptr; }
    // The scan window for the current size (250 x 250, its top at a quarter
    // of the height).
    QRect scanWindow() const;
    // The scan line's offset below the window's top (0 to 247).
    qreal lineOffset() const;

    // A reading of one picture: the first non-empty text closes the page;
    // later readings are ignored once it closed.
    void onDetected(const QStringList &texts);
    void toggleTorch();
    void goBack();
    // Reads a picture file (off the UI thread) as if the camera had seen it.
    void readImageFile(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onFrame(const QImage &frame, bool fromFile);
    void pickImage();
    void syncTorchIcon();
    void finish(const QVariant &result);

    std::unique_ptr<QrScanSource> m_source;
    QImage m_preview;
    bool m_torch = false;
    bool m_reading = false;
    bool m_closed = false;
    bool m_started = false;
    QString m_notice;
    QVariantAnimation m_anim;
    QEasingCurve m_curve;
    QAbstractButton *m_back;
    QLabel *m_title;
    AppIconButton *m_torchButton;
    QLabel *m_torchLabel;
    QLabel *m_hint;
    QAbstractButton *m_pick;
    QLabel *m_noticeLabel;
};

} // namespace qv::wallet
