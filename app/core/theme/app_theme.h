#pragma once

// The palette in force for every window: widgets read their colours here (for
// example AppTheme::chatBubbleOut()) rather than from the Qt palette. It starts
// as the dark palette; the application root sets it on every build from the
// theme mode (paletteFor).
//
// Main thread.

#include "app/core/theme/app_palette.h"
#include "app/core/theme/theme_mode.h"

class AppTheme
{
public:
    // Dark when `mode` is dark, or is system and the platform appearance is
    // dark; light otherwise.
    static const AppPalette &paletteFor(ThemeMode mode, bool platformDark);

    static const AppPalette &current();
    static void setCurrent(const AppPalette &palette);
    static bool isDark() { return current().isDark(); }

    static QRgb accentGreen() { return current().accentGreen; }
    static QRgb accent() { return current().accent; }
    static QRgb accentBright() { return current().accentBright; }
    static QRgb chatBubbleOut() { return current().chatBubbleOut; }
    static QRgb chatBubbleIn() { return current().chatBubbleIn; }
    static QRgb chatBg() { return current().chatBg; }
    static QRgb chatDivider() { return current().chatDivider; }
    static QRgb textPrimary() { return current().textPrimary; }
    static QRgb textSecondary() { return current().textSecondary; }
    static QRgb textPreview() { return current().textPreview; }
    static QRgb listBg() { return current().listBg; }
    static QRgb listSep() { return current().listSep; }
    static QRgb pageGray() { return current().pageGray; }
    static QRgb navRailBg() { return current().navRailBg; }
    static QRgb navRailItemHover() { return current().navRailItemHover; }
    static QRgb navRailItemSelected() { return current().navRailItemSelected; }
    static QRgb navRailIcon() { return current().navRailIcon; }
    static QRgb navRailIconActive() { return current().navRailIconActive; }
    static QRgb navRailIconHover() { return current().navRailIconHover; }
    static QRgb listRowHover() { return current().listRowHover; }
    static QRgb listRowSelected() { return current().listRowSelected; }
    static QRgb warnBannerBg() { return current().warnBannerBg; }
    static QRgb warnBannerText() { return current().warnBannerText; }
    static QRgb sysTipBg() { return current().sysTipBg; }
    static QRgb sysTipText() { return current().sysTipText; }
    static QRgb placeholderBlue() { return current().placeholderBlue; }
    static QRgb momentBg() { return current().momentBg; }
    static QRgb momentLink() { return current().momentLink; }
    static QRgb momentDivider() { return current().momentDivider; }
    static QRgb momentActionBg() { return current().momentActionBg; }
    static QRgb pinnedTileBg() { return current().pinnedTileBg; }
    static QRgb listRowSep() { return current().listRowSep; }
    static QRgb searchFieldBg() { return current().searchFieldBg; }
    static QRgb dangerBg() { return current().dangerBg; }
    static QRgb cardBorder() { return current().cardBorder; }
    static QRgb chatHeaderBg() { return current().chatHeaderBg; }
    static QRgb dialogCardBg() { return current().dialogCardBg; }
    static QRgb composerBg() { return current().composerBg; }
    static QRgb skeleton() { return current().skeleton; }
    static QRgb inputFill() { return current().inputFill; }
    static QRgb inputBorder() { return current().inputBorder; }
    static QRgb inputFocus() { return current().inputFocus; }
    static QRgb cardBg() { return current().cardBg; }
    static QRgb surface() { return current().surface; }
    static QRgb filledButtonBg() { return current().filledButtonBg; }
    static QRgb textButtonFg() { return current().textButtonFg; }
    static qreal cardRadius() { return current().cardRadius; }
    static qreal dialogRadius() { return current().dialogRadius; }

    AppTheme() = delete;
};
