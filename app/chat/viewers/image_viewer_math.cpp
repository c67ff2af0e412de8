/*
 * Works out where a picture lies in the viewer and which page is shown. The geometry functions
 * keep no state: centred() builds the resting view from displayedSize(), and zoom() and
 * doubleClick() take the current transform and return the next one. ImageViewerPaging holds the
 * index, kept inside the list.
 */
#include "app/chat/viewers/image_viewer_math.h"

#include <algorithm>
#include <cmath>

QSizeF ImageViewerMath::displayedSize(const QSizeF &natural, const QSizeF &viewport, bool actualSize)
{
    if (actualSize || natural.width() <= 0 || natural.height() <= 0)
        return natural;
    // 2000 × 1000 in a 1000 × 800 viewport: the shares give 0.425 and 0.68, the smaller wins, and
    // 850 × 425 is shown.
    const double s = std::min({kFitShare * viewport.width() / natural.width(),
                               kFitShare * viewport.height() / natural.height(), 1.0});
    return natural * s;
}

QTransform ImageViewerMath::centred(const QSizeF &natural, const QSizeF &viewport, bool actualSize)
{
    if (viewport.isEmpty() || natural.isEmpty())
        return {};
    const QSizeF shown = displayedSize(natural, viewport, actualSize);
    // The offsets turn negative when the picture is larger than the viewport, so it overhangs
    // equally on both sides.
    return QTransform::fromTranslate((viewport.width() - shown.width()) / 2,
                                     (viewport.height() - shown.height()) / 2);
}

double ImageViewerMath::scaleOf(const QTransform &t)
{
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    return std::max(sx, sy);
}

std::optional<QTransform> ImageViewerMath::zoom(const QTransform &t, double f, const QPointF &focal)
{
    const double current = scaleOf(t);
    if (current <= 0)
        return std::nullopt;
    // Clamped before the ratio is taken: at scale 6.4 with f = 2 the target is 8, not 12.8, and r
    // is 1.25.
    const double target = std::clamp(current * f, kMinScale, kMaxScale);
    if (target == current)
        return std::nullopt;
    const double r = target / current;
    // Row vectors: t first, then about the focal point.
    return t * QTransform::fromTranslate(-focal.x(), -focal.y()) * QTransform::fromScale(r, r)
           * QTransform::fromTranslate(focal.x(), focal.y());
}

QTransform ImageViewerMath::doubleClick(const QTransform &t, const QSizeF &natural, const QSizeF &viewport,
                                        bool actualSize)
{
    const double current = scaleOf(t);
    if (current > 1.05)
        return centred(natural, viewport, actualSize);
    const QPointF centre(viewport.width() / 2, viewport.height() / 2);
    // zoom() multiplies by the current scale, so dividing by it here lands on 2.5; when zoom()
    // declines, the view stays as it is.
    return zoom(t, kDoubleClickScale / current, centre).value_or(t);
}

double ImageViewerMath::wheelFactor(double deltaY)
{
    // Opposite turns cancel out: −120 gives about 1.27, +120 about 0.79, and their product is 1.
    return std::exp(-0.002 * deltaY);
}

ImageViewerPaging::ImageViewerPaging(int count, int initialIndex)
    : m_count(std::max(0, count))
    , m_index(m_count > 0 ? std::clamp(initialIndex, 0, m_count - 1) : 0)
{
}

bool ImageViewerPaging::go(int step)
{
    const int target = m_index + step;
    if (step == 0 || target < 0 || target >= m_count)
        return false;
    m_index = target;
    return true;
}
