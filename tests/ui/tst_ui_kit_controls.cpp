// The kit's shared controls: the search field's clear button and busy ring,
// the icon button's fills and icon colours, a styled button's box and fills, the spinner's part-done arc, and
// the toast over an area, and the check boxes' marks in both themes.
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyleOptionButton>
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

    // A styled button paints its box inside its margins, with its border; while
    // disabled it takes the style's disabled fill whole, or fades without one.
    void styledButtonPaintsItsBoxAndDisabledFill()
    {
        AppButton::Style style;
        style.fill = fixedColor(0xFF0000FF);
        style.foreground = fixedColor(0xFFFFFFFF);
        style.border = fixedColor(0xFF00FF00);
        style.radius = 4;
        style.margins = QMargins(10, 6, 10, 8);
        AppButton button(style, [] { return QString(); });
        button.resize(120, 50);
        const auto shot = [&button] {
            QImage image(120, 50, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QCOMPARE(button.boxRect(), QRect(10, 6, 100, 36));
        QCOMPARE(button.sizeHint().height(), std::max(QFontMetrics(button.font()).height() + 16, 36) + 14);
        QImage image = shot();
        QCOMPARE(qAlpha(image.pixel(5, 25)), 0);     // the margin stays clear
        QCOMPARE(image.pixel(60, 25), 0xFF0000FFu);  // the fill
        QCOMPARE(image.pixel(10, 25), 0xFF00FF00u);  // the border
        button.setEnabled(false);
        const int faded = qAlpha(shot().pixel(60, 25)); // 45 %
        QVERIFY(faded > 105 && faded < 125);
        button.setDisabledBackground(fixedColor(0xFFCCCCCC));
        QCOMPARE(shot().pixel(60, 25), 0xFFCCCCCCu);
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

    // The mark of a check box, checked or not, stands out from the surface
    // it is drawn on (3:1, as for any control's outline) in both themes; the
    // platform style's outline was all but invisible on the dark surfaces.
    void checkBoxMarkReadsInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        for (const bool dark : {false, true})
            for (const bool checked : {false, true})
                QTest::addRow("%s %s", dark ? "dark" : "light", checked ? "checked" : "unchecked") << dark << checked;
    }
    void checkBoxMarkReadsInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        ThemeLook::instance().apply(dark ? ThemeMode::Dark : ThemeMode::Light, 1.0, QStringLiteral("en"));
        QCheckBox box(QStringLiteral("x"));
        box.setChecked(checked);
        box.resize(box.sizeHint());
        const QImage image = box.grab().toImage();
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect mark = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        const QRgb surface = box.palette().color(QPalette::Window).rgb();
        double strongest = 1;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                strongest = std::max(strongest, legibility::contrastRatio(image.pixel(x, y), surface));
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
        QVERIFY2(strongest >= 3.0, qPrintable(QString::number(strongest)));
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

    // A snack bar with room to spare shows its whole text, and a toast all
    // its lines: a box measured in whole pixels was a fraction too narrow and
    // "Seat requested; waiting for the host" was drawn as "…for the h…".
    void snackBarAndToastShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("seat") << "Seat requested; waiting for the host";
        QTest::newRow("meeting") << "Meeting not found. Check the meeting ID";
        QTest::newRow("invite") << "已邀请 1 位好友加入会议";
        QTest::newRow("long") << "Code sent. Check your inbox and enter the six digits within ten minutes";
    }
    void snackBarAndToastShowTheirWholeText()
    {
        QFETCH(QString, text);
        QWidget window;
        window.resize(1600, 900);
        window.show();
        auto *bar = AppSnackBar::show(&window, text);
        QVERIFY(bar);
        QCOMPARE(QFontMetrics(ThemeLook::font(13)).elidedText(text, Qt::ElideRight, bar->width() - 48), text);
        auto *toast = AppSnackBar::toast(&window, text);
        QVERIFY(toast);
        const QRect room = toast->rect().adjusted(16, 10, -16, -10);
        const QRect needed =
            QFontMetrics(ThemeLook::font(14)).boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, text);
        QVERIFY2(room.contains(needed), qPrintable(QStringLiteral("%1 in %2x%3").arg(text).arg(room.width()).arg(room.height())));
    }
};

QV_TEST_MAIN(TestUiKitControls)

} // namespace tst_ui_kit_controls

#include "tst_ui_kit_controls.moc"
