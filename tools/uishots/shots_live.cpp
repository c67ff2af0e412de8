// Shots of the live rooms: the voice room on both sides of its breakpoint (the
// host with seats, requests, chat and a gift banner; a listener), the live
// pane and the create dialog. Fixture data, no network.
#include "tools/uishots/uishot.h"

#include "app/live/live_create_dialog.h"
#include "app/live/live_gift_effects.h"
#include "app/live/live_invitee_picker.h"
#include "app/live/live_pane.h"
#include "app/live/meeting_room_host.h"
#include "app/live/video_live_room_model.h"
#include "app/live/video_live_room_page.h"
#include "app/live/voice_room_model.h"
#include "app/live/voice_room_page.h"
#include "app/live/voice_room_sheets.h"

#include <QDateTime>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

VoiceRoomSeat seat(int index, const QString &uid, const QString &name, const QString &role = QStringLiteral("speaker"),
                   bool muted = false)
{
    VoiceRoomSeat s;
    s.seatIndex = index;
    s.userId = uid;
    s.nickname = name;
    s.role = role;
    s.isMuted = muted;
    return s;
}

VoiceRoomSnapshot fixtureSnapshot()
{
    VoiceRoomSnapshot s;
    s.meetingName = QStringLiteral("Quorvex 语音大厅");
    s.hostId = QStringLiteral("100001");
    s.liveStatus = QStringLiteral("live");
    s.seats = {seat(0, "100001", "Alice", "host"), seat(1, "100002", "Bob"), seat(3, "100007", "Mia", "speaker", true)};
    s.listeners = {{"100003", "Echo", {}}, {"100008", "Noah", {}}};
    s.listenerCount = 2;
    s.pendingRequests = {{"100003", QStringLiteral("Echo"), std::nullopt}};
    s.totalGiftCoins = 1120;
    s.messages = {{"100002", "Bob", "大家好！", "chat"},
                  {"100001", "Alice", "欢迎来到语音大厅", "chat"},
                  {"100003", "Echo", "Echo 送出 火箭 给 Alice", "system"},
                  {"", "", "Mia 已上麦", "system"}};
    return s;
}

MeetingSummary fixtureMeeting()
{
    MeetingSummary m;
    m.id = QStringLiteral("10000001");
    m.title = QStringLiteral("Quorvex 语音大厅");
    m.type = QStringLiteral("voice_room");
    m.hostId = QStringLiteral("100001");
    m.hostName = QStringLiteral("Alice");
    return m;
}

QWidget *room(const QString &uid, const QString &name, bool withGift)
{
    static MeetingRoomHostController host;
    auto *page = new VoiceRoomPage(fixtureMeeting(), uid, name, QString(), &host, RtcRoomFactory{});
    VoiceRoomSnapshot snapshot = fixtureSnapshot();
    page->model().showSnapshotForDisplay(snapshot, int(snapshot.messages.size()));
    if (withGift) {
        DesktopGiftEvent e;
        e.userId = QStringLiteral("100003");
        e.nickname = QStringLiteral("Echo");
        e.receiverNickname = QStringLiteral("Alice");
        e.giftId = QStringLiteral("rocket");
        e.giftName = QStringLiteral("火箭");
        e.count = 3;
        e.coinCost = 1500;
        e.ts = 1;
        emit page->model().giftEvent(e);
    }
    return page;
}

LivePaneUser fixtureUser()
{
    return {QStringLiteral("100001"), QStringLiteral("Alice"),
            [] { return QList<MeetingInvitee>{{"100002", "Bob", {}}, {"100003", "Echo", {}}}; }, {}};
}

} // namespace

QV_UISHOT(live_voice_room_wide, 1200, 800)
{
    Q_UNUSED(ctx);
    return room(QStringLiteral("100001"), QStringLiteral("Alice"), true);
}

QV_UISHOT(live_voice_room_narrow, 820, 900)
{
    Q_UNUSED(ctx);
    return room(QStringLiteral("100003"), QStringLiteral("Echo"), false);
}

QV_UISHOT(live_pane, 1100, 700)
{
    Q_UNUSED(ctx);
    auto *pane = new LivePane(fixtureUser(), nullptr, RtcRoomFactory{}, nullptr, QString(), false);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    MeetingSummary voice = fixtureMeeting();
    MeetingSummary video = voice;
    video.id = QStringLiteral("10000002");
    video.title = QStringLiteral("Bob 的直播间");
    video.type = QStringLiteral("video_live_room");
    video.hostId = QStringLiteral("100002");
    video.hostName = QStringLiteral("Bob");
    video.startTime = now - 25 * 60000;
    MeetingSummary later = voice;
    later.id = QStringLiteral("10000003");
    later.title = QStringLiteral("周五分享会");
    later.startTime = now + 3 * 3600000;
    later.duration = 90;
    pane->showItemsForDisplay({voice, video, later});
    return pane;
}

QV_UISHOT(live_create_dialog, 1100, 700)
{
    Q_UNUSED(ctx);
    auto *pane = new LivePane(fixtureUser(), nullptr, RtcRoomFactory{}, nullptr, QString(), false);
    pane->showItemsForDisplay({});
    QTimer::singleShot(0, pane, [pane] {
        LiveCreateDialog *dialog = LiveCreateDialog::open(pane, fixtureUser(), nullptr, QStringLiteral("周五分享会"));
        dialog->setInvitees({{"100002", "Bob", {}}, {"100003", "Echo", {}}, {"100008", "Noah Wang", {}}});
        dialog->setDuration(90);
    });
    return pane;
}

