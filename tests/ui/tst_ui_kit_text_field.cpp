// The kit's text fields: the error line shows and clears without moving what
// sits below, a password hides its text until the eye shows it, an area keeps
// several lines, cuts at its limit and lets Tab move on, and Enter submits.
#include "app/ui/app_icon_button.h"
#include "app/ui/app_text_field.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace tst_ui_kit_text_field {

namespace {

// Pixels of `color` (close to it) in `area` of the widget's rendering.
int pixelsOf(QWidget *w, const QRect &area, QColor color)
{
    // Renders the widget itself instead of reading the screen, so windows lying over it do not
    // matter.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal dpr = image.devicePixelRatio();
    int count = 0;
    // The area is in logical pixels and the image in device pixels. At a ratio of 2, rows 10 to 19
    // become 20 to 39; the +1 is needed because QRect::bottom() is the last row inside. The image
    // bounds cut off an area that reaches too far.
    for (int y = int(area.top() * dpr); y < int((area.bottom() + 1) * dpr) && y < image.height(); ++y)
        for (int x = int(area.left() * dpr); x < int((area.right() + 1) * dpr) && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may differ by up to 39, so a red value of 200 accepts 161 to 239. This
            // lets in text edges that are only slightly blended with the background.
            if (qAbs(c.red() - color.red()) < 40 && qAbs(c.green() - color.green()) < 40
                && qAbs(c.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

} // namespace

// The tests build real widgets, drive them with calls or simulated keys, and read back text,
// geometry, signals and, for the error line, drawn pixels. The look is set once for all of them,
// with animations off so that a change is complete when it is checked.
class TestUiKitTextField : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }

    void errorLineKeepsWhatIsBelow_data()
    {
        QTest::addColumn<bool>("area");
        QTest::newRow("line") << false;
        QTest::newRow("area") << true;
    }

    void errorLineKeepsWhatIsBelow()
    {
        QFETCH(bool, area);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        layout->setSpacing(0);
        AppTextFieldLook look;
        look.errorLine = true;
        // Held as a QWidget because the data row picks the type; setError() below is reached by
        // casting back according to the same flag.
        QWidget *field = nullptr;
        if (area) {
            auto *a = new AppTextArea(look);
            a->setLines(3);
            field = a;
        } else {
            field = new AppTextField(look);
        }
        layout->addWidget(field);
        auto *below = new QLabel(QStringLiteral("below"));
        layout->addWidget(below);
        layout->addStretch();
        page.resize(300, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Positions are taken only after the window is exposed, when the layout has placed its
        // items; earlier values would not be the final ones.
        const QRect fieldBefore = field->geometry();
        const QPoint belowBefore = below->pos();
        const QColor red = ThemeLook::color(&AppTheme::alertText);
        const int strip = look.errorLineHeight();
        QVERIFY(strip > 0);
        // The strip is the bottom part of the field's own height: a field 60 high with a strip of
        // 16 is searched from row 44 to row 59. The room is there before any error, which is why
        // showing one need not move the label.
        const QRect errorArea(0, field->height() - strip, field->width(), strip);
        // No red beforehand means that what is counted later comes from the error text.
        QCOMPARE(pixelsOf(field, errorArea, red), 0);

        const QString error = QStringLiteral("Enter a valid address");
        area ? static_cast<AppTextArea *>(field)->setError(error) : static_cast<AppTextField *>(field)->setError(error);
        // Handles posted layout requests and repaints, so a field that grew would have moved the
        // label by the time the geometry is compared.
        QApplication::processEvents();
        QVERIFY2(pixelsOf(field, errorArea, red) > 10, "the error is drawn under the box");
        QCOMPARE(field->geometry(), fieldBefore);
        QCOMPARE(below->pos(), belowBefore);
        QCOMPARE(field->accessibleDescription(), error);

        // Clearing has to remove the text and still keep its room, so the label's position is
        // compared once more.
        area ? static_cast<AppTextArea *>(field)->setError({}) : static_cast<AppTextField *>(field)->setError({});
        QApplication::processEvents();
        QCOMPARE(pixelsOf(field, errorArea, red), 0);
        QCOMPARE(below->pos(), belowBefore);
    }

    void passwordHidesUntilTheEyeShowsIt()
    {
        // The field is made without a parent, so the unique_ptr has to delete it. The second
        // argument decides whether there is an eye: with false, revealButton() returns null, as
        // the end of this test checks.
        AppTextField *field = AppTextField::password({}, true);
        std::unique_ptr<AppTextField> owner(field);
        field->resize(240, field->sizeHint().height());
        field->show();
        field->setText(QStringLiteral("secret1"));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        auto *eye = field->revealButton();
        QVERIFY(eye && eye->isVisible());
        QCOMPARE(eye->objectName(), QStringLiteral("password-eye"));
        // The eye must lie inside the field and in its right half.
        QVERIFY(eye->geometry().left() > field->width() / 2 && eye->geometry().right() < field->width());
        eye->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->iconName(), QStringLiteral("visibility_off"));
        eye->click();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Toggling changes only the echo mode; the typed text must survive both clicks.
        QCOMPARE(field->text(), QStringLiteral("secret1"));

        std::unique_ptr<AppTextField> plain(AppTextField::password({}, false));
        QCOMPARE(plain->echoMode(), QLineEdit::Password);
        QVERIFY(!plain->revealButton());
    }

    void areaKeepsLinesCutsAtItsLimitAndTabMovesOn()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *area = new AppTextArea;
        area->setLines(3);
        area->setMaxLength(10);
        auto *next = new AppTextField;
        layout->addWidget(area);
        layout->addWidget(next);
        page.show();
        // A widget has focus only in the active window, so the hasFocus() check below depends on
        // this.
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));

