#include "app/live/common/live_icon_button.h"
#include "app/live/common/meeting_room_host.h"
#include "testutil/test_main.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

namespace tst_meeting_room_host {

class TestMeetingRoomHost : public QObject
{
    Q_OBJECT
private slots:
    void openMinimizeRestoreClose()
    {
        MeetingRoomHostController host;
        QSignalSpy changed(&host, &MeetingRoomHostController::changed);
        host.minimize();
        host.restore();
        host.close();
        QCOMPARE(changed.count(), 0);

        QPointer<QWidget> first = new QWidget;
        QVERIFY(host.open(first, QStringLiteral("Room A"), true));
        QCOMPARE(changed.count(), 1);
        host.minimize();
        host.minimize();
        QCOMPARE(changed.count(), 2);
        QVERIFY(host.minimized());

        // A second room is refused while one is minimized, and the first stays as it was.
        auto *second = new QWidget;
        QVERIFY(!host.open(second, QStringLiteral("Room B"), false));
        delete second;
        QCOMPARE(host.roomPage(), first.data());
        QVERIFY(host.minimized());
        QCOMPARE(host.title(), QStringLiteral("Room A"));
        QCOMPARE(changed.count(), 2);

        host.restore();
        QVERIFY(!host.minimized());
        host.onHangup = []() -> QCoro::Task<void> { co_return; };
        host.close();
        QVERIFY(!host.roomPage());
        QVERIFY(!host.onHangup);
        QCOMPARE(host.title(), QString());
        QTRY_VERIFY(!first); // the page is deleted

        auto *third = new QWidget;
        QVERIFY(host.open(third, QStringLiteral("Room C"), false));
        QVERIFY(!host.minimized());
        QVERIFY(!host.isVideo());
        QCOMPARE(host.title(), QStringLiteral("Room C"));
    }

    // The pill restores on a click and hangs up through the page's action;
    // a second click while the action runs awaits it again.
    void pill()
    {
        MeetingRoomHostController host;
        QVERIFY(host.open(new QWidget, QStringLiteral("Room"), false));
        host.minimize();
        int calls = 0;
        host.onHangup = [&host, &calls]() -> QCoro::Task<void> {
            ++calls;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(50);
            co_await timer;
            host.close();
        };
        MinimizedMeetingPill pill(&host);
        pill.resize(pill.sizeHint());
        QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(20, pill.height() / 2));
        QVERIFY(!host.minimized());
        host.minimize();
        auto *hangup = pill.findChild<AppIconButton *>(QStringLiteral("pill-hangup"));
        QVERIFY(hangup);
        hangup->click();
        hangup->click();
        QCOMPARE(calls, 2);
        QTRY_VERIFY(!host.roomPage());
    }

    // The pill's microphone follows the open voice room's own microphone; a
    // video room shows its camera; closing forgets the mute.
    void pillShowsTheMicrophone()
    {
        MeetingRoomHostController host;
        QVERIFY(host.open(new QWidget, QStringLiteral("Room"), false));
        host.minimize();
        MinimizedMeetingPill pill(&host);
        QSignalSpy changed(&host, &MeetingRoomHostController::changed);
        QSignalSpy micChanged(&host, &MeetingRoomHostController::micMutedChanged);
        QCOMPARE(pill.iconName(), QStringLiteral("mic"));
        host.setMicMuted(true);
        host.setMicMuted(true);
        QCOMPARE(pill.iconName(), QStringLiteral("mic_off"));
        QCOMPARE(micChanged.count(), 1);
        QCOMPARE(changed.count(), 0); // the shell does not rebuild for it
        host.setMicMuted(false);
        QCOMPARE(pill.iconName(), QStringLiteral("mic"));
        host.setMicMuted(true);
        host.close();
        QVERIFY(!host.micMuted());
        QVERIFY(host.open(new QWidget, QStringLiteral("Video"), true));
        QCOMPARE(pill.iconName(), QStringLiteral("videocam"));
        host.close();
    }
};

QV_TEST_MAIN(TestMeetingRoomHost)

} // namespace tst_meeting_room_host

#include "tst_meeting_room_host.moc"
