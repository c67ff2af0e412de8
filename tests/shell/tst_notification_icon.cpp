// The notification icon of the main window's session, wired as the program
// wires its windows: the picture comes from the shared image cache.
#include "app/im/session/session_services.h"
#include "app/shell/entry/window_wiring.h"
#include "app/shell/session/session_port.h"
#include "fakes/fake_file_server.h"
#include "platform/app_config.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_notification_icon {

class TestNotificationIcon : public QObject
{
    Q_OBJECT

private slots:
    // A peer without an avatar (the file server answers 404) is asked for at
    // its first notification, not again at the next ones.
    void missingAvatarIsAskedOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The image cache's folder, before the cache is first used.
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
        FakeFileServer files;
        QVERIFY(files.listen());
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());

        WindowManager manager;
        manager.setWindowStarter([](WindowContext &w) { WindowWiring::wire(w); });
        WindowContext *main = manager.createMainWindow();
        QVERIFY(main && SessionPort::of(*main));
        const auto icon = SessionServices::forWindow(*main).environment().notificationIcon;
        QVERIFY(icon);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QCoro::waitFor(icon({}, {}, false, QStringLiteral("p1"), QStringLiteral("p1"))), QString());
        QCOMPARE(files.requestCount(QStringLiteral("UserAvatarDownloader")), 1);
        manager.destroyAll();
    }
};

QV_TEST_MAIN(TestNotificationIcon)

} // namespace tst_notification_icon

#include "tst_notification_icon.moc"
