/*
 * Draws scroll bars as a bare rounded handle without arrow buttons and leaves other controls to
 * the base style. subControlRect() derives the handle's length and place from the slider's values,
 * and drawComplexControl() asks it for that same rectangle, so the painted handle lies inside the
 * area reported for it.
 */
#include "app/ui/thin_scroll_style.h"

#include "app/core/theme/app_theme.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

ThinScrollStyle::ThinScrollStyle(QStyle *base) : QProxyStyle(base) {}

int ThinScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return kExtent;
    if (metric == PM_ScrollBarSliderMin)
        return kMinHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect ThinScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                      const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect whole = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    // 64 bits keep maximum minus minimum, and the product below, from overflowing an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // The handle takes the page's share of the content: length 300, values 0 to 700 and a page of
    // 300 give 300 * 300 / 1000 = 90, unless kMinHandle is larger. With no range it fills the bar.
    int handle = length;
    if (range > 0)
        handle = int(std::clamp<qint64>(qint64(length) * bar->pageStep / (range + bar->pageStep), kMinHandle, length));
    // The handle travels over length minus handle: at value 350 in that example it starts at 210 /
    // 2 = 105. An `upsideDown` bar counts from the other end.
    const int position =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    switch (sub) {
    // Empty rectangles for the arrows leave the whole bar to the handle and the two page areas.
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {};
    case SC_ScrollBarGroove:
        return whole;
    case SC_ScrollBarSlider:
        return horizontal ? QRect(whole.left() + position, whole.top(), handle, whole.height())
                          : QRect(whole.left(), whole.top() + position, whole.width(), handle);
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(whole.left(), whole.top(), position, whole.height())
                          : QRect(whole.left(), whole.top(), whole.width(), position);
    case SC_ScrollBarAddPage:
        return horizontal ? QRect(whole.left() + position + handle, whole.top(), length - position - handle,
                                  whole.height())
                          : QRect(whole.left(), whole.top() + position + handle, whole.width(),
                                  length - position - handle);
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void ThinScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll: no handle
    // Only the painted shape is inset by 2 on each side; subControlRect() keeps the bar's full
    // thickness.
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(2, 2, -2, -2);
    const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider)
                        || (bar->state & State_Sunken);
    QColor color = QColor::fromRgba(AppTheme::textSecondary());
    color.setAlphaF(active ? 0.6 : 0.35);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    // Half the shorter side rounds the ends into semicircles in both orientations.
    const qreal radius = std::min(handle.width(), handle.height()) / 2.0;
    painter->drawRoundedRect(QRectF(handle), radius, radius);
    painter->restore();
}
