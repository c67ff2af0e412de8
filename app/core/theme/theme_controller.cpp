/*
 * Loads the appearance settings from the preference store, putting defaults in place of values it
 * does not accept, and writes each change back under its own key. load() fills all members before
 * it announces them once. Each setter compares, updates its member, emits changed() and stores
 * last, so a directly connected slot reads the new value from the getters while the store still
 * holds the earlier one.
 */
#include "app/core/theme/theme_controller.h"

#include "app/core/l10n/app_strings.h"
#include "platform/preference_store.h"

#include <cmath>

namespace {

ThemeMode themeModeFromName(const QString &name)
{
    if (name == u"light")
        return ThemeMode::Light;
    if (name == u"system")
        return ThemeMode::System;
    // A missing or unknown name gives dark, the same as the member's initial value.
    return ThemeMode::Dark;
}

} // namespace

double ThemeController::clampFontScale(double value)
{
    double best = fontScalePresets.front().value;
    double bestDistance = std::abs(value - best);
    for (const FontScalePreset &preset : fontScalePresets) {
        const double distance = std::abs(value - preset.value);
        // The strict comparison keeps the earlier, smaller preset on a tie. For 1.1 the distances
        // are 0.2, 0.1 and 0.05, so the result is 1.15.
        if (distance < bestDistance) {
            best = preset.value;
            bestDistance = distance;
        }
    }
    return best;
}

QString ThemeController::themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark");
}

ThemeController::ThemeController(PreferenceStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

void ThemeController::load()
{
    m_themeMode = themeModeFromName(m_store.getString(QString::fromLatin1(kThemeModeKey)));

    // A missing or invalid stored value gives the default, as for the mode.
    const double scale = m_store.getDouble(QString::fromLatin1(kFontScaleKey), std::nan(""));
    // NaN, the answer for a missing value, fails both comparisons and gives 1.0. A stored 1.3 is
    // in range and snaps to 1.15.
    m_fontScale = scale > 0.5 && scale < 2.0 ? clampFontScale(scale) : 1.0;

    const QString code = m_store.getString(QString::fromLatin1(kLocaleKey));
    m_locale = code == u"en" || code == u"zh" ? code : QStringLiteral("zh");

    m_reduceMotion = m_store.getBool(QString::fromLatin1(kReduceMotionKey), false);

    AppStrings::setLanguage(m_locale);
    emit changed();
}

void ThemeController::setThemeMode(ThemeMode mode)
{
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    emit changed();
    m_store.setString(QString::fromLatin1(kThemeModeKey), themeModeName(mode));
}

void ThemeController::setFontScale(double value)
{
    const double snapped = clampFontScale(value);
    // Compares the snapped value: 1.02 while 1.0 is in force snaps to 1.0 and returns, with
    // nothing emitted or stored.
    if (snapped == m_fontScale)
        return;
    m_fontScale = snapped;
    emit changed();
    m_store.setDouble(QString::fromLatin1(kFontScaleKey), value);
}

void ThemeController::setLocale(const QString &languageCode)
{
    if (languageCode == m_locale)
        return;
    m_locale = languageCode;
    AppStrings::setLanguage(languageCode);
    emit changed();
    m_store.setString(QString::fromLatin1(kLocaleKey), languageCode);
}

void ThemeController::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit changed();
    m_store.setBool(QString::fromLatin1(kReduceMotionKey), reduce);
}
