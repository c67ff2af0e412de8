#include "app/live/gifts/live_gift_effects.h"
#include "app/live/common/meeting_room_host.h"
#include "app/live/voice_room/voice_room_controls.h"
#include "app/live/voice_room/voice_room_model.h"
#include "app/live/voice_room/voice_room_page.h"
#include "app/live/voice_room/voice_room_widgets.h"
#include "app/media/media_url_helper.h"
#include "app/ui/app_spinner.h"
#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"
#include "testutil/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <memory>

namespace tst_voice_room_controls {

namespace {

VoiceRoomSeat controlsSeat(int index, const QString &uid, const QString &role = QStringLiteral("speaker"))
{
    VoiceRoomSeat s;
    s.seatIndex = index;
    s.userId = uid;
    s.nickname = uid;
    s.role = role;
    return s;
}

} // namespace

// The voice room's small controls: cursors, hover and press, the send
// button's spinner, the entering bar, the seat tiles' management and pictures.
class TestVoiceRoomControls : public QObject
{
    Q_OBJECT
private slots:
    // A button without an action shows the basic cursor and ignores clicks;
    // leaving clears hover and press; the hang-up button is the wide one.
    void buttons()
    {
        RoomControlButton mic(QStringLiteral("mic"), QStringLiteral("Mic"), RoomControlButton::Tone::Idle);
        RoomControlButton hangup(QStringLiteral("call_end"), QStringLiteral("Hang up"), RoomControlButton::Tone::Hangup);
        QCOMPARE(mic.sizeHint().width(), 44);
        QCOMPARE(hangup.sizeHint().width(), 68);
        int clicks = 0;
        connect(&mic, &QAbstractButton::clicked, this, [&]() { ++clicks; });
        mic.resize(mic.sizeHint());
        mic.show();
        QCOMPARE(mic.cursor().shape(), Qt::PointingHandCursor);
        mic.setEnabled(false);
        QCOMPARE(mic.cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(&mic, Qt::LeftButton, {}, QPoint(22, 22));
        QCOMPARE(clicks, 0);
        mic.setEnabled(true);

        QEnterEvent enter(QPointF(22, 22), QPointF(22, 22), QPointF(22, 22));
        QApplication::sendEvent(&mic, &enter);
        QTest::mousePress(&mic, Qt::LeftButton, {}, QPoint(22, 22));
        QVERIFY(mic.isDown() && mic.hovered());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&mic, &leave);
        QVERIFY(!mic.isDown() && !mic.hovered());

        RoomPillButton pill(QStringLiteral("Go live"), QString());
        pill.setDanger(true);
        pill.setEnabled(false);
        QCOMPARE(pill.cursor().shape(), Qt::ArrowCursor);
        pill.resize(pill.sizeHint());
        QImage drawn(pill.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        pill.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor middle = drawn.pixelColor(8, pill.height() / 2);
        QVERIFY(middle.red() > 240 && middle.green() < 100); // the danger red
        QVERIFY2(std::abs(middle.alphaF() - 0.45) < 0.05, qPrintable(QString::number(middle.alphaF())));
    }

    // The hover fade runs 120 ms (at once with animations off).
    void hoverFade()
    {
        const std::unique_ptr<AppTapArea> close(roomHeaderGhostButton(QStringLiteral("close"), QStringLiteral("live.leaveTitle")));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(close.get(), &enter);
        QVERIFY(close->hoverLevel() < 1);
        QTRY_COMPARE(close->hoverLevel(), 1.0);
        ThemeLook::setAnimationsEnabled(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(close.get(), &leave);
        QCOMPARE(close->hoverLevel(), 0.0);
        ThemeLook::setAnimationsEnabled(true);
    }

    // While sending, the button turns and takes no click; Enter still asks
    // the page to send (the page drops it while a send runs). A closed chat
    // takes nothing.
    void sendButton()
    {
        RoomChatPanel panel;
        int sends = 0;
        panel.onSend = [&]() { ++sends; };
        panel.show();
        auto *send = panel.findChild<RoomChatSendButton *>(QStringLiteral("voice-room-chat-send"));
        panel.setInput(QStringLiteral("live.chatHint"), false, true);
        QVERIFY(send->sending());
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(sends, 0);
        panel.input()->setText(QStringLiteral("hi"));
        QTest::keyClick(panel.input(), Qt::Key_Return);
        QCOMPARE(sends, 1);
        panel.setInput(QStringLiteral("live.chatHint"), false, false);
        QVERIFY(!send->sending() && send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(sends, 2);
        panel.setInput(QStringLiteral("live.chatMuted"), true, false);
        QVERIFY(!send->isEnabled() && !panel.input()->isEnabled());
    }

    // The entering bar slides its 38 % bar across the track; with reduced
    // motion it stands still at the left.
    void enteringBar()
    {
        QCOMPARE(RoomIndeterminateBar::barLeft(0, 132), 0.0);
        QCOMPARE(RoomIndeterminateBar::barLeft(1, 132), 132 - 132 * 0.38);
        QCOMPARE(RoomIndeterminateBar::barLeft(0.5, 100), 31.0);
        QCOMPARE(RoomIndeterminateBar::barLeft(1.5, 100), 62.0);
        for (const bool motion : {true, false}) {
            ThemeLook::setAnimationsEnabled(motion);
            RoomIndeterminateBar bar;
            bar.show();
            QCOMPARE(bar.running(), motion);
            QCOMPARE(bar.size(), QSize(132, 2));
        }
        ThemeLook::setAnimationsEnabled(true);
    }

    // The host manages a speaker by click, secondary click or long press; not
    // the own tile, not a host tile, and nobody else manages anything. Tiles
    // show the seat's own picture, else the user's.
    void seatTiles()
    {
        SeatGridView grid;
        grid.resize(600, 400);
        grid.show();
        QStringList managed;
        grid.onManage = [&](const VoiceRoomSeat &s) { managed << s.userId; };
        VoiceRoomSeat own = controlsSeat(0, QStringLiteral("100001"), QStringLiteral("host"));
        VoiceRoomSeat speaker = controlsSeat(1, QStringLiteral("100002"));
        speaker.avatar = QStringLiteral("http://pictures.invalid/bob.png");
        VoiceRoomSeat otherHost = controlsSeat(2, QStringLiteral("100009"), QStringLiteral("host"));
        grid.setSeats({own, speaker, otherHost, std::nullopt}, {}, true, QStringLiteral("100001"));
        const QList<QRectF> tiles = grid.tileRects();
        const auto at = [&](int i) { return tiles[i].center().toPoint(); };
        QTest::mouseClick(&grid, Qt::LeftButton, {}, at(0));
        QTest::mouseClick(&grid, Qt::RightButton, {}, at(2));
        QTest::mouseClick(&grid, Qt::LeftButton, {}, at(3));
        QVERIFY(managed.isEmpty());
        QTest::mouseClick(&grid, Qt::RightButton, {}, at(1));
        QTest::mouseClick(&grid, Qt::LeftButton, {}, at(1));
        QTest::mousePress(&grid, Qt::LeftButton, {}, at(1));
        QTest::qWait(650);
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, at(1));
        QCOMPARE(managed, QStringList({"100002", "100002", "100002"}));

        grid.setSeats({own, speaker}, {}, false, QStringLiteral("100003"));
        QTest::mouseClick(&grid, Qt::RightButton, {}, at(1));
        QCOMPARE(managed.size(), 3);

        QCOMPARE(SeatGridView::avatarUrlOf(speaker), QStringLiteral("http://pictures.invalid/bob.png"));
        QCOMPARE(SeatGridView::avatarUrlOf(own), MediaUrlHelper::avatarUrl(QStringLiteral("100001")));
    }

    // A gift banner shows the sender's own picture, else the user's; the
    // gift's cover comes from the catalogue the page resolves.
    // Eight seats at the default window's grid, at full screen and in a
    // narrow window: rows of at most four whose tiles stand in the first
    // row's columns, the block centred both ways when it fits.
    void seatRows_data()
    {
        QTest::addColumn<QSize>("grid");
        QTest::addColumn<int>("perRow");
        QTest::newRow("default window") << QSize(808, 560) << 4;
        QTest::newRow("full screen") << QSize(1548, 980) << 4;
        QTest::newRow("narrow") << QSize(300, 900) << 2;
    }
    void seatRows()
    {
        QFETCH(QSize, grid);
        QFETCH(int, perRow);
        SeatGridView view;
        view.resize(grid);
        QList<std::optional<VoiceRoomSeat>> seats(8);
        view.setSeats(seats, {}, false, QStringLiteral("100001"));
        const QList<QRectF> tiles = view.tileRects();
        QCOMPARE(tiles.size(), 8);
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i].left(), tiles[i % perRow].left());
            QCOMPARE(tiles[i].top(), tiles[(i / perRow) * perRow].top());
        }
        QVERIFY(tiles[perRow].top() > tiles[0].bottom());
        const qreal above = tiles.first().top() - SeatGridView::kTopInset;
        const qreal below = grid.height() - 8 - tiles.last().bottom();
        QVERIFY2(std::abs(above - below) <= 1, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
        const qreal left = tiles.first().left() - 20;
        const qreal right = grid.width() - 12 - tiles[perRow - 1].right();
        QVERIFY(std::abs(left - right) <= 1);
    }