// The private meeting's part of the form: the invited friends as chips.
QV_UISHOT(live_create_dialog_invitees, 1100, 700)
{
    Q_UNUSED(ctx);
    auto *pane = new LivePane(fixtureUser(), nullptr, RtcRoomFactory{}, nullptr, QString(), false);
    pane->showItemsForDisplay({});
    QTimer::singleShot(0, pane, [pane] {
        LiveCreateDialog *dialog = LiveCreateDialog::open(pane, fixtureUser(), nullptr, QString());
        dialog->setType(QStringLiteral("video_live_room"));
        dialog->setInvitees({{"100002", "Bob", {}}, {"100003", "Echo", {}}, {"100008", "Noah Wang", {}},
                             {"100009", "Mia", {}}, {"100010", "Lucas Oliveira", {}}});
        QTimer::singleShot(50, dialog, [dialog] {
            if (auto *scroll = dialog->findChild<QScrollArea *>())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    });
    return pane;
}

QV_UISHOT(live_invitee_picker, 1100, 700)
{
    Q_UNUSED(ctx);
    auto *pane = new LivePane(fixtureUser(), nullptr, RtcRoomFactory{}, nullptr, QString(), false);
    pane->showItemsForDisplay({});
    QTimer::singleShot(0, pane, [pane] {
        const QList<MeetingInvitee> friends{{"100002", "Bob", {}}, {"100003", "Echo", {}}, {"100008", "Noah", {}},
                                            {"100009", "Mia", {}}};
        LiveInviteePicker::open(pane, friends, {friends[2], friends[0]}, {});
    });
    return pane;
}

namespace {

QWidget *videoRoom(const QString &uid, bool live)
{
    static MeetingRoomHostController host;
    MeetingSummary meeting = fixtureMeeting();
    meeting.id = QStringLiteral("10000002");
    meeting.title = QStringLiteral("Bob 的直播间");
    meeting.type = QStringLiteral("video_live_room");
    meeting.hostId = QStringLiteral("100002");
    meeting.hostName = QStringLiteral("Bob");
    auto *page = new VideoLiveRoomPage(meeting, uid, QStringLiteral("Alice"), QString(), &host, RtcRoomFactory{});
    VoiceRoomSnapshot snapshot = fixtureSnapshot();
    snapshot.hostId = meeting.hostId;
    snapshot.liveStatus = live ? QStringLiteral("live") : QStringLiteral("idle");
    snapshot.seats = {seat(0, "100002", "Bob", "host")};
    page->model().showSnapshotForDisplay(snapshot);
    return page;
}

} // namespace

QV_UISHOT(live_video_room_host, 1200, 760)
{
    Q_UNUSED(ctx);
    return videoRoom(QStringLiteral("100002"), true);
}

QV_UISHOT(live_video_room_waiting, 1200, 760)
{
    Q_UNUSED(ctx);
    return videoRoom(QStringLiteral("100001"), false);
}

// The audience while the room is live but no video has arrived: the blurred veil.
QV_UISHOT(live_video_room_buffering, 1200, 760)
{
    Q_UNUSED(ctx);
    return videoRoom(QStringLiteral("100001"), true);
}

namespace {

// A sheet of the video room, shown as its own window over a page that stays hidden.
QWidget *videoRoomSheet(bool gifts)
{
    auto *page = static_cast<VideoLiveRoomPage *>(videoRoom(QStringLiteral("100001"), true));
    VoiceRoomSnapshot snapshot = page->model().snapshot().value_or(VoiceRoomSnapshot{});
    snapshot.giftSentRankings = {{"100003", "Echo", {}, 15200, false}, {"100001", "Alice", {}, 1200, false},
                                 {"100008", "Noah", {}, 520, false}};
    snapshot.giftReceivedRankings = {{"100002", "Bob", {}, 16920, true}};
    page->model().showSnapshotForDisplay(snapshot);
    QList<DesktopCatalogGift> catalog;
    for (const auto &[id, name, price] : {std::tuple{"rose", "玫瑰", 1}, {"heart", "爱心", 10}, {"cake", "蛋糕", 66},
                                          {"rocket", "火箭", 500}, {"castle", "城堡", 1314}}) {
        DesktopCatalogGift g;
        g.id = QString::fromLatin1(id);
        g.name = QString::fromUtf8(name);
        g.price = price;
        catalog.append(g);
    }
    page->model().showGiftCatalogForDisplay(catalog);
    if (gifts)
        showLiveRoomGiftSheet(page, &page->model());
    else
        showLiveRoomAudiencePanel(page, &page->model());
    return page->findChild<QDialog *>();
}

} // namespace

QV_UISHOT(live_video_room_gift_sheet, 560, 520)
{
    Q_UNUSED(ctx);
    return videoRoomSheet(true);
}

QV_UISHOT(live_video_room_audience, 560, 460)
{
    Q_UNUSED(ctx);
    return videoRoomSheet(false);
}
