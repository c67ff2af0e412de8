// The kit's shared controls: the search field's clear button and busy ring,
// the icon button's fills and icon colours, a styled button's box, fills,
// states, cut label and link underline, a tab's indicator, the tap area's box,
// its fills by state, its content hook and checked look, its keyboard focus
// and keys, a holder's children clicking through, the focus rings shown
// only from the keyboard, Tab kept inside an
// open sheet, the keyboard left in a sheet's field by presses that take
// nothing, the spinner's
// part-done arc, the toast over an area, and the check boxes' marks in both
// themes.
#include "app/ui/app_button.h"
#include "app/ui/app_icon_button.h"
#include "app/ui/app_navigator.h"
#include "app/ui/app_overlay.h"
#include "app/ui/app_search_field.h"
#include "app/ui/app_sheet_layer.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/app_spinner.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"
#include "tools/uishots/legibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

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

    // Pressed, hovered and checked, a styled button paints the fills its style
    // names; a set disabled opacity fades it even over a disabled fill.
    void styledButtonTakesTheFillsOfItsStates()
    {
        AppButton::Style style;
        style.fill = fixedColor(0xFF000010);
        style.hoverFill = fixedColor(0xFF000020);
        style.pressedFill = fixedColor(0xFF000030);
        style.disabledFill = fixedColor(0xFF000040);
        style.disabledOpacity = 0.5;
        style.foreground = fixedColor(0xFFFFFFFF);
        AppButton button(style, [] { return QStringLiteral("Go"); });
        button.resize(100, 40);
        QCOMPARE(button.currentFill().rgba(), 0xFF000010u);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.currentFill().rgba(), 0xFF000020u);
        button.setDown(true);
        QCOMPARE(button.currentFill().rgba(), 0xFF000030u);
        button.setDown(false);
        button.setEnabled(false);
        QCOMPARE(button.currentFill().rgba(), 0xFF000040u);
        QImage image(100, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int alpha = qAlpha(image.pixel(4, 20));
        QVERIFY(alpha > 120 && alpha < 135);
        QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
        button.setEnabled(true);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);

        AppButton::Style checked = style;
        checked.fill = fixedColor(0xFF0000FF);
        checked.weight = 700;
        button.setCheckable(true);
        button.setCheckedStyle(checked);
        button.setChecked(true);
        QCOMPARE(button.currentFill().rgba(), 0xFF0000FFu);
        QCOMPARE(button.font().weight(), ThemeLook::font(14, 700).weight());
        button.setChecked(false);
        QCOMPARE(button.font().weight(), ThemeLook::font(14, 500).weight());
    }

    // A label wider than its box is cut with an ellipsis inside the box, not
    // drawn over the margins.
    void styledButtonCutsALongLabelInsideItsBox()
    {
        AppButton::Style style;
        style.foreground = fixedColor(0xFF000000);
        style.margins = QMargins(20, 0, 20, 0);
        AppButton button(style, [] { return QStringLiteral("A label far too long for this button"); });
        button.resize(120, 40);
        QImage image(120, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        bool inked = false;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                const bool ink = qAlpha(image.pixel(x, y)) > 0;
                QVERIFY2(!ink || (x >= 20 && x < 100), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                inked = inked || ink;
            }
        }
        QVERIFY(inked);
    }

    // A link (a text button whose style underlines it) draws a line under its
    // label; a plain text button does not.
    void linkUnderlinesItsLabel()
    {
        const auto widestInkRun = [](bool underline) {
            AppButton::Style style;
            style.foreground = fixedColor(0xFF000000);
            style.underline = underline;
            AppButton button(style, [] { return QStringLiteral("xxxxxxxx"); });
            button.resize(140, 40);
            QImage image(140, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int widest = 0;
            for (int y = 0; y < 40; ++y) {
                int run = 0;
                for (int x = 0; x < 140; ++x) {
                    run = qAlpha(image.pixel(x, y)) > 100 ? run + 1 : 0;
                    widest = std::max(widest, run);
                }
            }
            return widest;
        };
        const int text = QFontMetrics(ThemeLook::font(14, 500)).horizontalAdvance(QStringLiteral("xxxxxxxx"));
        QVERIFY(widestInkRun(true) >= text * 8 / 10);
        QVERIFY(widestInkRun(false) < text / 2);
    }

    // A tap area paints its box inside its margins (round with a negative
    // radius), with the fill of its state, and its content over it.
    void tapAreaPaintsTheBoxOfItsState()
    {
        struct Dot : AppTapArea
        {
            using AppTapArea::AppTapArea;
            void paintContent(QPainter &p) override { p.fillRect(QRectF(boxRect().center(), QSizeF(2, 2)), Qt::black); }
        };
        AppTapArea::Style style;
        style.fill = fixedColor(0xFF000010);
        style.hoverFill = fixedColor(0xFF000020);
        style.disabledFill = fixedColor(0xFF000040);
        style.radius = -1;
        style.margins = QMargins(10, 0, 10, 20);
        Dot area(style);
        area.resize(60, 60);
        const auto shot = [&area] {
            QImage image(60, 60, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            area.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QImage image = shot();
        QCOMPARE(image.pixel(30, 5), 0xFF000010u);    // inside the circle
        QCOMPARE(qAlpha(image.pixel(12, 2)), 0);       // its corner
        QCOMPARE(qAlpha(image.pixel(30, 50)), 0);      // the bottom margin
        QCOMPARE(image.pixel(30, 20), 0xFF000000u);    // the content, over the box
        QCOMPARE(area.cursor().shape(), Qt::PointingHandCursor);

        struct Case
        {
            const char *state;
            std::function<void()> enter;
            QRgb fill;
        };
        QEnterEvent enter(QPointF(30, 5), QPointF(30, 5), QPointF(30, 5));
        QEvent leave(QEvent::Leave);
        const Case cases[] = {
            {"hovered", [&] { QApplication::sendEvent(&area, &enter); }, 0xFF000020},
            // No pressed fill: the hovered one.
            {"pressed", [&] { area.setDown(true); }, 0xFF000020},
            {"left", [&] { area.setDown(false); QApplication::sendEvent(&area, &leave); }, 0xFF000010},
            {"disabled", [&] { QApplication::sendEvent(&area, &enter); area.setEnabled(false); }, 0xFF000040},
        };
        for (const Case &c : cases) {
            c.enter();
            QVERIFY2(area.currentFill().rgba() == c.fill, c.state);
            QVERIFY2(shot().pixel(30, 5) == c.fill, c.state);
        }
        QCOMPARE(area.cursor().shape(), Qt::ArrowCursor);

        // Focus from the keyboard shows the hovered look; a click's focus does not.
        area.setEnabled(true);
        QApplication::sendEvent(&area, &leave);
        QCOMPARE(area.currentFill().rgba(), 0xFF000010u);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier); // the person presses Tab
        QApplication::sendEvent(&area, &tab);
        QFocusEvent byTab(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&area, &byTab);
        QCOMPARE(area.currentFill().rgba(), 0xFF000020u);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&area, &out);
        QFocusEvent byClick(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(&area, &byClick);
        QCOMPARE(area.currentFill().rgba(), 0xFF000010u);

        // A content hook paints over the box as a subclass does.
        AppTapArea hooked(style);
        hooked.resize(60, 60);
        hooked.setContent([&hooked](QPainter &p) { p.fillRect(QRectF(hooked.boxRect().center(), QSizeF(2, 2)), Qt::black); });
        QImage hookedShot(60, 60, QImage::Format_ARGB32);
        hookedShot.fill(Qt::transparent);
        hooked.render(&hookedShot, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(hookedShot.pixel(30, 5), 0xFF000010u);
        QCOMPARE(hookedShot.pixel(30, 20), 0xFF000000u);
    }

    // Tab reaches a plain area, a subclass and a holder of child widgets in
    // turn, passing a disabled one; Space, Enter and Return click the focused
    // one. A holder with no hover look shows its keyboard focus as a ring; a
    // click's focus shows none.
    void tapAreasTakeTheKeyboard()
    {
        struct Tile : AppTapArea
        {
            using AppTapArea::AppTapArea;
            void paintContent(QPainter &) override {}
        };
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QStringList clicks;
        AppTapArea::Style filled;
        filled.fill = fixedColor(0xFF000010);
        filled.hoverFill = fixedColor(0xFF000020);
        auto *plain = new AppTapArea(filled, &window);
        auto *off = new AppTapArea(filled, &window);
        off->setEnabled(false);
        auto *tile = new Tile(filled, &window);
        auto *holder = AppTapArea::holder([&clicks] { clicks << QStringLiteral("holder"); }, &window);
        new QVBoxLayout(holder);
        holder->layout()->addWidget(new QLabel(QStringLiteral("row"), holder));
        QCOMPARE(holder->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        for (AppTapArea *area : {plain, off, static_cast<AppTapArea *>(tile), holder})
            layout->addWidget(area);
        connect(plain, &QAbstractButton::clicked, &window, [&clicks] { clicks << QStringLiteral("plain"); });
        connect(off, &QAbstractButton::clicked, &window, [&clicks] { clicks << QStringLiteral("off"); });
        connect(tile, &QAbstractButton::clicked, &window, [&clicks] { clicks << QStringLiteral("tile"); });
        window.resize(120, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();

        const struct
        {
            AppTapArea *area;
            Qt::Key key;
            const char *click;
        } steps[] = {{plain, Qt::Key_Space, "plain"}, {tile, Qt::Key_Return, "tile"}, {holder, Qt::Key_Enter, "holder"}};
        for (const auto &step : steps) {
            QTest::keyClick(&window, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), step.area);
            QVERIFY(step.area->hasKeyboardFocus());
            clicks.clear();
            QTest::keyClick(step.area, step.key);
            QCOMPARE(clicks, QStringList{QString::fromLatin1(step.click)});
        }

        const auto holderShot = [holder] {
            QImage image(holder->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            holder->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            return image;
        };
        const QRgb accent = AppTheme::accent();
        QCOMPARE(holderShot().pixel(holder->width() / 2, 1), accent); // the ring on its top edge
        holder->clearFocus();
        QTest::mouseClick(holder, Qt::LeftButton);
        QCOMPARE(clicks.last(), QStringLiteral("holder"));
        holder->setFocus(Qt::MouseFocusReason);
        QVERIFY(!holder->hasKeyboardFocus());
        QVERIFY(holderShot().pixel(holder->width() / 2, 1) != accent);
    }

    // A holder whose children click through takes a click that lands on
    // what it holds, on a child there before it said so and on one added
    // after; a label that takes the mouse (selectable text) keeps it where
    // the holder does not say so.
    void holderChildrenClickThrough()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QStringList clicks;
        const auto selectable = [](const QString &text) {
            auto *label = new QLabel(text);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            return label;
        };
        auto *plain = AppTapArea::holder([&clicks] { clicks << QStringLiteral("plain"); }, &window);
        auto *through = AppTapArea::holder([&clicks] { clicks << QStringLiteral("through"); }, &window);
        QLabel *kept = selectable(QStringLiteral("kept"));
        (new QVBoxLayout(plain))->addWidget(kept);
        auto *rows = new QVBoxLayout(through);
        QLabel *before = selectable(QStringLiteral("before"));
        rows->addWidget(before);
        through->letChildrenClickThrough();
        QLabel *after = selectable(QStringLiteral("after"));
        rows->addWidget(after);
        column->addWidget(plain);
        column->addWidget(through);
        window.resize(160, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const struct
        {
            QLabel *label;
            QStringList clicks;
        } steps[] = {{kept, {}}, {before, {QStringLiteral("through")}}, {after, {QStringLiteral("through")}}};
        for (const auto &step : steps) {
            clicks.clear();
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              step.label->mapTo(&window, step.label->rect().center()));
            QCOMPARE(clicks, step.clicks);
        }
    }

    // A button reached with Tab shows a ring (the label's colour inside a
    // fill, the accent on a text button's edge) and takes Space, Enter and
    // Return; a click's focus shows none.
    // Focus that moves on its own while the person uses the mouse (the
    // focused control hid after a click, which Qt reports as Tab) shows none
    // either, on a button or a tap area; the next key press shows it again.
    void keyboardFocusShowsOnlyFromTheKeyboard()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *filled = new AppButton(AppButton::Kind::Filled, [] { return QStringLiteral("Send"); }, &window);
        auto *text = new AppButton(AppButton::Kind::Text, [] { return QStringLiteral("Cancel"); }, &window);
        AppTapArea::Style plain;
        plain.radius = 4;
        auto *area = new AppTapArea(plain, &window);
        area->setMinimumSize(60, 30);
        for (QWidget *w : {static_cast<QWidget *>(filled), static_cast<QWidget *>(text), static_cast<QWidget *>(area)})
            layout->addWidget(w);
        window.resize(160, 160);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.setFocus();

        const auto shot = [](QWidget *w) {
            QImage image(w->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            return image;
        };
        const QRgb accent = AppTheme::accent();
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), filled);
        QCOMPARE(shot(filled).pixel(filled->width() / 2, 3), qRgb(255, 255, 255)); // white inside the fill
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), text);
        QCOMPARE(shot(text).pixel(text->width() / 2, 1), accent);
        // Space, Enter and Return click a kit button or icon button.
        AppIconButton icon(QStringLiteral("close"), 18, QSize(28, 28));
        for (QAbstractButton *button : {static_cast<QAbstractButton *>(text), static_cast<QAbstractButton *>(&icon)}) {
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(button, key);
            QCOMPARE(clicked.count(), 3);
        }

        QTest::mouseClick(filled, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), filled);
        QVERIFY(shot(filled).pixel(filled->width() / 2, 3) != qRgb(255, 255, 255));
        QTest::mouseClick(text, Qt::LeftButton);
        text->hide(); // its click opened another page
        QTRY_COMPARE(QApplication::focusWidget(), area);
        QVERIFY(!area->hasKeyboardFocus());
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), filled);
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), area);
        QVERIFY(area->hasKeyboardFocus());
        QCOMPARE(shot(area).pixel(area->width() / 2, 1), accent);
    }

    // Tab and Shift+Tab go round the controls of an open sheet (the messenger's
    // overlay, the wallet's sheet layer) and never reach the page under it.
    void tabStaysInsideASheet()
    {
        for (const bool wallet : {false, true}) {
            QWidget window;
            window.resize(300, 300);
            auto *page = new AppButton(AppButton::Kind::Filled, [] { return QStringLiteral("Page"); }, &window);
            page->setGeometry(10, 10, 100, 40);
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            auto *first = new AppButton(AppButton::Kind::Text, [] { return QStringLiteral("First"); }, content);
            auto *off = new AppButton(AppButton::Kind::Text, [] { return QStringLiteral("Off"); }, content);
            off->setEnabled(false);
            auto *last = new AppButton(AppButton::Kind::Text, [] { return QStringLiteral("Last"); }, content);
            for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(off), static_cast<QWidget *>(last)})
                column->addWidget(w);
            QWidget *layer = nullptr;
            if (wallet) {
                layer = new AppSheetLayer(AppSheetLayer::Mode::Dialog, content, &window);
            } else {
                auto *overlay = new AppOverlay(&window, 0x80000000);
                content->setParent(overlay);
                content->setGeometry(60, 60, 180, 180);
                overlay->setContent(content);
                layer = overlay;
            }
            layer->setGeometry(window.rect());
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            layer->setFocus();

            const QWidget *expected[] = {first, last, first};
            for (const QWidget *w : expected) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY2(QApplication::focusWidget() == w, wallet ? "wallet sheet" : "overlay");
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY2(QApplication::focusWidget() == last, wallet ? "wallet sheet" : "overlay");
        }
    }

    // A sheet or dialog pushed on a navigator takes the keyboard as it opens:
    // its first text field, else the layer (Escape reaches it). A space went
    // to the button under it that opened it, opening one more each time. Keys
    // never reach the page under it, even when something there reaches for
    // the focus; closed, the focus is back on the button that opened it.
    void sheetTakesTheKeyboard_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("field");
        QTest::newRow("sheet with a field") << int(AppSheetLayer::Mode::Sheet) << true;
        QTest::newRow("sheet of buttons") << int(AppSheetLayer::Mode::Sheet) << false;
        QTest::newRow("dialog with a field") << int(AppSheetLayer::Mode::Dialog) << true;
        QTest::newRow("glass sheet of buttons") << int(AppSheetLayer::Mode::Glass) << false;
    }
    void sheetTakesTheKeyboard()
    {
        QFETCH(int, mode);
        QFETCH(bool, field);
        QWidget window;
        window.resize(300, 400);
        auto *nav = new AppNavigator(&window);
        nav->setGeometry(window.rect());
        auto *home = new QWidget;
        auto *opener = new AppButton(AppButton::Kind::Filled, [] { return QStringLiteral("Open"); }, home);
        opener->setGeometry(10, 10, 100, 40);
        nav->setHome(home);
        int opened = 0;
        QPointer<QLineEdit> edit;
        connect(opener, &QAbstractButton::clicked, nav, [&] {
            ++opened;
            auto *content = new QWidget;
            auto *column = new QVBoxLayout(content);
            column->addWidget(new AppButton(AppButton::Kind::Text, [] { return QStringLiteral("First"); }, content));
            if (field) {
                edit = new QLineEdit(content);
                column->addWidget(edit);
            }
            nav->pushRoute(new AppSheetLayer(AppSheetLayer::Mode(mode), content), AppNavigator::RouteKind::Popup,
                           QStringLiteral("sheet"));
        });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        QCOMPARE(opened, 1);
        QWidget *sheet = nav->topWidget();
        QWidget *expected = field ? static_cast<QWidget *>(edit.data()) : sheet;
        QCOMPARE(QApplication::focusWidget(), expected);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("  "));
        QCOMPARE(opened, 1);
        if (field)
            QCOMPARE(edit->text(), QStringLiteral("  "));
        // The page under the sheet reaching for the keyboard gets nothing.
        opener->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(opened, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(nav->routeCount(), 1);
        QCOMPARE(QApplication::focusWidget(), opener);
    }

    // A press on a control of a sheet that is off, on the sheet's body or on
    // the barrier of a sheet that stays leaves the keyboard in the field that
    // has it: the second press of a double click on the button that opened a
    // password sheet lands on the sheet's Confirm, off while the field is
    // empty, and what was typed next went nowhere. A click on another field
    // takes the keyboard there.
    void pressOnASheetLeavesTheKeyboard_data()
    {
        QTest::addColumn<bool>("wallet"); // the sheet layer on a navigator, else the window's overlay
        QTest::addColumn<QString>("where");
        for (const bool wallet : {true, false}) {
            const char *kind = wallet ? "sheet layer" : "overlay";
            for (const char *where : {"off", "body", "barrier"})
                QTest::addRow("%s, %s", kind, where) << wallet << QString::fromLatin1(where);
        }
    }
    void pressOnASheetLeavesTheKeyboard()
    {
        QFETCH(bool, wallet);
        QFETCH(QString, where);
        QWidget window;
        window.resize(300, 400);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        auto *field = new QLineEdit(content);
        auto *other = new QLineEdit(content);
        auto *confirm = new AppButton(AppButton::Kind::Filled, [] { return QStringLiteral("Confirm"); }, content);
        confirm->setEnabled(false);
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(other), static_cast<QWidget *>(confirm)})
            column->addWidget(w);
        if (wallet) {
            auto *nav = new AppNavigator(&window);
            nav->setGeometry(window.rect());
            nav->setHome(new QWidget);
            auto *layer = new AppSheetLayer(AppSheetLayer::Mode::Sheet, content);
            layer->dismissible = false;
            nav->pushRoute(layer, AppNavigator::RouteKind::Popup, QStringLiteral("sheet"));
        } else {
            auto *overlay = new AppOverlay(&window, 0x80000000);
            content->setParent(overlay);
            content->setGeometry(0, 200, 300, 200);
            overlay->setContent(content);
            overlay->show();
        }
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::PopupFocusReason); // as the sheet gives it on opening
        QCOMPARE(QApplication::focusWidget(), field);

        // Pressed as a person's click lands: on whatever is on top there.
        const auto press = [&window](QPoint at) {
            QWidget *top = window.childAt(at);
            if (!top)
                return top;
            const QPoint local = top->mapFrom(&window, at);
            QTest::mousePress(top, Qt::LeftButton, {}, local);
            QTest::mouseDClick(top, Qt::LeftButton, {}, local); // the second press of a double click
            QTest::mouseRelease(top, Qt::LeftButton, {}, local);
            return top;
        };
        QPoint at;
        if (where == u"off")
            at = confirm->mapTo(&window, confirm->rect().center());
        else if (where == u"body")
            at = content->mapTo(&window, QPoint(content->width() / 2, 4)); // above the field, inside the margin
        else
            at = QPoint(window.width() / 2, 4);
        QWidget *pressed = press(at);
        QVERIFY(pressed);
        QCOMPARE(pressed, where == u"off" ? static_cast<QWidget *>(confirm)
                 : where == u"body"      ? content
                                         : window.childAt(at));
        QVERIFY(where != u"barrier" || !content->isAncestorOf(pressed));
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
        QCOMPARE(field->text(), QStringLiteral("secret"));
        QVERIFY(content->isVisible());

        // A click on another field takes the keyboard there.
        press(other->mapTo(&window, other->rect().center()));
        QCOMPARE(QApplication::focusWidget(), other);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(other->text(), QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("secret"));
    }

    // A dialog opened over a sheet and closed (deleted, as sheets close) hands
    // the focus back to the sheet, so Escape still closes the sheet; the
    // sheet, closed, hands it back to the page.
    void closedDialogHandsTheFocusBack()
    {
        QWidget window;
        window.resize(300, 300);
        auto *page = new AppButton(AppButton::Kind::Filled, [] { return QStringLiteral("Page"); }, &window);
        page->setGeometry(10, 10, 100, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        page->setFocus(Qt::MouseFocusReason);

        const auto open = [&window](const QString &label) {
            auto *overlay = new AppOverlay(&window, 0x80000000);
            auto *row = new AppButton(AppButton::Kind::Text, [label] { return label; }, overlay);
            row->setGeometry(60, 60, 120, 40);
            overlay->setContent(row);
            overlay->show();
            row->setFocus(Qt::MouseFocusReason); // the row that opened the next dialog
            return std::pair{overlay, row};
        };
        auto [sheet, sheetRow] = open(QStringLiteral("Name"));
        QSignalSpy sheetDismissed(sheet, &AppOverlay::dismissed);
        auto [dialog, dialogRow] = open(QStringLiteral("Save"));
        QCOMPARE(QApplication::focusWidget(), dialogRow);
        delete dialog;
        QCOMPARE(QApplication::focusWidget(), sheetRow);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(sheetDismissed.count(), 1);
        delete sheet;
        QCOMPARE(QApplication::focusWidget(), page);

        // The row that opened the dialog is gone by the time it closes (the
        // sheet rebuilt its rows meanwhile): the sheet itself takes the focus,
        // so Escape still closes it.
        page->setFocus(Qt::MouseFocusReason);
        auto [rebuilt, rebuiltRow] = open(QStringLiteral("Name"));
        QSignalSpy rebuiltDismissed(rebuilt, &AppOverlay::dismissed);
        auto [over, overRow] = open(QStringLiteral("Save"));
        delete rebuiltRow;
        delete over;
        QCOMPARE(QApplication::focusWidget(), rebuilt);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(rebuiltDismissed.count(), 1);
    }

    // A checked area takes its checked style (fill and border), only while
    // checkable.
    void tapAreaTakesItsCheckedStyle()
    {
        AppTapArea::Style rest;
        rest.fill = fixedColor(0xFF000010);
        rest.margins = QMargins(4, 4, 4, 4);
        AppTapArea::Style chosen = rest;
        chosen.fill = fixedColor(0xFF0000F0);
        chosen.border = fixedColor(0xFF00FF00);
        chosen.borderWidth = 2;
        AppTapArea area(rest);
        area.resize(40, 40);
        area.setCheckedTapStyle(chosen);
        const auto shot = [&area] {
            QImage image(40, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            area.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QCOMPARE(shot().pixel(10, 10), 0xFF000010u);
        area.setChecked(true); // not checkable: the one style
        QCOMPARE(shot().pixel(10, 10), 0xFF000010u);
        area.setCheckable(true);
        area.setChecked(true);
        const QImage image = shot();
        QCOMPARE(image.pixel(10, 10), 0xFF0000F0u);
        QCOMPARE(image.pixel(4, 20), 0xFF00FF00u); // the checked border
        QCOMPARE(qAlpha(image.pixel(2, 20)), 0);   // the margin stays clear
    }

    // A tab shows its indicator under the label only while checked, semi-bold
    // in the primary colour.
    void tabShowsItsIndicatorWhileChecked()
    {
        std::unique_ptr<AppButton> tab(AppButton::tab([] { return QStringLiteral("Files"); }, fixedColor(0xFF00FF00)));
        tab->resize(tab->sizeHint());
        QCOMPARE(tab->height(), 40);
        const auto indicatorPixel = [&tab] {
            QImage image(tab->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            tab->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixel(tab->width() / 2, tab->height() - 2);
        };
        QCOMPARE(qAlpha(indicatorPixel()), 0);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(tab.get(), &enter);
        QCOMPARE(tab->currentFill().alpha(), 0); // no wash while hovered
        tab->click();
        QVERIFY(tab->isChecked());
        QCOMPARE(indicatorPixel(), 0xFF00FF00u);
        QCOMPARE(tab->font().weight(), ThemeLook::font(14, 600).weight());
        QCOMPARE(QColor(tab->currentStyle().foreground()), QColor(AppTheme::textPrimary()));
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
