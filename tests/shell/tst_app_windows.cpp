// The application's windows: secondary-window arguments, titles and frames,
// the DApp and moments registry, closing secondary windows, the main window's
// close rule and the home that follows the session.
#include "app/core/l10n/app_strings.h"
#include "app/core/models/dapp_info.h"
#include "app/core/window_hooks.h"
#include "app/shell/entry/app_entry.h"
#include "app/shell/windows/desktop_windows.h"
#include "app/shell/home/placeholder_page.h"
#include "app/shell/entry/quorvex_desktop_app.h"
#include "app/shell/session/session_port.h"
#include "app/shell/entry/sub_window_app.h"
#include "app/shell/windows/sub_window_args.h"
#include "app/ui/theme_look.h"
#include "platform/engine.h"
#include "platform/host_window.h"
#include "platform/window_context.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace tst_app_windows {

namespace {

// Scripted session whose coroutines finish without suspending. The public flags can be written
// straight from a test, but such a write tells nobody; use set() when a listener has to hear of
// the change. The two counters tell which start path a window took.
class FakeSession : public SessionPort
{
public:
    bool isBooting = true;
    bool isSignedIn = false;
    bool saved = false;
    int bootstraps = 0;
    int restores = 0;

    QCoro::Task<void> bootstrap() override
    {
        // A QCoro task starts running when it is called, so the count goes up during the call
        // itself and not when somebody awaits the result.
        ++bootstraps;
        co_return;
    }
    QCoro::Task<void> restoreForSubWindow() override
    {
        ++restores;
        co_return;
    }
    bool booting() const override { return isBooting; }
    bool signedIn() const override { return isSignedIn; }
    bool hasSavedLogin() const override { return saved; }
    bool isQvVizoSession() const override { return false; }
    QCoro::Task<void> clearAllLocalChatHistory() override { co_return; }
    QCoro::Task<std::optional<HalventoProfile>> fetchQvVizoProfile() override { co_return std::nullopt; }
    QCoro::Task<HalventoBindReferralResult> bindQvVizoReferral(QString) override { co_return {}; }
    QString describeReferralBind(const HalventoBindReferralResult &) const override { return {}; }
    // Both flags are written before changed() goes out, so a listener that reads them in its slot
    // sees the new pair and not one new value beside one old.
    void set(bool booting, bool signedIn)
    {
        isBooting = booting;
        isSignedIn = signedIn;
        emit changed();
    }
};

// Builds the three-entry argument list of a secondary window: the marker, a number, then the JSON
// text. SubWindowArgs::parse reads the route out of that third entry.
QStringList subArgs(const QString &json)
{
    return {QStringLiteral("multi_window"), QStringLiteral("3"), json};
}

// The record goes through DappInfo::toJson instead of being written by hand, so it has the model's
// own keys in the model's own order, including those left unset here, such as client_id.
Json dappRecord(const QString &id, const QString &name)
{
    DappInfo dapp;
    dapp.id = id;
    dapp.name = name;
    dapp.homeUrl = QStringLiteral("https://example.invalid/");
    return dapp.toJson();
}

} // namespace

class TestAppWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The titles and page texts below are compared with English literals, so the language is
        // fixed before any window is built. Animations are off to keep timing out of the checks.
        ThemeLook::setAnimationsEnabled(false);
        ThemeLook::instance().apply(ThemeMode::Light, 1.0, QStringLiteral("en"));
    }
    void argumentParsing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("isSub");
        QTest::addColumn<QString>("route");
        QTest::newRow("moments") << subArgs(QStringLiteral("{\"route\":\"moments\"}")) << true << "moments";
        // Being a secondary window is decided by the marker alone. Text that does not parse, and
        // JSON that is not an object, still count as one and give an empty route.
        QTest::newRow("not json") << subArgs(QStringLiteral("{route")) << true << "";
        QTest::newRow("json array") << subArgs(QStringLiteral("[1,2]")) << true << "";
        // There is no third entry to read here. Parsing has to cope with the short list and give
        // an empty route, while the marker in first place still makes it a secondary window.
        QTest::newRow("two arguments") << QStringList{QStringLiteral("multi_window"), QStringLiteral("1")} << true << "";
        QTest::newRow("empty list") << QStringList{} << false << "";
        // The marker counts in first place; standing second, after another argument, it does not
        // make the list a secondary window's.
        QTest::newRow("other first") << QStringList{QStringLiteral("--x"), QStringLiteral("multi_window")} << false << "";
    }
    void argumentParsing()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, isSub);
        QFETCH(QString, route);
        QCOMPARE(SubWindowArgs::isSubWindowArgs(args), isSub);
        // parse() also runs for the rows that are no secondary window, the empty list among them,
        // so it must accept a list of any length and route() must accept what it returns.
        QCOMPARE(SubWindowArgs::route(SubWindowArgs::parse(args)), route);
    }

    void titlesAndFrames_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("minWidth");
        QTest::newRow("moments") << "{\"route\":\"moments\"}" << "Moments" << 390.0 << 844.0 << 320.0;
        QTest::newRow("dapp named") << "{\"route\":\"dapp\",\"dapp\":{\"name\":\"Swap\"}}" << "Swap" << 390.0 << 844.0 << 320.0;
        // An empty name is treated as no name: the title falls back to "DApp" instead of leaving
        // the title bar blank.
        QTest::newRow("dapp unnamed") << "{\"route\":\"dapp\",\"dapp\":{\"name\":\"\"}}" << "DApp" << 390.0 << 844.0 << 320.0;
        // For a call, voipType picks the frame: the text "1" and the integer 1 both give 960 by
        // 720 with a minimum width of 640, and "0" gives 390 by 600 with 320. The title is
        // peerName, or "Call" when that is absent.
        QTest::newRow("video call text") << "{\"route\":\"call\",\"voipType\":\"1\",\"peerName\":\"Ann\"}" << "Ann" << 960.0 << 720.0 << 640.0;
        QTest::newRow("video call number") << "{\"route\":\"call\",\"voipType\":1}" << "Call" << 960.0 << 720.0 << 640.0;
        QTest::newRow("voice call") << "{\"route\":\"call\",\"voipType\":\"0\"}" << "Call" << 390.0 << 600.0 << 320.0;
        // The number is compared in its written form: 1.0 is a floating-point JSON value, so it
        // does not match the integer 1 and the window gets the smaller voice frame.
        QTest::newRow("call 1.0 is not 1") << "{\"route\":\"call\",\"voipType\":1.0}" << "Call" << 390.0 << 600.0 << 320.0;
        QTest::newRow("unknown") << "{\"route\":\"x\"}" << "Qv.Vuru" << 390.0 << 844.0 << 320.0;
        QTest::newRow("no route") << "not json" << "Qv.Vuru" << 390.0 << 844.0 << 320.0;
    }
    void titlesAndFrames()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, minWidth);
        const Json args = SubWindowArgs::parse(subArgs(json));
        QCOMPARE(SubWindowArgs::titleFor(args), title);
        const SubWindowArgs::Frame frame = SubWindowArgs::frameFor(args);
        // The minimum height has no column because it is 480 for every row; a frame with another
        // minimum height would need one added to the table.
        QCOMPARE(frame, (SubWindowArgs::Frame{width, height, minWidth, 480}));
    }

    void dappArgumentsKeepTheRecordOrder()
    {
        const Json args = SubWindowArgs::dappArgs(dappRecord(QStringLiteral("d1"), QStringLiteral("Swap")), true);
        // The check is made on the dumped text because key order is part of what is tested: route
        // first, then the whole record, then the flag. Comparing parsed values could miss a
        // changed order.
        const QString text = qv::json::dumpText(args);
        QVERIFY(text.startsWith(QStringLiteral("{\"route\":\"dapp\",\"dapp\":{\"id\":\"d1\",\"client_id\"")));
        QVERIFY(text.endsWith(QStringLiteral("},\"untrusted_web\":true}")));
    }

    void pagesByRoute()
    {
        auto page = [](const QString &json) {
            // The unique_ptr deletes the page when the lambda returns, so the route and text are
            // copied out as strings first. A widget of another class gives two empty strings,
            // which fail the comparisons below.
            std::unique_ptr<QWidget> w(SubWindowApp::buildPage(SubWindowArgs::parse(subArgs(json))));
            auto *p = qobject_cast<PlaceholderPage *>(w.get());
            return p ? std::pair{p->route(), p->shownText()} : std::pair{QString(), QString()};
        };
        QCOMPARE(page(QStringLiteral("{\"route\":\"dapp\"}")),
                 (std::pair{QStringLiteral("dapp"), QStringLiteral("App parameters are missing")}));
        // Text that does not parse has an empty route, so the message ends right after the colon
        // and its space. The page reports "unknown-route" as its own route, not the empty string.
        QCOMPARE(page(QStringLiteral("garbage")),
                 (std::pair{QStringLiteral("unknown-route"), QStringLiteral("Unknown window route: ")}));
        QCOMPARE(page(QStringLiteral("{\"route\":\"moments\"}")).first, QStringLiteral("moments"));
        // The same "dapp" route leads to another page once a record is present: "dapp-webview"
        // instead of the page that says the parameters are missing.
        QCOMPARE(page(qv::json::dumpText(SubWindowArgs::dappArgs(dappRecord(QStringLiteral("d"), QStringLiteral("N")), true))).first,
                 QStringLiteral("dapp-webview"));
    }

    // A secondary window sizes itself through the frame channel, then shows.
    void secondaryWindowPresentsItself()
    {
        WindowManager manager;
        QList<QPair<QString, QVariant>> calls;
        // The channel handler is put on the engine through a setup registered before createWindow,
        // so it is already there when AppEntry::start makes its first call. It answers success to
        // every call and notes the order.
        manager.addEngineSetup(WindowKind::Secondary, [&](WindowContext &w) {
            w.engine()->setMethodCallHandler(SubWindowApp::chromeChannel(), [&](const MethodCall &call, MethodReply reply) {
                calls.append({call.method, call.arguments});
                reply(MethodResult::success());
            });
        });
        manager.setWindowStarter([](WindowContext &w) { AppEntry::start(w); });
        const QString id = manager.createWindow(QStringLiteral("{\"route\":\"call\",\"voipType\":\"1\",\"peerName\":\"Ann\"}"));
        WindowContext *window = manager.window(id);
        QVERIFY(window);
        QTRY_VERIFY(window->window()->isVisible());
        // The count is read as soon as the window is visible, so both calls must have been made by
        // then: the frame first, the title second. A window shown earlier would fail here.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].first, QStringLiteral("setPhoneFrame"));
        const QVariantMap frame = calls[0].second.toMap();
        QCOMPARE(frame.value(QStringLiteral("width")).toDouble(), 960.0);
        QCOMPARE(frame.value(QStringLiteral("minHeight")).toDouble(), 480.0);
        QCOMPARE(calls[1].first, QStringLiteral("setTitle"));
        QCOMPARE(calls[1].second.toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Ann"));
    }

    void secondaryWindowWithoutChannelStillShows()
    {
        WindowManager manager;
        // No engine setup is registered, so nothing handles the frame channel. The window must
        // still get its title and become visible instead of waiting for an answer.
        manager.setWindowStarter([](WindowContext &w) { AppEntry::start(w); });
        const QString id = manager.createWindow(QStringLiteral("not json"));
        QTRY_VERIFY(manager.window(id)->window()->isVisible());
        QCOMPARE(manager.window(id)->window()->windowTitle(), QStringLiteral("Qv.Vuru"));
        auto *page = qobject_cast<PlaceholderPage *>(manager.window(id)->window()->page());
        QVERIFY(page);
        // The window's own theme controller loaded the stored language.
        QCOMPARE(page->shownText(), AppStrings::f(QStringLiteral("sub.unknownRoute"), {{QStringLiteral("route"), QString()}}));
    }

    void secondaryWindowRestoresTheSession()
    {
        FakeSession *made = nullptr;
        SessionPortHooks sessions;
        // Ownership of the session goes to the caller through the returned unique_ptr; made is a
        // plain pointer kept for looking at the counters and is valid as long as the window keeps
        // the session.
        sessions.make = [&](WindowContext &) {
            auto session = std::make_unique<FakeSession>();
            made = session.get();
            return session;
        };
        WindowManager manager;
        manager.setWindowStarter([&](WindowContext &w) {
            // The hooks have to be on the window before AppEntry::start runs, since the start is
            // what asks them for a session.
            setHooks(w, sessions);
            AppEntry::start(w);
        });
        const QString id = manager.createWindow(QStringLiteral("{\"route\":\"moments\"}"));
        QTRY_VERIFY(manager.window(id)->window()->isVisible());
        QVERIFY(made);
        // A secondary window takes the restore path once and leaves bootstrap alone; the full
        // start belongs to the main window, as mainWindowBootsAfterNotificationsAndTray shows with
        // the same fake.
        QCOMPARE(made->restores, 1);
        QCOMPARE(made->bootstraps, 0);
    }

    void dappWindowOpenedTwiceIsOneWindow()
    {
        WindowManager manager;
        DesktopWindows registry(manager);
        QSignalSpy tick(&registry, &DesktopWindows::dappWindowClosedTickChanged);
        const Json swap = dappRecord(QStringLiteral("d1"), QStringLiteral("Swap"));
        const QString first = registry.openDappWindow(swap);
        // The registry finds the window by the record's id, so the second call returns the first
        // window's id and the manager still holds one window.
        QCOMPARE(registry.openDappWindow(swap), first);
        QCOMPARE(manager.windowIds().size(), 1);
        QVERIFY(manager.window(first)->window()->isVisible()); // brought forward
        // Another DApp: another window.
        const QString other = registry.openDappWindow(dappRecord(QStringLiteral("d2"), QStringLiteral("Pay")));
        QVERIFY(other != first);

        QVERIFY(manager.close(first));
        // The tick may follow the close on a later turn of the event loop, hence the waiting
        // compare. Once it has moved, the registry must also have dropped its entry for d1.
        QTRY_COMPARE(registry.dappWindowClosedTick(), 1);
        QCOMPARE(tick.size(), 1);
        QVERIFY(registry.dappWindowId(QStringLiteral("d1")).isEmpty());
        // With the entry gone, the same record opens a fresh window under a new id. Two windows
        // remain: the one for d2 and this new one for d1.
        const QString again = registry.openDappWindow(swap);
        QVERIFY(again != first);
        QCOMPARE(manager.windowIds().size(), 2);
    }

    void momentsWindowIsOneWindow()
    {
        WindowManager manager;
        DesktopWindows registry(manager);
        const QString first = registry.openMomentsWindow();
        QCOMPARE(registry.openMomentsWindow(), first);
        QCOMPARE(manager.windowIds().size(), 1);
        QVERIFY(manager.close(first));
        // The remembered id must be cleared when the window closes; otherwise the next
        // openMomentsWindow would return the id of a window that is gone.
        QTRY_VERIFY(!registry.momentsWindowId());
        QCOMPARE(registry.dappWindowClosedTick(), 0); // moments windows do not count
        QVERIFY(registry.openMomentsWindow() != first);
    }

    void closeSelfWindowClosesOrHides_data()
    {
        QTest::addColumn<QString>("host"); // "answers", "silent", "missing"
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("channel closes") << "answers" << true << true;
        QTest::newRow("no answer in time: hide") << "silent" << false << true;
        QTest::newRow("no channel: hide") << "missing" << false << true;
    }
    void closeSelfWindowClosesOrHides()
    {
        QFETCH(QString, host);
        QFETCH(bool, closed);
        QFETCH(bool, hidden);
        WindowManager manager;
        // Holds the replies that are not answered in the "silent" row, so that closeSelfWindow
        // really gets no answer and its time limit has to end the wait.
        std::vector<MethodReply> held;
        if (host != u"missing") {
            manager.addEngineSetup(WindowKind::Secondary, [&](WindowContext &w) {
                // The id is copied into the handler because the handler runs long after this setup
                // has returned. The other captures refer to locals of the test, which are alive
                // while the event loop runs below.
                const QString id = w.id();
                w.engine()->setMethodCallHandler(SubWindowApp::chromeChannel(), [&, id](const MethodCall &call, MethodReply reply) {
                    // Calls other than close get success in both rows. The silent host holds back
                    // the answer to close alone, so the test measures that one wait.
                    if (call.method != u"close" || host == u"answers") {
                        reply(MethodResult::success());
                        // The window is closed on a later turn of the event loop. Closing it here
                        // would destroy the window and its engine while their own handler is still
                        // running.
                        if (call.method == u"close")
                            QTimer::singleShot(0, &manager, [&manager, id] { manager.close(id); });
                        return;
                    }
                    held.push_back(std::move(reply)); // never answered
                });
            });
        }
        const QString id = manager.createWindow(QStringLiteral("{\"route\":\"moments\"}"));
        manager.show(id);
        // The limit is 100 ms, well inside the time QTRY_VERIFY waits. In the silent row the task
        // becomes ready when that limit runs out.
        auto task = SubWindowApp::closeSelfWindow(*manager.window(id), std::chrono::milliseconds(100));
        QTRY_VERIFY(task.isReady());
        // A closed window is no longer known to the manager, so window(id) is null. Visibility is
        // compared just for the rows where the window still exists, as the pointer is dereferenced
        // there.
        QCOMPARE(!manager.window(id), closed);
        if (!closed)
            QCOMPARE(!manager.window(id)->window()->isVisible(), hidden);
    }

    void mainWindowCloseHidesIt()
    {
        WindowManager manager;
        manager.setWindowStarter([](WindowContext &w) { AppEntry::start(w); });
        WindowContext *main = manager.createMainWindow();
        QVERIFY(main);
        HostWindow *host = main->window();
        QTRY_VERIFY(host->isVisible());
        QCOMPARE(host->windowTitle(), QStringLiteral("Qv.Vuru"));
        QCOMPARE(host->minimumSize(), QSize(900, 600));
        QCOMPARE(host->size(), QSize(1180, 760));
        // Closing hides the main window and keeps the object: the same host pointer is used
        // afterwards, and frontMainWindow shows that very window again.
        host->close();
        QVERIFY(manager.mainWindow()); // still there
        QVERIFY(!host->isVisible());
        manager.frontMainWindow(); // "Show Qv.Vuru"
        QVERIFY(host->isVisible());
    }

    void mainWindowBootsAfterNotificationsAndTray()
    {
        FakeSession *made = nullptr;
        SessionPortHooks sessions;
        sessions.make = [&](WindowContext &) {
            auto session = std::make_unique<FakeSession>();
            made = session.get();
            return session;
        };
        WindowManager manager;
        manager.setWindowStarter([&](WindowContext &w) {
            setHooks(w, sessions);
            AppEntry::start(w);
        });
        QVERIFY(manager.createMainWindow());
        QVERIFY(made);
        // The session exists as soon as the window is created, but its bootstrap waits for the
        // event loop. This check must stay ahead of anything that runs the loop, or the zero could
        // already be a one.
        QCOMPARE(made->bootstraps, 0); // after the first frame
        QTRY_COMPARE(made->bootstraps, 1);
    }

    void homeFollowsTheSession()
    {
        FakeSession session;
        // The app gets a plain pointer to the session, so the session is declared first and
        // outlives it. The fake starts out booting, which is why the first route is the splash.
        QuorvexDesktopApp app(nullptr, &session);
        QCOMPARE(app.route(), QStringLiteral("splash"));
        QCOMPARE(app.splashKey(), QStringLiteral("splash.starting"));
        // This write sends no signal, yet the key changes: splashKey() looks at hasSavedLogin()
        // when it is asked. The route changes below go through set(), which does signal.
        session.saved = true;
        QCOMPARE(app.splashKey(), QStringLiteral("splash.loggingIn"));
        session.set(false, true);
        QCOMPARE(app.route(), QStringLiteral("home"));
        session.set(false, false);
        QCOMPARE(app.route(), QStringLiteral("login"));
        QCOMPARE(app.currentPage()->objectName(), QStringLiteral("login-page"));

        // Without a session there is nothing to wait for, so the app goes straight to the login
        // page instead of staying on the splash.
        QuorvexDesktopApp noSession(nullptr, nullptr);
        QCOMPARE(noSession.route(), QStringLiteral("login"));
    }
};

QV_TEST_MAIN(TestAppWindows)

} // namespace tst_app_windows

#include "tst_app_windows.moc"
