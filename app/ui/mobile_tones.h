#pragma once

// The colours of the mobile-style pages (the wallet's screens, sheets and
// dialogs), by role, one table per theme. The light table holds the design's
// own colours (where a text colour of the design is too faint to read on its
// background it is darkened just enough); the dark table gives the same roles
// on dark surfaces, so that the text and the background of a page always come
// from the same theme. Read when building or painting, like AppTheme:
//
//   label->setTextLook({15, 700, &MobileTone::text});
//   p.fillRect(rect(), MobileTone::color(&MobileTone::surface));
//
// Inks (text and icon colours) and fills are separate roles: the accent blue
// of a filled button is not the accent blue of a link on the page.

#include <QColor>
#include <QRgb>

struct MobileTones
{
    // Fills
    QRgb page;        // page background (#F7F8FA)
    QRgb surface;     // cards, sheets, dialogs, app bars (white)
    QRgb fill;        // search boxes, pressed rows, chips (#F5F6FA)
    QRgb fillMuted;   // quiet blocks inside cards (#F2F3F5)
    QRgb divider;     // separators and card outlines (#EEEEEE)
    QRgb border;      // field outlines (#D0D5DD)
    QRgb accent;      // filled buttons, selected marks (#2980FE)
    QRgb accentSoft;  // selected rows and tiles (#EAF3FF)
    QRgb accentDeep;  // the dialogs' confirm buttons (#1E40AF)
    QRgb warnSoft;    // notice blocks (#FFF7E8)
    QRgb dangerSoft;  // error blocks (#FEF3F2)
    QRgb scrim;       // behind sheets and dialogs
    // Inks
    QRgb text;          // main text (#222222)
    QRgb textSecondary; // secondary text (#666666)
    QRgb hint;          // hints, captions, placeholders (#999999)
    QRgb muted;         // quiet labels (#A2AABC)
    QRgb icon;          // chevrons and quiet icons (#BBBBBB)
    QRgb accentText;    // links and accent texts (#2980FE)
    QRgb onAccent;      // text on accent fills (white)
    QRgb danger;        // errors (#FF3B30)
    QRgb success;       // confirmed, incoming (#0ECB81)
    QRgb warning;       // pending, notices (#FF8F1F)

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
#undef QV_MOBILE_TONE

// The colour of a role now, as a QColor.
inline QColor color(QRgb (*role)()) { return QColor::fromRgba(role()); }
} // namespace MobileTone
