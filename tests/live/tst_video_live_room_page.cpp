#include "app/core/l10n/app_strings.h"
#include "app/live/common/live_icon_button.h"
#include "app/live/meeting/meeting_api.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/video_room/video_live_room_model.h"
#include "app/live/video_room/video_live_room_page.h"
#include "app/live/voice_room/voice_room_widgets.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTemporaryDir>
#include <QTest>
#include <QObject>

namespace tst_video_live_room_page {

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
            // The number others type to join, for the host above all.
            auto *number = child<QLabel>(&page, "video-live-meeting-number");
            QVERIFY(number->isVisible());
            QVERIFY(number->text().endsWith(QStringLiteral(" 10000002")));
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

    // A refresh (every 5 s, each speaker change) keeps the reader's place; a
    // reader at the end sees new messages come in.
    void chatKeepsTheReadersPlace()
    {
        // Filled while the room is still entering (hidden), then shown at its size.
        RoomChatPanel panel;
        QList<VoiceRoomMessage> messages;
        for (int i = 0; i < 60; ++i)
            messages.append({QString::number(i % 3), QStringLiteral("U%1").arg(i % 3), QStringLiteral("line %1").arg(i)});
        panel.setMessages(messages, QStringLiteral("0"));
        panel.resize(320, 300);
        panel.show();
        QScrollBar *bar = panel.findChild<QTextBrowser *>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum()); // a new reader starts at the end
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        panel.setMessages(messages, QStringLiteral("0")); // a refresh with nothing new
        QCOMPARE(bar->value(), place);
        messages.append({QStringLiteral("1"), QStringLiteral("U1"), QStringLiteral("new")});
        panel.setMessages(messages, QStringLiteral("0"));
        QCOMPARE(bar->value(), place);
        QVERIFY(!panel.followsEnd());
        bar->setValue(bar->maximum()); // back at the end: the list follows again
        messages.append({QStringLiteral("2"), QStringLiteral("U2"), QStringLiteral("newer")});
        panel.setMessages(messages, QStringLiteral("0"));
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(panel.followsEnd());
    }

    // The host bar names the host: the seat's nickname, else the meeting's host name.
    void hostBarName()
    {
        MeetingRoomHostController host;
        MeetingSummary meeting = videoMeeting();
        meeting.hostName = QStringLiteral("Bob");
        VideoLiveRoomPage page(meeting, QStringLiteral("100001"), QStringLiteral("Alice"), {}, &host, {});
        page.resize(1200, 760);
        page.show();
        VoiceRoomSnapshot state = snapshot(true);
        page.model().showSnapshotForDisplay(state); // no seat for the host
        QCOMPARE(child<QLabel>(&page, "video-live-host-name")->text(), QStringLiteral("Bob"));
        VoiceRoomSeat seat;
        seat.userId = QStringLiteral("100002");
        seat.nickname = QStringLiteral("Bobby");
        state.seats = {seat};
        page.model().showSnapshotForDisplay(state);
        QCOMPARE(child<QLabel>(&page, "video-live-host-name")->text(), QStringLiteral("Bobby"));
    }

    // The header names the meeting; the live badge never sits beside "not
    // started" (a host may go live before the scheduled start).
    void headerTitleAndSchedule()
    {
        MeetingRoomHostController host;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        VideoLiveRoomPage page(videoMeeting(now + 3600000), QStringLiteral("100002"), QStringLiteral("Bob"), {}, &host, {});
        page.resize(1200, 760);
        page.show();
        page.model().showSnapshotForDisplay(snapshot(false));
        QCOMPARE(child<QLabel>(&page, "video-live-title")->text(), QStringLiteral("Bob 的直播间"));
        // The back button stands at the page's left edge (no empty room for
        // window buttons the desktop's title bar holds).
        QVERIFY(child<QWidget>(&page, "video-live-back")->mapTo(&page, QPoint()).x() <= 16);
        auto *schedule = child<QLabel>(&page, "video-live-schedule");
        QVERIFY(schedule->text().startsWith(QStringLiteral("未开始")));
        VoiceRoomSnapshot live = snapshot(true);
        live.meetingName = QStringLiteral("Renamed");
        page.model().showSnapshotForDisplay(live);
        QVERIFY(child<QWidget>(&page, "video-live-badge")->isVisible());
        QCOMPARE(child<QLabel>(&page, "video-live-title")->text(), QStringLiteral("Renamed"));
        QCOMPARE(schedule->text(), QStringLiteral("进行中"));
        MeetingSummary untitled = videoMeeting();
        untitled.title.clear();
        VideoLiveRoomPage plain(untitled, QStringLiteral("100001"), QStringLiteral("Alice"), {}, &host, {});
        QCOMPARE(child<QLabel>(&plain, "video-live-title")->text(), QStringLiteral("视频直播"));
    }

    // Leaving while live asks the host first; the audience, and a host who is
    // not live, leave at once.
    void leavingWhileLiveAsks()
    {
        for (const bool isHost : {true, false}) {
            MeetingRoomHostController host;
            auto *page = new VideoLiveRoomPage(videoMeeting(), isHost ? QStringLiteral("100002") : QStringLiteral("100001"),
                                               QStringLiteral("Me"), {}, &host, {});
            QVERIFY(host.open(page, QStringLiteral("Room"), true));
            page->resize(1200, 760);
            page->show();
            page->model().showSnapshotForDisplay(snapshot(true));
            QPointer<VideoLiveRoomPage> alive(page);
            child<QAbstractButton>(page, "video-live-hangup")->click();
            if (!isHost) {
                QTRY_VERIFY(!host.roomPage());
                continue;
            }
            const auto shown = [page](const char *name) -> QAbstractButton * {
                for (auto *b : page->findChildren<QAbstractButton *>(QString::fromLatin1(name)))
                    if (b->isVisible())
                        return b;
                return nullptr;
            };
            QTRY_VERIFY(shown("app-confirm-cancel"));
            QVERIFY(!page->model().leaving());
            shown("app-confirm-cancel")->click();
            QTRY_VERIFY(!shown("app-confirm-cancel"));
            QVERIFY(alive && !page->model().leaving() && host.roomPage() == page);
            child<QAbstractButton>(page, "video-live-back")->click();
            QTRY_VERIFY(shown("app-confirm-confirm"));
            shown("app-confirm-confirm")->click();
            QTRY_VERIFY(!host.roomPage());
        }
    }

    // Collapsing and expanding the chat swap the panel and the strip at once;
    // only the column's width follows over time, and it ends at the collapsed width.
    void chatCollapse()
    {
        MeetingRoomHostController host;
        VideoLiveRoomPage page(videoMeeting(), QStringLiteral("100001"), QStringLiteral("Alice"), {}, &host, {});
        page.resize(1200, 760);
        page.show();
        page.model().showSnapshotForDisplay(snapshot(true));
        auto *panel = page.findChild<RoomChatPanel *>();
        auto *strip = page.findChild<RoomChatStrip *>();
        QVERIFY(panel->isVisible() && !strip->isVisible());
        for (const bool collapsed : {true, false, true}) {
            page.setChatCollapsed(collapsed);
            QCOMPARE(strip->isVisible(), collapsed);
            QCOMPARE(panel->isVisible(), !collapsed);
        }
        QTRY_COMPARE(strip->width(), 56); // the width settles on the collapsed column
        // A click on the strip opens the chat again.
        QTest::mouseClick(strip, Qt::LeftButton);
        QVERIFY(panel->isVisible() && !strip->isVisible());
    }

    // Against the development meeting service: a gift sent from the audience's
    // sheet goes to the host and plays on both pages, and lands in the host's
    // rankings; the host's audience panel lists the viewer and offers no seat
    // invitation (a video room has no seats to offer).
    void giftBothSidesSee()
    {
        QTemporaryDir dir;
        DevMeetingService service;
        QVERIFY(service.start({.database = dir.filePath(QStringLiteral("dev.sqlite"))}));
        const QString api = service.base() + QStringLiteral("/api");
        const auto found = QCoro::waitFor(MeetingApi(api).fetchMeetingDetail(QStringLiteral("10000002")));
        QVERIFY(found.meeting);
        MeetingRoomHostController bobHost;
        MeetingRoomHostController aliceHost;
        VideoLiveRoomPage bob(*found.meeting, QStringLiteral("100002"), QStringLiteral("Bob"), {}, &bobHost, {}, nullptr, api);
        VideoLiveRoomPage alice(*found.meeting, QStringLiteral("100001"), QStringLiteral("Alice"), {}, &aliceHost, {},
                                nullptr, api);
        QList<DesktopGiftEvent> bobSaw;
        QList<DesktopGiftEvent> aliceSaw;
        connect(&bob.model(), &VideoLiveRoomModel::giftEvent, this, [&](const DesktopGiftEvent &e) { bobSaw << e; });
        connect(&alice.model(), &VideoLiveRoomModel::giftEvent, this, [&](const DesktopGiftEvent &e) { aliceSaw << e; });
        for (VideoLiveRoomPage *page : {&bob, &alice}) {
            page->model().timing.pollConnectedMs = 300;
            page->model().timing.pollDisconnectedMs = 200;
            page->resize(1200, 760);
            page->show();
            page->start();
        }
        QTRY_VERIFY(!alice.model().giftCatalog().isEmpty() && alice.model().wsConnected() && bob.model().wsConnected());

        child<QAbstractButton>(&alice, "video-live-gifts")->click();
        auto *sheet = alice.findChild<ProfileChromeDialogFrame *>(QStringLiteral("gift-sheet"));
        QVERIFY(sheet);
        QVERIFY(!child<QWidget>(sheet, "gift-receiver")->isVisible()); // always to the host
        const DesktopCatalogGift gift = alice.model().giftCatalog().first();
        QAbstractButton *tile = nullptr;
        QTRY_VERIFY((tile = sheet->findChild<QAbstractButton *>(QStringLiteral("gift-") + gift.id)));
        tile->click();
        QTRY_COMPARE(bobSaw.size(), 1);
        QTRY_COMPARE(aliceSaw.size(), 1);
        QCOMPARE(bobSaw[0].userId, QStringLiteral("100001"));
        QCOMPARE(bobSaw[0].receiverId, QStringLiteral("100002"));
        QCOMPARE(bobSaw[0].giftId, gift.id);
        QTRY_VERIFY(bob.model().snapshot() && !bob.model().snapshot()->giftSentRankings.isEmpty());
        QCOMPARE(bob.model().snapshot()->giftSentRankings[0].userId, QStringLiteral("100001"));
        QCOMPARE(bob.model().snapshot()->giftSentRankings[0].coins, gift.price);

        QTRY_VERIFY(bob.model().snapshot()->listeners.size() == 1);
        child<QAbstractButton>(&bob, "video-live-audience")->click();
        auto *panel = bob.findChild<ProfileChromeDialogFrame *>(QStringLiteral("audience-panel"));
        QVERIFY(panel);
        QStringList texts;
        for (const ChromeText *l : panel->findChildren<ChromeText *>())
            texts << l->text();
        QVERIFY2(texts.contains(QStringLiteral("100001")), qPrintable(texts.join(u'|')));
        for (const QAbstractButton *b : panel->findChildren<QAbstractButton *>())
            QVERIFY(b->text() != AppStrings::s(QStringLiteral("live.inviteSeat")));
    }
};

QV_TEST_MAIN(TestVideoLiveRoomPage)

} // namespace tst_video_live_room_page

#include "tst_video_live_room_page.moc"
