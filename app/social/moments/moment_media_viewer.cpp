/*
 * Shows one picture of a list inside an overlay that owns the viewer. Wheel, mouse and keys change
 * the index, scale or offset and ask for a repaint, and painting fetches the current picture
 * through the shared MomentImages. Moving to another picture goes through showIndex(), which
 * checks the range and resets the zoom.
 */
#include "app/social/moments/moment_media_viewer.h"

#include "app/social/moments/moment_images.h"
#include "app/social/moments/moments_style.h"
#include "app/ui/app_icons.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_spinner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
} // namespace

MomentMediaViewer *MomentMediaViewer::open(QWidget *context, QStringList urls, int index, MomentImages &images)
{
    auto *overlay = new AppOverlay(context, 0xD9000000);
    auto *viewer = new MomentMediaViewer(std::move(urls), index, images, overlay);
    viewer->m_overlay = overlay;
    overlay->setContent(viewer);
    // The overlay's own dismissal takes the same way out as the close button and Escape.
    connect(overlay, &AppOverlay::dismissed, viewer, &MomentMediaViewer::close);
    connect(overlay, &AppOverlay::resized, viewer, &MomentMediaViewer::place);
    overlay->show();
    overlay->raise();
    viewer->place();
    viewer->show();
    // Without the focus, the arrow keys and Escape would not reach keyPressEvent().
    viewer->setFocus();
    return viewer;
}

// The index is clamped into the list: 7 with three addresses becomes 2. An empty list gives 0,
// which is why painting still compares the index with the size. m_urls is declared before m_index,
// so its size is read after the move.
MomentMediaViewer::MomentMediaViewer(QStringList urls, int index, MomentImages &images, QWidget *parent)
    : QWidget(parent), m_urls(std::move(urls)), m_index(std::clamp(index, 0, int(std::max<qsizetype>(0, m_urls.size() - 1)))),
      m_images(&images)
{
    setObjectName(QStringLiteral("moment-media-viewer"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    connect(&images, &MomentImages::ready, this, [this] { update(); });
}

void MomentMediaViewer::place()
{
    if (QWidget *area = parentWidget())
        setGeometry(area->rect().adjusted(MomentsStyle::Viewer::kInset, MomentsStyle::Viewer::kInset, -MomentsStyle::Viewer::kInset, -MomentsStyle::Viewer::kInset));
}

// Deleting the overlay deletes the viewer as its child. Deletion is deferred because this runs
// inside the viewer's own mouse and key handlers.
void MomentMediaViewer::close()
{
    if (m_overlay)
        m_overlay->deleteLater();
    else
        deleteLater();
}

void MomentMediaViewer::showIndex(int index)
{
    // Callers pass the index plus or minus one unchecked; a step past either end stops here and
    // keeps the current zoom.
    if (index < 0 || index >= m_urls.size() || index == m_index)
        return;
    m_index = index;
    m_scale = 1;
    m_offset = {};
    update();
}

// Empty at the first picture, and an empty rectangle contains no point, so the chevron is neither
// painted nor pressable there.
QRect MomentMediaViewer::previousRect() const
{
    const int side = MomentsStyle::Viewer::kArrow;
    return m_index > 0 ? QRect(MomentsStyle::Viewer::kArrowInset, height() / 2 - side / 2, side, side) : QRect();
}

QRect MomentMediaViewer::nextRect() const
{
    const int side = MomentsStyle::Viewer::kArrow;
    return m_index < m_urls.size() - 1 ? QRect(width() - MomentsStyle::Viewer::kArrowInset - side, height() / 2 - side / 2, side, side)
                                       : QRect();
}

QRect MomentMediaViewer::closeRect() const
{
    return QRect(width() - MomentsStyle::Viewer::kCloseInset - MomentsStyle::Viewer::kClose, MomentsStyle::Viewer::kCloseInset, MomentsStyle::Viewer::kClose, MomentsStyle::Viewer::kClose);
}

void MomentMediaViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture not in the cache is requested by this call; the ring stands in until ready()
    // triggers another paint.
    const QImage image = m_images && m_index < m_urls.size() ? m_images->image(m_urls[m_index]) : QImage();
    if (image.isNull()) {
        const qreal ring = MomentsStyle::Viewer::kSpinner;
        AppSpinner::paintRing(p, QRectF(width() / 2.0 - ring / 2, height() / 2.0 - ring / 2, ring, ring), 0,
                              QColor::fromRgba(MomentsStyle::Viewer::kMarks), 2);
    } else {
        // The picture is fitted, zoomed, then centred and shifted by the drag. A 2000x1000 picture
        // in an 800x600 viewer is 800x400 at top 100; at scale 2 it is 1600x800 at left -400, top
        // -100.
        const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2) + m_offset, fitted);
        p.drawImage(target, image);
    }
    const QColor chevron = QColor::fromRgba(MomentsStyle::Viewer::kMarks);
    const int a = MomentsStyle::Viewer::kArrowIconRoom;
    if (!previousRect().isEmpty())
        AppIcons::paintNamed(p, QRectF(previousRect()).adjusted(a, a, -a, -a), QStringLiteral("chevron_left"), chevron);
    if (!nextRect().isEmpty())
        AppIcons::paintNamed(p, QRectF(nextRect()).adjusted(a, a, -a, -a), QStringLiteral("chevron_right"), chevron);
    const int c = MomentsStyle::Viewer::kCloseIconRoom;
    AppIcons::paintNamed(p, QRectF(closeRect()).adjusted(c, c, -c, -c), QStringLiteral("close"), Qt::white);
}

void MomentMediaViewer::wheelEvent(QWheelEvent *event)
{
    const qreal factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    // The factors are inverses, so a step in and a step out cancel between the limits. Seven steps
    // in from 1 reach the cap, as the seventh would give about 4.77.
    m_scale = std::clamp(m_scale * factor, 1.0, 4.0);
    // The clamp returns exactly 1.0 at the lower limit, so the comparison holds; the fitted
    // picture goes back to the centre.
    if (m_scale == 1.0)
        m_offset = {};
    update();
}

void MomentMediaViewer::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (closeRect().contains(at)) {
        close();
        return;
    }
    if (previousRect().contains(at)) {
        showIndex(m_index - 1);
        return;
    }
    if (nextRect().contains(at)) {
        showIndex(m_index + 1);
        return;
    }
    // A press that hits no button starts a drag only when zoomed, so a fitted picture stays
    // centred.
    m_dragging = m_scale > 1.0;
    m_dragFrom = event->position();
}

void MomentMediaViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_offset += event->position() - m_dragFrom;
    // The start point moves along with the mouse, so each event adds only the distance since the
    // last one.
    m_dragFrom = event->position();
    update();
}

void MomentMediaViewer::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void MomentMediaViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        showIndex(m_index - 1);
        break;
    case Qt::Key_Right:
        showIndex(m_index + 1);
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        // Other keys go to the base class, which leaves them for the parent widget.
        QWidget::keyPressEvent(event);
    }
}