        const int lineHeight = area->fontMetrics().lineSpacing();
        // Three lines must fit, with less than two more lines' worth of frame and padding: at a
        // line spacing of 20 the height must be from 60 to 99.
        QVERIFY(area->height() >= 3 * lineHeight);
        QVERIFY(area->height() < 5 * lineHeight);

        area->setFocus();
        QTest::keyClicks(area, QStringLiteral("ab"));
        QTest::keyClick(area, Qt::Key_Return);
        // The line break counts towards the limit of 10: "ab" and the break use 3, so 7 of these
        // letters fit and "jkl" is dropped.
        QTest::keyClicks(area, QStringLiteral("cdefghijkl"));
        QCOMPARE(area->text(), QStringLiteral("ab\ncdefghi"));

        // In a plain multi-line editor Tab would insert a character; here it must hand the focus
        // to the next field.
        QTest::keyClick(area, Qt::Key_Tab);
        QTRY_VERIFY(next->hasFocus());
        QCOMPARE(area->text(), QStringLiteral("ab\ncdefghi"));
    }

    void enterSubmits()
    {
        // Key events are sent straight to the widget, so it need not be shown. Return and the
        // keypad's Enter are separate keys, and each must submit once.
        AppTextField line;
        QSignalSpy lineSubmitted(&line, &AppTextField::submitted);
        QTest::keyClick(&line, Qt::Key_Return);
        QTest::keyClick(&line, Qt::Key_Enter);
        QCOMPARE(lineSubmitted.count(), 2);

        AppTextArea area;
        QSignalSpy areaSubmitted(&area, &AppTextArea::submitted);
        // By default Return in an area breaks the line and submits nothing.
        QTest::keyClick(&area, Qt::Key_Return);
        QCOMPARE(areaSubmitted.count(), 0);
        QCOMPARE(area.text(), QStringLiteral("\n"));

        area.clear();
        // With this set, Return submits and Shift with Return breaks the line.
        area.setSubmitOnEnter(true);
        QTest::keyClicks(&area, QStringLiteral("a"));
        QTest::keyClick(&area, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&area, QStringLiteral("b"));
        QTest::keyClick(&area, Qt::Key_Return);
        QCOMPARE(areaSubmitted.count(), 1);
        // Three characters are "a", the break and "b", so the Return that submitted added no break
        // of its own. Which character stands for the break is left open.
        QCOMPARE(area.text().size(), 3);
        QVERIFY(area.text().startsWith(QLatin1Char('a')) && area.text().endsWith(QLatin1Char('b')));
    }
};

QV_TEST_MAIN(TestUiKitTextField)

} // namespace tst_ui_kit_text_field

#include "tst_ui_kit_text_field.moc"
