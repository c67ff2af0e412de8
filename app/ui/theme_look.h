#pragma once

// The one place where the theme reaches widgets: the palette in force
// (AppTheme), the user's font scale and the UI language, applied to every open
// window at once. Each window's ThemeController is attached here; when one of
// them changes, the look changes for the whole process (all windows repaint, no
// restart) and the other windows' controllers re-read the shared preferences so
// that they agree.
//
// Widgets take their fonts from font() and their colours from AppTheme when
// they paint, and re-read texts, fonts and colours in a follow() callback.
// Standard Qt widgets follow the application palette and font set here.
//
// Main thread.

#include "app/core/theme/app_text_styles.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QVariantAnimation;
class ThemeController;

// A colour as the design names it: a palette token (&AppTheme::textPrimary), a
// fixed value (fixedColor(0xFFFA5151)) or one value per brightness
// (lightDark(0xFFFFFFFF, 0xFF1C1C1C)). Read when painting.
using ColorRef = std::function<QRgb()>;
ColorRef fixedColor(QRgb rgba);
ColorRef lightDark(QRgb light, QRgb dark);

// A text's look: size in logical pixels (before the font scale), CSS weight,
// colour, line height (multiple of the size; 0 = the font's own) and letter
// spacing in pixels.
struct TextLook
{
    qreal size = 13;
    int weight = 400;
    ColorRef color = &AppTheme::textPrimary;
    qreal lineHeight = 0;
    qreal letterSpacing = 0;

    // One of AppTextStyles (&AppTextStyles::subtitle), its colour read when painting.
    static TextLook from(TextStyle (*style)());
};

class ThemeLook : public QObject
{
    Q_OBJECT
public:
    static ThemeLook &instance();

    // Follows `controller` from now on (and applies its values now when it is
    // the first). Controllers detach themselves when destroyed.
    void attach(ThemeController *controller);

    // Applies a look to every window: palette, font scale, language.
    void apply(ThemeMode mode, double fontScale, const QString &language);

    ThemeMode mode() const { return m_mode; }
    double fontScale() const { return m_fontScale; }
    const QString &language() const { return m_language; }
    bool isDark() const { return AppTheme::isDark(); }

    // Whether the desktop asks for a dark appearance (for the "system" mode).
    // Read from the platform palette at first use; tests and uishots set it.
    bool platformDark() const;
    void setPlatformDark(bool dark);

    // The text font at `size` logical pixels times the font scale.
    static QFont font(qreal size, int weight = 400, qreal letterSpacing = 0);
    static QFont font(const TextLook &textLook);
    static QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }
    static QColor color(const ColorRef &ref) { return QColor::fromRgba(ref ? ref() : 0xFF000000); }

    // Calls `onChange` after every change of the look, for as long as
    // `receiver` lives.
    static void follow(QObject *receiver, std::function<void()> onChange);

    // Animations of the kit and pages start through here. With animations off
    // (screenshots, tests) they jump to their end value at once.
    static bool animationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static void animate(QVariantAnimation *animation);

signals:
    void changed();

private:
    ThemeLook();
    void followController(ThemeController *controller);

    QList<QPointer<ThemeController>> m_controllers;
    ThemeMode m_mode = ThemeMode::Dark;
    double m_fontScale = 1.0;
    QString m_language = QStringLiteral("zh");
    bool m_applied = false;
    mutable int m_platformDark = -1; // -1: not read yet
};
