// The application side of the notification channel, against a recording host
// handler on the window's engine, and the notification avatar's lookup order
// and its image cache.
#include "app/notify/desktop_notifications_service.h"
#include "app/notify/notification_avatar.h"
#include "app/ui/app_image_cache.h"
#include "fakes/fake_file_server.h"
#include "platform/app_config.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/window_manager.h"
#include "testutil/test_main.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace tst_desktop_notifications {

namespace {
// One name serves both directions: installHost() answers the application's calls on it, and the
// "onClick" test calls the application back through it.
const QString kChannel = QStringLiteral("com.zorv.chat/desktop_notify");

// Writes down what the service asks of its local notifier, in one list so that the order shows
// too: set-up adds "setup:" plus the name, a notification adds "title|body". An empty setupError
// means that the set-up worked.
struct RecordingNotifier : LocalNotifier {
    QString setupError;
    QStringList shown;
    std::function<void()> click;
    QString setup(const QString &appName) override
    {
        shown << "setup:" + appName;
        return setupError;
    }
    QString show(const QString &title, const QString &body, std::function<void()> onClick) override
    {
        shown << title + "|" + body;
        // Each notification replaces the kept callback, so a test can only click the latest one.
        click = std::move(onClick);
        return {};
    }
};
} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each starts
// with new windows, a new service and no host handler. The object itself lives through the whole
// run, which is why init() also clears the recorded lists.
class TestDesktopNotifications : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowManager> windows;
    // The plain pointers here are borrowed: they are set again in each init() and must not be used
    // once cleanup() has reset the window manager.
    WindowContext *main = nullptr;
    QList<MethodCall> hostCalls;
    // Read when a call arrives, not when the handler is installed, so a test can change the host's
    // answer between two calls.
    MethodResult hostAnswer = MethodResult::success();
    RecordingNotifier *notifier = nullptr;
    QStringList lines;
    DesktopNotificationsService *service = nullptr;

    // Not part of init(): a test that leaves it out sees the missing-channel path. The call is
    // recorded before it is answered, so hostCalls also holds those that end in an error.
    void installHost()
    {
        main->engine()->setMethodCallHandler(kChannel, [this](const MethodCall &c, MethodReply r) {
            hostCalls << c;
            r(hostAnswer);
        });
    }

