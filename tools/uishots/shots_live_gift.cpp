// Shots of the voice room's password and gift video: the password dialog over
// the Live tab, and a frame of the development catalogue's rocket video over
// the voice room (played from the source tree, no network).
#include "tools/uishots/uishot.h"

#include "app/live/gifts/live_gift_effects.h"
#include "app/live/lobby/live_pane.h"
#include "app/live/lobby/live_password_dialog.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/voice_room/voice_room_model.h"
#include "app/live/voice_room/voice_room_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>

namespace {

// Only requirePassword makes this meeting a locked one as far as its data goes; the title is just
// text. The list row of the password shot is built from it.
MeetingSummary lockedMeeting()
{
    MeetingSummary m;
    m.id = QStringLiteral("10000009");
    m.title = QStringLiteral("Echo 的密码房");
    m.type = QStringLiteral("voice_room");
    m.hostId = QStringLiteral("100003");
    m.hostName = QStringLiteral("Echo");
    m.requirePassword = true;
    return m;
}

} // namespace

QV_UISHOT(live_password_dialog, 1100, 700)
{
    Q_UNUSED(ctx);
    // The pane gets null pointers and an empty room factory, so its single meeting has to be
    // handed in through showItemsForDisplay.
    auto *pane = new LivePane({QStringLiteral("100001"), QStringLiteral("Alice"), {}, {}}, nullptr, RtcRoomFactory{},
                              nullptr, QString(), false);
    pane->showItemsForDisplay({lockedMeeting()});
    pane->resize(1100, 700);
    // With this attribute show() lays the widget out and counts it as visible without putting a
    // window on the screen. It must be set before show().
    pane->setAttribute(Qt::WA_DontShowOnScreen);
    pane->show();
    LivePasswordDialog *dialog = LivePasswordDialog::open(pane, QStringLiteral("2468"));
    // The typed text equals the password passed to open(), and nothing submits it, so the dialog
    // stays up for the picture.
    dialog->field()->setText(QStringLiteral("2468"));
    return pane;
}

QV_UISHOT(live_gift_video, 1200, 800)
{
    Q_UNUSED(ctx);
    // Static because the page keeps a pointer to it and is returned to the caller, so a local
    // controller would be gone while the page still lives.
    static MeetingRoomHostController host;
    MeetingSummary meeting;
    meeting.id = QStringLiteral("10000001");
    meeting.title = QStringLiteral("Quorvex 语音大厅");
    meeting.type = QStringLiteral("voice_room");
    meeting.hostId = QStringLiteral("100001");
    meeting.hostName = QStringLiteral("Alice");
    // The viewer is Bob (100002) and the host is Alice (100001), so this is the room as a guest
    // sees it.
    auto *page = new VoiceRoomPage(meeting, QStringLiteral("100002"), QStringLiteral("Bob"), QString(), &host,
                                   RtcRoomFactory{});
    VoiceRoomSnapshot snapshot;
    snapshot.hostId = meeting.hostId;
    snapshot.liveStatus = QStringLiteral("live");
    VoiceRoomSeat alice;
    alice.seatIndex = 0;
    alice.userId = meeting.hostId;
    alice.nickname = QStringLiteral("Alice");
    alice.role = QStringLiteral("host");
    snapshot.seats = {alice};
    page->model().showSnapshotForDisplay(snapshot, 0);
    page->resize(1200, 800);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();

    DesktopCatalogGift rocket;
    rocket.id = QStringLiteral("rocket-video");
    rocket.name = QStringLiteral("火箭");
    rocket.price = 500;
    rocket.animationUrl = QUrl::fromLocalFile(QStringLiteral(QV_SOURCE_DIR "/tools/devserver/gifts/rocket.mp4")).toString();
    // The event below carries the gift's id but no animation URL, so the catalogue must hold the
    // rocket under that id before the event is emitted.
    DesktopGiftCatalogCache::replace({rocket});
    LiveGiftEffectOverlay *overlay = page->giftOverlay();
    overlay->setVideoSource(nullptr, {});
    DesktopGiftEvent e;
    e.userId = QStringLiteral("100002");
    e.nickname = QStringLiteral("Bob");
    e.receiverNickname = QStringLiteral("Alice");
    e.giftId = rocket.id;
    e.giftName = rocket.name;
    e.coinCost = 500;
    e.ts = 1;
    // Emitting the model's own signal sends the gift to whatever is connected to it, with no
    // server involved.
    emit page->model().giftEvent(e);
    // Half way through the video (15 of its 30 pictures, less what settling adds).
    int frames = 0;
    QMetaObject::Connection counting;
    if (DesktopGiftVideoPlay *video = overlay->video())
        counting = QObject::connect(video, &DesktopGiftVideoPlay::frameChanged, page, [&frames] { ++frames; });
    QElapsedTimer clock;
    clock.start();
    // Three things end the wait: 13 counted frames, the overlay dropping its video, or five
    // seconds. Stopping at 13 leaves two of the 15 pictures for settling. Without a video the loop
    // ends at once.
    while (frames < 13 && overlay->video() && clock.elapsed() < 5000)
        pumpShotEvents(20);
    // The lambda writes to the local frames by reference, while the page outlives this function,
    // so the connection must be cut before returning. If there was no video, counting is an empty
    // connection and disconnecting it does nothing.
    QObject::disconnect(counting);
    return page;
}
