/*
 * Creates real windows through a WindowManager and checks how they are set up, listed, shown,
 * hidden and closed. Engine setups and the window starter are registered first, because they run
 * while a window is being created. The callbacks and probe objects append to a trail of strings,
 * and comparing the whole trail checks both what ran and in which order. Deletion may wait for the
 * event loop, so tests hold QPointers and use QTRY_VERIFY to see that an object is gone.
 */
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace tst_window_manager {

namespace {
// Records its own destruction, to check the order in which a window lets go.
struct Probe {
    // The trail is kept as a bare pointer and written to in the destructor, so it must outlive the
    // probe.
    Probe(QStringList *t, QString n) : trail(t), name(std::move(n)) {}
    ~Probe() { trail->append(name); }
    QStringList *trail;
    QString name;
};
// Being a type of its own, this is kept beside a Probe in the same window instead of replacing it.
struct OtherProbe : Probe {
    using Probe::Probe;
};
} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT

private slots:
    // A test's sink refers to a list local to that test, so it must be removed before anything
    // else logs.
    void cleanup() { qv::log::setSink(nullptr); }

    // Each kind of window gets only its own engine setups, before the starter.
    void setupsPerWindowKind()
    {
        WindowManager windows;
        // Constructing a manager is enough to make it the one instance() returns.
        QCOMPARE(WindowManager::instance(), &windows);
        QStringList trail;
        windows.addEngineSetup(WindowKind::Main, [&](WindowContext &w) {
            trail << "main-setup:" + w.id();
            w.engine()->setMethodCallHandler(QStringLiteral("main-only"), [](const MethodCall &, MethodReply r) {
                r(MethodResult::success());
            });
        });
        windows.addEngineSetup(WindowKind::Secondary, [&](WindowContext &w) {
            trail << "secondary-setup:" + w.id();
            w.engine()->setMethodCallHandler(QStringLiteral("secondary-only"), [](const MethodCall &, MethodReply r) {
                r(MethodResult::success());
            });
        });
        windows.setWindowStarter([&](WindowContext &w) {
            trail << "start:" + w.id() + ":" + w.arguments().join('|');
            QCOMPARE(windows.window(w.id()), &w); // a starting window finds itself
        });

        WindowContext *main = windows.createMainWindow();
        QVERIFY(main);
        QVERIFY(main->isMain());
        QCOMPARE(main->id(), QStringLiteral("0"));
        QVERIFY(main->arguments().isEmpty());
        const QString id = windows.createWindow(QStringLiteral(R"({"route":"moments"})"));
        WindowContext *sub = windows.window(id);
        QVERIFY(sub);
        QCOMPARE(sub->kind(), WindowKind::Secondary);
        // A secondary window gets a marker, its own id and the creation string unparsed, while the
        // main window gets no arguments.
        QCOMPARE(sub->arguments(), (QStringList{"multi_window", id, R"({"route":"moments"})"}));

        // If the new id were "1", the last entry would read start:1:multi_window|1| followed by
        // the JSON. The main window's entry ends at the colon because joining no arguments gives
        // nothing.
        QCOMPARE(trail, (QStringList{"main-setup:0", "start:0:", "secondary-setup:" + id,
                                     "start:" + id + ":multi_window|" + id + R"(|{"route":"moments"})"}));
        QVERIFY(main->engine()->hasHandler(QStringLiteral("main-only")));
        QVERIFY(!main->engine()->hasHandler(QStringLiteral("secondary-only")));
        QVERIFY(sub->engine()->hasHandler(QStringLiteral("secondary-only")));
        QVERIFY(!sub->engine()->hasHandler(QStringLiteral("main-only")));
        QVERIFY(main->engine() != sub->engine());
        QCOMPARE(WindowContext::of(main->window()), main);
        // of() must find the context from a widget placed inside the window as well as from the
        // window itself.
        QWidget *page = new QWidget;
        sub->window()->setPage(page);
        QCOMPARE(WindowContext::of(page), sub);
    }

    void duplicateMainWindowIsRefused()
    {
        WindowManager windows;
        QStringList lines;
        qv::log::setSink([&](const QString &l) { lines << l; });
        int started = 0;
        windows.setWindowStarter([&](WindowContext &) { ++started; });
        WindowContext *first = windows.createMainWindow();
        QVERIFY(first);
        // The refused call returns null and does not run the starter, so started stays at 1.
        QVERIFY(!windows.createMainWindow());
        QCOMPARE(windows.mainWindow(), first);
        QCOMPARE(started, 1);
        // The logged text says that a duplicate main window was dropped. Comparing the whole list
        // also rules out further lines.
        QCOMPARE(lines, QStringList{QStringLiteral("desktop notify: 丢掉重复主窗")});
    }

    // List, show, hide and close secondary windows; the set-changed signal and
    // the order in which a closed window lets go of what it owns.
    void secondaryWindowLifecycle()
    {
        WindowManager windows;
        // Only changes to the set of windows count: two creations give 2, showing and hiding add
        // nothing, and the two closes give 3 and 4.
        QSignalSpy changed(&windows, &WindowManager::windowsChanged);
        const QString a = windows.createWindow(QStringLiteral("{}"));
        const QString b = windows.createWindow(QStringLiteral("{}"));
        QCOMPARE(windows.windowIds(), (QStringList{a, b}));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!windows.window(a)->window()->isVisible()); // hidden until shown

        QVERIFY(windows.show(a));
        QVERIFY(windows.window(a)->window()->isVisible());
        QVERIFY(windows.hide(a));
        QVERIFY(!windows.window(a)->window()->isVisible());
        // Unknown ids return false, whether or not they look like a number.
        QVERIFY(!windows.show(QStringLiteral("99")));
        QVERIFY(!windows.close(QStringLiteral("nope")));

        QStringList trail;
        WindowContext *ctx = windows.window(a);
        ctx->set(std::make_unique<Probe>(&trail, "first"));
        ctx->set(std::make_unique<OtherProbe>(&trail, "second"));
        QCOMPARE(ctx->find<Probe>()->name, QStringLiteral("first"));
        // ensure() returns the object already there and leaves the factory alone. Even a probe
        // made and thrown away would add "unused" to the trail.
        QCOMPARE(ctx->ensure<Probe>([&] { return std::make_unique<Probe>(&trail, "unused"); }).name,
                 QStringLiteral("first"));
        // QPointers turn null on deletion, so they can be tested after the close where plain
        // pointers would dangle.
        QPointer<Engine> engine = ctx->engine();
        QPointer<HostWindow> widget = ctx->window();
        QSignalSpy aboutToClose(ctx, &WindowContext::aboutToClose);
        connect(engine, &QObject::destroyed, this, [&] { trail << "engine"; });

        QVERIFY(windows.close(a));
        QCOMPARE(aboutToClose.count(), 1);
        QCOMPARE(windows.windowIds(), QStringList{b});
        QVERIFY(!windows.window(a));
        QCOMPARE(changed.count(), 3);
        // The window leaves the list at once, but its widget may be deleted later, so the event
        // loop has to run here.
        QTRY_VERIFY(!widget);
        QVERIFY(!engine);
        // Attached objects go in the reverse of the order they were set, and the engine goes last,
        // so their destructors can still use it.
        QCOMPARE(trail, (QStringList{"second", "first", "engine"}));

        // Closing by the window's own close button is the same.
        windows.window(b)->window()->show();
        windows.window(b)->window()->close();
        QVERIFY(windows.windowIds().isEmpty());
        QCOMPARE(changed.count(), 4);
    }

    void preventedCloseIsReported()
    {
        WindowManager windows;
        WindowContext *main = windows.createMainWindow();
        HostWindow *w = main->window();
        // From here on a close request only emits closeRequested, and what happens to the window
        // is left to whoever listens.
        w->setPreventClose(true);
        connect(w, &HostWindow::closeRequested, w, &QWidget::hide);
        QSignalSpy refused(w, &HostWindow::closeRequested);
        windows.frontMainWindow();
        QVERIFY(w->isVisible());
        // The result is true although the window stays, since the id was found and the request was
        // delivered.
        QVERIFY(windows.close(main->id()));
        QCOMPARE(refused.count(), 1);
        QVERIFY(!w->isVisible());
        QCOMPARE(windows.mainWindow(), main); // still there, only hidden
        windows.frontMainWindow();
        QVERIFY(w->isVisible());

        QPointer<WindowContext> gone = main;
        // destroyAll() removes the window even though setPreventClose(true) is still in force.
        windows.destroyAll();
        QVERIFY(!windows.mainWindow());
        QTRY_VERIFY(!gone);
    }
};

QV_TEST_MAIN(TestWindowManager)

} // namespace tst_window_manager

#include "tst_window_manager.moc"
