// The colour base and what derives from it: every ink of the base reads on
// every fill of the base in both themes; the wallet's colour set is read from
// the mobile tones in force, and two sets interpolate; a colour of a style
// entry and the type scale read the table of the theme in force.

#include "app/core/theme/base_palette.h"
#include "app/ui/kit_looks.h"
#include "app/ui/mobile_tones.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"

#include <QTest>

namespace tst_ui_kit_colors {

using Role = QRgb BasePalette::*;

class TestUiKitColors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
    }

    // The tables name their texts and fills from the base: a base ink that
    // fails on a base fill fails on every page that uses the pair.
    void baseInksReadOnBaseFills_data()
    {
        QTest::addColumn<Role>("ink");
        QTest::addColumn<Role>("fill");
        const std::pair<const char *, Role> inks[] = {{"text", &BasePalette::text},
                                                      {"secondary", &BasePalette::textSecondary},
                                                      {"hint", &BasePalette::hint},
                                                      {"muted", &BasePalette::muted},
                                                      {"danger", &BasePalette::danger},
                                                      {"success", &BasePalette::success}};
        const std::pair<const char *, Role> fills[] = {{"page", &BasePalette::page},
                                                       {"surface", &BasePalette::surface},
                                                       {"fill", &BasePalette::fill},
                                                       {"fillMuted", &BasePalette::fillMuted}};
        for (const auto &[inkName, ink] : inks)
            for (const auto &[fillName, fill] : fills)
                QTest::addRow("%s on %s", inkName, fillName) << ink << fill;
        QTest::newRow("onAccent on accent") << &BasePalette::onAccent << &BasePalette::accent;
    }

    void baseInksReadOnBaseFills()
    {
        QFETCH(Role, ink);
        QFETCH(Role, fill);
        for (const BasePalette *base : {&BaseColors::kLight, &BaseColors::kDark}) {
            const double ratio = legibility::contrastRatio(base->*ink, base->*fill);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1 in the %2 base")
                                                  .arg(ratio, 0, 'f', 2)
                                                  .arg(base == &BaseColors::kDark ? u"dark" : u"light")));
        }
    }

    // The wallet's set is the mobile tones of the theme in force, in its order.
    void walletColoursFollowTheTones()
    {
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            ThemeLook::instance().apply(mode, 1.0, QStringLiteral("en"));
            const MobileTones &tones = MobileTones::current();
            const AppThemeColors &c = getAppColors();
            QCOMPARE(c.pageBackground, QColor::fromRgba(tones.page));
            QCOMPARE(c.primary, QColor::fromRgba(tones.brand));
            QCOMPARE(c.textPrimary, QColor::fromRgba(tones.text));
            QCOMPARE(c.error, QColor::fromRgba(tones.danger));
            QCOMPARE(c.divider, QColor::fromRgba(tones.divider));
            for (const QColor &colour : c.list())
                QCOMPARE(colour.alpha(), 255);
            QCOMPARE(AppThemeColors::fromList(c.list()), c);
        }
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        QCOMPARE(getAppColors().primary, QColor(QStringLiteral("#155EEF")));
    }

    void lerp()
    {
        const AppThemeExtension light(AppThemeColors::of(MobileTones::light()));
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

    // Every form of a colour is read when asked, so constexpr entries follow
    // the theme; the type scale's steps keep their sizes and inks.
    void colourFormsAndTypeScaleFollowTheTheme()
    {
        static constexpr ColorRef role = &AppTheme::textSecondary;
        static constexpr ColorRef fixed = fixedColor(0xFFFA5151);
        static constexpr ColorRef perTheme = lightDark(0xFFFFFFFF, 0xFF1C1C1C);
        static constexpr ColorRef faded = withAlpha(&MobileTone::onAccent, 0.3);
        static constexpr ColorRef captureless = [] { return AppTheme::accent(); };
        static_assert(!ColorRef() && ColorRef() == ColorRef(nullptr) && bool(role));
        static_assert(TypeScale::kCaption.sized(13) == TextLook{13, 400, &AppTheme::textSecondary});
        static_assert(TypeScale::kTitle.weighted(500).in(&MobileTone::text) == TextLook{16, 500, &MobileTone::text});
        QCOMPARE(TypeScale::kTitle.size, 16.0);
        QCOMPARE(TypeScale::kTitle.weight, 600);
        QCOMPARE(TypeScale::kBody.weight, 400);
        QCOMPARE(TypeScale::kBubble.lineHeight, 1.35);

        for (const bool dark : {false, true}) {
            ThemeLook::instance().apply(dark ? ThemeMode::Dark : ThemeMode::Light, 1.0, QStringLiteral("en"));
            QCOMPARE(role(), AppTheme::textSecondary());
            QCOMPARE(fixed(), QRgb(0xFFFA5151));
            QCOMPARE(perTheme(), dark ? QRgb(0xFF1C1C1C) : QRgb(0xFFFFFFFF));
            QCOMPARE(faded(), QRgb(qRgba(qRed(MobileTone::onAccent()), qGreen(MobileTone::onAccent()),
                                         qBlue(MobileTone::onAccent()), 77)));
            QCOMPARE(captureless(), AppTheme::accent());
            QCOMPARE(TypeScale::kTitle.color(), dark ? QRgb(0xFFF3F3F3) : QRgb(0xFF1A1A1A));
            QCOMPARE(TypeScale::kCaption.ink(), QColor::fromRgba(AppTheme::textSecondary()));
            QCOMPARE(TypeScale::kPreview.color(), AppTheme::textPreview());
            QCOMPARE(MobileTypeScale::kCaption.color(), MobileTone::hint());
            if (!dark)
                QCOMPARE(TypeScale::kCaption.color(), QRgb(0xFF5E5E5E)); // the list panes' grey
        }
    }
};

QV_TEST_MAIN(TestUiKitColors)

} // namespace tst_ui_kit_colors

#include "tst_ui_kit_colors.moc"
