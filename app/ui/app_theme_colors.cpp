/*
 * Supplies the light and dark colour tables, picks one by AppTheme::isDark(), and blends two
 * colour sets. Blending flattens both sets into arrays, mixes them index by index and rebuilds a
 * set, so list() and fromList() must keep the same order. The tables are built on first use and
 * handed out by reference.
 */
#include "app/ui/app_theme_colors.h"

#include "app/core/theme/app_theme.h"

#include <algorithm>
#include <cmath>

// This order has to match fromList() and the field declarations; a mismatch still compiles, since
// every entry is a QColor, but blending would then swap roles.
std::array<QColor, AppThemeColors::kCount> AppThemeColors::list() const
{
    return {pageBackground, border,       primary,       primaryStrong, surface,   onPrimary, textPrimary, fillMuted,
            error,          errorSurface, textSecondary, textHint,      textTitle, textMuted, divider};
}

AppThemeColors AppThemeColors::fromList(const std::array<QColor, kCount> &c)
{
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14]};
}

const AppThemeColors &ThemeConfig::lightColors()
{
    // Values reach the fields by position, so moving a line gives its colour to another role.
    static const AppThemeColors colors{
        QColor(0xF7, 0xF8, 0xFA), // pageBackground
        QColor(0xD0, 0xD5, 0xDD), // border
        QColor(0x15, 0x5E, 0xEF), // primary
        QColor(0x15, 0x5E, 0xEF), // primaryStrong
        QColor(0xFF, 0xFF, 0xFF), // surface
        QColor(0xFF, 0xFF, 0xFF), // onPrimary
        QColor(0x0D, 0x0D, 0x0D), // textPrimary
        QColor(0xF2, 0xF4, 0xF7), // fillMuted
        QColor(0xB4, 0x23, 0x18), // error
        QColor(0xFE, 0xF3, 0xF2), // errorSurface
        QColor(0x8F, 0x8F, 0x8F), // textSecondary
        QColor(0x8F, 0x8F, 0x8F), // textHint
        QColor(0x0D, 0x0D, 0x0D), // textTitle
        QColor(0x8F, 0x8F, 0x8F), // textMuted
        QColor(0xE6, 0xE8, 0xEC), // divider
    };
    return colors;
}

const AppThemeColors &ThemeConfig::darkColors()
{
    static const AppThemeColors colors{
        QColor(0x10, 0x10, 0x12), // pageBackground
        QColor(0x3A, 0x3A, 0x40), // border
        QColor(0x3D, 0x7B, 0xF2), // primary
        QColor(0x3D, 0x7B, 0xF2), // primaryStrong
        QColor(0x1C, 0x1C, 0x1E), // surface
        QColor(0xFF, 0xFF, 0xFF), // onPrimary
        QColor(0xF0, 0xF0, 0xF2), // textPrimary
        QColor(0x26, 0x26, 0x2A), // fillMuted
        QColor(0xFF, 0x7B, 0x72), // error
        QColor(0x3A, 0x1D, 0x1B), // errorSurface
        QColor(0xB4, 0xB4, 0xB8), // textSecondary
        QColor(0x9D, 0x9D, 0xA2), // textHint
        QColor(0xF0, 0xF0, 0xF2), // textTitle
        QColor(0x9D, 0x9D, 0xA2), // textMuted
        QColor(0x2E, 0x2E, 0x32), // divider
    };
    return colors;
}

namespace {

int lerpChannel(int a, int b, double t)
{
    // Rounded, then clamped because t outside 0 to 1 overshoots. From 247 to 16 at t = 0.5 gives
    // 131.5, which becomes 132.
    return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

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
    // At t = 0 the result has this set's channel values, at 1 the other's; alpha is blended as
    // well.
    const auto from = m_colors.list();
    const auto to = other->m_colors.list();
    std::array<QColor, AppThemeColors::kCount> out;
    for (int i = 0; i < AppThemeColors::kCount; ++i)
        out[i] = lerpColor(from[i], to[i], t);
    return AppThemeExtension(AppThemeColors::fromList(out));
}

// The theme is checked on each call. A reference kept across a theme change still points to the
// earlier table, so callers need to ask again.
const AppThemeExtension &walletThemeExtension()
{
    static const AppThemeExtension light(ThemeConfig::lightColors());
    static const AppThemeExtension dark(ThemeConfig::darkColors());
    return AppTheme::isDark() ? dark : light;
}
