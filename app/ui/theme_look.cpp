/*
 * Resolves colours and fonts when they are asked for and pushes one palette, font scale and
 * language to the whole process. A controller's change signal reaches followController(), which
 * drops values already in force; otherwise apply() stores them, switches the theme table, the
 * strings and the application's palette and font, and emits changed() last, so that followers read
 * the new state. The other controllers reload on the next event loop turn.
 */
#include "app/ui/theme_look.h"

#include "app/ui/app_style.h"

#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTranslator>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

QRgb ColorRef::operator()() const
{
    // An empty colour skips its shade, so it stays 0 whatever shade was set on it.
    return m_shade && m_kind != Kind::None ? m_shade(base()) : base();
}

QRgb ColorRef::base() const
{
    switch (m_kind) {
    case Kind::None: return 0;
    case Kind::Role: return m_role ? m_role() : 0;
    case Kind::Fixed: return m_light;
    case Kind::LightDark: return AppTheme::isDark() ? m_dark : m_light;
    case Kind::RoleAlpha: {
        QColor color = QColor::fromRgba(m_role ? m_role() : 0);
        // The given alpha replaces the role's own instead of multiplying it: 0.5 on a
        // half-transparent role stays 0.5.
        color.setAlphaF(float(m_alpha));
        return color.rgba();
    }
    }
    return 0;
}

QFont TextLook::font() const
{
    return ThemeLook::font(size, weight, letterSpacing);
}

QColor TextLook::ink() const
{
    return ThemeLook::color(color);
}

namespace {

bool g_animations = true;

QPalette qtPalette()
{
    auto c = [](QRgb v) { return QColor::fromRgba(v); };
    QPalette p;
    p.setColor(QPalette::Window, c(AppTheme::pageGray()));
    p.setColor(QPalette::WindowText, c(AppTheme::textPrimary()));
    p.setColor(QPalette::Base, c(AppTheme::inputFill()));
    p.setColor(QPalette::AlternateBase, c(AppTheme::listBg()));
    p.setColor(QPalette::Text, c(AppTheme::textPrimary()));
    p.setColor(QPalette::Button, c(AppTheme::surface()));
    p.setColor(QPalette::ButtonText, c(AppTheme::textPrimary()));
    p.setColor(QPalette::BrightText, c(0xFFFFFFFF));
    p.setColor(QPalette::Highlight, c(AppTheme::accent()));
    p.setColor(QPalette::HighlightedText, c(0xFFFFFFFF));
    p.setColor(QPalette::ToolTipBase, c(AppTheme::surface()));
    p.setColor(QPalette::ToolTipText, c(AppTheme::textPrimary()));
    p.setColor(QPalette::PlaceholderText, c(AppTheme::textPreview()));
    p.setColor(QPalette::Link, c(AppTheme::textButtonFg()));
    p.setColor(QPalette::Light, c(AppTheme::surface()));
    p.setColor(QPalette::Midlight, c(AppTheme::cardBorder()));
    p.setColor(QPalette::Mid, c(AppTheme::cardBorder()));
    p.setColor(QPalette::Dark, c(AppTheme::listSep()));
    p.setColor(QPalette::Shadow, c(0x33000000));
    // setColor() without a group fills every group, so the disabled colours must come after the
    // general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(AppTheme::textPreview()));
    return p;
}

// Qt's own dialogs (file, colour and message boxes, the text fields' context
// menus) are written in English; Chinese comes from Qt's translations
// (Debian's qt6-translations-l10n).
void installQtTranslations(const QString &language)
{
    static QString installed;
    static QPointer<QTranslator> translator;
    // Without an application nothing is recorded in `installed`, so a later call with the same
    // language still does the work.
    if (installed == language || !QCoreApplication::instance())
        return;
    installed = language;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    if (language != u"zh")
        return;
    translator = new QTranslator(QCoreApplication::instance());
    // Tries `qtbase_zh_CN` before the more general `qtbase_zh`. If neither loads, the delete below
    // also clears the QPointer, so the next language change finds nothing to remove.
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

ThemeLook &ThemeLook::instance()
{
    static ThemeLook *look = new ThemeLook; // lives as long as the process
    return *look;
}

ThemeLook::ThemeLook() = default;

void ThemeLook::attach(ThemeController *controller)
{
    if (!controller || m_controllers.contains(controller))
        return;
    m_controllers.append(controller);
    connect(controller, &ThemeController::changed, this, [this, controller] { followController(controller); });
    connect(controller, &QObject::destroyed, this, [this, controller] { m_controllers.removeAll(controller); });
    // Later controllers leave the look as it is until they announce a change.
    if (!m_applied)
        followController(controller);
}

void ThemeLook::followController(ThemeController *controller)
{
    if (m_applied && controller->themeMode() == m_mode && controller->fontScale() == m_fontScale
        && controller->locale() == m_language)
        return;
    apply(controller->themeMode(), controller->fontScale(), controller->locale());
    // The controller stores the new value right after announcing it; the
    // others read it on the next turn. Their own announcement then finds the
    // look unchanged and stops there.
    for (const QPointer<ThemeController> &other : std::as_const(m_controllers)) {
        // The controller is also the timer's context object, so destroying it before the next turn
        // cancels its reload.
        if (other && other != controller)
            QTimer::singleShot(0, other, [other] { other->load(); });
    }
}

void ThemeLook::apply(ThemeMode mode, double fontScale, const QString &language)
{
    m_mode = mode;
    m_fontScale = fontScale > 0 ? fontScale : 1.0;
    m_language = language;
    m_applied = true;
    // platformDark() is evaluated here for every mode, before the application palette is replaced
    // below, so the first call still sees the platform's colours. The theme table must change
    // before qtPalette() reads it.
    AppTheme::setCurrent(AppTheme::paletteFor(mode, platformDark()));
    if (AppStrings::language() != language)
        AppStrings::setLanguage(language);
    installQtTranslations(language);
    // Without a QApplication only the widget part is skipped; the values above still apply and
    // changed() is still emitted.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The kit's scroll bars and check marks, over the platform's style for the rest.
        if (!qobject_cast<AppStyle *>(QApplication::style()))
            QApplication::setStyle(new AppStyle(QStyleFactory::create(QApplication::style()->name())));
        QApplication::setPalette(qtPalette());
        QApplication::setFont(font(13));
        const auto widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets)
            widget->update();
    }
    emit changed();
}


