/*
 * Lets the user place a picture behind a fixed square frame by dragging and wheel zoom, then
 * returns the framed part as JPEG bytes. The view holds only the image, its scale and its offset;
 * confirm() turns these into a rectangle of the source image and has a worker cut it from the
 * original bytes. Success, Cancel and closing the frame all end in finish(), which stores the
 * result once, signals it and closes the frame. showAvatarCropDialog() waits for that signal and
 * hands the result to its caller.
 */
#include "app/social/profile/avatar_crop_dialog.h"

#include "app/core/async/signal_wait.h"
#include "app/core/l10n/app_strings.h"
#include "app/social/profile/avatar_crop.h"
#include "app/social/profile/avatar_crop_math.h"
#include "app/social/profile/profile_style.h"
#include "app/ui/app_button.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrentRun>

namespace {
} // namespace

namespace M = AvatarCropMath;

AvatarCropView::AvatarCropView(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
{
    setObjectName(QStringLiteral("avatar-crop-view"));
    // The geometry functions are not told the widget's size, so it has to stay the same kViewport.
    setFixedSize(int(M::kViewport), int(M::kViewport));
    setCursor(Qt::OpenHandCursor);
}

// Both zooming and dragging go through here, which keeps scale and offset within their limits. The
// scale is clamped first because the offset's limits depend on it, and without a given offset the
// present one is clamped again for the new scale.
void AvatarCropView::applyScale(qreal newScale, std::optional<QPointF> offset)
{
    if (m_image.isNull())
        return;
    const qreal scale = M::clampUserScale(newScale);
    const QPointF o = M::clampOffset(offset.value_or(m_offset), m_image.width(), m_image.height(), scale);
    m_userScale = scale;
    m_offset = o;
    // The anchor takes the clamped offset, so a drag beyond the edge does not pile up and the
    // picture follows at once when the pointer turns back.
    m_gestureAnchor = o;
    update();
}

void AvatarCropView::wheelZoom(int deltaY)
{
    // Only the direction counts, not the size of the delta: from a scale of 1.5 one step gives
    // 1.38 or 1.62, before clamping.
    applyScale(m_userScale * (deltaY > 0 ? 0.92 : 1.08));
}

void AvatarCropView::startGesture()
{
    m_gestureAnchor = m_offset;
    m_gestureStartScale = m_userScale;
}

// Needs startGesture() first, since it applies the scale kept there. `delta` is the movement since
// the last call, not since the press.
void AvatarCropView::dragBy(QPointF delta)
{
    m_gestureAnchor += delta;
    applyScale(m_gestureStartScale, m_gestureAnchor);
}

void AvatarCropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.fillRect(rect(), Qt::black);
    if (!m_image.isNull())
        p.drawImage(M::imageRect(m_offset, m_image.width(), m_image.height(), m_userScale), m_image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The crop frame: a white border with a dark line inside it, so that it
    // shows over a light picture as well as over a dark one.
    p.setPen(QPen(Qt::white, 1.5));
    // The inset is half the pen's width, so the white stroke covers 0 to 1.5 and is not cut off at
    // the widget's edge. The dark line, centred on 2.5, covers 2 to 3.
    p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    p.setPen(QPen(QColor(0, 0, 0, 180), 1));
    p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5)); // on whole pixels: a crisp line
}

void AvatarCropView::wheelEvent(QWheelEvent *event)
{
    // The pixel delta is used when the angle has no vertical part. A notch away from the user,
    // +120, arrives in wheelZoom as -120 and enlarges by 1.08.
    const int dy = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
    // Qt's wheel delta points up for "away from the user": a positive scroll
    // delta (content moving down, wheel towards the user) is a negative angle.
    wheelZoom(-dy);
    event->accept();
}

void AvatarCropView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    startGesture();
    m_lastPos = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void AvatarCropView::mouseMoveEvent(QMouseEvent *event)
{
    // m_lastPos is set only between a left press and the next release, so moves with another
    // button do not drag.
    if (!m_lastPos)
        return;
    const QPointF delta = event->position() - *m_lastPos;
    m_lastPos = event->position();
    dragBy(delta);
}

void AvatarCropView::mouseReleaseEvent(QMouseEvent *)
{
    m_lastPos.reset();
    setCursor(Qt::OpenHandCursor);
}

// --- AvatarCropDialog -------------------------------------------------------------------

