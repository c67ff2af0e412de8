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

#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <type_traits>

class QVariantAnimation;
class ThemeController;

// A colour role: a function that reads a theme table when called
// (&AppTheme::textPrimary, &MobileTone::surface).
using ColorRole = QRgb (*)();

// A colour as the design names it, a literal value that style headers keep as
// constexpr data: a role (&AppTheme::textPrimary, or a lambda without
// captures), a role with its alpha replaced (withAlpha(&MobileTone::onAccent,
// 0.3)), a colour through a shade (ColorRef::shaded(fill, darken): a pressed or
// faded form of a fill), a fixed value (fixedColor(0xFFFA5151)) or one value
// per brightness (lightDark(0xFFFFFFFF, 0xFF1C1C1C)). Read when painting;
// empty: none.
class ColorRef
{
public:
    constexpr ColorRef() = default;
    constexpr ColorRef(std::nullptr_t) {}
    constexpr ColorRef(ColorRole role) : m_role(role), m_kind(kindOf(role)) {}
    template <typename F>
        requires(std::is_convertible_v<F, ColorRole> && !std::is_same_v<std::remove_cvref_t<F>, ColorRole>
                 && !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t>)
    constexpr ColorRef(F role) : ColorRef(static_cast<ColorRole>(role))
    {
    }

    static constexpr ColorRef fixed(QRgb rgba) { return ColorRef(Kind::Fixed, nullptr, rgba, rgba, 1); }
    static constexpr ColorRef lightDark(QRgb light, QRgb dark) { return ColorRef(Kind::LightDark, nullptr, light, dark, 1); }
    static constexpr ColorRef withAlpha(ColorRole role, qreal alpha) { return ColorRef(Kind::RoleAlpha, role, 0, 0, alpha); }
    // `base` passed through `shade` when read (one shade: it replaces one
    // that `base` had).
    static constexpr ColorRef shaded(ColorRef base, QRgb (*shade)(QRgb))
    {
        base.m_shade = shade;
        return base;
    }

    constexpr explicit operator bool() const { return m_kind != Kind::None; }
    QRgb operator()() const;
    constexpr bool operator==(const ColorRef &) const = default;
    // The role read (none for a fixed value or one per brightness).
    constexpr ColorRole role() const { return m_role; }

private:
    enum class Kind : quint8 { None, Role, Fixed, LightDark, RoleAlpha };
    // A role in constant data names a function, never null (a null role
    // there is written `nullptr`, the constructor above); UBSan builds cannot
    // compare a function's address with null in a constant expression. A
    // null role that comes at run time is none.
    static constexpr Kind kindOf(ColorRole role)
    {
        if (std::is_constant_evaluated())
            return Kind::Role;
        return role ? Kind::Role : Kind::None;
    }
    QRgb base() const;
    constexpr ColorRef(Kind kind, ColorRole role, QRgb light, QRgb dark, qreal alpha)
        : m_role(role), m_light(light), m_dark(dark), m_alpha(alpha), m_kind(kind)
    {
    }

    ColorRole m_role = nullptr;
    QRgb (*m_shade)(QRgb) = nullptr;
    QRgb m_light = 0;
    QRgb m_dark = 0;
    qreal m_alpha = 1;
    Kind m_kind = Kind::None;
};

constexpr ColorRef fixedColor(QRgb rgba)
{
    return ColorRef::fixed(rgba);
}
constexpr ColorRef lightDark(QRgb light, QRgb dark)
{
    return ColorRef::lightDark(light, dark);
}
constexpr ColorRef withAlpha(ColorRole role, qreal alpha)
{
    return ColorRef::withAlpha(role, alpha);
}

// A text's look: size in logical pixels (before the font scale), CSS weight,
// colour, line height (multiple of the size; 0 = the font's own) and letter
// spacing in pixels. Style headers keep looks as constexpr data and derive one
// from another with one change (kCaption.sized(11), kBody.in(&MobileTone::text)).
struct TextLook
{
    qreal size = 13;
    int weight = 400;
    ColorRef color = &AppTheme::textPrimary;
    qreal lineHeight = 0;
    qreal letterSpacing = 0;

    constexpr TextLook sized(qreal newSize) const
    {
        TextLook look = *this;
        look.size = newSize;
        return look;
    }
    constexpr TextLook weighted(int newWeight) const
    {
        TextLook look = *this;
        look.weight = newWeight;
        return look;
    }
    constexpr TextLook in(ColorRef newColor) const
    {
        TextLook look = *this;
        look.color = newColor;
        return look;
    }
    constexpr bool operator==(const TextLook &) const = default;

    // The font at this size and weight times the font scale, and the colour now.
    QFont font() const;
    QColor ink() const;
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
