/*
 * Keeps the palette in force as one function-local copy; setCurrent() overwrites it in place, so
 * references obtained from current() stay bound and show the new colours.
 */
#include "app/core/theme/app_theme.h"

namespace {

AppPalette &currentPalette()
{
    static AppPalette palette = AppPalette::dark();
    return palette;
}

} // namespace

const AppPalette &AppTheme::paletteFor(ThemeMode mode, bool platformDark)
{
    const bool dark = mode == ThemeMode::Dark || (mode == ThemeMode::System && platformDark);
    return dark ? AppPalette::dark() : AppPalette::light();
}

const AppPalette &AppTheme::current()
{
    return currentPalette();
}

void AppTheme::setCurrent(const AppPalette &palette)
{
    currentPalette() = palette;
}
