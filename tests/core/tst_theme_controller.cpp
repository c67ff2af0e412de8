/*
 * Tests how ThemeController takes the theme mode, font scale and locale from a PreferenceStore,
 * rejects or snaps them and announces changes, and then checks the palettes behind AppTheme. A
 * test that needs a controller builds a store on m_path and a controller on that store, then looks
 * at the getters, a spy on changed(), or a second store on the same file. The AppStrings language
 * and the current AppTheme palette are reached through static calls and outlive a single test, so
 * init() resets both, along with the file, before each test and each data row.
 */
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace tst_theme_controller {

// Qt Test runs the private slots as tests, apart from init() and the _data slots, which it calls
// to prepare them. Because Q_OBJECT stands in a .cpp file, the generated .moc must be included at
// the end.
class TestThemeController : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run and is deleted with this object, so files of different
    // tests must be kept apart by name or removed.
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // init() runs once per data row, so the tag gives each row its own file: "scale 1.07" ends
        // in prefs-scale_1.07.json. A test without rows has a null tag and ends in prefs-.json, a
        // name shared by all such tests, hence the removal that follows.
        m_path = m_dir.filePath(QStringLiteral("prefs-%1.json").arg(QTest::currentDataTag() ? QTest::currentDataTag() : ""))
                     .replace(QLatin1Char(' '), QLatin1Char('_'));
        QFile::remove(m_path);
        // Earlier tests can leave other values behind: the "all three" row of load() ends in
        // English and currentPalette() ends on the light palette.
        AppStrings::setLanguage(QStringLiteral("zh"));
        AppTheme::setCurrent(AppPalette::dark());
    }

    void clampFontScale_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("small") << 0.9 << 0.9;
        QTest::newRow("standard") << 1.0 << 1.0;
        QTest::newRow("large") << 1.15 << 1.15;
        // With the presets 0.9, 1.0 and 1.15, the value 1.07 is 0.07 away from 1.0 and 0.08 from
        // 1.15, so it goes down. For 1.08 the distances swap and it goes up.
        QTest::newRow("1.07 nearer standard") << 1.07 << 1.0;
        QTest::newRow("1.08 nearer large") << 1.08 << 1.15;
        QTest::newRow("1.1") << 1.1 << 1.15;
        QTest::newRow("0.6 below all") << 0.6 << 0.9;
        QTest::newRow("1.9 above all") << 1.9 << 1.15;
        // 0.95 is the midpoint of 0.9 and 1.0, and 1.075 that of 1.0 and 1.15. These two rows fix
        // the tie rule, which a plain nearest-value search would leave to its loop order.
        QTest::newRow("tie 0.95 takes smaller") << 0.95 << 0.9;
        QTest::newRow("tie 1.075 takes smaller") << 1.075 << 1.0;
        QTest::newRow("negative") << -3.0 << 0.9;
    }
    void clampFontScale()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // For doubles, QCOMPARE allows a tiny relative difference, so this does not demand
        // bit-equal results.
        QCOMPARE(ThemeController::clampFontScale(value), expected);
    }

    void presets()
    {
        // The order is part of the check: values rise with the index, and each label key must stay
        // with its value.
        const auto &p = ThemeController::fontScalePresets;
        QCOMPARE(p.size(), size_t(3));
        QCOMPARE(QString::fromLatin1(p[0].labelKey), u"settings.fontSmall"_qs);
        QCOMPARE(p[0].value, 0.9);
        QCOMPARE(QString::fromLatin1(p[1].labelKey), u"settings.fontStandard"_qs);
        QCOMPARE(p[1].value, 1.0);
        QCOMPARE(QString::fromLatin1(p[2].labelKey), u"settings.fontLarge"_qs);
        QCOMPARE(p[2].value, 1.15);
    }

    void defaultsBeforeLoad()
    {
        PreferenceStore store(m_path);
        // load() is deliberately not called here; the constructor alone must give usable values.
        ThemeController theme(store);
        QCOMPARE(theme.themeMode(), ThemeMode::Dark);
        QCOMPARE(theme.fontScale(), 1.0);
        QCOMPARE(theme.locale(), u"zh"_qs);
    }

    // What is stored under the three keys -> what load() applies. An invalid
    // QVariant means the key is absent.
    void load_data()
    {
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QVariant>("scale");
        QTest::addColumn<QVariant>("locale");
        QTest::addColumn<ThemeMode>("expectedMode");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<QString>("expectedLocale");
        // An invalid QVariant matches no type branch in load()'s put helper, so nothing is written
        // for that key.
        const QVariant none;
        QTest::newRow("nothing stored") << none << none << none << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("light") << QVariant("light") << none << none << ThemeMode::Light << 1.0 << "zh";
        QTest::newRow("system") << QVariant("system") << none << none << ThemeMode::System << 1.0 << "zh";
        QTest::newRow("DARK upper case") << QVariant("DARK") << none << none << ThemeMode::Dark << 1.0 << "zh";
        // This row proves that the match is case-sensitive. "DARK" above cannot show it, because a
        // rejected mode falls back to Dark as well.
        QTest::newRow("LIGHT upper case") << QVariant("LIGHT") << none << none << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("empty mode") << QVariant("") << none << none << ThemeMode::Dark << 1.0 << "zh";
        // Stored through setBool, so the key exists but holds the wrong type; load() must fall
        // back rather than convert it.
        QTest::newRow("mode not text") << QVariant(true) << none << none << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("scale 1.07") << none << QVariant(1.07) << none << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("scale 1.08") << none << QVariant(1.08) << none << ThemeMode::Dark << 1.15 << "zh";
        QTest::newRow("scale 0.6") << none << QVariant(0.6) << none << ThemeMode::Dark << 0.9 << "zh";
        QTest::newRow("scale 1.9") << none << QVariant(1.9) << none << ThemeMode::Dark << 1.15 << "zh";
        // Out-of-range scales are discarded, not snapped: snapping would turn 0.5 into 0.9 and 2.0
        // into 1.15, but both rows expect the default 1.0. The rows for 0.6 and 1.9 show values
        // just inside that are still snapped.
        QTest::newRow("scale 0.5 ignored") << none << QVariant(0.5) << none << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("scale 2.0 ignored") << none << QVariant(2.0) << none << ThemeMode::Dark << 1.0 << "zh";
        // The text names a valid preset, so only its type can be the reason for the default.
        QTest::newRow("scale as text ignored") << none << QVariant("1.15") << none << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("locale en") << none << none << QVariant("en") << ThemeMode::Dark << 1.0 << "en";
        QTest::newRow("locale fr") << none << none << QVariant("fr") << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("locale EN") << none << none << QVariant("EN") << ThemeMode::Dark << 1.0 << "zh";
        QTest::newRow("all three") << QVariant("light") << QVariant(0.9) << QVariant("en") << ThemeMode::Light << 0.9 << "en";
    }
    void load()
    {
        QFETCH(QVariant, mode);
        QFETCH(QVariant, scale);
        QFETCH(QVariant, locale);
        QFETCH(ThemeMode, expectedMode);
        QFETCH(double, expectedScale);
        QFETCH(QString, expectedLocale);
        {
            // The writer lives in its own scope and is gone before the store under test opens the
            // same path, so the values have to come from the file.
            PreferenceStore writer(m_path);
            const auto put = [&](const char *key, const QVariant &v) {
                if (v.typeId() == QMetaType::QString)
                    writer.setString(QString::fromLatin1(key), v.toString());
                else if (v.typeId() == QMetaType::Double)
                    writer.setDouble(QString::fromLatin1(key), v.toDouble());
                else if (v.typeId() == QMetaType::Bool)
                    writer.setBool(QString::fromLatin1(key), v.toBool());
            };
            put(ThemeController::kThemeModeKey, mode);
            put(ThemeController::kFontScaleKey, scale);
            put(ThemeController::kLocaleKey, locale);
        }

        PreferenceStore store(m_path);
        ThemeController theme(store);
        // The spy must be connected before load(). One signal is expected for each row, even when
        // nothing is stored or all three values change.
        QSignalSpy changed(&theme, &ThemeController::changed);
        theme.load();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(theme.themeMode(), expectedMode);
        QCOMPARE(theme.fontScale(), expectedScale);
        QCOMPARE(theme.locale(), expectedLocale);
        // load() must also switch the string table, not just remember the locale.
        QCOMPARE(AppStrings::language(), expectedLocale);
    }

    // Loading again after the stored values turned invalid resets all three to
    // their defaults; none keeps the value loaded before.
    void loadAgainResetsInvalidValues()
    {
        PreferenceStore store(m_path);
        // All three values differ from the defaults, so one wrongly kept by the second load()
        // would show.
        QVERIFY(store.setString(QString::fromLatin1(ThemeController::kThemeModeKey), QStringLiteral("light")));
        QVERIFY(store.setDouble(QString::fromLatin1(ThemeController::kFontScaleKey), 0.9));
        QVERIFY(store.setString(QString::fromLatin1(ThemeController::kLocaleKey), QStringLiteral("en")));
        ThemeController theme(store);
        theme.load();
        QCOMPARE(theme.themeMode(), ThemeMode::Light);
        QCOMPARE(theme.fontScale(), 0.9);
        QCOMPARE(theme.locale(), u"en"_qs);

        QVERIFY(store.setString(QString::fromLatin1(ThemeController::kThemeModeKey), QStringLiteral("sepia")));
        // 5.0 would become 1.15 if it were snapped; the expected 1.0 shows that it is treated as
        // invalid.
        QVERIFY(store.setDouble(QString::fromLatin1(ThemeController::kFontScaleKey), 5.0));
        QVERIFY(store.setString(QString::fromLatin1(ThemeController::kLocaleKey), QStringLiteral("fr")));
        theme.load();
        QCOMPARE(theme.themeMode(), ThemeMode::Dark);
        QCOMPARE(theme.fontScale(), 1.0);
        QCOMPARE(theme.locale(), u"zh"_qs);
        QCOMPARE(AppStrings::language(), u"zh"_qs);
    }

    // Every setter stores at once; a new store and controller on the same
    // file read it all back.
    void persistenceRoundTrip()
    {
        {
            PreferenceStore store(m_path);
            ThemeController theme(store);
            theme.load();
            // Created after load() so that its signal is not counted; the three expected ones come
            // from the three setters.
            QSignalSpy changed(&theme, &ThemeController::changed);
            theme.setThemeMode(ThemeMode::Light);
            theme.setFontScale(1.1);
            theme.setLocale(QStringLiteral("en"));
            QCOMPARE(changed.count(), 3);
            QCOMPARE(theme.themeMode(), ThemeMode::Light);
            QCOMPARE(theme.fontScale(), 1.15);
            QCOMPARE(theme.locale(), u"en"_qs);
        }
        PreferenceStore store(m_path);
        QCOMPARE(store.getString(QString::fromLatin1(ThemeController::kThemeModeKey)), u"light"_qs);
        // The font scale is stored as passed and snapped again when loaded.
        QCOMPARE(store.getDouble(QString::fromLatin1(ThemeController::kFontScaleKey)), 1.1);
        QCOMPARE(store.getString(QString::fromLatin1(ThemeController::kLocaleKey)), u"en"_qs);

        // Back to Chinese, so that the English text checked below can only come from
        // reloaded.load().
        AppStrings::setLanguage(QStringLiteral("zh"));
        ThemeController reloaded(store);
        reloaded.load();
        QCOMPARE(reloaded.themeMode(), ThemeMode::Light);
        QCOMPARE(reloaded.fontScale(), 1.15);
        QCOMPARE(reloaded.locale(), u"en"_qs);
        QCOMPARE(AppStrings::s(QStringLiteral("settings.themeLight")), u"Light"_qs);

        reloaded.setThemeMode(ThemeMode::System);
        // A further controller on the same store, without reopening the file, must see the mode
        // that was just set.
        ThemeController third(store);
        third.load();
        QCOMPARE(third.themeMode(), ThemeMode::System);
        QCOMPARE(store.getString(QString::fromLatin1(ThemeController::kThemeModeKey)), u"system"_qs);
    }

    // A setter given the current value (after snapping) neither notifies nor writes.
    void unchangedValuesAreIgnored()
    {
        PreferenceStore store(m_path);
        ThemeController theme(store);
        QSignalSpy changed(&theme, &ThemeController::changed);
        theme.setThemeMode(ThemeMode::Dark);
        // 1.02 snaps to 1.0, the current scale, so the comparison has to be made after snapping.
        theme.setFontScale(1.02);
        theme.setLocale(QStringLiteral("zh"));
        QCOMPARE(changed.count(), 0);
        // init() removed the file, so its absence proves that none of the three setters wrote.
        QVERIFY(!QFile::exists(m_path));

        theme.setFontScale(1.15);
        theme.setFontScale(1.12); // snaps to 1.15 again
        QCOMPARE(changed.count(), 1);
        // Setters store the value as passed, so a second write would have left 1.12 here.
        QCOMPARE(store.getDouble(QString::fromLatin1(ThemeController::kFontScaleKey)), 1.15);
    }

    // Listeners of changed() already see the new language in the string table.
    void languageSwitchesBeforeNotifying()
    {
        PreferenceStore store(m_path);
        ThemeController theme(store);
        QString seen;
        // The connection is direct within one thread, so the lambda runs inside setLocale() and
        // `seen` can be checked as soon as that returns.
        connect(&theme, &ThemeController::changed, this,
                [&] { seen = AppStrings::s(QStringLiteral("settings.themeDark")); });
        theme.setLocale(QStringLiteral("en"));
        QCOMPARE(seen, u"Dark"_qs);
        theme.setLocale(QStringLiteral("zh"));
        QCOMPARE(seen, u"深色"_qs);
    }

    void paletteFor_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<bool>("dark");
        // For the two fixed modes the platform value is the opposite of the expected result, so a
        // palette that followed the platform would fail. Only System may follow it.
        QTest::newRow("light") << ThemeMode::Light << true << false;
        QTest::newRow("dark") << ThemeMode::Dark << false << true;
        QTest::newRow("system, platform dark") << ThemeMode::System << true << true;
        QTest::newRow("system, platform light") << ThemeMode::System << false << false;
    }
    void paletteFor()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(bool, platformDark);
        QFETCH(bool, dark);
        QCOMPARE(AppTheme::paletteFor(mode, platformDark).isDark(), dark);
    }

    void currentPalette()
    {
        // Relies on init() having installed the dark palette.
        QVERIFY(AppTheme::isDark());
        QCOMPARE(AppTheme::chatBubbleOut(), QRgb(0xFF146C43));
        QCOMPARE(AppTheme::textPrimary(), QRgb(0xFFF3F3F3));
        QCOMPARE(AppTheme::cardRadius(), 12.0);

        // Light mode is paired with a dark platform here, and the result must still be the light
        // palette.
        AppTheme::setCurrent(AppTheme::paletteFor(ThemeMode::Light, true));
        QVERIFY(!AppTheme::isDark());
        QCOMPARE(AppTheme::chatBubbleOut(), QRgb(0xFF9DF29F));
        QCOMPARE(AppTheme::chatDivider(), QRgb(0xFFD9D9D9));
        QCOMPARE(AppTheme::sysTipBg(), QRgb(0x1F000000));
        QCOMPARE(AppTheme::dialogRadius(), 8.0);

        QCOMPARE(AppTheme::textPrimary(), QRgb(0xFF1A1A1A));
        QCOMPARE(AppTheme::textSecondary(), QRgb(0xFF5E5E5E));
        QCOMPARE(AppTheme::textPreview(), QRgb(0xFF5E5E5E));
    }

    // Alpha-first colours keep their alpha.
    void darkTranslucentTokens()
    {
        const AppPalette &dark = AppPalette::dark();
        // QRgb is laid out as 0xAARRGGBB and qAlpha() reads the top byte: 0x14 is 20 of 255, about
        // 8 percent opaque. A colour given with its alpha last would put another channel there.
        QCOMPARE(qAlpha(dark.chatDivider), 0x14);
        QCOMPARE(qAlpha(dark.dangerBg), 0x26);
        // Checking red as well shows that the remaining channels did not shift.
        QCOMPARE(qRed(dark.dangerBg), 0xFA);
        QCOMPARE(dark.listRowSep, QRgb(0x0AFFFFFF));
    }
};

QV_TEST_GUILESS_MAIN(TestThemeController)

} // namespace tst_theme_controller

#include "tst_theme_controller.moc"
