#include "app/ui/app_button.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace tst_profile_chrome {

// The framed dialog and its chrome: sizing with and without a height, when the
// close control shows, and rows and buttons doing what they are given.
class TstProfileChrome : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frameShrinksOrFills();
    void closeControl();
    void closeControlByKeyboard();
    void rowsAndButtons();
};

namespace {

QWidget *fixedBody(int height)
{
    auto *body = new QWidget;
    body->setFixedHeight(height);
    return body;
}

} // namespace

void TstProfileChrome::initTestCase()
{
    ThemeLook::setAnimationsEnabled(false);
}

void TstProfileChrome::frameShrinksOrFills()
{
    QWidget window;
    window.resize(900, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ProfileChromeDialogFrame *free = ProfileChromeDialogFrame::open(&window, QStringLiteral("T"), fixedBody(100), 440);
    QCOMPARE(free->width(), 440);
    QCOMPARE(free->height(), 48 + 100);
    // An action added once shown makes the row and grows the frame by it.
    QVERIFY(!free->actionsRow());
    auto *later = new QPushButton(QStringLiteral("Later"));
    later->setFixedHeight(30);
    free->addAction(later);
    QVERIFY(free->actionsRow());
    QVERIFY(later->isVisible());
    QCOMPARE(free->height(), 48 + 100 + 8 + 30 + 16);
    free->closeDialog();

    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *body = new QWidget;
    ProfileChromeDialogFrame *fixed =
        ProfileChromeDialogFrame::open(&window, QStringLiteral("T"), body, 440, 560, {ok});
    QTest::qWait(0);
    QCOMPARE(fixed->height(), 560);
    QVERIFY(fixed->actionsRow());
    // The body takes what the title bar and the actions leave.
    QCOMPARE(body->y(), 48);
    QCOMPARE(body->height(), 560 - 48 - fixed->actionsRow()->height());
    QCOMPARE(ok->geometry().right(), fixed->actionsRow()->width() - 16 - 1);
    QSignalSpy closed(fixed, &ProfileChromeDialogFrame::closed);
    QTest::mouseClick(fixed->titleBar()->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
}

void TstProfileChrome::closeControl()
{
    // Alone, without a callback: nothing to close.
    ProfileChromeTitleBar bare(QStringLiteral("Title"));
    bare.resize(300, 48);
    bare.show();
    QVERIFY(!bare.closeButton()->isVisible());

    // With a callback, and with an empty title, the button sits at the right edge.
    int calls = 0;
    ProfileChromeTitleBar empty(QString(), [&calls] { ++calls; });
    empty.resize(300, 48);
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty));
    QVERIFY(empty.closeButton()->isVisible());
    QVERIFY(!empty.titleText()->isVisible());
    QCOMPARE(empty.closeButton()->geometry().right(), 300 - 8 - 1);
    QTest::mouseClick(empty.closeButton(), Qt::LeftButton);
    QCOMPARE(calls, 1);

    // A close bar inside a frame closes that frame.
    QWidget window;
    window.resize(600, 600);
    window.show();
    auto *inner = new ProfileChromeCloseBar;
    ProfileChromeDialogFrame *frame = ProfileChromeDialogFrame::open(&window, QStringLiteral("F"), inner, 400, 300);
    QTest::qWait(0);
    QVERIFY(inner->closeButton()->isVisible());
    QSignalSpy closed(frame, &ProfileChromeDialogFrame::closed);
    QTest::mouseClick(inner->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
}

// Tab shows the close mark's ring, as on the kit's buttons, and Enter closes;
// a click's focus shows no ring.
void TstProfileChrome::closeControlByKeyboard()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"));
    column->addWidget(before);
    int calls = 0;
    auto *bar = new ProfileChromeTitleBar(QStringLiteral("Title"), [&calls] { ++calls; });
    column->addWidget(bar);
    window.resize(300, 120);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QAbstractButton *close = bar->closeButton();
    const auto topOfRing = [close] {
        QImage image(close->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        close->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image.pixel(close->width() / 2, 1);
    };

    QTest::keyClick(&window, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), close);
    QCOMPARE(topOfRing(), AppTheme::accent());
    QTest::keyClick(close, Qt::Key_Return);
    QCOMPARE(calls, 1);

    before->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(calls, 2);
    QCOMPARE(QApplication::focusWidget(), close);
    QVERIFY(topOfRing() != AppTheme::accent());
}

void TstProfileChrome::rowsAndButtons()
{
    int taps = 0;
    auto *tappable = new ProfileChromeRow(QStringLiteral("Remark"), QStringLiteral("a very long value that will not fit"),
                                          [&taps] { ++taps; });
    auto *still = new ProfileChromeRow(QStringLiteral("ID"), QStringLiteral("100001"));
    ProfileChromeCard card({tappable, still});
    card.resize(320, 200);
    card.show();
    card.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QTest::mouseClick(tappable, Qt::LeftButton);
    QTest::mouseClick(still, Qt::LeftButton);
    QCOMPARE(taps, 1);
    // A click's focus shows no ring; a row that only shows takes no focus.
    QCOMPARE(QApplication::focusWidget(), tappable);
    QVERIFY(!tappable->hasKeyboardFocus());
    QCOMPARE(still->focusPolicy(), Qt::NoFocus);
    QVERIFY(tappable->valueText()->shownText().endsWith(QChar(0x2026)));
    QCOMPARE(still->valueText()->shownText(), QStringLiteral("100001"));

    int pressed = 0;
    ProfileChromeDangerButton disabled(QStringLiteral("Delete"));
    QVERIFY(!disabled.button()->isEnabled());
    ProfileChromeDangerButton enabled(QStringLiteral("Delete"), [&pressed] { ++pressed; });
    enabled.show();
    QTest::mouseClick(enabled.button(), Qt::LeftButton);
    QCOMPARE(pressed, 1);

    int actions = 0;
    ProfileChromeCircleAction primary(0xE491, QStringLiteral("Message"), [&actions] { ++actions; }, true);
    primary.show();
    QCOMPARE(primary.circleColor(), QColor(0x05, 0x86, 0x43));
    QTest::mouseClick(&primary, Qt::LeftButton, {}, QPoint(32, 23));
    QCOMPARE(actions, 1);
}

QV_TEST_MAIN(TstProfileChrome)

} // namespace tst_profile_chrome

#include "tst_profile_chrome.moc"
