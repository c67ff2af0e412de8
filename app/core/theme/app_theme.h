#pragma once

// The palette in force for every window: widgets read their colours here (for
// example AppTheme::chatBubbleOut()) rather than from the Qt palette. It starts
// as the dark palette; the application root sets it on every build from the
// theme mode (paletteFor). Which palette is in force is this namespace's only
// state; every token is a plain read of it, so colour references
// (&AppTheme::textPrimary) stay valid across theme changes.
//
// Main thread.

#include "app/core/theme/app_palette.h"
#include "app/core/theme/theme_mode.h"

namespace AppTheme {

// Dark when `mode` is dark, or is system and the platform appearance is
// dark; light otherwise.
const AppPalette &paletteFor(ThemeMode mode, bool platformDark);

// The palette in force.
const AppPalette &current();
void setCurrent(const AppPalette &palette);
inline bool isDark() { return current().isDark(); }

// Its tokens.
inline QRgb accentGreen() { return current().accentGreen; }
inline QRgb accent() { return current().accent; }
inline QRgb accentBright() { return current().accentBright; }
inline QRgb chatBubbleOut() { return current().chatBubbleOut; }
inline QRgb selectedRowText() { return current().selectedRowText; }
inline QRgb alertText() { return current().alertText; }
inline QRgb chatBubbleIn() { return current().chatBubbleIn; }
inline QRgb chatBg() { return current().chatBg; }
inline QRgb chatDivider() { return current().chatDivider; }
inline QRgb textPrimary() { return current().textPrimary; }
inline QRgb textSecondary() { return current().textSecondary; }
inline QRgb textPreview() { return current().textPreview; }
inline QRgb listBg() { return current().listBg; }
inline QRgb listSep() { return current().listSep; }
inline QRgb pageGray() { return current().pageGray; }
inline QRgb navRailBg() { return current().navRailBg; }
inline QRgb navRailItemHover() { return current().navRailItemHover; }
inline QRgb navRailItemSelected() { return current().navRailItemSelected; }
inline QRgb navRailIcon() { return current().navRailIcon; }
inline QRgb navRailIconActive() { return current().navRailIconActive; }
inline QRgb navRailIconHover() { return current().navRailIconHover; }
inline QRgb listRowHover() { return current().listRowHover; }
inline QRgb listRowSelected() { return current().listRowSelected; }
inline QRgb warnBannerBg() { return current().warnBannerBg; }
inline QRgb warnBannerText() { return current().warnBannerText; }
inline QRgb sysTipBg() { return current().sysTipBg; }
inline QRgb sysTipText() { return current().sysTipText; }
inline QRgb placeholderBlue() { return current().placeholderBlue; }
inline QRgb momentBg() { return current().momentBg; }
inline QRgb momentLink() { return current().momentLink; }
inline QRgb momentDivider() { return current().momentDivider; }
inline QRgb momentActionBg() { return current().momentActionBg; }
inline QRgb pinnedTileBg() { return current().pinnedTileBg; }
inline QRgb listRowSep() { return current().listRowSep; }
inline QRgb searchFieldBg() { return current().searchFieldBg; }
inline QRgb dangerBg() { return current().dangerBg; }
inline QRgb cardBorder() { return current().cardBorder; }
inline QRgb chatHeaderBg() { return current().chatHeaderBg; }
inline QRgb dialogCardBg() { return current().dialogCardBg; }
inline QRgb composerBg() { return current().composerBg; }
inline QRgb skeleton() { return current().skeleton; }
inline QRgb inputFill() { return current().inputFill; }
inline QRgb inputBorder() { return current().inputBorder; }
inline QRgb inputFocus() { return current().inputFocus; }
inline QRgb cardBg() { return current().cardBg; }
inline QRgb surface() { return current().surface; }
inline QRgb filledButtonBg() { return current().filledButtonBg; }
inline QRgb textButtonFg() { return current().textButtonFg; }
inline qreal cardRadius() { return current().cardRadius; }
inline qreal dialogRadius() { return current().dialogRadius; }

} // namespace AppTheme
