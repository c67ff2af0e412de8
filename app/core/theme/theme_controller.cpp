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
    return ThemeMode::Dark;
}

} // namespace

double ThemeController::clampFontScale(double value)
{
    double best = fontScalePresets.front().value;
    double bestDistance = std::abs(value - best);
    for (const FontScalePreset &preset : fontScalePresets) {
        const double distance = std::abs(value - preset.value);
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

    const double scale = m_store.getDouble(QString::fromLatin1(kFontScaleKey), std::nan(""));
    if (scale > 0.5 && scale < 2.0)
        m_fontScale = clampFontScale(scale);

    const QString code = m_store.getString(QString::fromLatin1(kLocaleKey));
    if (code == u"en" || code == u"zh")
        m_locale = code;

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
