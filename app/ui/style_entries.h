#pragma once

// What the features' style headers (wallet_style.h, chat_style.h,
// live_style.h, ...) are written in: the kit's own style types, each a literal
// type, so that sizes, margins, text looks and colour roles are constexpr data.
// A colour role is a function that reads a theme table when called
// (&MobileTone::text, &AppTheme::surface); none leaves the kit's default.
//
//   inline constexpr TextLook kTitle{15, 600, &MobileTone::text};
//   inline constexpr AppTapArea::Style kRow{.fill = &MobileTone::surface, .radius = 12};
//   auto *title = plainLabel(text, kTitle, parent);
//   auto *row = new AppTapArea(kRow, parent);
//
// The kit's base looks (the type scale, a list row, a card, a pill, a sheet
// action) are in kit_looks.h; an entry names one or derives from it.

#include "app/ui/app_button.h"
#include "app/ui/app_card.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/kit_looks.h"
#include "app/ui/theme_look.h"

#include <QMargins>
#include <QSize>

// A plain label (plainLabel) in a text look.
inline QLabel *plainLabel(const QString &text, const TextLook &look, QWidget *parent = nullptr, bool wrap = true)
{
    return plainLabel(text, look.size, look.weight, look.ink(), parent, wrap);
}
