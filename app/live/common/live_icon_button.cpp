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
    button->setHoverFill(
        [fill] {
            const QColor rest = fill ? ThemeLook::color(fill) : QColor(Qt::transparent);
            return rest.alpha() ? rest.lighter(115).rgba() : RoomTone::hoverTint();
        },
        radius);
    return button;
}
