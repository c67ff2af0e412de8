// The secondary-window frame channel: the size function, arguments, titles,
// closing, and calls to a window that is gone.
#include "host/sub_window_chrome.h"
#include "platform/host_window.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_sub_window_chrome {

using SubWindowChrome::PhoneFrame;

// The two geometry helpers and the argument reader are called directly with tables of values,
// since they need no window. The channel tests install the chrome through a WindowManager setup
// hook and talk to it through call(), as the page of a secondary window would. The hook has to be
// added before the window is created, and the main window is there to show that the channel is
// absent from it.
class TestSubWindowChrome : public QObject
{
    Q_OBJECT

    static MethodResult call(WindowContext &w, const QString &method, const QVariant &args = {})
    {
        // Blocks in an event loop until the reply arrives, so a test can read the result on the
        // next line.
        return QCoro::waitFor(w.engine()->invokeMethod(SubWindowChrome::channelName(), method, args));
    }

private slots:
    void phoneFrame_data()
    {
        QTest::addColumn<QVariantList>("request"); // w, h, minW, minH
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        const QRect mac(0, 25, 1440, 875);
        // The expected sizes fit a cap of 92 % of the visible area: 875 * 0.92 = 805, so a height
        // of 844 is cut to 805 while the width of 390 stays.
        QTest::newRow("defaults, tall for the screen") << QVariantList{390, 844, 320, 480} << mac << QSize(390, 805) << QSize(320, 480);
        QTest::newRow("video call fits") << QVariantList{960, 720, 640, 480} << mac << QSize(960, 720) << QSize(640, 480);
        // Each side is capped by itself: 1440 * 0.92 = 1324.8 rounds to 1325, and the height of
        // 500 is kept.
        QTest::newRow("wider than the screen") << QVariantList{2000, 500, 320, 480} << mac << QSize(1325, 500) << QSize(320, 480);
        // An empty rectangle means that no screen is known, and the request passes through
        // uncapped.
        QTest::newRow("no screen") << QVariantList{390, 844, 320, 480} << QRect() << QSize(390, 844) << QSize(320, 480);
        // Mended: a minimum beyond the screen is clamped to it.
        QTest::newRow("minimum beyond the screen") << QVariantList{390, 844, 2000, 1000} << QRect(0, 0, 800, 600) << QSize(390, 552) << QSize(800, 600);
    }

    void phoneFrame()
    {
        QFETCH(QVariantList, request);
        QFETCH(QRect, visible);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        const PhoneFrame got = SubWindowChrome::phoneFrame(request[0].toDouble(), request[1].toDouble(),
                                                           request[2].toDouble(), request[3].toDouble(), visible);
        QCOMPARE(got.size, size);
        QCOMPARE(got.minimumSize, minimum);
    }