bool ThemeLook::platformDark() const
{
    // The answer is kept because apply() later puts the app's own colours in this palette; a fresh
    // reading would report the app's theme, not the desktop's.
    if (m_platformDark < 0) {
        // Before the first apply() the application palette is still the platform's.
        const QColor window = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                  ? QGuiApplication::palette().color(QPalette::Window)
                                  : QColor(Qt::white);
        m_platformDark = window.lightness() < 128 ? 1 : 0;
    }
    return m_platformDark == 1;
}

void ThemeLook::setPlatformDark(bool dark)
{
    // Only stores the value; the look follows at the next apply().
    m_platformDark = dark ? 1 : 0;
}

QFont ThemeLook::font(qreal size, int weight, qreal letterSpacing)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    // Rounds after scaling: 13 at a scale of 1.25 is 16.25, so 16 pixels. The floor of 1 is there
    // because Qt rejects pixel sizes of 0 or less. Letter spacing below is not scaled.
    font.setPixelSize(std::max(1, int(std::lround(size * instance().m_fontScale))));
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont ThemeLook::font(const TextLook &textLook)
{
    return font(textLook.size, textLook.weight, textLook.letterSpacing);
}

void ThemeLook::follow(QObject *receiver, std::function<void()> onChange)
{
    // The receiver is the connection's context, so destroying it ends the calls. Nothing is called
    // at once: a widget sets its first look itself.
    connect(&instance(), &ThemeLook::changed, receiver, std::move(onChange));
}

bool ThemeLook::animationsEnabled()
{
    return g_animations;
}

void ThemeLook::setAnimationsEnabled(bool enabled)
{
    g_animations = enabled;
}

void ThemeLook::animate(QVariantAnimation *animation)
{
    if (g_animations) {
        animation->start();
        return;
    }
    // Setting the time updates the value within this call, so valueChanged listeners need no event
    // loop turn.
    animation->setCurrentTime(animation->totalDuration());
    animation->stop();
}
