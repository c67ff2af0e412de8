/*
 * Builds a preset AppIconButton whose hover colour is derived from its resting fill. The icon size
 * is an integer division: a diameter of 36 gives an icon of 20.
 */
#include "app/live/common/live_icon_button.h"

#include "app/ui/page_tones.h"

#include <QColor>

AppIconButton *liveIconButton(const QString &iconName, int diameter, ColorRef fill, ColorRef foreground,
                              QWidget *parent, qreal radius)
{
    auto *button = new AppIconButton(iconName, diameter * 5 / 9, QSize(diameter, diameter), parent);
    button->setColor(std::move(foreground));
    if (fill)
        button->setFill(fill, radius);
    // Hovered: the fill lightened, or the rooms' hover tint where there is none.
    const auto lightened = [](QRgb rest) {
        // A fully transparent fill would stay invisible when lightened, so it gets the tint.
        return qAlpha(rest) ? QColor::fromRgba(rest).lighter(115).rgba() : RoomTone::hoverTint();
    };
    button->setHoverFill(fill ? ColorRef::shaded(fill, lightened) : ColorRef(&RoomTone::hoverTint), radius);
    return button;
}
