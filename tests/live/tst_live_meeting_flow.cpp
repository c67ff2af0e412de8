/*
 * Drives the Live tab end to end with real widgets and clicks against a development meeting
 * service that each test run starts on its own temporary database. Every simulated person gets a
 * LivePane and a room host controller; entering a meeting through the pane puts a room page into
 * that controller. The room model or the service's socket list then confirms the connection.
 * Network results arrive later, so they are polled, and a pane must have finished loading before
 * its items are read.
 */
#include "app/live/lobby/live_create_dialog.h"
#include "app/live/lobby/live_pane.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/video_room/video_live_room_model.h"
#include "app/live/video_room/video_live_room_page.h"
#include "app/live/common/live_icon_button.h"
#include "app/live/voice_room/voice_room_model.h"
#include "app/live/voice_room/voice_room_page.h"
#include "app/ui/app_button.h"
#include "app/ui/app_switch.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace tst_live_meeting_flow {

namespace {

const QString kAlice = QStringLiteral("100001");
const QString kBob = QStringLiteral("100002");
const QString kCarol = QStringLiteral("100003");

LivePaneUser user(const QString &id, const QString &name, QList<MeetingInvitee> friends = {})
{
    return {id, name, [friends] { return friends; }, [](const QString &uid) { return QStringLiteral("http://avatars/") + uid; }};
}

// Keeps the order of the list, and repeated titles stay repeated.
QStringList titles(const QList<MeetingSummary> &items)
{
    QStringList out;
    for (const MeetingSummary &m : items)
        out << m.title;
    return out;
}

} // namespace

// What two people do in `make run`, without a display: Alice creates a private
// video live room inviting Bob from her Live tab; Bob finds it under his own
// meetings (not among the public ones), clicks its card and is in the room;
// Carol, not invited, never sees it.
class TestLiveMeetingFlow : public QObject
{
    Q_OBJECT
private slots:
    void privateMeetingForAFriend()
    {
        // Declared before the service because locals are destroyed in reverse: the service goes
        // first, then the directory holding its database file.
        QTemporaryDir dir;
        DevMeetingService service;
        QVERIFY(service.start({.database = dir.filePath(QStringLiteral("dev.sqlite"))}));
        const QString api = service.base() + QStringLiteral("/api");

        MeetingRoomHostController aliceRooms;
        QWidget aliceWindow;
        aliceWindow.resize(1100, 760);
        // The window is the pane's parent and deletes it. The controller is declared before the
        // window, so it outlives the pane that was given its address.
        auto *alicePane = new LivePane(user(kAlice, QStringLiteral("Alice"), {{kBob, QStringLiteral("Bob"), {}}}),
                                       &aliceRooms, {}, &aliceWindow, api);
        alicePane->resize(aliceWindow.size());
        aliceWindow.show();
        QTRY_VERIFY(!alicePane->loading());

        alicePane->showCreateDialog({});
        auto *form = aliceWindow.findChild<LiveCreateDialog *>();
        QVERIFY(form);
        form->nameField()->setText(QStringLiteral("Alice 的私密直播"));
        form->findChild<QAbstractButton *>(QStringLiteral("live-type-video"))->click();
        form->setStart(QDateTime::currentDateTime()); // starts now
        QVERIFY(!form->publicSwitch()->value());      // private unless switched on
        // The invitee is set on the form directly, without going through the picker.
        form->setInvitees({{kBob, QStringLiteral("Bob"), {}}});
        form->createButton()->click();
        QTRY_VERIFY(!aliceWindow.findChild<LiveCreateDialog *>()); // closed on success
        QTRY_VERIFY(titles(alicePane->items()).contains(QStringLiteral("Alice 的私密直播")));
        // The id is needed to name Bob's card and to recognise his room later, and it is first
        // known once the new meeting is in Alice's list.
        MeetingSummary created;
        for (const MeetingSummary &m : alicePane->items())
            if (m.title == QStringLiteral("Alice 的私密直播"))
                created = m;
        QVERIFY(created.isVideoLive());
        QVERIFY(!created.showToPublic);

        MeetingRoomHostController carolRooms;
        // Carol's check reads the unfiltered items, so it shows that the service did not list the
        // meeting for her at all, rather than that the pane hid it.
        LivePane carolPane(user(kCarol, QStringLiteral("Carol")), &carolRooms, {}, nullptr, api);
        QTRY_VERIFY(!carolPane.loading());
        QVERIFY(!titles(carolPane.items()).contains(created.title));

        MeetingRoomHostController bobRooms;
        QWidget bobWindow;
        bobWindow.resize(1100, 760);
        auto *bobPane = new LivePane(user(kBob, QStringLiteral("Bob")), &bobRooms, {}, &bobWindow, api);
        bobPane->resize(bobWindow.size());
        bobWindow.show();
        QTRY_VERIFY(!bobPane->loading());
        // The same loaded list is filtered both ways: with false for the public meetings, with
        // true for Bob's own, where a private meeting of another host that he was invited to also
        // counts.
        QVERIFY(!titles(LivePane::visibleItems(bobPane->items(), false, kBob)).contains(created.title));
        QVERIFY(titles(LivePane::visibleItems(bobPane->items(), true, kBob)).contains(created.title));
        // The filter has to be switched before the card is looked up, since the private meeting is
        // not among the public ones.
        bobPane->findChild<QAbstractButton *>(QStringLiteral("live-filter-mine"))->click();
        QWidget *card = bobPane->findChild<QWidget *>(QStringLiteral("live-card-") + created.id);
        QVERIFY(card);
        // A lone card keeps its column: at the left, no wider than a tile.
        QTRY_COMPARE(card->x(), 0);
        QVERIFY(card->width() <= 340);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        // The cast gives null both while there is no page and for a page of another kind, so this
        // waits for a video room in particular.
        QTRY_VERIFY(qobject_cast<VideoLiveRoomPage *>(bobRooms.roomPage()));
        auto *room = qobject_cast<VideoLiveRoomPage *>(bobRooms.roomPage());
        QCOMPARE(room->model().meeting().id, created.id);
        QVERIFY(!room->model().isHost());
        // The three conditions are polled as one, so they must hold at the same moment. The
        // snapshot is waited for separately, as it may come after the socket is up.
        QTRY_VERIFY(!room->model().connecting() && !room->model().error() && room->model().wsConnected());
        QTRY_VERIFY(room->model().snapshot().has_value());
    }

