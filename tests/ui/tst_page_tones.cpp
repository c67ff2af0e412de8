// The colour tables of the pages with a look of their own (login, call window,
// rooms and their sheets, DApp browser chrome, DApp pages): each text role reads 4.5:1 on the
// fills it is drawn on, in both themes, and the tables follow the theme.

#include "app/core/theme/app_theme.h"
#include "app/ui/dapp_theme.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"

#include <QColor>
#include <QTest>

#include <cmath>
#include <functional>

namespace tst_page_tones {

namespace {

// `top` drawn over the opaque `base`.
QRgb over(QRgb base, QRgb top)
{
    // The result is always opaque, since qRgb() sets full alpha and the base's own alpha is
    // ignored. Black at alpha 128 over white gives 255 * 127 / 255 = 127 per channel, and an
    // opaque top comes back unchanged, so the test can pass every pair through here whether or not
    // it is translucent.
    const double a = qAlpha(top) / 255.0;
    const auto mix = [a](int b, int t) { return int(std::lround(b * (1 - a) + t * a)); };
    return qRgb(mix(qRed(base), qRed(top)), mix(qGreen(base), qGreen(top)), mix(qBlue(base), qBlue(top)));
}

using Role = std::function<QRgb()>;
using legibility::contrastRatio;
using legibility::luminance;

} // namespace

class TestPageTones : public QObject
{
    Q_OBJECT
private slots:
    // Colours are read straight after apply(), with no wait for a transition.
    void initTestCase() { ThemeLook::setAnimationsEnabled(false); }

    void textsReadOnTheirFills_data()
    {
        // The columns hold functions, not colours: the rows are built once, before the test picks
        // a theme, and each role is called again after every apply(). Storing the QRgb here would
        // measure one theme twice.
        QTest::addColumn<Role>("ink");
        QTest::addColumn<Role>("fill");
        QTest::addColumn<Role>("behind"); // what a translucent fill or ink is drawn over
        const Role loginPage = &LoginTone::pageBackground;
        const Role roomPage = &RoomTone::page;
        const Role browserPage = &BrowserTone::page;
        // The Role parameters turn the plain function pointers into the exact type the columns
        // were declared with, which streaming into a row requires.
        const auto row = [](const char *name, Role ink, Role fill, Role behind) {
            QTest::newRow(name) << ink << fill << behind;
        };
        row("login strong on page", &LoginTone::textStrong, loginPage, loginPage);
        row("login muted on page", &LoginTone::textMuted, loginPage, loginPage);
        row("login muted on card", &LoginTone::textMuted, &LoginTone::surface, loginPage);
        row("login muted on field", &LoginTone::textMuted, &LoginTone::fieldFill, loginPage);
        row("login link on card", &LoginTone::accent, &LoginTone::surface, loginPage);
        row("login success on card", &LoginTone::success, &LoginTone::surface, loginPage);
        // The banner lies on the card, so its fill is mixed over the surface and not over the
        // page.
        row("login error in banner", &LoginTone::danger, &LoginTone::dangerSoft, &LoginTone::surface);
        row("login tab label", &LoginTone::halventoSelected, &LoginTone::raised, loginPage);
        row("login submit label", &LoginTone::onButton, &LoginTone::button, loginPage);
        row("call name", &CallTone::text, &CallTone::page, &CallTone::page);
        row("call state", &CallTone::textDim, &CallTone::page, &CallTone::page);
        row("call notice", &CallTone::notice, &CallTone::page, &CallTone::page);
        // The scrim is measured over the call window's video background, the colour behind it when
        // no picture is drawn.
        row("call label over video", &CallTone::text, &CallTone::videoScrim, &CallTone::videoBg);
        row("room text on panel", &RoomTone::text, &RoomTone::panel, roomPage);
        row("room muted on page", &RoomTone::muted, roomPage, roomPage);
        row("room muted on surface", &RoomTone::muted, &RoomTone::surface, roomPage);
        row("room system line", &RoomTone::faint, roomPage, roomPage);
        row("room own chat name", &RoomTone::chatOwnName, &RoomTone::chatOwnBg, roomPage);
        row("room chat name", &RoomTone::chatOtherName, &RoomTone::chatOtherBg, roomPage);
        row("room gift line", &RoomTone::gold, &RoomTone::chatGiftBg, roomPage);
        // The sheets take their background from the app's dialog card, so a change to that
        // AppTheme colour can fail these rows without any RoomSheetTone change.
        const Role dialog = &AppTheme::dialogCardBg;
        row("room sheet gold", &RoomSheetTone::gold, dialog, dialog);
        row("room sheet danger", &RoomSheetTone::danger, dialog, dialog);
        row("room sheet chip on accent", &RoomSheetTone::onAccent, &AppTheme::accent, dialog);
        // One ink serves three rank fills, so changing onRank has to satisfy all three rows.
        row("rank 1 number", &RoomSheetTone::onRank, &RoomSheetTone::rank1, dialog);
        row("rank 2 number", &RoomSheetTone::onRank, &RoomSheetTone::rank2, dialog);
        row("rank 3 number", &RoomSheetTone::onRank, &RoomSheetTone::rank3, dialog);
        row("browser title", &BrowserTone::title, browserPage, browserPage);
        row("browser provider", &BrowserTone::muted, browserPage, browserPage);
        row("browser tile label", &BrowserTone::tileText, browserPage, browserPage);
        row("browser unloaded tab", &BrowserTone::placeholder, browserPage, browserPage);
        row("browser tab count", &BrowserTone::tabCount, browserPage, browserPage);
        row("dapp error", &DappTheme::error, &DappTheme::panel, &DappTheme::bg);
        row("dapp consent label", &DappTheme::onFill, &DappTheme::consentFill, &DappTheme::panel);
        row("dapp button label", &DappTheme::onFill, &DappTheme::buttonFill, &DappTheme::panel);
        row("dapp idle button label", &DappTheme::onFill, &DappTheme::buttonIdle, &DappTheme::panel);
    }

