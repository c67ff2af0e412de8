// The main window's close rule and the tray's "Show" and "Quit".
#include "host/desktop_notify_channel.h"
#include "host/host_application.h"
#include "host/sub_window_chrome.h"
#include "host/voice_recorder_handler.h"
#include "platform/host_window.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace tst_host_application {

class TestHostApplication : public QObject
{
    Q_OBJECT

private slots:
    // The notification and voice recorder channels only on the main window's engine, the frame
    // channel only on secondary windows' engines.
    void channelPlacement()
    {
        HostApplication host;
        host.start();
        Engine *main = host.windows().mainWindow()->engine();
        Engine *sub = host.windows().window(host.windows().createWindow(QStringLiteral("{}")))->engine();
        QVERIFY(host.notifications());
        QVERIFY(main->hasHandler(DesktopNotifyChannel::channelName()));
        QVERIFY(!main->hasHandler(SubWindowChrome::channelName()));
        QVERIFY(sub->hasHandler(SubWindowChrome::channelName()));
        QVERIFY(!sub->hasHandler(DesktopNotifyChannel::channelName()));
        QVERIFY(main->hasHandler(VoiceRecorderHandler::channelName()));
        QVERIFY(!sub->hasHandler(VoiceRecorderHandler::channelName()));
    }

    void closeHidesShowShowsQuitEnds()
    {
        TrayIcon::overrideAvailable(true);
        const auto restore = qScopeGuard([] { TrayIcon::overrideAvailable(std::nullopt); });
        HostApplication host;
        host.windows().setWindowStarter([](WindowContext &w) { w.window()->showAndFocus(); });
        host.start();
        WindowContext *main = host.windows().mainWindow();
        QVERIFY(main);
        HostWindow *window = main->window();
        QVERIFY(window->isVisible());

        // The tray menu: "show", a separator, "exit".
        const auto items = host.tray().menuItems();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).key, QStringLiteral("show"));
        QVERIFY(items.at(1).key.isEmpty());
        QCOMPARE(items.at(2).key, QStringLiteral("exit"));

        // Closing the main window only hides it.
        QVERIFY(!window->close());
        QVERIFY(!window->isVisible());
        QCOMPARE(host.windows().mainWindow(), main);
        host.tray().trigger(QStringLiteral("show"));
        QVERIFY(window->isVisible());

        // A later start of the program brings the hidden window back too.
        window->hide();
        host.showMainRequested({});
        QVERIFY(window->isVisible());

        // "Quit" destroys the windows and ends the event loop.
        const QString sub = host.windows().createWindow(QStringLiteral("{}"));
        QVERIFY(host.windows().window(sub));
        QPointer<WindowContext> gone = main;
        QTimer::singleShot(0, &host, [&] { host.tray().trigger(QStringLiteral("exit")); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); }); // safety net
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!host.windows().mainWindow());
        QVERIFY(host.windows().windowIds().isEmpty());
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);
    }

    // Without a tray nothing could show the hidden window again or quit: closing
    // the main window ends the program. Ctrl+Q ends it with a tray or without.
    void quitsWithoutTrayAndOnCtrlQ_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("no tray, window closed") << false << false;
        QTest::newRow("no tray, Ctrl+Q") << false << true;
        QTest::newRow("tray, Ctrl+Q in a secondary window") << true << true;
    }
    void quitsWithoutTrayAndOnCtrlQ()
    {
        QFETCH(bool, tray);
        QFETCH(bool, byKey);
        TrayIcon::overrideAvailable(tray);
        const auto restore = qScopeGuard([] { TrayIcon::overrideAvailable(std::nullopt); });
        HostApplication host;
        host.windows().setWindowStarter([](WindowContext &w) { w.window()->showAndFocus(); });
        host.start();
        HostWindow *window = host.windows().mainWindow()->window();
        QVERIFY(window->isVisible());
        const QString sub = host.windows().createWindow(QStringLiteral("{}"));
        QVERIFY(host.windows().window(sub));
        // The key goes to the active window: the main one, or a secondary one.
        HostWindow *keyWindow = tray ? host.windows().window(sub)->window() : window;
        if (byKey)
            QApplication::setActiveWindow(keyWindow); // the offscreen platform hands out no focus by itself
        QTimer::singleShot(0, &host, [&] {
            if (byKey)
                QTest::keyClick(keyWindow, Qt::Key_Q, Qt::ControlModifier);
            else
                window->close();
        });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); }); // safety net
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!host.windows().mainWindow());
        QVERIFY(host.windows().windowIds().isEmpty());
    }
};

QV_TEST_MAIN(TestHostApplication)

} // namespace tst_host_application

#include "tst_host_application.moc"
