#pragma once

// The user's appearance settings of one window: theme mode, font scale and UI
// language, kept in the preference store. One per window; every window reads
// the same preferences.
//
// Main thread.

#include "app/core/theme/theme_mode.h"

#include <QObject>
#include <QString>

#include <array>

class PreferenceStore;

class ThemeController : public QObject
{
    Q_OBJECT

public:
    struct FontScalePreset
    {
        const char *labelKey; // string-table key of the preset's label
        double value;
    };
    // The font scales the settings page offers, smallest first.
    static constexpr std::array<FontScalePreset, 3> fontScalePresets{{
        {"settings.fontSmall", 0.9},
        {"settings.fontStandard", 1.0},
        {"settings.fontLarge", 1.15},
    }};

    static constexpr const char *kThemeModeKey = "settings.theme_mode";
    static constexpr const char *kFontScaleKey = "settings.font_scale";
    static constexpr const char *kLocaleKey = "settings.locale";
    static constexpr const char *kReduceMotionKey = "settings.reduce_motion";

    // The preset nearest to `value`; on a tie the smaller preset.
    static double clampFontScale(double value);

    // "light", "dark" or "system".
    static QString themeModeName(ThemeMode mode);

    // `store` must outlive the controller.
    explicit ThemeController(PreferenceStore &store, QObject *parent = nullptr);

    ThemeMode themeMode() const { return m_themeMode; }
    double fontScale() const { return m_fontScale; }
    // The language code: "zh" or "en".
    const QString &locale() const { return m_locale; }
    // Whether pages keep still instead of animating (off unless set).
    bool reduceMotion() const { return m_reduceMotion; }

    // Reads the three preferences from the store as it is (a window's store is
    // read when the window starts), switches the string table to the loaded
    // language, then emits changed() once.
    void load();

    // Each setter does nothing when the value is unchanged; otherwise it
    // applies the value, emits changed() and stores it at once.
    void setThemeMode(ThemeMode mode);
    // Applies clampFontScale(value) and stores `value` as passed.
    void setFontScale(double value);
    // Also switches the string table before emitting changed().
    void setLocale(const QString &languageCode);
    void setReduceMotion(bool reduce);

signals:
    void changed();

private:
    PreferenceStore &m_store;
    ThemeMode m_themeMode = ThemeMode::Dark;
    double m_fontScale = 1.0;
    QString m_locale = QStringLiteral("zh");
    bool m_reduceMotion = false;
};
