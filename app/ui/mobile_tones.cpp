/*
 * Fills one table of tones per theme from the base palettes and picks between them on each read,
 * so a theme change takes effect at the next read. The same tables feed the wallet's set of 15
 * colours. list(), fromList() and of() all rely on one positional order, and lerp() passes through
 * it: both sets become arrays, are mixed index by index and are turned back into a set.
 */
#include "app/ui/mobile_tones.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/base_palette.h"

#include <algorithm>
#include <cmath>

// Value, then the design's colour where the value differs from it.
const MobileTones &MobileTones::light()
{
    static constexpr const BasePalette &b = BaseColors::kLight;
    // The designated initialisers must follow the order of the fields in MobileTones. A role left
    // out would silently be 0, which is fully transparent.
    static const MobileTones tones{
        .page = b.page,
        .surface = b.surface,
        .fill = b.fill,
        .fillMuted = b.fillMuted,
        .divider = b.divider,
        .border = b.border,
        .accent = b.accent,
        .accentSoft = 0xFFEAF3FF,
        .accentDeep = 0xFF1E40AF,
        .warnSoft = 0xFFFFF7E8,
        .dangerSoft = 0xFFFEF3F2,
        .scrim = b.scrim,
        .text = b.text,
        .textSecondary = b.textSecondary,
        .hint = b.hint,
        .muted = b.muted,
        .icon = 0xFFBBBBBB,
        .accentText = b.accent,
        .onAccent = b.onAccent,
        .danger = b.danger,
        .success = b.success,
        .warning = 0xFFB54708, // design #FF8F1F; readable as text
        .brand = 0xFF155EEF,
    };
    return tones;
}

const MobileTones &MobileTones::dark()
{
    static constexpr const BasePalette &b = BaseColors::kDark;
    static const MobileTones tones{
        .page = b.page,
        .surface = b.surface,
        .fill = b.fill,
        .fillMuted = b.fillMuted,
        .divider = b.divider,
        .border = b.border,
        .accent = b.accent,
        .accentSoft = 0xFF1A2B45,
        .accentDeep = 0xFF2F55C8,
        .warnSoft = 0xFF33280F,
        .dangerSoft = 0xFF3A1D1B,
        .scrim = b.scrim,
        .text = b.text,
        .textSecondary = b.textSecondary,
        .hint = b.hint,
        .muted = b.muted,
        .icon = 0xFF6A6A70,
        .accentText = 0xFF6AA8FF,
        .onAccent = b.onAccent,
        .danger = b.danger,
        .success = b.success,
        .warning = 0xFFFFA94D,
        .brand = 0xFF3D7BF2,
    };
    return tones;
}

const MobileTones &MobileTones::current()
{
    return AppTheme::isDark() ? dark() : light();
}

std::array<QColor, AppThemeColors::kCount> AppThemeColors::list() const
{
    // The order must match the struct's fields and fromList(). All entries are QColor, so two
    // swapped ones would still compile and only show as wrong colours.
    return {pageBackground, border,       primary,       primaryStrong, surface,   onPrimary, textPrimary, fillMuted,
            error,          errorSurface, textSecondary, textHint,      textTitle, textMuted, divider};
}

AppThemeColors AppThemeColors::fromList(const std::array<QColor, kCount> &c)
{
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14]};
}

// Filled by position. `brand` serves both primary and primaryStrong, and `text` both textPrimary
// and textTitle, so 13 roles give 15 colours.
AppThemeColors AppThemeColors::of(const MobileTones &t)
{
    // fromRgba() keeps the alpha byte, which the plain QColor(QRgb) constructor drops.
    const auto c = [](QRgb rgba) { return QColor::fromRgba(rgba); };
    return {c(t.page), c(t.border),  c(t.brand),         c(t.brand), c(t.surface), c(t.onAccent), c(t.text),  c(t.fillMuted),
            c(t.danger), c(t.dangerSoft), c(t.textSecondary), c(t.hint), c(t.text), c(t.muted), c(t.divider)};
}

namespace {

int lerpChannel(int a, int b, double t)
{
    // Rounds to the nearest step, halves away from zero: 10 to 15 at 0.5 is 12.5 and gives 13. The
    // clamp keeps a `t` outside 0 to 1 within a byte: 200 to 250 at 1.5 is 275 and gives 255.
    return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

// Alpha is mixed like the other channels, without premultiplying the colours by it.
QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    return QColor(lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t),
                  lerpChannel(a.blue(), b.blue(), t), lerpChannel(a.alpha(), b.alpha(), t));
}

} // namespace

AppThemeExtension AppThemeExtension::lerp(const AppThemeExtension *other, double t) const
{
    if (!other)
        return *this;
    const auto from = m_colors.list();
    const auto to = other->m_colors.list();
    std::array<QColor, AppThemeColors::kCount> out;
    for (int i = 0; i < AppThemeColors::kCount; ++i)
        out[i] = lerpColor(from[i], to[i], t);
    return AppThemeExtension(AppThemeColors::fromList(out));
}

const AppThemeExtension &walletThemeExtension()
{
    // Both extensions are built on the first call and kept. The returned reference names one of
    // them, so a caller that holds on to it stays with that theme after a switch.
    static const AppThemeExtension light(AppThemeColors::of(MobileTones::light()));
    static const AppThemeExtension dark(AppThemeColors::of(MobileTones::dark()));
    return AppTheme::isDark() ? dark : light;
}
