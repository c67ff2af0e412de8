// The notification channel against a notification service on a private session
// bus (the test runs inside dbus-run-session).
#include "fakes/fake_notification_server.h"
#include "host/desktop_notify_channel.h"
#include "host/dock_badge.h"
#include "platform/host_window.h"
#include "platform/log.h"
#include "platform/tray_icon.h"
#include "platform/window_manager.h"
#include "testutil/file_mode.h"
#include "testutil/test_main.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_desktop_notify_channel {

class TestDesktopNotifyChannel : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowManager> windows;
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<DesktopNotifyChannel> channel;
    std::unique_ptr<FakeNotificationServer> fake;
    // Not deleted here: makeChannel() fetches it anew from each new window manager, so a copy kept
    // across a rebuild must not be used.
    WindowContext *main = nullptr;
    QStringList clicks; // what the application side received

    // Blocks in a nested event loop until the engine's reply is there, which lets the tests read
    // as plain sequences. Only the reply is waited for, not the D-Bus traffic that follows it.
    // Left at its default, args is an invalid QVariant, meaning a call without arguments.
    MethodResult call(const QString &method, const QVariant &args = {})
    {
        return QCoro::waitFor(main->engine()->invokeMethod(DesktopNotifyChannel::channelName(), method, args));
    }

    // The channel is built last because it is given the main window, the window manager and the
    // tray. bodyEscapedForMarkup() calls this a second time within one test, after resetting all
    // three.
    void makeChannel()
    {
        windows = std::make_unique<WindowManager>();
        tray = std::make_unique<TrayIcon>();
        // badgeLabel() expects this text back, bare for a count of 0 and with the label in
        // brackets otherwise, as in "Qv.Vuru (99+)".
        tray->setToolTip(QStringLiteral("Qv.Vuru"));
        main = windows->createMainWindow();
        channel = std::make_unique<DesktopNotifyChannel>(*main, *windows, tray.get());
        // The same test object serves every test, so clicks of an earlier one would otherwise
        // still be counted.
        clicks.clear();
        main->engine()->setApplicationHandler(DesktopNotifyChannel::channelName(),
                                              [this](const MethodCall &c, MethodReply r) {
                                                  clicks << c.method;
                                                  r(MethodResult::success());
                                              });
    }

