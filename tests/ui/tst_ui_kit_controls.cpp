// The kit's shared controls: the search field's clear button and busy ring,
// the icon button's fills and icon colours, the spinner's part-done arc, and
// the toast over an area.
#include "app/ui/app_icon_button.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QPushButton>
#include <QImage>
#include <QTest>

namespace tst_ui_kit_controls {

class TestUiKitControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().setPlatformDark(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }

    void searchFieldClearsAndTurnsWhileBusy()
    {
        AppSearchField field;
        field.resize(240, 36);
        auto *clear = new QPushButton;
        clear->setFixedSize(26, 26);
        field.setClearButton(clear);
        field.show();
        QVERIFY(!clear->isVisible());
        field.setText(QStringLiteral("abc"));
        QVERIFY(clear->isVisible());
        QVERIFY(clear->geometry().right() < field.width() && clear->geometry().left() > field.width() / 2);
        clear->click();
        QVERIFY(field.text().isEmpty());
        QVERIFY(!clear->isVisible());

        QVERIFY(!field.findChild<AppSpinner *>());
        field.setBusy(true);
        auto *ring = field.findChild<AppSpinner *>();
        QVERIFY(ring && ring->isVisible());
        field.setBusy(false);
        QVERIFY(!ring->isVisible());
    }

    // The resting fill is round; the icon takes the active colour while active,
    // fades while disabled and gives way to a ring while busy.
    void iconButtonPaintsFillAndIconStates()
    {
        AppIconButton button(QStringLiteral("close"), 20, QSize(40, 40));
        button.setColor(fixedColor(0xFF000000));
        button.setActiveColor(fixedColor(0xFFFF0000));
        button.setFill(fixedColor(0xFF0000FF));
        const auto shot = [&button] {
            QImage image(40, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QImage image = shot();
        QCOMPARE(image.pixel(20, 3), 0xFF0000FFu);   // the fill, inside the circle
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);       // outside it
        QCOMPARE(image.pixel(20, 20), 0xFF000000u);  // the icon's cross
        button.setActive(true);
        QCOMPARE(shot().pixel(20, 20), 0xFFFF0000u);
        button.setActive(false);
        button.setEnabled(false);
        const QRgb faded = shot().pixel(20, 20);
        QVERIFY(qBlue(faded) > 100 && qBlue(faded) < 255); // the fill shows through
        button.setEnabled(true);
        button.setBusy(true);
        QCOMPARE(shot().pixel(20, 20), 0xFF0000FFu); // a ring, no cross
    }

    // A quarter done is the arc from the top to the right, clockwise.
    void spinnerDrawsThePartDone()
    {
        AppSpinner spinner(40, 4, fixedColor(0xFF000000));
        spinner.setProgress(0.25);
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto inked = [&image](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
        QVERIFY(inked(20 + 13, 20 - 13)); // upper right, on the ring
        QVERIFY(!inked(20 - 13, 20 - 13)); // upper left
        QVERIFY(!inked(20 - 13, 20 + 13)); // lower left
        spinner.setProgress(std::nullopt);
        image.fill(Qt::transparent);
        spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(inked(20 - 13, 20 + 13)); // turning: three quarters of the ring
    }

    void toastReplacesTheOneShowingOnItsArea()
    {
        QWidget window;
        window.resize(400, 800);
        auto *area = new QWidget(&window);
        area->setGeometry(0, 0, 400, 800);
        window.show();
        AppSnackBar::toast(area, QStringLiteral("first"));
        auto *second = AppSnackBar::toast(area, QStringLiteral("second"));
        auto *bar = AppSnackBar::show(area, QStringLiteral("bar"));
        QTRY_COMPARE(area->findChildren<AppSnackBar *>().size(), 1);
        QCOMPARE(area->findChild<AppSnackBar *>()->text(), QStringLiteral("second"));
        QVERIFY(qAbs(second->geometry().center().y() - 600) <= 1); // at three quarters of the area
        QCOMPARE(bar->parentWidget(), &window); // the snack bar sits on the window
    }
};

QV_TEST_MAIN(TestUiKitControls)

} // namespace tst_ui_kit_controls

#include "tst_ui_kit_controls.moc"
