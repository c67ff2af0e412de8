#pragma once

// The colours of the mobile-style pages (the wallet's screens, sheets and
// dialogs), by role, one table per theme. Both tables take their colours from
// the base palette (base_palette.h) and hold their own only where the design
// of these screens differs; the dark table gives the same roles on dark
// surfaces, so that the text and the background of a page always come from
// the same theme. Read when building or painting, like AppTheme:
//
//   label->setTextLook({15, 700, &MobileTone::text});
//   p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
//
// Inks (text and icon colours) and fills are separate roles: the accent blue
// of a filled button is not the accent blue of a link on the page.
//
// The wallet's colour set (AppThemeColors, 15 colours in a fixed order, with
// its interpolation) is read from the same tables.

#include <QColor>
#include <QRgb>

#include <array>

struct MobileTones
{
    // Fills
    QRgb page;       // page background
    QRgb surface;    // cards, sheets, dialogs, app bars
    QRgb fill;       // search boxes, pressed rows, chips
    QRgb fillMuted;  // quiet blocks inside cards
    QRgb divider;    // separators and card outlines
    QRgb border;     // field outlines
    QRgb accent;     // filled buttons, selected marks
    QRgb accentSoft; // selected rows and tiles
    QRgb accentDeep; // the dialogs' confirm buttons
    QRgb warnSoft;   // notice blocks
    QRgb dangerSoft; // error blocks
    QRgb scrim;      // behind sheets and dialogs
    // Inks
    QRgb text;          // main text
    QRgb textSecondary; // secondary text
    QRgb hint;          // hints, captions, placeholders
    QRgb muted;         // quiet labels
    QRgb icon;          // chevrons and quiet icons
    QRgb accentText;    // links and accent texts
    QRgb onAccent;      // text on accent fills
    QRgb danger;        // errors
    QRgb success;       // confirmed, incoming
    QRgb warning;       // pending, notices
    QRgb brand;         // the wallet's own blue: marks of built-in tokens

    static const MobileTones &light();
    static const MobileTones &dark();
    // The table of the theme in force (AppTheme::isDark()).
    static const MobileTones &current();
};

// One accessor per role, reading the table in force (a ColorRef of the kit).
namespace MobileTone {
#define QV_MOBILE_TONE(name) \
    inline QRgb name() { return MobileTones::current().name; }
QV_MOBILE_TONE(page)
QV_MOBILE_TONE(surface)
QV_MOBILE_TONE(fill)
QV_MOBILE_TONE(fillMuted)
QV_MOBILE_TONE(divider)
QV_MOBILE_TONE(border)
QV_MOBILE_TONE(accent)
QV_MOBILE_TONE(accentSoft)
QV_MOBILE_TONE(accentDeep)
QV_MOBILE_TONE(warnSoft)
QV_MOBILE_TONE(dangerSoft)
QV_MOBILE_TONE(scrim)
QV_MOBILE_TONE(text)
QV_MOBILE_TONE(textSecondary)
QV_MOBILE_TONE(hint)
QV_MOBILE_TONE(muted)
QV_MOBILE_TONE(icon)
QV_MOBILE_TONE(accentText)
QV_MOBILE_TONE(onAccent)
QV_MOBILE_TONE(danger)
QV_MOBILE_TONE(success)
QV_MOBILE_TONE(warning)
QV_MOBILE_TONE(brand)
#undef QV_MOBILE_TONE

// The colour of a role now, as a QColor.
inline QColor color(QRgb (*role)()) { return QColor::fromRgba(role()); }
} // namespace MobileTone

// The wallet's colour set: 15 colours in a fixed order, each a role of the
// mobile tones.
struct AppThemeColors
{
    QColor pageBackground; // page
    QColor border;         // border
    QColor primary;        // brand
    QColor primaryStrong;  // brand
    QColor surface;        // surface
    QColor onPrimary;      // onAccent
    QColor textPrimary;    // text
    QColor fillMuted;      // fillMuted
    QColor error;          // danger
    QColor errorSurface;   // dangerSoft
    QColor textSecondary;  // textSecondary
    QColor textHint;       // hint
    QColor textTitle;      // text
    QColor textMuted;      // muted
    QColor divider;        // divider

    static constexpr int kCount = 15;
    // The colours in their order above.
    std::array<QColor, kCount> list() const;
    static AppThemeColors fromList(const std::array<QColor, kCount> &colors);
    // The set read from `tones`.
    static AppThemeColors of(const MobileTones &tones);

    bool operator==(const AppThemeColors &) const = default;
};

class AppThemeExtension
{
public:
    explicit AppThemeExtension(AppThemeColors colors) : m_colors(std::move(colors)) {}

    const AppThemeColors &colors() const { return m_colors; }

    // Every colour linearly interpolated towards `other`'s at `t`; this
    // extension unchanged when `other` is none.
    AppThemeExtension lerp(const AppThemeExtension *other, double t) const;

private:
    AppThemeColors m_colors;
};

// The wallet screens' theme extension of the theme in force (AppTheme::isDark()).
const AppThemeExtension &walletThemeExtension();
// The colours of the installed extension (the wallet's pages read them).
inline const AppThemeColors &getAppColors(const AppThemeExtension &installed = walletThemeExtension())
{
    return installed.colors();
}
