#pragma once

// The colour set of the wallet's screens, 15 colours by role, one table per
// theme: the light table holds the design's colours, the dark table the same
// roles on dark surfaces, so that a page's text and background always come
// from the same theme. getAppColors() reads the table of the theme in force.
// (The mobile tones, mobile_tones.h, give the same screens their finer roles.)

#include <QColor>

#include <array>

struct AppThemeColors
{
    QColor pageBackground;
    QColor border;
    QColor primary;
    QColor primaryStrong;
    QColor surface;
    QColor onPrimary;
    QColor textPrimary;
    QColor fillMuted;
    QColor error;
    QColor errorSurface;
    QColor textSecondary;
    QColor textHint;
    QColor textTitle;
    QColor textMuted;
    QColor divider;

    static constexpr int kCount = 15;
    // The colours in their order above.
    std::array<QColor, kCount> list() const;
    static AppThemeColors fromList(const std::array<QColor, kCount> &colors);

    bool operator==(const AppThemeColors &) const = default;
};

namespace ThemeConfig {
// The design's colour set.
const AppThemeColors &lightColors();
// The same roles for the dark theme.
const AppThemeColors &darkColors();
} // namespace ThemeConfig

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