    void giftPictures()
    {
        DesktopCatalogGift rose;
        rose.id = QStringLiteral("rose");
        rose.coverUrl = QStringLiteral("http://pictures.invalid/rose.png");
        LiveGiftEffectController controller;
        LiveGiftEffectOverlay overlay(&controller, [rose](const QString &id) -> std::optional<DesktopCatalogGift> {
            return id == rose.id ? std::optional(rose) : std::nullopt;
        });
        DesktopGiftEvent e;
        e.userId = QStringLiteral("100003");
        e.giftId = QStringLiteral("rose");
        QCOMPARE(LiveGiftEffectOverlay::senderAvatarUrl(e), MediaUrlHelper::avatarUrl(QStringLiteral("100003")));
        QCOMPARE(overlay.coverUrl(e), rose.coverUrl);
        e.avatar = QStringLiteral("http://pictures.invalid/echo.png");
        e.giftId = QStringLiteral("unknown");
        QCOMPARE(LiveGiftEffectOverlay::senderAvatarUrl(e), e.avatar);
        QCOMPARE(overlay.coverUrl(e), QString());
    }

    // The connection banner is a pill: a turning ring while something is under
    // way, else an info icon, before its text.
    void connectionBannerIsAPill()
    {
        RoomStatusBanner banner;
        banner.set(QStringLiteral("连接中..."), RoomTone::pink(), true);
        banner.resize(banner.sizeHint());
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        auto *ring = banner.findChild<AppSpinner *>();
        QVERIFY(ring && ring->isVisible());
        QVERIFY(QRect(QPoint(), banner.size()).contains(ring->geometry()));
        QImage picture(banner.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        banner.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0); // rounded ends
        QCOMPARE(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);
        QVERIFY(qAlpha(picture.pixel(picture.width() / 2, 1)) > 0);
        banner.set(QStringLiteral("等待主播开启音频"), RoomTone::muted(), false);
        QVERIFY(!ring->isVisible());
        QVERIFY(!banner.loading());
    }

