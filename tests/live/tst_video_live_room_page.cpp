#include "app/live/live_icon_button.h"
#include "app/live/meeting_room_host.h"
#include "app/live/video_live_room_model.h"
#include "app/live/video_live_room_page.h"

#include <QtTest>

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>

namespace {

MeetingSummary videoMeeting(qint64 startTime = 0)
{
    MeetingSummary m;
    m.id = QStringLiteral("10000002");
    m.title = QStringLiteral("Bob 的直播间");
    m.type = QStringLiteral("video_live_room");
    m.hostId = QStringLiteral("100002");
    m.startTime = startTime;
    m.duration = 60;
    return m;
}

VoiceRoomSnapshot snapshot(bool live)
{
    VoiceRoomSnapshot s;
    s.hostId = QStringLiteral("100002");
    s.liveStatus = live ? QStringLiteral("live") : QStringLiteral("idle");
    return s;
}

} // namespace

// What the video live room shows for the host and the audience, from fixture
// state (nothing is joined).
class TestVideoLiveRoomPage : public QObject
{
    Q_OBJECT
private:
    template <typename T>
    static T *child(QWidget *page, const char *name)
    {
        return page->findChild<T *>(QString::fromLatin1(name));
    }

private slots:
    // Host and audience controls; no schedule label for an open-ended meeting.
    void controlsByRole()
    {
        MeetingRoomHostController host;
        for (const bool isHost : {true, false}) {
            VideoLiveRoomPage page(videoMeeting(), isHost ? QStringLiteral("100002") : QStringLiteral("100001"),
                                   QStringLiteral("Me"), {}, &host, {});
            page.resize(1200, 760);
            page.show();
            page.model().showSnapshotForDisplay(snapshot(false));
            QCOMPARE(child<QWidget>(&page, "video-live-egress")->isVisible(), isHost);
            QVERIFY(child<QWidget>(&page, "video-live-mic")->isVisible());
            QVERIFY(child<QWidget>(&page, "video-live-camera")->isVisible());
            QVERIFY(!child<QWidget>(&page, "video-live-camera")->isEnabled()); // no room yet
            QVERIFY(!child<QWidget>(&page, "video-live-schedule")->isVisible());
            QCOMPARE(child<QWidget>(&page, "video-live-placeholder")->isVisible(), !isHost);
            QVERIFY(!child<QWidget>(&page, "video-live-ended")->isVisible());
        }
    }

    // Past its schedule the page is covered (also for the host) and the switch is off;
    // an audience member after the live ended sees the live-ended overlay.
    void overlays()
    {
        MeetingRoomHostController host;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        VideoLiveRoomPage late(videoMeeting(now - 3 * 3600000), QStringLiteral("100002"), QStringLiteral("Bob"), {}, &host, {});
        late.resize(1200, 760);
        late.show();
        late.model().showSnapshotForDisplay(snapshot(false));
        QVERIFY(child<QWidget>(&late, "video-live-ended")->isVisible());
        QVERIFY(!child<QWidget>(&late, "video-live-egress")->isEnabled());
        QVERIFY(child<QWidget>(&late, "video-live-schedule")->isVisible());

        VideoLiveRoomPage viewer(videoMeeting(), QStringLiteral("100001"), QStringLiteral("Alice"), {}, &host, {});
        viewer.resize(1200, 760);
        viewer.show();
        viewer.model().showSnapshotForDisplay(snapshot(true));
        QVERIFY(!child<QWidget>(&viewer, "video-live-ended")->isVisible());
        QVERIFY(child<QWidget>(&viewer, "video-live-badge")->isVisible());
        viewer.model().showSnapshotForDisplay(snapshot(false));
        QVERIFY(child<QWidget>(&viewer, "video-live-ended")->isVisible());
        QCOMPARE(viewer.model().audiencePlaceholder().value_or(QString()), QStringLiteral("主播已结束直播"));
    }
};

QTEST_MAIN(TestVideoLiveRoomPage)
#include "tst_video_live_room_page.moc"
