// Shots of the live rooms: the voice room on both sides of its breakpoint (the
// host with seats, requests, chat and a gift banner; a listener), its entering
// screen, the gift sheet, the audience panel and the seat dialog over the
// rooms, the live pane and the create dialog. Fixture data, no network: the
// pictures are the development server's (users' avatars, gift covers), put in
// the image cache.
#include "tools/uishots/uishot.h"

#include "app/live/voice_room/live_audience_panel.h"
#include "app/live/common/live_avatar.h"
#include "app/live/lobby/live_create_dialog.h"
#include "app/live/gifts/live_gift_effects.h"
#include "app/live/gifts/live_gift_sheet.h"
#include "app/live/lobby/live_invitee_picker.h"
#include "app/live/lobby/live_pane.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/video_room/video_live_room_model.h"
#include "app/live/video_room/video_live_room_page.h"
#include "app/live/voice_room/voice_room_model.h"
#include "app/live/voice_room/voice_room_page.h"
#include "app/live/voice_room/voice_room_seat_dialog.h"
#include "app/live/voice_room/voice_room_sheets.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_image_cache.h"
#include "app/ui/cached_net_image.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// The URL serves as the cache key. seedRoomPictures() and fixtureCatalog() both build it here,
// because a cover is only found if the two strings are equal.
QString shotsLiveCoverUrl(const QString &giftId)
{
    return QStringLiteral("http://127.0.0.1:18090/gifts/") + giftId + QStringLiteral(".png");
}

// The development server's pictures of the seeded users and of the gifts.
void seedRoomPictures()
{
    // QV_SOURCE_DIR is a string literal joined to the path at compile time, so the pictures are
    // read from the source tree the tool was built from.
    const QString root = QStringLiteral(QV_SOURCE_DIR "/tools/devserver/");
    for (const char *uid : {"100001", "100002", "100003"}) {
        QFile f(root + QStringLiteral("avatars/") + QLatin1String(uid) + QStringLiteral(".png"));
        // A file that cannot be opened is skipped without a message, and its URL then stays out of
        // the cache. Only these three users get pictures; others in the fixtures, such as 100008,
        // do not.
        if (f.open(QIODevice::ReadOnly))
            AppImageCache::manager().seed(MediaUrlHelper::avatarUrl(QString::fromLatin1(uid)), f.readAll());
    }
    // These six are seeded whether or not the catalogue uses them: "cake" has a picture here, but
    // fixtureCatalog() gives it no cover URL.
    for (const char *id : {"rose", "heart", "cake", "car", "rocket", "castle"}) {
        QFile f(root + QStringLiteral("gifts/") + QLatin1String(id) + QStringLiteral(".png"));
        if (f.open(QIODevice::ReadOnly))
            AppImageCache::manager().seed(shotsLiveCoverUrl(QString::fromLatin1(id)), f.readAll());
    }
}

// The development catalogue with its pictures; "cake" has none (the gift icon shows).
VoiceRoomGiftCatalogPayload fixtureCatalog()
{
    VoiceRoomGiftCatalogPayload out;
    // The first entry names std::tuple so that the list's element type can be deduced; the others
    // are plain braces converted to it. All entries must therefore keep the same four types.
    for (const auto &[id, name, price, category] :
         {std::tuple{"rose", "玫瑰", 1, "classic"}, {"heart", "爱心", 5, "classic"}, {"cake", "蛋糕", 20, "classic"},
          {"lollipop", "超级无敌大棒棒糖", 52, "classic"}, {"car", "跑车", 100, "luxury"},
          {"rocket", "火箭", 500, "luxury"}, {"castle", "城堡", 1000, "luxury"}}) {
        DesktopCatalogGift g;
        g.id = QString::fromLatin1(id);
        g.name = QString::fromUtf8(name);
        g.price = price;
        g.categoryId = QString::fromLatin1(category);
        // Premium depends on the price, not on the category: the car at 100 is in "luxury" but not
        // premium, while the rocket at 500 is.
        g.isPremium = price >= 500;
        // "lollipop" has no cover either, so the sheet shows a long name together with the missing
        // picture.
        if (g.id != QLatin1String("cake") && g.id != QLatin1String("lollipop"))
            g.coverUrl = shotsLiveCoverUrl(g.id);
        out.gifts.append(g);
    }
    // The ids must be the ones used as the last value of the gift tuples above, since that is how
    // a gift is matched to its category.
    out.categories = {{"classic", QStringLiteral("经典"), true, 1}, {"luxury", QStringLiteral("豪华"), true, 2}};
    return out;
}