    // The failed screen shows an icon over its text and the retry button.
    void failedScreenHasAnIcon()
    {
        MeetingRoomHostController host;
        MeetingSummary meeting;
        meeting.id = QStringLiteral("10000001");
        VoiceRoomPage page(meeting, QStringLiteral("100002"), QStringLiteral("Bob"), QString(), &host, RtcRoomFactory{});
        auto *icon = page.findChild<QWidget *>(QStringLiteral("voice-room-error-icon"));
        auto *text = page.findChild<QLabel *>(QStringLiteral("voice-room-error"));
        QVERIFY(icon && text);
        QCOMPARE(icon->parentWidget(), text->parentWidget());
    }

    // The page tells the host controller (and so the pill) whether its own
    // microphone is open: a listener has none, a seated host's is on.
    void pageReportsItsMicrophone()
    {
        for (const QString &viewer : {QStringLiteral("100002"), QStringLiteral("100001")}) {
            MeetingRoomHostController host;
            MeetingSummary meeting;
            meeting.id = QStringLiteral("10000001");
            meeting.hostId = QStringLiteral("100001");
            auto *page = new VoiceRoomPage(meeting, viewer, QStringLiteral("V"), QString(), &host, RtcRoomFactory{});
            QVERIFY(host.open(page, QStringLiteral("Room"), false));
            VoiceRoomSnapshot snapshot;
            snapshot.hostId = meeting.hostId;
            page->model().showSnapshotForDisplay(snapshot);
            QCOMPARE(host.micMuted(), viewer != meeting.hostId);
            host.close();
        }
    }