    void placeOnScreen_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QPoint>("topLeft");
        const QRect second(1600, 0, 1280, 1024); // a screen right of the first
        // x = 1600 + (1280 - 400) / 2 = 2040 and y = (1024 - 824) / 2 = 100. The screen's own
        // origin has to be added, or the window would land on the first screen.
        QTest::newRow("centred on its screen") << QSize(400, 824) << second << QPoint(2040, 100);
        // 1100 is more than 1024, so centring would give a negative y and hide the title bar; y is
        // held at the top edge.
        QTest::newRow("taller than the screen: top edge") << QSize(400, 1100) << second << QPoint(2040, 0);
        QTest::newRow("wider than the screen: left edge") << QSize(1400, 500) << second << QPoint(1600, 262);
        // y = 25 + (875 - 300) / 2 = 312.5, which is expected as 313.
        QTest::newRow("below a top panel") << QSize(400, 300) << QRect(0, 25, 1440, 875) << QPoint(520, 313);
    }

    void placeOnScreen()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, visible);
        QFETCH(QPoint, topLeft);
        const QPoint got = SubWindowChrome::placeOnScreen(frame, visible);
        QCOMPARE(got, topLeft);
        const QRect placed(got, frame);
        // A frame larger than the screen cannot lie inside it, so containment is checked just for
        // frames that fit.
        if (frame.width() <= visible.width() && frame.height() <= visible.height())
            QVERIFY(visible.contains(placed));
    }

    void sizeArgument_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<double>("height");
        QTest::newRow("int") << QVariant(QVariantMap{{"height", 700}}) << 700.0;
        QTest::newRow("double") << QVariant(QVariantMap{{"height", 700.5}}) << 700.5;
        // QVariant would convert this text to 700, and true to 1, but neither counts as a number
        // here; both fall back to 844.
        QTest::newRow("text") << QVariant(QVariantMap{{"height", "700"}}) << 844.0;
        QTest::newRow("bool") << QVariant(QVariantMap{{"height", true}}) << 844.0;
        QTest::newRow("null") << QVariant(QVariantMap{{"height", QVariant()}}) << 844.0;
        QTest::newRow("missing") << QVariant(QVariantMap{}) << 844.0;
        QTest::newRow("not a map") << QVariant(QVariantList{700}) << 844.0;
    }

    void sizeArgument()
    {
        QFETCH(QVariant, arguments);
        QFETCH(double, height);
        QCOMPARE(SubWindowChrome::sizeArgument(arguments, QStringLiteral("height"), 844), height);
    }

    void channelOnSecondaryWindowsOnly()
    {
        WindowManager windows;
        windows.addEngineSetup(WindowKind::Secondary, [](WindowContext &w) { SubWindowChrome::install(w); });
        WindowContext *main = windows.createMainWindow();
        WindowContext *sub = windows.window(windows.createWindow(QStringLiteral(R"({"route":"call"})")));
        QCOMPARE(call(*main, QStringLiteral("setTitle")).kind(), MethodResult::Kind::MissingChannel);

        MethodResult r = call(*sub, QStringLiteral("setPhoneFrame"),
                              QVariantMap{{"width", 300}, {"height", 400}, {"minWidth", 200}, {"minHeight", 250}});
        QVERIFY(r.isSuccess());
        QCOMPARE(sub->window()->size(), QSize(300, 400));
        QCOMPARE(sub->window()->minimumSize(), QSize(200, 250));

        QVERIFY(call(*sub, QStringLiteral("setTitle"), QVariantMap{{"title", "Alice"}}).isSuccess());
        QCOMPARE(sub->window()->windowTitle(), QStringLiteral("Alice"));
        // A title that is not text still succeeds and clears the earlier "Alice" instead of
        // showing "5".
        QVERIFY(call(*sub, QStringLiteral("setTitle"), QVariantMap{{"title", 5}}).isSuccess());
        QCOMPARE(sub->window()->windowTitle(), QString());
        QCOMPARE(call(*sub, QStringLiteral("maximize")).kind(), MethodResult::Kind::NotImplemented);

        // "close" answers, then the window goes.
        QSignalSpy changed(&windows, &WindowManager::windowsChanged);
        sub->window()->show();
        QPointer<WindowContext> gone = sub;
        // The reply has to be delivered while the engine still exists, so the window may go only
        // after the call has answered.
        QVERIFY(call(*sub, QStringLiteral("close")).isSuccess());
        QTRY_VERIFY(!gone);
        // The main window is still there, so this list covers secondary windows and not the main
        // one.
        QVERIFY(windows.windowIds().isEmpty());
        // The spy was made after both windows were created, so the one change counted is the
        // close.
        QCOMPARE(changed.count(), 1);
    }

    void noWindow()
    {
        WindowManager windows;
        windows.addEngineSetup(WindowKind::Secondary, [](WindowContext &w) { SubWindowChrome::install(w); });
        WindowContext *sub = windows.window(windows.createWindow(QStringLiteral("{}")));
        delete sub->window(); // the widget is gone, the engine is not yet
        // Even "unknown" gets no_window and not NotImplemented: the check for a window comes
        // before the method name is looked at.
        for (const char *method : {"setPhoneFrame", "setTitle", "close", "unknown"}) {
            const MethodResult r = call(*sub, QString::fromLatin1(method));
            QCOMPARE(r.kind(), MethodResult::Kind::Error);
            QCOMPARE(r.errorCode(), QStringLiteral("no_window"));
            QCOMPARE(r.errorMessage(), QStringLiteral("window not attached"));
            QVERIFY(r.errorDetails().isNull());
        }
    }
};

QV_TEST_MAIN(TestSubWindowChrome)

} // namespace tst_sub_window_chrome

#include "tst_sub_window_chrome.moc"