// Shows `page` at its shot's size and waits (up to 3 s) until the pictures it
// asked for have been decoded, so that the shot does not race the cache.
template <typename Page>
Page *shownWithPictures(Page *page, QSize size)
{
    // Set before show(), so the page is laid out and painted for real without appearing on the
    // desktop. The loop below needs it shown, because it counts only images for which isVisible()
    // is true.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(size);
    page->show();
    QElapsedTimer timer;
    timer.start();
    // Each round delivers waiting events, paints at once with repaint() and then looks for
    // pictures still on their way, so one that is requested during painting is counted in the same
    // round. When the 3 s are over the page is returned as it is, with no error.
    while (timer.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        page->repaint();
        bool pending = false;
        // Hidden images are left out, so one that stays in Loading on a part not shown does not
        // use up the full 3 s. The word "template" is required because the type of page depends on
        // the template parameter.
        for (const CachedNetImage *image : page->template findChildren<CachedNetImage *>())
            pending = pending || (image->isVisible() && image->state() == CachedNetImage::State::Loading);
        for (const LiveImageStore *store : page->template findChildren<LiveImageStore *>())
            pending = pending || store->pendingCount() > 0;
        // The first 100 ms are waited out even if nothing is pending, because a load may not have
        // started yet: an idle round at 20 ms does not end the loop.
        if (!pending && timer.elapsed() > 100)
            break;
        QThread::msleep(5);
    }
    return page;
}

// The defaults describe an ordinary speaker with the microphone on. The index is stored in the
// seat itself, so a list of seats may have gaps.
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
    // Seat 2 is left out on purpose of the index, not of the list: the three entries are seats 0,
    // 1 and 3, so an empty place lies between taken ones. Mia's seat is the muted one.
    s.seats = {seat(0, "100001", "Alice", "host"), seat(1, "100002", "Bob"), seat(3, "100007", "Mia", "speaker", true)};
    s.listeners = {{"100003", "Echo", {}}, {"100008", "Noah", {}}};
    // Set by hand and not derived, so it must follow the number of listeners above.
    s.listenerCount = 2;
    // Listed from the highest amount to the lowest. The last field is true only for 100001, the
    // room's host.
    s.giftSentRankings = {{"100003", "Echo", {}, 15200, false}, {"100001", "Alice", {}, 3000, true},
                          {"100002", "Bob", {}, 1200, false},
                          {"100008", "Noah", {}, 520, false}, {"100009", "Mia", {}, 66, false}};
    s.giftReceivedRankings = {{"100001", "Alice", {}, 16920, true}, {"100002", "Bob", {}, 66, false}};
    // Echo is also among the listeners, so the request comes from someone in the audience and not
    // from a seat.
    s.pendingRequests = {{"100003", QStringLiteral("Echo"), std::nullopt}};
    s.totalGiftCoins = 1120;
    // Covers three kinds of line: chat with a sender, a system line that still carries a user, and
    // a system line with neither uid nor name.
    s.messages = {{"100002", "Bob", "大家好！", "chat"},
                  {"100001", "Alice", "欢迎来到语音大厅", "chat"},
                  {"100003", "Echo", "Echo 送出 火箭 给 Alice", "system"},
                  {"", "", "Mia 已上麦", "system"}};
    return s;
}

// The base that other shots copy and adjust. Its hostId must agree with the one in
// fixtureSnapshot(); videoRoom() changes both for that reason.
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

// Pictures and catalogue go into their caches before the page is built, so they are there for its
// first requests. The uid decides the view: 100001 is the host of the fixture room, other uids see
// it as guests.
QWidget *room(const QString &uid, const QString &name, bool withGift)
{
    // Static because the page keeps being used after this function returns and was given a pointer
    // to it. All pages made here share this one controller.
    static MeetingRoomHostController host;
    seedRoomPictures();
    DesktopGiftCatalogCache::replace(fixtureCatalog().gifts);
    auto *page = new VoiceRoomPage(fixtureMeeting(), uid, name, QString(), &host, RtcRoomFactory{});
    VoiceRoomSnapshot snapshot = fixtureSnapshot();
    // The snapshot goes straight into the model, with no connection to a room. The second argument
    // is the number of messages, four here, and is taken from the list so that it follows the
    // fixture.
    page->model().showSnapshotForDisplay(snapshot, int(snapshot.messages.size()));
    // The event is emitted by hand on the model, so the page reacts as it would to a gift that has
    // just arrived; the page must already exist to receive it. The id is one from the fixture
    // catalogue, and the cost fits its price: 3 x 500 = 1500.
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
    // The invitees are given as a function, so the list is made each time it is asked for.
    return {QStringLiteral("100001"), QStringLiteral("Alice"),
            [] { return QList<MeetingInvitee>{{"100002", "Bob", {}}, {"100003", "Echo", {}}}; }, {}};
}

} // namespace