    // The connection banner floats over the seats: no tile and not the chat
    // sit under it, wide or narrow; without it the grid takes the top again.
    void bannerLeavesTheSeatsFree_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 800);
        QTest::newRow("narrow") << QSize(800, 800);
        QTest::newRow("just wide") << QSize(900, 700);
    }
    void bannerLeavesTheSeatsFree()
    {
        QFETCH(QSize, size);
        MeetingRoomHostController host;
        MeetingSummary meeting;
        meeting.id = QStringLiteral("10000001");
        meeting.hostId = QStringLiteral("100001");
        VoiceRoomPage page(meeting, QStringLiteral("100002"), QStringLiteral("Bob"), QString(), &host, RtcRoomFactory{});
        VoiceRoomSnapshot snapshot;
        snapshot.hostId = meeting.hostId;
        snapshot.seats = {controlsSeat(0, QStringLiteral("100001"), QStringLiteral("host")),
                          controlsSeat(1, QStringLiteral("100003")), controlsSeat(2, QStringLiteral("100004")),
                          controlsSeat(3, QStringLiteral("100005"))};
        page.model().showSnapshotForDisplay(snapshot);
        page.resize(size);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *banner = page.findChild<RoomStatusBanner *>(QStringLiteral("voice-room-banner"));
        auto *grid = page.findChild<SeatGridView *>(QStringLiteral("voice-room-seats"));
        auto *chat = page.findChild<RoomChatPanel *>(QStringLiteral("voice-room-chat"));
        QVERIFY(banner && grid && chat);
        QVERIFY(banner->isVisible()); // not live: waiting for the host
        QVERIFY(!banner->text().isEmpty());
        const QRect bannerRect(banner->mapTo(&page, QPoint()), banner->size());
        const QList<QRectF> tiles = grid->tileRects();
        QCOMPARE(tiles.size(), 8);
        for (const QRectF &tile : tiles) {
            const QRectF onPage = tile.translated(grid->mapTo(&page, QPoint()));
            QVERIFY2(!onPage.intersects(bannerRect), qPrintable(QStringLiteral("tile top %1, banner bottom %2")
                                                                    .arg(onPage.top()).arg(bannerRect.bottom())));
        }
        QVERIFY(!QRect(chat->mapTo(&page, QPoint()), chat->size()).intersects(bannerRect));
        QVERIFY(grid->geometry().top() > 0);

        banner->hide();
        page.resize(size + QSize(0, 1));
        QTRY_COMPARE(grid->geometry().top(), 0);
    }
};

QV_TEST_MAIN(TestVoiceRoomControls)

} // namespace tst_voice_room_controls

#include "tst_voice_room_controls.moc"