AvatarCropDialog::AvatarCropDialog(QByteArray bytes, QWidget *parent) : QWidget(parent), m_bytes(std::move(bytes))
{
    setObjectName(QStringLiteral("avatar-crop-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ProfileStyle::Dialogs::kPadding);
    column->setSpacing(ProfileStyle::Dialogs::kCropSpacing);
    // Read once here for the size; the cut itself runs on a worker.
    const QImage image = QImage::fromData(m_bytes);
    // An unreadable image still gives a dialog, with a message in place of the view and Done
    // switched off. m_view is then not created here, and confirm() checks for that.
    m_error = image.isNull() || image.width() <= 0 || image.height() <= 0;
    if (m_error) {
        auto *text = AppLabel::key(QStringLiteral("edit.cannotRead"), ProfileStyle::Dialogs::kCropError);
        text->setObjectName(QStringLiteral("avatar-crop-error"));
        text->setAlignment(Qt::AlignCenter);
        text->setFixedHeight(ProfileStyle::Dialogs::kCropErrorHeight);
        column->addWidget(text);
    } else {
        m_view = new AvatarCropView(image, this);
        column->addWidget(m_view, 0, Qt::AlignHCenter);
        auto *hint = AppLabel::key(QStringLiteral("crop.hint"), ProfileStyle::Dialogs::kCropHint);
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
    }
    // The two buttons are not put in this column; open() hands them to the frame.
    m_cancel = new AppButton(AppButton::Kind::Text, [] { return AppStrings::s(QStringLiteral("common.cancel")); });
    m_cancel->setObjectName(QStringLiteral("avatar-crop-cancel"));
    m_cancel->setForeground(&AppTheme::textPrimary);
    connect(m_cancel, &QAbstractButton::clicked, this, &AvatarCropDialog::cancel);
    m_done = new AppButton(AppButton::Kind::Filled, [] { return AppStrings::s(QStringLiteral("common.done")); });
    m_done->setObjectName(QStringLiteral("avatar-crop-done"));
    m_done->setEnabled(!m_error);
    connect(m_done, &QAbstractButton::clicked, this, [this] { confirm(); });
}

AvatarCropDialog *AvatarCropDialog::open(QWidget *context, QByteArray bytes)
{
    auto *dialog = new AvatarCropDialog(std::move(bytes));
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(
        context, AppStrings::s(QStringLiteral("crop.title")), dialog, 360, 0, {dialog->m_cancel, dialog->m_done});
    dialog->m_frame = frame;
    // Only the close button and Cancel end it.
    if (auto *overlay = qobject_cast<AppOverlay *>(frame->parentWidget()))
        QObject::disconnect(overlay, &AppOverlay::dismissed, frame, nullptr);
    frame->setOnClose([dialog] { dialog->cancel(); });
    // Covers a frame that closes by another way, so a waiting caller still gets an answer. After a
    // normal end this call finds m_finished set and does nothing.
    connect(frame, &ProfileChromeDialogFrame::closed, dialog, [dialog] { dialog->finish(std::nullopt); });
    return dialog;
}

// While the worker runs, Done, Cancel and the frame's close button are all off. Done stays off
// after an error whatever `busy` says.
void AvatarCropDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_done->setBusy(busy);
    m_done->setEnabled(!busy && !m_error);
    m_cancel->setEnabled(!busy);
    if (m_frame)
        m_frame->titleBar()->closeButton()->setEnabled(!busy);
}

void AvatarCropDialog::cancel()
{
    if (m_busy)
        return;
    finish(std::nullopt);
}

// The first call wins. The result is stored before the signal because listeners read it from their
// slot, and the frame closes last because that may take the dialog with it.
void AvatarCropDialog::finish(std::optional<QByteArray> jpeg)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result = std::move(jpeg);
    emit finished();
    if (m_frame)
        m_frame->closeDialog();
}

QCoro::Task<void> AvatarCropDialog::confirm()
{
    if (m_error || m_busy || !m_view || m_finished)
        co_return;
    // The rectangle is fixed before the wait, so moving the picture afterwards does not change the
    // cut.
    const QRect r = M::roundedRect(M::sourceRect(m_view->offset(), m_view->imageWidth(), m_view->imageHeight(),
                                                 m_view->userScale()));
    setBusy(true);
    QPointer<AvatarCropDialog> guard(this);
    QVariantMap request{{QStringLiteral("raw"), m_bytes},
                        {QStringLiteral("x"), r.x()},
                        {QStringLiteral("y"), r.y()},
                        {QStringLiteral("width"), r.width()},
                        {QStringLiteral("height"), r.height()}};
    QFuture<std::optional<QByteArray>> cropping =
        QtConcurrent::run([request] { return AvatarCrop::cropFromRequest(request); });
    const std::optional<QByteArray> jpeg = co_await cropping;
    // A dialog that was deleted or has already finished drops the late result.
    if (!guard || m_finished)
        co_return;
    if (!jpeg || jpeg->isEmpty()) {
        // Switches the buttons on again, so the user can adjust the picture and retry or cancel.
        setBusy(false);
        AppSnackBar::show(this, AppStrings::s(QStringLiteral("crop.failed")));
        co_return;
    }
    // finish() closes the frame, so only the flag is reset and the buttons stay as they are.
    m_busy = false;
    finish(*jpeg);
}

QCoro::Task<std::optional<QByteArray>> showAvatarCropDialog(QWidget *context, QByteArray bytes)
{
    QPointer<AvatarCropDialog> dialog = AvatarCropDialog::open(context, std::move(bytes));
    // Shared with the slot and empty at first: if the dialog goes away without finishing, the
    // caller gets no image.
    auto result = std::make_shared<std::optional<QByteArray>>();
    // Connected before the wait below, because Qt calls slots in the order of connection and the
    // result has to be stored by the time the wait sees the signal.
    QObject::connect(dialog.data(), &AvatarCropDialog::finished, dialog.data(),
                     [dialog, result] { *result = dialog->result(); });
    auto signalled = qv::signalOrGone(dialog.data(), &AvatarCropDialog::finished);
    co_await signalled;
    co_return *result;
}