QV_UISHOT(live_voice_room_wide, 1200, 800)
{
    // The shot macro supplies ctx. Shots that do not fill ctx.mustShow mark it as unused to keep
    // the compiler quiet.
    Q_UNUSED(ctx);
    return shownWithPictures(room(QStringLiteral("100001"), QStringLiteral("Alice"), true), {1200, 800});
}

QV_UISHOT(live_voice_room_narrow, 820, 900)
{
    Q_UNUSED(ctx);
    // Echo is a listener with a pending request and holds no seat, so this is the audience's side
    // of the room.
    return shownWithPictures(room(QStringLiteral("100003"), QStringLiteral("Echo"), false), {820, 900});
}

QV_UISHOT(live_pane, 1100, 700)
{
    Q_UNUSED(ctx);
    auto *pane = new LivePane(fixtureUser(), nullptr, RtcRoomFactory{}, nullptr, QString(), false);
    // Start times are set relative to the current time, so the ongoing and the planned room keep
    // their meaning on whatever day the shots are made. A clock time drawn from them differs
    // between runs.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    MeetingSummary voice = fixtureMeeting();
    MeetingSummary video = voice;
    video.id = QStringLiteral("10000002");
    video.title = QStringLiteral("Bob 的直播间");
    video.type = QStringLiteral("video_live_room");
    video.hostId = QStringLiteral("100002");
    video.hostName = QStringLiteral("Bob");
    // 25 x 60000 ms, so this room began 25 minutes ago; the one below starts in 3 x 3600000 ms,
    // three hours ahead. The voice room keeps its default start time.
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
    // Deferred to the event loop, so the dialog opens after the pane has been returned to the
    // caller. The pane is the timer's context, so the lambda cannot run with a deleted pane.
    QTimer::singleShot(0, pane, [pane] {
        LiveCreateDialog *dialog = LiveCreateDialog::open(pane, fixtureUser(), nullptr, QStringLiteral("周五分享会"));
        // Sets the chosen people directly, without going through the picker, so they need not be
        // among fixtureUser()'s two friends.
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
        // Five names, one of them long, so that the chips have more to fit than in the shot above.
        dialog->setInvitees({{"100002", "Bob", {}}, {"100003", "Echo", {}}, {"100008", "Noah Wang", {}},
                             {"100009", "Mia", {}}, {"100010", "Lucas Oliveira", {}}});
        // A second, later timer, because the scroll bar's maximum is only right once the form has
        // been laid out with its new type and chips. Scrolling at once could stop short of the
        // bottom, where the invitees are.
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
        // Noah and Bob start out chosen, in an order other than that of the friends list. The
        // indexes refer to the list above, so reordering it changes who is chosen.
        LiveInviteePicker::open(pane, friends, {friends[2], friends[0]}, {});
    });
    return pane;
}

namespace {

// Turns the voice fixtures into Bob's video room. It does not seed pictures, unlike room(), so a
// shot that needs them must call seedRoomPictures() itself.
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
    // The snapshot names 100001 as host by default. Without this line it would contradict the
    // meeting, and the viewer 100001 would match the host's id.
    snapshot.hostId = meeting.hostId;
    snapshot.liveStatus = live ? QStringLiteral("live") : QStringLiteral("idle");
    // Replaces the three voice seats, leaving the host alone on seat 0.
    snapshot.seats = {seat(0, "100002", "Bob", "host")};
    page->model().showSnapshotForDisplay(snapshot);
    return page;
}

} // namespace

QV_UISHOT(live_video_room_host, 1200, 760)
{
    Q_UNUSED(ctx);
    // 100002 is the host's uid here, so this is the broadcaster's view.
    return videoRoom(QStringLiteral("100002"), true);
}

QV_UISHOT(live_video_room_waiting, 1200, 760)
{
    Q_UNUSED(ctx);
    // The viewer is not the host and the room's status is "idle", so there is nothing to watch
    // yet.
    return videoRoom(QStringLiteral("100001"), false);
}

// The audience while the room is live but no video has arrived: the blurred veil.
QV_UISHOT(live_video_room_buffering, 1200, 760)
{
    Q_UNUSED(ctx);
    return videoRoom(QStringLiteral("100001"), true);
}