    void textsReadOnTheirFills()
    {
        QFETCH(Role, ink);
        QFETCH(Role, fill);
        QFETCH(Role, behind);
        // Both themes run inside one row, and QFAIL returns from the function: a pair that fails
        // in light is not measured in dark until the light value is fixed.
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            ThemeLook::instance().apply(mode, 1.0, QStringLiteral("en"));
            // The order matters. The fill is flattened first and the ink is then laid over that
            // result, so contrastRatio() compares two opaque colours. With white behind, a black
            // fill at alpha 128 gives 127 per channel, and a white ink at alpha 128 over it gives
            // 191, not 255.
            const QRgb background = over(behind(), fill());
            const double ratio = contrastRatio(over(background, ink()), background);
            // The unrounded ratio is compared, so 4.496 fails although the message prints it as
            // 4.50.
            if (ratio < 4.5)
                QFAIL(qPrintable(QStringLiteral("%1:1 in the %2 theme")
                                     .arg(ratio, 0, 'f', 2)
                                     .arg(mode == ThemeMode::Dark ? u"dark" : u"light")));
        }
    }

    // Light pages turn dark with the theme; the call window and the rooms stay
    // dark stages in both.
    void tablesFollowTheTheme()
    {
        // The light values are copied before the switch, because the same functions return the
        // dark table's colours after the second apply().
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        const QRgb loginLight = LoginTone::pageBackground(), browserLight = BrowserTone::page();
        const QRgb callLight = CallTone::page(), roomLight = RoomTone::page();
        ThemeLook::instance().apply(ThemeMode::Dark, 1.0, QStringLiteral("en"));
        // Bounds instead of exact colours let a shade be adjusted while the page still has to
        // change from clearly light to nearly black.
        QVERIFY(luminance(loginLight) > 0.8 && luminance(LoginTone::pageBackground()) < 0.05);
        QVERIFY(luminance(browserLight) > 0.8 && luminance(BrowserTone::page()) < 0.05);
        // Equality shows that the theme does not reach these pages, but a page that is light in
        // both themes would pass it too. The luminance check below adds that the call window is
        // dark.
        QCOMPARE(CallTone::page(), callLight);
        QCOMPARE(RoomTone::page(), roomLight);
        QVERIFY(luminance(CallTone::page()) < 0.05);
    }
};

QV_TEST_MAIN(TestPageTones)

} // namespace tst_page_tones

#include "tst_page_tones.moc"
