#pragma once

// The entries of the features' style headers (wallet_style.h, chat_style.h,
// live_style.h, ...): sizes, margins, text looks and colour roles as constexpr
// data, and the kit's styles built from them. A colour role is a function that
// reads a theme table when called (&MobileTone::text, &AppTheme::surface);
// none leaves the kit's default.
//
//   inline constexpr TextEntry kTitle{15, 600, &MobileTone::text};
//   inline constexpr TapEntry kRow{.fill = &MobileTone::surface, .radius = 12};
//   auto *title = plainLabel(text, kTitle, parent);
//   auto *row = new AppTapArea(kRow.style(), parent);

#include "app/ui/app_button.h"
#include "app/ui/app_card.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"

#include <QMargins>
#include <QSize>

using ColorRole = QRgb (*)();

// A text's look: size (before the font scale), weight, colour role, line
// height (a multiple of the size; 0: the font's own) and letter spacing.
struct TextEntry
{
    qreal size = 13;
    int weight = 400;
    ColorRole color = nullptr; // none: the palette's main text
    qreal lineHeight = 0;
    qreal letterSpacing = 0;

    TextLook look() const
    {
        return {size, weight, color ? ColorRef(color) : ColorRef(&AppTheme::textPrimary), lineHeight, letterSpacing};
    }
    QFont font() const { return ThemeLook::font(size, weight, letterSpacing); }
    QColor ink() const { return ThemeLook::color(color ? color() : AppTheme::textPrimary()); }
};

// The look of a tap area (rows, cards, tiles, chips).
struct TapEntry
{
    ColorRole fill = nullptr;
    ColorRole hoverFill = nullptr;
    ColorRole pressedFill = nullptr;
    ColorRole disabledFill = nullptr;
    qreal disabledOpacity = -1;
    ColorRole border = nullptr;
    ColorRole hoverBorder = nullptr;
    qreal borderWidth = 1;
    qreal radius = 0;
    QMargins margins;
    int fadeMs = 0;

    AppTapArea::Style style() const
    {
        AppTapArea::Style s;
        s.fill = fill;
        s.hoverFill = hoverFill;
        s.pressedFill = pressedFill;
        s.disabledFill = disabledFill;
        s.disabledOpacity = disabledOpacity;
        s.border = border;
        s.hoverBorder = hoverBorder;
        s.borderWidth = borderWidth;
        s.radius = radius;
        s.margins = margins;
        s.fadeMs = fadeMs;
        return s;
    }
};

// The look of a button.
struct ButtonEntry
{
    ColorRole fill = nullptr;
    ColorRole foreground = nullptr;
    ColorRole disabledFill = nullptr;
    ColorRole border = nullptr;
    ColorRole hoverFill = nullptr;
    ColorRole pressedFill = nullptr;
    qreal disabledOpacity = -1;
    qreal radius = 8;
    qreal textSize = 14;
    int weight = 500;
    int iconGap = 8;
    QMargins margins;
    bool underline = false;

    AppButton::Style style() const
    {
        AppButton::Style s;
        s.fill = fill;
        s.foreground = foreground;
        s.disabledFill = disabledFill;
        s.border = border;
        s.hoverFill = hoverFill;
        s.pressedFill = pressedFill;
        s.disabledOpacity = disabledOpacity;
        s.radius = radius;
        s.textSize = textSize;
        s.weight = weight;
        s.iconGap = iconGap;
        s.margins = margins;
        s.underline = underline;
        return s;
    }
};

// A card (AppCard): fill, corner radius, an optional outline and the padding
// of its content.
struct CardEntry
{
    ColorRole fill = nullptr;
    qreal radius = 0;
    ColorRole border = nullptr; // none: no outline
    QMargins padding;

    AppCard *make(QWidget *parent) const
    {
        return new AppCard(ThemeLook::color(fill ? fill() : AppTheme::cardBg()), radius,
                           border ? ThemeLook::color(border()) : QColor(), parent);
    }
};

// A plain label (plainLabel) in a text look.
inline QLabel *plainLabel(const QString &text, const TextEntry &look, QWidget *parent = nullptr, bool wrap = true)
{
    return plainLabel(text, look.size, look.weight, look.ink(), parent, wrap);
}
