#pragma once

// The wallet's own colour set, handed to its pages as one theme extension.
// There is one set only (light); the wallet host installs it whatever the
// application's light or dark mode.

#include <QColor>

#include <array>

namespace qv::wallet {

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
// The program's one colour set.
const AppThemeColors &lightColors();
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

// The wallet application's theme extensions: one holding the light colours.
const AppThemeExtension &walletThemeExtension();
// The colours of the installed extension (the wallet's pages read them).
inline const AppThemeColors &getAppColors(const AppThemeExtension &installed = walletThemeExtension())
{
    return installed.colors();
}

} // namespace qv::wallet
