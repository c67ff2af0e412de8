// The kit's widgets: confirm dialog answers, switch rules, and the theme look
// reaching every open window.
#include "app/core/l10n/app_strings.h"
#include "app/core/theme/theme_controller.h"
#include "app/ui/app_button.h"
#include "app/ui/app_confirm_dialog.h"
#include "app/ui/app_label.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_switch.h"
#include "app/ui/theme_look.h"
#include "platform/preference_store.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace tst_ui_kit {

namespace {

// A button that paints nothing of its own, to hold a label.
class BareButton : public QAbstractButton
{
protected:
    // QAbstractButton leaves paintEvent() pure virtual, so an override is needed before the class
    // can be instantiated.
    void paintEvent(QPaintEvent *) override {}
};

// Counts paint events, so a test can tell that a window was redrawn without looking at its pixels.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// The outer optional tells whether the dialog has answered, the inner one what it answered: a
// dismissal sets the outer value and leaves the inner one empty. The coroutine writes through out
// when it resumes, so the caller's variable has to outlive the dialog.
QCoro::Task<void> ask(QWidget *window, AppConfirmOptions options, std::optional<std::optional<bool>> *out)
{
    *out = co_await showAppConfirmDialog(window, QStringLiteral("Title"), QStringLiteral("Message"), options);
}

} // namespace

