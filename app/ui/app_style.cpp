/*
 * Replaces the geometry and painting of scroll bars and the painting of check box marks, and
 * passes other requests to the base style. Painting a scroll bar asks subControlRect() for the
 * handle, so the drawn handle follows the same geometry that callers get. No state is kept between
 * calls: each works from its option and the theme's current colours.
 */
#include "app/ui/app_style.h"

#include "app/core/theme/app_theme.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

AppStyle::AppStyle(QStyle *base) : QProxyStyle(base) {}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return kExtent;
    if (metric == PM_ScrollBarSliderMin)
        return kMinHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                      const QWidget *widget) const
{
    // The cast gives null for a null option or one of another type; such a call goes to the base
    // style, as there are no slider fields to read.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect whole = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? whole.width() : whole.height();
    // Widened before subtracting, since a negative minimum and a large maximum can lie further
    // apart than an int holds.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    // The handle takes the page's share of the content, raised to kMinHandle: length 200, range
    // 800 and page 200 give 200 * 200 / 1000 = 40, while a range of 9800 gives 4 and so 32.
    // Without a range it fills the bar.
    if (range > 0)
        handle = int(std::clamp<qint64>(qint64(length) * bar->pageStep / (range + bar->pageStep), kMinHandle, length));
    // The handle travels over the length it leaves free, so at the maximum its far end meets the
    // bar's end. In the first example, value 400 of 800 puts it at 80 of 160.
    const int position =
        sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        // Empty rectangles leave the arrow buttons no room, so the groove can span the whole bar.
        return {};
    case SC_ScrollBarGroove:
        return whole;
    case SC_ScrollBarSlider:
        return horizontal ? QRect(whole.left() + position, whole.top(), handle, whole.height())
                          : QRect(whole.left(), whole.top() + position, whole.width(), handle);
    // The page parts are what lies before and after the handle; in the example the three add up to
    // 80 + 40 + 80 = 200.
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

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll: no handle
    // Only the painting is inset: 4 of the 8 px are drawn, while subControlRect() still reports
    // the full width.
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(2, 2, -2, -2);
    const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider)
                        || (bar->state & State_Sunken);
    QColor color = QColor::fromRgba(AppTheme::textSecondary());
    color.setAlphaF(active ? 0.6 : 0.35);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    const qreal radius = std::min(handle.width(), handle.height()) / 2.0;
    painter->drawRoundedRect(QRectF(handle), radius, radius);
    painter->restore();
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A partly checked box counts as checked here, so it gets the accent fill too; only its mark
    // differs, a dash in place of the tick.
    const bool checked = option->state & (State_On | State_NoChange);
    const bool enabled = option->state & State_Enabled;
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    const qreal radius = std::min(box.width(), box.height()) / 5.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.45);
    if (checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgba(AppTheme::accent()));
        painter->drawRoundedRect(box, radius, radius);
        // The pen grows with the box but stays at least 1.5 wide: a box of 16 gives 2, one of 10
        // gives 1.25 and so 1.5.
        QPen tick(Qt::white, std::max<qreal>(1.5, box.width() / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(tick);
        painter->setBrush(Qt::NoBrush);
        if (option->state & State_NoChange) {
            painter->drawLine(QPointF(box.left() + box.width() * 0.28, box.center().y()),
                              QPointF(box.right() - box.width() * 0.28, box.center().y()));
        } else {
            const QPointF points[] = {
                {box.left() + box.width() * 0.25, box.top() + box.height() * 0.52},
                {box.left() + box.width() * 0.43, box.top() + box.height() * 0.70},
                {box.left() + box.width() * 0.76, box.top() + box.height() * 0.33},
            };
            painter->drawPolyline(points, 3);
        }
    } else {
        painter->setPen(QPen(QColor::fromRgba(AppTheme::textSecondary()), 1.5));
        painter->setBrush(Qt::NoBrush);
        // The 1.5 outline is centred on its path, so moving the path in by half of that makes the
        // empty box as large as the filled one.
        painter->drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
    painter->restore();
}