namespace {

// Audience and AudienceSent open the same panel; the second also switches it to the senders' tab.
enum class RoomSheet { Gifts, Audience, AudienceSent, SeatDialog };

// A sheet opened over a room page once the page has its size.
template <typename Page>
QWidget *withSheet(Page *page, RoomSheet which, QSize size)
{
    // The first pass gives the page its size and lets it settle, so that the sheet is opened over
    // a finished layout.
    shownWithPictures(page, size);
    switch (which) {
    case RoomSheet::Gifts: {
        LiveGiftSheet *sheet = showLiveRoomGiftSheet(page, &page->model(), false);
        const VoiceRoomGiftCatalogPayload catalog = fixtureCatalog();
        // The catalogue is handed to the sheet directly, so the gifts shown do not depend on a
        // load finishing in time.
        sheet->showCatalog(catalog.gifts, catalog.categories);
        break;
    }
    case RoomSheet::Audience:
    case RoomSheet::AudienceSent: {
        LiveAudiencePanel *panel = showLiveRoomAudiencePanel(page, &page->model());
        if (which == RoomSheet::AudienceSent)
            panel->setCurrentTab(LiveAudiencePanel::Sent);
        break;
    }
    case RoomSheet::SeatDialog:
        // The same Bob on seat 1 as in fixtureSnapshot(), so the dialog fits the room behind it.
        // The callbacks are empty, since no button is pressed.
        openSeatManageDialog(page, seat(1, "100002", "Bob"), {}, {});
        break;
    }
    // The second pass is for the sheet: it brings its own pictures, such as the gift covers, which
    // the first pass could not wait for.
    return shownWithPictures(page, size);
}

} // namespace

QV_UISHOT(live_video_room_gift_sheet, 1200, 760)
{
    // Names the objects this shot must contain: the sheet's body and at least a gift's name, which
    // need both the sheet and its catalogue.
    ctx.mustShow << QStringLiteral("gift-sheet-body") << QStringLiteral("gift-name");
    // Has to run before the page and the sheet ask for pictures. The voice room shots get this
    // from room().
    seedRoomPictures();
    // videoRoom() returns a plain QWidget, but withSheet() needs the concrete type to reach
    // model(). The cast is valid because videoRoom() creates nothing but a VideoLiveRoomPage; it
    // is not checked at run time.
    return withSheet(static_cast<VideoLiveRoomPage *>(videoRoom(QStringLiteral("100001"), true)), RoomSheet::Gifts, {1200, 760});
}

QV_UISHOT(live_video_room_audience, 1200, 760)
{
    Q_UNUSED(ctx);
    return withSheet(static_cast<VideoLiveRoomPage *>(videoRoom(QStringLiteral("100002"), true)), RoomSheet::Audience, {1200, 760});
}

QV_UISHOT(live_voice_room_gift_sheet, 1200, 800)
{
    ctx.mustShow << QStringLiteral("gift-sheet-body") << QStringLiteral("gift-name");
    // Bob sits on seat 1 and is not the host, so the sheet is opened by a speaker. The cast relies
    // on room() creating a VoiceRoomPage.
    return withSheet(static_cast<VoiceRoomPage *>(room(QStringLiteral("100002"), QStringLiteral("Bob"), false)),
                     RoomSheet::Gifts, {1200, 800});
}

// The host's view: the senders' ranking with medals and coins.
QV_UISHOT(live_voice_room_audience, 1200, 800)
{
    Q_UNUSED(ctx);
    return withSheet(static_cast<VoiceRoomPage *>(room(QStringLiteral("100001"), QStringLiteral("Alice"), false)),
                     RoomSheet::AudienceSent, {1200, 800});
}

// The host's listeners with their seat invitations.
QV_UISHOT(live_voice_room_audience_online, 1200, 800)
{
    Q_UNUSED(ctx);
    return withSheet(static_cast<VoiceRoomPage *>(room(QStringLiteral("100001"), QStringLiteral("Alice"), false)),
                     RoomSheet::Audience, {1200, 800});
}

QV_UISHOT(live_voice_room_seat_dialog, 1200, 800)
{
    Q_UNUSED(ctx);
    // The viewer is the host, as the seat being managed belongs to someone else.
    return withSheet(static_cast<VoiceRoomPage *>(room(QStringLiteral("100001"), QStringLiteral("Alice"), false)),
                     RoomSheet::SeatDialog, {1200, 800});
}

// Entering the room: the sliding bar (standing still in a shot).
QV_UISHOT(live_voice_room_entering, 1200, 800)
{
    Q_UNUSED(ctx);
    // Static for the same reason as in room(): the page outlives this call and holds the pointer.
    // No snapshot is given to the model, which is why the page stays on its entering screen.
    static MeetingRoomHostController host;
    return new VoiceRoomPage(fixtureMeeting(), QStringLiteral("100002"), QStringLiteral("Bob"), QString(), &host,
                             RtcRoomFactory{});
}
