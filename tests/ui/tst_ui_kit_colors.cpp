// The colour set of the wallet's screens: the design's light table, the
// interpolation of two sets, and the table following the theme in force.

#include "app/ui/app_theme_colors.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_ui_kit_colors {

class TestUiKitColors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
    }

    void lightColours()
    {
        const AppThemeColors &c = ThemeConfig::lightColors();
        QCOMPARE(c.pageBackground, QColor(QStringLiteral("#F7F8FA")));
        QCOMPARE(c.primary, QColor(QStringLiteral("#155EEF")));
        QCOMPARE(c.error, QColor(QStringLiteral("#B42318")));
        QCOMPARE(c.divider, QColor(QStringLiteral("#E6E8EC")));
        for (const AppThemeColors *set : {&c, &ThemeConfig::darkColors()})
            for (const QColor &colour : set->list())
                QCOMPARE(colour.alpha(), 255);
        QCOMPARE(AppThemeColors::fromList(c.list()), c);
    }

    void lerp()
    {
        const AppThemeExtension light(ThemeConfig::lightColors());
        for (double t : {0.0, 0.37, 1.0})
            QCOMPARE(light.lerp(&light, t).colors(), light.colors());
        QCOMPARE(light.lerp(nullptr, 0.5).colors(), light.colors());

        auto list = light.colors().list();
        list.fill(QColor(0, 0, 0, 0));
        const AppThemeExtension black(AppThemeColors::fromList(list));
        const AppThemeColors half = light.lerp(&black, 0.5).colors();
        QCOMPARE(half.surface, QColor(128, 128, 128, 128)); // #FFFFFF halfway to transparent black
        QCOMPARE(half.primary, QColor(0x0B, 0x2F, 0x78, 128));
        QCOMPARE(light.lerp(&black, 1.0).colors(), black.colors());
    }

    // Text and background of a page come from the same theme: the set read
    // follows the theme in force, and in each set the main text stands out
    // from the page and the surface.
    void followsTheTheme()
    {
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        QCOMPARE(getAppColors(), ThemeConfig::lightColors());
        ThemeLook::instance().apply(ThemeMode::Dark, 1.0, QStringLiteral("en"));
        QCOMPARE(getAppColors(), ThemeConfig::darkColors());
        const auto lum = [](const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); };
        for (const AppThemeColors *set : {&ThemeConfig::lightColors(), &ThemeConfig::darkColors()}) {
            QVERIFY(std::abs(lum(set->textPrimary) - lum(set->pageBackground)) > 0.6);
            QVERIFY(std::abs(lum(set->textPrimary) - lum(set->surface)) > 0.6);
        }
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }
};

QV_TEST_MAIN(TestUiKitColors)

} // namespace tst_ui_kit_colors

#include "tst_ui_kit_colors.moc"