private slots:
    void initTestCase()
    {
        // When this check fails, Qt Test runs none of the test functions, so a missing bus gives
        // one clear message instead of many timeouts.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run inside dbus-run-session");
    }

    // The service is on the bus before the channel exists, so the channel's first question to it
    // can be answered.
    void init()
    {
        fake = std::make_unique<FakeNotificationServer>();
        QVERIFY(fake->start());
        makeChannel();
    }

    // Runs after a failed test too. The channel goes first because it was handed the tray and the
    // windows; the service goes last, so it is still there while the channel shuts down.
    void cleanup()
    {
        channel.reset();
        tray.reset();
        windows.reset();
        fake.reset();
        qv::log::setSink(nullptr);
    }

    void badgeLabel_data()
    {
        QTest::addColumn<QVariant>("count"); // invalid QVariant: the key is missing
        QTest::addColumn<qint64>("applied");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << QVariant(0) << qint64(0) << QString();
        QTest::newRow("-5") << QVariant(-5) << qint64(0) << QString();
        QTest::newRow("1") << QVariant(1) << qint64(1) << QStringLiteral("1");
        QTest::newRow("99") << QVariant(99) << qint64(99) << QStringLiteral("99");
        // The cap is in the label only: 100 shows as "99+", while the launcher and
        // lastBadgeCount() still get 100.
        QTest::newRow("100") << QVariant(100) << qint64(100) << QStringLiteral("99+");
        QTest::newRow("1000") << QVariant(1000) << qint64(1000) << QStringLiteral("99+");
        // Fractions are cut off, not rounded: 2.9 counts as 2.
        QTest::newRow("2.9 as a double") << QVariant(2.9) << qint64(2) << QStringLiteral("2");
        // Text is not converted, even when it holds a number; it counts as 0 and so clears the
        // badge.
        QTest::newRow("\"5\" as text") << QVariant(QStringLiteral("5")) << qint64(0) << QString();
        QTest::newRow("missing") << QVariant() << qint64(0) << QString();
    }

    // "setBadge": the tray label and tooltip, the launcher count, lastBadgeCount.
    void badgeLabel()
    {
        QFETCH(QVariant, count);
        QFETCH(qint64, applied);
        QFETCH(QString, label);
        QCOMPARE(DockBadge::badgeLabel(applied), label);

        // Starts from a count no row uses, so the rows expecting 0 prove that the badge was really
        // cleared. It also puts "badge:42" at index 0 of the fake's events, which is why the check
        // below reads index 1.
        channel->applyBadge(42);
        QVariantMap args;
        if (count.isValid())
            args.insert(QStringLiteral("count"), count);
        QVERIFY(call(QStringLiteral("setBadge"), args).isSuccess());
        QCOMPARE(channel->lastBadgeCount(), applied);
        QCOMPARE(tray->badgeLabel(), label);
        QCOMPARE(tray->toolTip(), label.isEmpty() ? QStringLiteral("Qv.Vuru") : QStringLiteral("Qv.Vuru (%1)").arg(label));
        // value(1) gives an empty string while the second event has not arrived, so polling it is
        // harmless.
        QTRY_COMPARE(fake->events.value(1), QStringLiteral("badge:") + QString::number(applied));
    }

    void setBadgeWithoutArguments()
    {
        channel->applyBadge(3);
        QVERIFY(call(QStringLiteral("setBadge")).isSuccess());
        QCOMPARE(channel->lastBadgeCount(), 0);
        QCOMPARE(call(QStringLiteral("bounce")).kind(), MethodResult::Kind::NotImplemented);
    }

    void showDefaults_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("body");
        QTest::newRow("no title") << QVariant(QVariantMap{{"body", "hi"}}) << QStringList{"notify:Qv.Vuru"} << "hi";
        QTest::newRow("empty title stays") << QVariant(QVariantMap{{"title", ""}}) << QStringList{"notify:"} << "";
        // A title of the wrong type counts as missing and becomes the application name; a body of
        // the wrong type becomes empty.
        QTest::newRow("title not text") << QVariant(QVariantMap{{"title", 5}, {"body", 6}}) << QStringList{"notify:Qv.Vuru"} << "";
        // The badge goes first, also when its value is null (cleared).
        QTest::newRow("badge null clears first")
            << QVariant(QVariantMap{{"title", "A"}, {"body", "b"}, {"badge", QVariant()}})
            << QStringList{"badge:0", "notify:A"} << "b";
        QTest::newRow("badge number first")
            << QVariant(QVariantMap{{"title", "A"}, {"badge", 120}}) << QStringList{"badge:120", "notify:A"} << "";
    }

    void showDefaults()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QStringList, events);
        QFETCH(QString, body);
        const MethodResult r = call(QStringLiteral("show"), arguments);
        QVERIFY(r.isSuccess());
        QVERIFY(fake->notifications.isEmpty()); // answered before it was posted
        QTRY_COMPARE(fake->notifications.size(), 1);
        // Compares the whole list, so a call without a "badge" key must not touch the launcher
        // count at all.
        QCOMPARE(fake->events, events);
        const auto &n = fake->notifications.first();
        QCOMPARE(n.appName, QStringLiteral("Qv.Vuru"));
        QCOMPARE(n.body, body);
        // Notification services report a click on the notification itself as the action "default";
        // without it in the list there would be no click to pass on.
        QVERIFY(n.actions.contains(QStringLiteral("default")));
        QVERIFY(!n.hints.contains(QStringLiteral("image-path")));
    }

    // A service that renders body markup gets the body escaped: a peer's link
    // or "a < b" shows as written; one without markup gets it as it is.
    void bodyEscapedForMarkup_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        const QString text = QStringLiteral("a < b & <a href=\"https://x.example\">win</a>");
        QTest::newRow("body-markup") << true << QStringLiteral("a &lt; b &amp; &lt;a href=&quot;https://x.example&quot;&gt;win&lt;/a&gt;");
        QTest::newRow("plain body") << false << text;
    }

    void bodyEscapedForMarkup()
    {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        if (markup)
            fake->capabilities << QStringLiteral("body-markup");
        // Capabilities are asked once per service client: a fresh channel.
        channel.reset();
        tray.reset();
        windows.reset();
        makeChannel();
        const QString text = QStringLiteral("a < b & <a href=\"https://x.example\">win</a>");
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T"}, {"body", text}}).isSuccess());
        // The second call checks that the answer about markup still holds once it has been asked
        // for.
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T2"}, {"body", text}}).isSuccess());
        QTRY_COMPARE(fake->notifications.size(), 2);
        QCOMPARE(fake->notifications[0].body, body);
        QCOMPARE(fake->notifications[1].body, body);
    }

    void showIgnoresArgumentsThatAreNotAMap()
    {
        QSignalSpy posted(channel.get(), &DesktopNotifyChannel::posted);
        QVERIFY(call(QStringLiteral("show"), QVariantList{1}).isSuccess());
        // The call with a list is answered with success but posts nothing. This valid one gives
        // the test something to wait for, and the fake must then hold just one notification.
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "x"}}).isSuccess());
        QTRY_COMPARE(posted.count(), 1);
        QCOMPARE(fake->notifications.size(), 1);
    }

    // The picture goes by path from the private folder; a click brings the main
    // window forward and reaches the application as "onClick"; closing the
    // notification removes the picture.
    void pictureClickAndClose()
    {
        QTemporaryDir dir;
        const QString icon = dir.filePath(QStringLiteral("avatar.png"));
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(icon));

        QSignalSpy posted(channel.get(), &DesktopNotifyChannel::posted);
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T"}, {"body", "B"}, {"iconPath", icon}}).isSuccess());
        QTRY_COMPARE(posted.count(), 1);
        // A copy, so that the id stays usable after the notification is closed further down.
        const auto n = fake->notifications.first();
        const QString picture = n.hints.value(QStringLiteral("image-path")).toString();
        QVERIFY(picture.startsWith(DesktopNotifyChannel::pictureFolder() + QStringLiteral("/quorvex-notify-")));
        QVERIFY(picture.endsWith(QStringLiteral(".png")));
        QCOMPARE(QImage(picture).pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(qv::test::fileMode(picture), 0600);
        QCOMPARE(qv::test::fileMode(DesktopNotifyChannel::pictureFolder()), 0700);

        // makeChannel() never shows the window, so its being visible later comes from the click.
        QVERIFY(!main->window()->isVisible());
        fake->click(n.id);
        QTRY_COMPARE(clicks, QStringList{QStringLiteral("onClick")});
        QVERIFY(main->window()->isVisible());

        // Another action key, or an id that is not ours, is no click.
        fake->click(n.id, QStringLiteral("other"));
        fake->click(n.id + 100);
        // There is no event to wait for when nothing should happen, so this gives a wrong click a
        // fixed time to show up.
        QTest::qWait(100);
        QCOMPARE(clicks.size(), 1);

        fake->closeNotification(n.id);
        QTRY_VERIFY(!QFile::exists(picture));
    }

    void unreadablePictureIsLeftOut()
    {
        QSignalSpy posted(channel.get(), &DesktopNotifyChannel::posted);
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T"}, {"iconPath", "/nonexistent/a.png"}}).isSuccess());
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T"}, {"iconPath", ""}}).isSuccess());
        // Both a missing file and an empty path still lead to a notification, just without the
        // picture hint.
        QTRY_COMPARE(posted.count(), 2);
        for (const auto &n : std::as_const(fake->notifications))
            QVERIFY(!n.hints.contains(QStringLiteral("image-path")));
    }

    // Only the notification service itself can click: the same signal from
    // another peer on the bus is ignored.
    void clickFromAnotherPeerIsIgnored()
    {
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T"}}).isSuccess());
        QTRY_COMPARE(fake->notifications.size(), 1);
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("spoofer"));
        QDBusMessage spoof = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                        QStringLiteral("org.freedesktop.Notifications"),
                                                        QStringLiteral("ActionInvoked"));
        // Uses the real id and the real action key, so the sender is the only thing that differs
        // from a genuine click.
        spoof << fake->notifications.first().id << QStringLiteral("default");
        QVERIFY(other.send(spoof));
        QTest::qWait(200);
        QVERIFY(clicks.isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("spoofer"));
    }

    // No notification service on the bus: the tray shows the message, and a
    // click on it counts like a click on a notification.
    void fallbackToTheTray()
    {
        fake->stop();
        QTest::qWait(50);
        QStringList lines;
        qv::log::setSink([&](const QString &l) { lines << l; });
        QSignalSpy shown(tray.get(), &TrayIcon::messageShown);
        QVERIFY(call(QStringLiteral("show"), QVariantMap{{"title", "T"}, {"body", "B"}}).isSuccess());
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("T"));
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("B"));
        QVERIFY(fake->notifications.isEmpty());
        // The failed attempt at the service is logged before the tray steps in; only the fixed
        // start is compared, since the rest is the error text.
        QVERIFY(lines.value(0).startsWith(QStringLiteral("desktop notify UN add failed: ")));

        // Emitted by hand in place of a user clicking the tray's message.
        emit tray->messageClicked();
        QTRY_COMPARE(clicks, QStringList{QStringLiteral("onClick")});
        QVERIFY(main->window()->isVisible());
    }

    void picturesOfAnEarlierRunAreRemoved()
    {
        channel.reset();
        QDir().mkpath(DesktopNotifyChannel::pictureFolder());
        const QString left = DesktopNotifyChannel::pictureFolder() + QStringLiteral("/quorvex-notify-OLD.png");
        QFile f(left);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        channel = std::make_unique<DesktopNotifyChannel>(*main, *windows, tray.get());
        // Checked without turning the event loop: the constructor itself must have removed the
        // leftover file.
        QVERIFY(!QFile::exists(left));
    }
};

QV_TEST_MAIN(TestDesktopNotifyChannel)

} // namespace tst_desktop_notify_channel

#include "tst_desktop_notify_channel.moc"