private slots:
    void init()
    {
        windows = std::make_unique<WindowManager>();
        main = windows->createMainWindow();
        hostCalls.clear();
        hostAnswer = MethodResult::success();
        lines.clear();
        // Installed before the service exists, so that its first log line would be caught as well.
        qv::log::setSink([this](const QString &l) { lines << l; });
        auto n = std::make_unique<RecordingNotifier>();
        // Taken before the move below, which hands the notifier to the service and leaves n empty.
        notifier = n.get();
        service = &main->set(std::make_unique<DesktopNotificationsService>(*main, std::move(n)));
        // The lookup the application uses must find the service registered by set(), not create a
        // second one.
        QCOMPARE(&DesktopNotificationsService::instance(*main), service);
    }

    void cleanup()
    {
        // The windows go first, while the sink can still write to lines. The sink is removed
        // afterwards because its lambda holds this.
        windows.reset();
        qv::log::setSink(nullptr);
    }

    // The first count is sent (the initial lastBadge is -1), a repeat is not;
    // a missing channel keeps lastBadge so the next call tries again.
    void badgeRules()
    {
        QCoro::waitFor(service->setBadge(0));
        QCOMPARE(service->lastBadge(), -1); // missing channel: silent, nothing kept
        QVERIFY(lines.isEmpty());

        // The same count now goes out: the failed attempt left lastBadge at -1, and 0 differs from
        // that. Had the first call stored 0, this one would count as a repeat and the host would
        // never hear of it.
        installHost();
        QCoro::waitFor(service->setBadge(0));
        QCOMPARE(hostCalls.size(), 1);
        QCOMPARE(hostCalls[0].method, QStringLiteral("setBadge"));
        QCOMPARE(hostCalls[0].arguments.toMap().value("count").toLongLong(), 0);
        QCOMPARE(service->lastBadge(), 0);
        QCOMPARE(lines, QStringList{QStringLiteral("[Notify] dock badge=0")});
        QCoro::waitFor(service->setBadge(0));
        QCOMPARE(hostCalls.size(), 1);

        // A refused count does reach the host, so the calls go from 1 to 2, but lastBadge stays at
        // 0: it holds the last count the host accepted, not the last one tried.
        hostAnswer = MethodResult::error(QStringLiteral("E"), QStringLiteral("bad"));
        QCoro::waitFor(service->setBadge(4));
        QCOMPARE(hostCalls.size(), 2);
        QCOMPARE(service->lastBadge(), 0);
        QCOMPARE(lines.last(), QStringLiteral("desktop notify setBadge: E: bad"));
    }

    // The expected keys stand in alphabetical order because QVariantMap::keys() returns them
    // sorted. A new argument has to be added at its sorted place.
    void showArguments_data()
    {
        QTest::addColumn<QString>("iconPath");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("with picture") << "/p/a.png" << QStringList{"badge", "body", "iconPath", "title"};
        QTest::newRow("empty picture left out") << "" << QStringList{"badge", "body", "title"};
    }

    void showArguments()
    {
        QFETCH(QString, iconPath);
        QFETCH(QStringList, keys);
        installHost();
        // The fields are given by position: whether the conversation is on screen, the badge, the
        // body, the picture, the title. Body comes before title and both are strings, so swapping
        // them would compile; the separate checks below would catch it.
        QCoro::waitFor(service->show({false, 7, QStringLiteral("secret body"), iconPath, QStringLiteral("secret title")}));
        QCOMPARE(hostCalls.size(), 1);
        const QVariantMap args = hostCalls[0].arguments.toMap();
        QCOMPARE(args.keys(), keys);
        QCOMPARE(args.value("title").toString(), QStringLiteral("secret title"));
        QCOMPARE(args.value("body").toString(), QStringLiteral("secret body"));
        QCOMPARE(args.value("badge").toLongLong(), 7);
        if (!iconPath.isEmpty())
            QCOMPARE(args.value("iconPath").toString(), iconPath);
        // The log says that it showed, never what.
        QCOMPARE(lines, QStringList{QStringLiteral("[Notify] show")});
    }

    // A message of the conversation on screen posts nothing while the main
    // window has the focus, and posts while it is hidden.
    void focusRule()
    {
        // With the host answering, hostCalls counts exactly what was posted, and the local
        // notifier stays out of it.
        installHost();
        main->window()->showAndFocus();
        QApplication::setActiveWindow(main->window()); // the offscreen platform does not hand out focus by itself
        QTRY_VERIFY(main->window()->isActiveWindow());
        // The leading true marks the conversation as the one on screen. Only together with the
        // focused window does it suppress the notification.
        QCoro::waitFor(service->show({true, 1, QStringLiteral("b"), {}, QStringLiteral("t")}));
        QVERIFY(hostCalls.isEmpty());
        QCOMPARE(lines, QStringList{QStringLiteral("[Notify] skip, 正在看这个会话")});
        // Another conversation: posted even with focus.
        QCoro::waitFor(service->show({false, 1, QStringLiteral("b"), {}, QStringLiteral("t")}));
        QCOMPARE(hostCalls.size(), 1);

        // The window is hidden and also loses its active state, and the test waits until Qt
        // reports that. The request is then the same as the first one, so the count going from 1
        // to 2 comes from the focus alone.
        main->window()->hide();
        QApplication::setActiveWindow(nullptr);
        QTRY_VERIFY(!main->window()->isActiveWindow());
        QCoro::waitFor(service->show({true, 1, QStringLiteral("b"), {}, QStringLiteral("t")}));
        QCOMPARE(hostCalls.size(), 2);
    }

    // Without the host's channel the local notifier posts once init() set it
    // up, and its click shows the main window; without it nothing is posted.
    void fallback()
    {
        // Neither the host handler nor the service's init() is there yet, so both ways out are
        // closed. The empty list also shows that the notifier is not set up on demand.
        QCoro::waitFor(service->show({false, 1, QStringLiteral("B"), {}, QStringLiteral("T")}));
        QCOMPARE(notifier->shown, QStringList());
        QCOMPARE(lines.last(), QStringLiteral("[Notify] not shown: no notifier"));

        // The service's own init(), not the test's: it runs the notifier's set-up, which is why
        // "setup:" comes first in the list below.
        service->init();
        QVERIFY(service->localNotifierReady());
        QCoro::waitFor(service->show({false, 1, QStringLiteral("B"), {}, QStringLiteral("T")}));
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE(notifier->shown, (QStringList{"setup:Qv.Vuru", "T|B"}));
        QVERIFY(!main->window()->isVisible());
        // Runs the callback the service handed over with the notification, as a real click would.
        // The check before it makes sure that posting alone does not open the window.
        notifier->click();
        QVERIFY(main->window()->isVisible());

        // A host error is logged, then the fallback posts too.
        installHost();
        // An error with a code and no message: the log line ends after "E", without the second
        // colon seen in badgeRules().
        hostAnswer = MethodResult::error(QStringLiteral("E"));
        QCoro::waitFor(service->show({false, 1, QStringLiteral("B2"), {}, QStringLiteral("T2")}));
        QVERIFY(lines.contains(QStringLiteral("desktop notify channel: E")));
        QCOMPARE(notifier->shown.last(), QStringLiteral("T2|B2"));
        // Neither title nor body may get into the log, on the error path either. Distinct texts,
        // "T2" and "B2", make a leak easy to find in any line.
        for (const QString &l : std::as_const(lines))
            QVERIFY2(!l.contains(QStringLiteral("B2")) && !l.contains(QStringLiteral("T2")), qPrintable(l));
    }

    void setupFailureIsLogged()
    {
        // Has to be set before the service's init(), which calls setup() and reads the answer
        // once.
        notifier->setupError = QStringLiteral("no tray");
        service->init();
        QVERIFY(!service->localNotifierReady());
        QCOMPARE(lines, QStringList{QStringLiteral("DesktopNotificationsService setup: no tray")});
    }

    // The host's "onClick" brings the main window to the front.
    void onClickShowsTheMainWindow()
    {
        service->init();
        // init() alone must leave the window hidden, or the last check would pass without the
        // click.
        QVERIFY(!main->window()->isVisible());
        std::optional<MethodResult> answer;
        // Goes the opposite way to hostCalls: the host calls and the service's handler answers.
        // The answer arrives through the event loop, hence the wait on an optional that stays
        // empty until then.
        main->engine()->invokeApplicationMethod(kChannel, QStringLiteral("onClick"), {},
                                                [&](MethodResult r) { answer = r; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(answer->isSuccess());
        QVERIFY(main->window()->isVisible());
    }

    // A secondary window has no channel: every call ends quietly.
    void secondaryWindowIsQuiet()
    {
        // createWindow() returns an id, which window() turns into the context. No service was set
        // on it, so instance() supplies one of its own, apart from the main window's.
        WindowContext *sub = windows->window(windows->createWindow(QStringLiteral("{}")));
        DesktopNotificationsService &s = DesktopNotificationsService::instance(*sub);
        QVERIFY(&s != service);
        // Drops whatever creating the window may have logged, so that the check below sees only
        // setBadge().
        lines.clear();
        QCoro::waitFor(s.setBadge(3));
        QCOMPARE(s.lastBadge(), -1);
        QVERIFY(lines.isEmpty());
    }

    // The order of the URLs counts: the one with the cache-bust is tried first, the plain one
    // second. In a group the picture is the sender's, so the group's own id "g1" never shows up in
    // a URL.
    void avatarCandidates_data()
    {
        QTest::addColumn<bool>("isGroup");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("bust");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("one-to-one: the peer") << false << "p1" << "s1" << "a.jpg" << QStringList{"u/p1?a.jpg", "u/p1"};
        QTest::newRow("group: the sender") << true << "g1" << "s1" << "a.jpg" << QStringList{"u/s1?a.jpg", "u/s1"};
        QTest::newRow("no cache-bust: one URL") << false << "p1" << "" << "" << QStringList{"u/p1"};
        QTest::newRow("group without sender: none") << true << "g1" << "" << "a.jpg" << QStringList{};
        QTest::newRow("empty peer: none") << false << "" << "s1" << "a.jpg" << QStringList{};
    }

    void avatarCandidates()
    {
        QFETCH(bool, isGroup);
        QFETCH(QString, peer);
        QFETCH(QString, sender);
        QFETCH(QString, bust);
        QFETCH(QStringList, urls);
        // A readable URL scheme: "p1" with "a.jpg" becomes "u/p1?a.jpg", and without a cache-bust
        // just "u/p1". The cache lookup and the download stay empty, as candidateUrls() needs only
        // this builder.
        NotificationAvatar avatar({[](const QString &uid, const QString &b) {
                                       return "u/" + uid + (b.isEmpty() ? QString() : "?" + b);
                                   },
                                   {},
                                   {}});
        QCOMPARE(avatar.candidateUrls(bust, isGroup, peer, sender), urls);
    }

    // Cached files of every candidate come before any download; a cached path
    // whose file is gone does not count; a download slower than the time-out
    // gives nothing for that candidate.
    void avatarResolveOrder()
    {
        QTemporaryDir dir;
        // Creates an empty file and returns its path. Empty is enough, since the lookup asks
        // whether the file exists and not what is in it.
        auto touch = [&](const QString &name) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            return dir.filePath(name);
        };
        const QString cachedPlain = touch(QStringLiteral("plain.png"));
        // For "v2" the candidates are "u/p1?v2" and "u/p1". The first points to a file that was
        // never created, the second to a real one.
        QMap<QString, QString> cache{{"u/p1?v2", dir.filePath(QStringLiteral("gone.png"))}, {"u/p1", cachedPlain}};
        QStringList downloads;
        QVariantMap seenHeaders;
        int delayMs = 0;
        NotificationAvatar avatar(
            {[](const QString &uid, const QString &b) { return "u/" + uid + (b.isEmpty() ? QString() : "?" + b); },
             [&](const QString &url) { return cache.value(url); },
             [&](QString url, QVariantMap headers) -> QCoro::Task<QString> {
                 // The URL and the headers are taken by value because the coroutine goes on after
                 // co_await, when the caller's arguments may be gone. The delay and the file name
                 // are fixed before the wait for the same reason: the first download writes
                 // "1.png" whatever changes meanwhile.
                 downloads << url;
                 seenHeaders = headers;
                 const int wait = delayMs;
                 const QString out = dir.filePath(QString::number(downloads.size()) + ".png");
                 QTimer timer;
                 timer.setSingleShot(true);
                 timer.start(wait);
                 co_await timer;
                 QFile f(out);
                 f.open(QIODevice::WriteOnly);
                 co_return out;
             }});
        // Sits between the two delays used below: 0 ms finishes in time, 1000 ms does not.
        avatar.downloadTimeout = std::chrono::milliseconds(200);
        const QVariantMap headers{{"Authorization", "tok"}};

        // The missing "gone.png" is passed over and "plain.png" is returned. No download starts,
        // though the preferred candidate has no file: a cached second choice beats fetching the
        // first.
        QCOMPARE(QCoro::waitFor(avatar.resolve("v2", headers, false, "p1", "")), cachedPlain);
        QVERIFY(downloads.isEmpty());

        // The lookup lambda holds this map by reference, so clearing it empties the avatar's cache
        // too. The first candidate is then downloaded, and its success means that "u/p1" is not
        // asked for.
        cache.clear();
        QString got = QCoro::waitFor(avatar.resolve("v2", headers, false, "p1", ""));
        QCOMPARE(downloads, QStringList{"u/p1?v2"});
        QCOMPARE(seenHeaders, headers);
        QCOMPARE(got, dir.filePath("1.png"));

        downloads.clear();
        delayMs = 1000; // slower than the time-out: each candidate gives up
        // Both candidates are tried in turn and each runs into its own 200 ms limit, so the result
        // is empty after about 400 ms.
        got = QCoro::waitFor(avatar.resolve("v3", headers, false, "p1", ""));
        QCOMPARE(got, QString());
        QCOMPARE(downloads, (QStringList{"u/p1?v3", "u/p1"}));
    }

    // A peer without an avatar (the file server answers 404): the picture of
    // a notification comes from the shared image cache, which asks once and
    // then waits before asking again, rather than once per notification.
    void failedAvatarIsNotAskedAgainAtOnce()
    {
        QTemporaryDir dir;
        FakeFileServer files;
        QVERIFY(dir.isValid() && files.listen());
        // The icon below is given no URL builder, so its addresses depend on this setting leading
        // to the fake server.
        AppConfig::instance().set(QStringLiteral("web.base"), files.webBase());
        AppImageCache cache(dir.path());
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The cache reads its time from this variable, so the test can step over the retry delay
        // without sleeping.
        cache.now = [&now] { return now; };
        // Two halves of the same cache: one looks for a file already there, the other fetches.
        // Sharing it is what lets a failure be remembered from one notification to the next.
        const NotificationAvatar::Icon icon = NotificationAvatar::iconFromImageCache(
            [&cache](const QString &url) { return cache.cachedFile(url); },
            [&cache](QString url, QVariantMap headers) { return cache.file(std::move(url), std::move(headers)); });
        const QVariantMap headers{{"Authorization", "tok"}};
        const auto asks = [&files] { return files.requestCount(QStringLiteral("UserAvatarDownloader")); };

        // An empty cache-bust leaves a single candidate URL, so each request counted is one
        // attempt. The first round fails and is remembered; the other two fall within the delay
        // and give an empty path without asking, which makes 1 request and not 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QCoro::waitFor(icon({}, headers, false, "p1", "p1")), QString());
        QCOMPARE(asks(), 1);
        QCOMPARE(files.requests().first().header("Authorization"), QByteArray("tok"));

        // Just past the delay the failure no longer holds back the request, so the count goes from
        // 1 to 2.
        now = now.addMSecs(qint64(cache.failedRetryAfter.count()) + 1);
        QCOMPARE(QCoro::waitFor(icon({}, headers, false, "p1", "p1")), QString());
        QCOMPARE(asks(), 2);
    }
};

QV_TEST_MAIN(TestDesktopNotifications)

} // namespace tst_desktop_notifications

#include "tst_desktop_notifications.moc"
