#pragma once

// The round (or rounded-square) icon buttons of the room pages: the kit's
// icon button with the rooms' look, an optional fill that lightens while
// hovered (a faint grey without a fill). Used by the pill and the room
// controls.

#include "app/ui/app_icon_button.h"

// `diameter` square, the icon at five ninths of it; `radius` < 0: a circle.
AppIconButton *liveIconButton(const QString &iconName, int diameter, ColorRef fill, ColorRef foreground,
                              QWidget *parent = nullptr, qreal radius = -1);