// The tests share the ThemeLook singleton, and a theme or language applied by one stays in force
// for the next. They run in declaration order, so a test that depends on either has to set it or
// rely on what ran before.
class TestUiKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A known start: light platform, light mode, English. The default label test compares
        // English words and relies on this.
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }

    void confirmDialogAnswers_data()
    {
        QTest::addColumn<QString>("action");
        // Three outcomes: true for confirm, false for a refusal, empty for a dismissal. The close
        // button counts as a refusal like cancel, while Escape and a click outside give no answer.
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("confirm") << "confirm" << std::optional<bool>(true);
        QTest::newRow("cancel") << "cancel" << std::optional<bool>(false);
        QTest::newRow("close button") << "close" << std::optional<bool>(false);
        QTest::newRow("click outside") << "outside" << std::optional<bool>();
        QTest::newRow("escape") << "escape" << std::optional<bool>();
    }
    void confirmDialogAnswers()
    {
        QFETCH(QString, action);
        QFETCH(std::optional<bool>, expected);

        QWidget window;
        window.resize(600, 400);
        window.show();
        AppConfirmOptions options;
        // The keys end up as object names, which is how findChild() locates the dialog and its
        // button below.
        options.dialogKey = QStringLiteral("test-dialog");
        options.confirmKey = QStringLiteral("test-confirm");
        options.tone = AppConfirmTone::Danger;

        std::optional<std::optional<bool>> answer;
        // The dialog is looked up right after this call with no event loop turn between, so it has
        // to be open by the time the coroutine first suspends.
        auto task = ask(&window, options, &answer);

        auto *dialog = window.findChild<AppConfirmDialog *>(QStringLiteral("test-dialog"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The card keeps within 360..420 and is centred.
        QVERIFY(dialog->width() >= 360 && dialog->width() <= 420);
        // Only the horizontal centre is compared. The window's is 299 (0 to 599, halved and
        // rounded down); a 420 wide card spans 90 to 509, which also gives 299.
        QCOMPARE(dialog->geometry().center().x(), window.rect().center().x());
        QVERIFY(window.findChild<QAbstractButton *>(QStringLiteral("test-confirm")));

        // The outside click at (5, 5) misses the card, whose left edge is at 90 or further right
        // in this 600 wide window. Escape goes to the overlay, not to the card.
        if (action == u"confirm")
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (action == u"cancel")
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else if (action == u"close")
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        else if (action == u"outside")
            QTest::mouseClick(dialog->overlay(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(dialog->overlay(), Qt::Key_Escape);

        // The answer arrives when the coroutine resumes, which may need the event loop. Waiting on
        // the outer optional lets the dismissal rows finish too, as their inner value stays empty.
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        // The dialog and its barrier are gone.
        QTRY_VERIFY(!window.findChild<AppOverlay *>());
    }

    void confirmDialogClickInsideCardKeepsIt()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        auto *dialog = AppConfirmDialog::open(&window, QStringLiteral("T"), QStringLiteral("M"), {});
        QSignalSpy finished(dialog, &AppConfirmDialog::finished);
        // The click is sent to the overlay itself, at the card's centre, so the overlay has to
        // judge by position and not by which widget received the event.
        QTest::mouseClick(dialog->overlay(), Qt::LeftButton, {}, dialog->geometry().center());
        QCOMPARE(finished.size(), 0);
        // The pointer is used again after this call, so finish() must not delete the dialog on the
        // spot. The second call has to stay silent, or a waiting caller would be answered twice.
        dialog->finish(true);
        QCOMPARE(finished.size(), 1);
        dialog->finish(false); // answered once only
        QCOMPARE(finished.size(), 1);
    }

    void confirmDialogDefaultLabels()
    {
        QWidget window;
        window.resize(600, 400);
        auto *dialog = AppConfirmDialog::open(&window, QStringLiteral("T"), QStringLiteral("M"), {});
        // The options carry no labels, so these are the defaults in the language in force. The
        // window is never shown: the texts are set as soon as the dialog opens.
        QCOMPARE(dialog->cancelButton()->labelText(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->confirmButton()->labelText(), QStringLiteral("OK"));
        dialog->finish(std::nullopt);
    }

    void switchRules_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("input");
        // The number of callbacks expected from one input. The disabled rows build the switch
        // without a callback.
        QTest::addColumn<int>("calls");
        QTest::newRow("click") << true << "click" << 1;
        QTest::newRow("space") << true << "space" << 1;
        QTest::newRow("enter") << true << "enter" << 1;
        QTest::newRow("return") << true << "return" << 1;
        QTest::newRow("other key") << true << "a" << 0;
        QTest::newRow("disabled click") << false << "click" << 0;
        QTest::newRow("disabled space") << false << "space" << 0;
        QTest::newRow("disabled enter") << false << "enter" << 0;
    }
    void switchRules()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, input);
        QFETCH(int, calls);

        QWidget window;
        QList<bool> seen;
        // There is no separate enabled flag: an empty callback is what disables the switch. Both
        // branches name the type because the conditional operator cannot combine a lambda with an
        // empty OnChanged by itself.
        auto *toggle = new AppSwitch(false, enabled ? AppSwitch::OnChanged([&](bool v) { seen << v; })
                                                    : AppSwitch::OnChanged(), &window);
        window.show();
        QApplication::setActiveWindow(&window);
        toggle->setFocus();
        if (input == u"click")
            QTest::mouseClick(toggle, Qt::LeftButton);
        else if (input == u"space")
            QTest::keyClick(toggle, Qt::Key_Space);
        else if (input == u"enter")
            QTest::keyClick(toggle, Qt::Key_Enter);
        else if (input == u"return")
            QTest::keyClick(toggle, Qt::Key_Return);
        else
            QTest::keyClick(toggle, Qt::Key_A);
        QCOMPARE(seen.size(), calls);
        if (calls)
            QCOMPARE(seen.first(), true); // the opposite of the value
        // The owner holds the value: nothing moved by itself.
        QCOMPARE(toggle->value(), false);
        // Input only reports the wanted value: the callback got true, yet the value stays false
        // and the knob stays at 0.0 until the owner calls setValue().
        QCOMPARE(toggle->knobPosition(), 0.0);
        QCOMPARE(toggle->opacity(), enabled ? 1.0 : 0.45);
        QCOMPARE(toggle->cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    void switchFollowsValueAndEnabling()
    {
        QWidget window;
        auto *toggle = new AppSwitch(false, {}, &window);
        window.show();
        // The switch starts disabled, having no callback, but still takes a value from its owner.
        // The knob is at 1.0 at once because initTestCase() turned animations off.
        toggle->setValue(true);
        QCOMPARE(toggle->knobPosition(), 1.0);
        // Giving it a callback later enables it and restores full opacity.
        toggle->setOnChanged([](bool) {});
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->opacity(), 1.0);
        QVERIFY(toggle->isCheckable()); // accessibility sees a toggle with its state
        QVERIFY(toggle->isChecked());
    }

    // A change of mode, font scale or language through any window's controller
    // reaches every open window at once.
    void themeChangeRepaintsEveryWindow()
    {
        // Declared first so that it is destroyed last, after the stores and controllers working on
        // its file. Two stores on one path stand for two windows that share their preferences.
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(QStringLiteral("prefs.json")));
        PreferenceStore other(dir.filePath(QStringLiteral("prefs.json")));
        ThemeController main(store);
        ThemeController secondary(other);
        main.load();
        secondary.load();
        ThemeLook::instance().attach(&main);
        ThemeLook::instance().attach(&secondary);
        // A fixed start, set before the spy exists so that these calls are not counted.
        main.setLocale(QStringLiteral("en"));
        main.setThemeMode(ThemeMode::Light);
        main.setFontScale(1.0);

        PaintCounter first;
        first.resize(100, 100);
        first.show();
        PaintCounter second;
        second.resize(100, 100);
        second.show();
        // The label is given a key instead of a text, so it can look its words up again when the
        // language changes. Its text, font and palette are read below, not its pixels.
        auto *label = AppLabel::key(QStringLiteral("common.cancel"), TextLook{13, 400, &AppTheme::textPrimary}, &second);
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QCOMPARE(label->text(), QStringLiteral("Cancel"));
        const int fontBefore = label->font().pixelSize();
        // Paints still pending from the first showing are delivered before the counters go to
        // zero; otherwise they could pass for the repaint the theme change must cause.
        QApplication::processEvents();
        first.paints = second.paints = 0;

        QSignalSpy changed(&ThemeLook::instance(), &ThemeLook::changed);
        main.setThemeMode(ThemeMode::Dark);
        // The signal and the new palette are there as soon as the setter returns, while painting
        // waits for the event loop, hence the retrying checks that follow.
        QCOMPARE(changed.size(), 1);
        QVERIFY(AppTheme::isDark());
        QTRY_VERIFY(first.paints > 0);
        QTRY_VERIFY(second.paints > 0);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor::fromRgba(AppPalette::dark().textPrimary));
        // The other window's controller follows the shared preferences.
        QTRY_COMPARE(secondary.themeMode(), ThemeMode::Dark);

        main.setFontScale(1.15);
        // Scaled from the measured size and rounded to whole pixels: 13 becomes 14.95, so 15.
        QCOMPARE(label->font().pixelSize(), qRound(fontBefore * 1.15));
        main.setLocale(QStringLiteral("zh"));
        QCOMPARE(label->text(), AppStrings::text(QStringLiteral("zh"), QStringLiteral("common.cancel")));
        // The second controller learns of changes through the shared preferences, which takes
        // event loop time, so its values are waited for.
        QTRY_COMPARE(secondary.locale(), QStringLiteral("zh"));
        QTRY_COMPARE(secondary.fontScale(), 1.15);

        // Changes through the secondary window come back to the main one.
        secondary.setThemeMode(ThemeMode::Light);
        // The look changes at once whichever controller made the change; the main controller's own
        // mode catches up afterwards.
        QVERIFY(!AppTheme::isDark());
        QTRY_COMPARE(main.themeMode(), ThemeMode::Light);
        QCoreApplication::processEvents();
        // The four are dark, font scale, zh and light again. A controller that announced a value
        // it had merely picked up from the other would add a fifth, and the processEvents() above
        // gives a late one time to show.
        QCOMPARE(changed.size(), 4); // no echo between the controllers
    }

    // A label placed in a button (whose children inherit the button's
    // background role and so would paint with ButtonText) keeps its own colour,
    // laid out as plain or as rich text.
    void labelInsideButtonKeepsItsColour_data()
    {
        QTest::addColumn<qreal>("lineHeight");
        // Written as qreal because the value's type has to match the column's; a plain 0 would be
        // an int.
        QTest::newRow("plain text") << qreal(0);
        QTest::newRow("rich text (line height)") << qreal(1.6);
    }

    void labelInsideButtonKeepsItsColour()
    {
        QFETCH(qreal, lineHeight);
        const QRgb red = 0xFFE02020;
        BareButton button;
        button.resize(200, 60);
        auto *label = AppLabel::plain(QStringLiteral("HHMMHH"), TextLook{20, 700, fixedColor(red), lineHeight}, &button);
        label->setAutoFillBackground(false);
        // No layout sizes the label here, so it takes its own preferred size before being grabbed.
        label->resize(label->sizeHint());
        const QImage image = label->grab().toImage();
        // Glyph cores in the label's colour, and nothing in the button's text
        // colour (the edges blend the label's colour into the background).
        const QColor buttonText = button.palette().color(QPalette::ButtonText);
        // A match means each channel differs by less than 8: for the red used here, 217 to 231 in
        // red and 25 to 39 in green and blue. Alpha is not compared.
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
        };
        int ours = 0;
        int buttons = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A fully transparent pixel reads as black, which near() would count as the
                // button's colour if its text is black, so only opaque pixels are judged.
                if (c.alpha() < 255)
                    continue;
                ours += near(c, QColor::fromRgba(red)) ? 1 : 0;
                buttons += near(c, buttonText) ? 1 : 0;
            }
        }
        // Both halves are needed: a label that painted nothing would also show no pixels in the
        // button's colour.
        QVERIFY2(ours > 0 && buttons == 0,
                 qPrintable(QStringLiteral("%1 pixels in the label's colour, %2 in the button's").arg(ours).arg(buttons)));
    }

    void systemModeFollowsPlatform()
    {
        ThemeLook &look = ThemeLook::instance();
        // The platform flag is set before apply(), so System mode resolves against the new value;
        // each direction is applied afresh.
        look.setPlatformDark(true);
        look.apply(ThemeMode::System, 1.0, QStringLiteral("en"));
        QVERIFY(AppTheme::isDark());
        look.setPlatformDark(false);
        look.apply(ThemeMode::System, 1.0, QStringLiteral("en"));
        QVERIFY(!AppTheme::isDark());
        // An exact colour from the light table shows that the colours changed too, not just the
        // isDark() flag.
        QCOMPARE(AppTheme::chatBubbleOut(), QRgb(0xFF9DF29F));
    }
};

QV_TEST_MAIN(TestUiKit)

} // namespace tst_ui_kit

#include "tst_ui_kit.moc"