    void minimizedRoomKeepsItsHangUp_data()
    {
        // The rows swap the two kinds of room, so each kind is once the minimized room and once
        // the refused one.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("voice room, then a video room") << DevMeetingService::kVoiceRoomId << DevMeetingService::kVideoRoomId;
        QTest::newRow("video room, then a voice room") << DevMeetingService::kVideoRoomId << DevMeetingService::kVoiceRoomId;
    }

    // Bob minimizes a room and tries another one: refused, and the pill's
    // hang-up still leaves the first room.
    void minimizedRoomKeepsItsHangUp()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        DevMeetingService service;
        QVERIFY(service.start({.database = dir.filePath(QStringLiteral("dev.sqlite"))}));
        const QString api = service.base() + QStringLiteral("/api");
        MeetingRoomHostController rooms;
        QWidget window;
        window.resize(1100, 760);
        auto *pane = new LivePane(user(kCarol, QStringLiteral("Carol")), &rooms, {}, &window, api);
        pane->resize(window.size());
        window.show();
        QTRY_VERIFY(!pane->loading());
        // An id that is not in the pane's list gives an empty summary rather than a failure at
        // this point.
        const auto meetingOf = [pane](const QString &id) {
            for (const MeetingSummary &m : pane->items())
                if (m.id == id)
                    return m;
            return MeetingSummary{};
        };
        // Runs the event loop until the coroutine has finished, so the page can be read on the
        // next line without polling.
        QCoro::waitFor(pane->enterMeeting(meetingOf(first)));
        // A QPointer turns null when the page is destroyed, which the end of the test relies on.
        QPointer<QWidget> page = rooms.roomPage();
        QVERIFY(page);
        QTRY_VERIFY(service.server().sockets(first).size() == 1); // in the room
        rooms.minimize();
        QCoro::waitFor(pane->enterMeeting(meetingOf(second)));
        // Comparing addresses shows that the first page was kept, not replaced by another one of
        // the same kind.
        QCOMPARE(rooms.roomPage(), page.data());
        QVERIFY(rooms.minimized());
        QTest::qWait(50); // the refused page is gone

        // Declared after the window, so it is destroyed first and removes itself from the window's
        // children before the window deletes those.
        MinimizedMeetingPill pill(&rooms, &window);
        pill.findChild<AppIconButton *>(QStringLiteral("pill-hangup"))->click();
        // Leaving is checked in three stages: the controller lets go of the page, the widget is
        // destroyed, and the service sees the socket close.
        QTRY_VERIFY(!rooms.roomPage());
        QTRY_VERIFY(!page);
        QTRY_VERIFY(service.server().sockets(first).isEmpty()); // left the room
    }
};

QV_TEST_MAIN(TestLiveMeetingFlow)

} // namespace tst_live_meeting_flow

#include "tst_live_meeting_flow.moc"
