#pragma once

// The avatar editor: the picked image in a 280 square viewport, moved by
// dragging and zoomed (1..4) by the wheel; Done cuts the visible square on a
// worker (AvatarCrop) and closes with the JPEG. Opened over a window by
// showAvatarCropDialog; a click outside does not close it.
//
// Main thread.

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include "app/ui/profile_chrome_dialog_frame.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AppButton;

// The viewport: draws the image at its computed rectangle under a white
// frame; the wheel zooms (0.92 out for a positive delta, else 1.08 in), a drag
// moves. The offset is re-clamped after every step.
class AvatarCropView : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarCropView(QImage image, QWidget *parent = nullptr);

    int imageWidth() const { return m_image.width(); }
    int imageHeight() const { return m_image.height(); }
    qreal userScale() const { return m_userScale; }
    QPointF offset() const { return m_offset; }
    // Ignored until the size is known; the scale and offset are clamped.
    void applyScale(qreal newScale, std::optional<QPointF> offset = std::nullopt);
    void wheelZoom(int deltaY);
    // A drag: its start, then each move.
    void startGesture();
    void dragBy(QPointF delta);

    QSize sizeHint() const override { return {280, 280}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    qreal m_userScale = 1.0;
    QPointF m_offset;
    QPointF m_gestureAnchor;
    qreal m_gestureStartScale = 1.0;
    std::optional<QPointF> m_lastPos;
};

class AvatarCropDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarCropDialog(QByteArray bytes, QWidget *parent = nullptr);

    // The frame around the body, with its Cancel and Done buttons; a click
    // outside does nothing.
    static AvatarCropDialog *open(QWidget *context, QByteArray bytes);

    bool hasError() const { return m_error; }
    bool busy() const { return m_busy; }
    AvatarCropView *view() const { return m_view; }
    AppButton *doneButton() const { return m_done; }
    AppButton *cancelButton() const { return m_cancel; }
    ProfileChromeDialogFrame *frame() const { return m_frame; }
    const std::optional<QByteArray> &result() const { return m_result; }

    // Done: cuts, then closes with the JPEG; a failure shows "crop.failed".
    QCoro::Task<void> confirm();
    void cancel();

signals:
    void finished();

private:
    void setBusy(bool busy);
    void finish(std::optional<QByteArray> jpeg);

    QByteArray m_bytes;
    bool m_error = false;
    bool m_busy = false;
    bool m_finished = false;
    AvatarCropView *m_view = nullptr;
    AppButton *m_done = nullptr;
    AppButton *m_cancel = nullptr;
    QPointer<ProfileChromeDialogFrame> m_frame;
    std::optional<QByteArray> m_result;
};

// The JPEG of the chosen square, or none when the dialog was cancelled.
QCoro::Task<std::optional<QByteArray>> showAvatarCropDialog(QWidget *context, QByteArray bytes);
