/*
 * Exercises the overlays of a room page on a bare widget: the gift sheet, the audience panel and
 * the seat dialog. SheetsRoom plays the room for the first two: it passes catalogue loads and gift
 * sends to a RoomVisit at a given address, and keeps the snapshot, the invitation switch and the
 * record of calls in members the tests set and read. Tests that need answers use the development
 * service or a scripted server; the others need none. State such as the snapshot is set before an
 * overlay opens, and a frame counts as gone once it is closed, even if the widget still exists.
 */
#include "app/core/l10n/app_strings.h"
#include "app/live/voice_room/live_audience_panel.h"
#include "app/live/common/live_avatar.h"
#include "app/live/gifts/live_gift_sheet.h"
#include "app/live/room/live_room_interaction.h"
#include "app/live/room/room_visit.h"
#include "app/live/voice_room/voice_room_seat_dialog.h"
#include "app/live/voice_room/voice_room_sheets.h"
#include "app/ui/app_label.h"
#include "app/ui/app_snack_bar.h"
#include "app/ui/cached_net_image.h"
#include "app/ui/profile_chrome_dialog_frame.h"
#include "app/ui/profile_chrome_widgets.h"
#include "fakes/fake_meeting_server.h"
#include "testutil/test_main.h"
#include "tools/devserver/dev_meeting_service.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QObject>

namespace tst_live_room_sheets {

namespace {

// The host is 100001, so Bob, the room's user below, is a guest in it.
MeetingSummary sheetsMeeting()
{
    MeetingSummary m;
    m.id = DevMeetingService::kVoiceRoomId;
    m.hostId = QStringLiteral("100001");
    return m;
}

// A room as the sheets see it: Bob's room session over a meeting service at
// `apiBase`.
class SheetsRoom : public QObject, public LiveRoomInteraction
{
public:
    explicit SheetsRoom(const QString &apiBase)
        : m_room(sheetsMeeting(), QStringLiteral("100002"), QStringLiteral("Bob"), QString(), apiBase,
                 QStringLiteral("[test] "))
    {
    }
    // LiveRoomInteraction is used here next to QObject as a second base, and this gives its users
    // the QObject side of the room.
    QObject *roomObject() override { return this; }
    const MeetingSummary &meeting() const override { return m_room.meeting(); }
    const QString &userId() const override { return m_room.userId(); }
    const QString &nickname() const override { return m_room.nickname(); }
    const QString &avatarUrl() const override { return m_room.avatarUrl(); }
    QString hostId() const override { return m_room.meeting().hostId; }
    // Hands the visit's task straight to the caller, so an answer or a failure reaches the sheet
    // unchanged.
    QCoro::Task<std::optional<VoiceRoomGiftCatalogPayload>> loadGiftCatalog() override
    {
        return m_room.fetchGiftCatalog();
    }
    // The strings are received by value and moved on, so forwarding makes no further copy.
    QCoro::Task<VoiceRoomGiftSendResult> sendGift(QString giftId, QString giftName, QString receiverId) override
    {
        return m_room.sendGift(std::move(giftId), std::move(giftName), std::move(receiverId));
    }
    const std::optional<VoiceRoomSnapshot> &snapshot() const override { return m_snapshot; }
    // Nothing fills this list, so a gift sheet on this room has to get its gifts through
    // loadGiftCatalog.
    const QList<DesktopCatalogGift> &giftCatalog() const override { return m_catalog; }
    // Counts the reports of success, so a test can tell one accepted gift from none.
    void giftSent() override { ++sent; }
    bool offersSeatInvites() const override { return invites; }
    // Records the id in place of a real invitation, which also lets a test see when the call came.
    void inviteToSeat(const ListenerInfo &l) override { invited << l.userId; }

    int sent = 0;
    bool invites = false;
    QStringList invited;
    // Empty until a test sets it. The audience panel then has no listeners and no rankings to
    // show.
    std::optional<VoiceRoomSnapshot> m_snapshot;

private:
    RoomVisit m_room;
    QList<DesktopCatalogGift> m_catalog;
};

// A closed frame can remain among the page's children until it is deleted, so it is treated as
// missing. The name is the frame's object name.
ProfileChromeDialogFrame *frameOf(QWidget *page, const char *name)
{
    auto *frame = page->findChild<ProfileChromeDialogFrame *>(QString::fromLatin1(name));
    return frame && !frame->isClosed() ? frame : nullptr;
}

// The most recently added bar is the last in the list; with no bar the text is empty, which one
// test uses to show that nothing was said.
QString toastOf(QWidget *page)
{
    const auto bars = page->findChildren<AppSnackBar *>();
    return bars.isEmpty() ? QString() : bars.last()->text();
}

// Reads the tiles in display order, so comparisons cover the sorting too.
QStringList tileIds(const LiveGiftSheet *sheet)
{
    QStringList ids;
    for (const LiveGiftTile *t : sheet->tiles())
        ids << t->gift().id;
    return ids;
}

// Sets just the two fields the category filter is tested with.
DesktopCatalogGift gift(const char *id, const char *category)
{
    DesktopCatalogGift g;
    g.id = QString::fromLatin1(id);
    g.categoryId = QString::fromLatin1(category);
    return g;
}

} // namespace

// The gift sheet, the audience panel and the seat dialog of the room pages.
class TestLiveRoomSheets : public QObject
{
    Q_OBJECT
private slots:
    // Below 1000 the number is written as it is, from 1000 in thousands with "k", and from 10000
    // in ten thousands with "w". 12345 / 10000 is 1.2345, shown with one decimal as 1.2w.
    void rankCoins_data()
    {
        QTest::addColumn<qint64>("coins");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << qint64(999) << QStringLiteral("999");
        QTest::newRow("thousand") << qint64(1000) << QStringLiteral("1.0k");
        QTest::newRow("ten thousand") << qint64(10000) << QStringLiteral("1.0w");
        QTest::newRow("one decimal") << qint64(12345) << QStringLiteral("1.2w");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
    }
    void rankCoins()
    {
        QFETCH(qint64, coins);
        QFETCH(QString, text);
        QCOMPARE(formatLiveRankCoins(coins), text);
    }

    // Which gifts a category shows: without categories or a selection all,
    // a category its own, an empty category all again.
    void visibleGifts()
    {
        const QList<DesktopCatalogGift> gifts{gift("rose", "a"), gift("car", "b"), gift("cake", "a")};
        // The third category has no gift in the list, which is the case where the filter falls
        // back to all gifts.
        const QList<DesktopGiftCategory> categories{{"a", "A", true, 1}, {"b", "B", true, 2}, {"c", "C", true, 3}};
        const auto ids = [](const QList<DesktopCatalogGift> &list) {
            QStringList out;
            for (const auto &g : list)
                out << g.id;
            return out.join(u',');
        };
        // The selection "a" would leave out the car, but without categories it is ignored.
        QCOMPARE(ids(LiveGiftSheet::visibleGifts(gifts, {}, QStringLiteral("a"))), QStringLiteral("rose,car,cake"));
        QCOMPARE(ids(LiveGiftSheet::visibleGifts(gifts, categories, {})), QStringLiteral("rose,car,cake"));
        QCOMPARE(ids(LiveGiftSheet::visibleGifts(gifts, categories, QStringLiteral("a"))), QStringLiteral("rose,cake"));
        QCOMPARE(ids(LiveGiftSheet::visibleGifts(gifts, categories, QStringLiteral("c"))), QStringLiteral("rose,car,cake"));
    }

    // Against the development meeting service: the catalogue loads with its
    // categories and covers, a chip switches the grid, a click sends one gift,
    // closes the sheet and says so on the page; with too few coins the
    // service's own text is shown.
    void giftSheetSends()
    {
        // One pass can pay for the car at 100 coins, the other cannot. The balance is given when
        // the service starts, so each pass has a service and a database of its own.
        for (const qint64 coins : {qint64(1000), qint64(0)}) {
            QTemporaryDir dir;
            DevMeetingService service;
            QVERIFY(service.start({.database = dir.filePath(QStringLiteral("dev.sqlite")), .startCoins = coins}));
            SheetsRoom room(service.base() + QStringLiteral("/api"));
            QWidget page;
            page.resize(900, 700);
            page.show();
            LiveGiftSheet *sheet = showLiveRoomGiftSheet(&page, &room);
            ProfileChromeDialogFrame *frame = frameOf(&page, "gift-sheet");
            QVERIFY(frame);
            QCOMPARE(frame->width(), 560); // 900 x 0.82 clamped
            QVERIFY(frame->findChild<QAbstractButton *>(QStringLiteral("gift-refresh"))->isVisible());
            // Polled together, because a sheet that is not loading could still be without tiles.
            QTRY_VERIFY(!sheet->loading() && !sheet->tiles().isEmpty());
            // A category is selected as soon as the catalogue is in, and the grid shows that
            // category's gifts, not the whole catalogue.
            QCOMPARE(sheet->selectedCategory(), QStringLiteral("classic"));
            QCOMPARE(tileIds(sheet), QStringList({"rose", "heart", "cake"}));
            QVERIFY(sheet->tiles().first()->cover()->url().endsWith(QStringLiteral("/gifts/rose.png")));
            QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("gift-categories"))->isVisible());
            QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("gift-receiver"))->isVisible());

            sheet->findChild<QAbstractButton *>(QStringLiteral("gift-category-luxury"))->click();
            // Checked without waiting: switching the category works on gifts already loaded.
            QCOMPARE(tileIds(sheet), QStringList({"car", "rocket", "castle"}));
            QVERIFY(sheet->tiles()[1]->gift().isPremium); // the rocket's price is drawn in gold
            // The two colours are compared with each other, so the test holds whatever shade of
            // gold is used.
            QVERIFY(sheet->tiles()[1]->priceLabel()->palette().color(QPalette::WindowText)
                    != sheet->tiles()[0]->priceLabel()->palette().color(QPalette::WindowText));

            // Lets the test see the sheet being destroyed after its frame has closed; the plain
            // pointer must not be used from then on.
            QPointer<LiveGiftSheet> alive(sheet);
            sheet->tiles().first()->click(); // the car, 100 coins
            // The sheet closes in both passes, so a refusal for lack of coins does not keep it
            // open.
            QTRY_VERIFY(!frameOf(&page, "gift-sheet"));
            QTRY_VERIFY(!alive);
            // The success text is made from the interface's string and the gift's name. The
            // refusal is the service's own sentence and so is compared literally, and the room is
            // not told of a sent gift.
            if (coins > 0) {
                QCOMPARE(toastOf(&page), AppStrings::f(QStringLiteral("live.giftSent"), {{"name", QStringLiteral("跑车")}}));
                QCOMPARE(room.sent, 1);
            } else {
                QCOMPARE(toastOf(&page), QStringLiteral("金币余额不足"));
                QCOMPARE(room.sent, 0);
            }
        }
    }

    // Escape closes the gift sheet and the audience panel, wherever the focus is.
    void escapeClosesTheSheets()
    {
        // Neither sheet needs an answer from this address to open or to close.
        SheetsRoom room(QStringLiteral("http://127.0.0.1:9/api"));
        QWidget page;
        page.resize(900, 700);
        auto *input = new QLineEdit(&page); // the room's chat input
        page.show();
        // Keyboard focus takes effect only in the active window, so the window must be active
        // before the input is focused.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        for (const char *name : {"gift-sheet", "audience-panel"}) {
            // Compared as a QByteArray because == on two char pointers would compare addresses,
            // not text.
            if (QByteArray(name) == "gift-sheet")
                showLiveRoomGiftSheet(&page, &room, false);
            else
                showLiveRoomAudiencePanel(&page, &room);
            QVERIFY(frameOf(&page, name));
            // Focus goes to the input after the sheet has opened, so the key press lands outside
            // the sheet and must still reach it.
            input->setFocus();
            QTest::keyClick(input, Qt::Key_Escape);
            // The name is passed as the message, so a failure tells which of the two sheets stayed
            // open.
            QTRY_VERIFY2(!frameOf(&page, name), name);
        }
    }

    // A gift's name from the service is shown as it stands in the tile's tooltip.
    void giftTooltipIsPlainText()
    {
        DesktopCatalogGift g;
        g.id = QStringLiteral("g");
        g.name = QStringLiteral("<b>R</b><!--x-->");
        LiveGiftTile tile(g);
        QTextDocument shown;
        // Qt uses this same test to choose between markup and plain text for a tooltip, so the
        // document ends up with what the user would read. The bare name taken as markup would come
        // out as "R" and fail the comparison.
        if (Qt::mightBeRichText(tile.toolTip()))
            shown.setHtml(tile.toolTip());
        else
            shown.setPlainText(tile.toolTip());
        QCOMPARE(shown.toPlainText(), g.name);
    }

    // The catalogue missing: the price list stands in (cheapest first, names
    // are the keys, no pictures); both missing: the empty text and a retry
    // that loads again; a sheet closed before the service answers a gift
    // shows nothing and refreshes nothing.
    void giftSheetFallbacks()
    {
        FakeMeetingServer server;
        QVERIFY(server.listen());
        // Captured by reference in the handler, so the test can switch the price list off and on
        // while the server runs.
        bool prices = true;
        // The price list is served only while the flag is set. With the flag off, its path falls
        // through to the failure at the end, as any path without a branch of its own does.
        server.handler = [&prices](const FakeMeetingServer::Request &r) {
            if (r.rawPath.endsWith(QStringLiteral("/gift-prices")) && prices)
                return FakeMeetingServer::envelope(true, Json{{"prices", {{"b", 20}, {"a", 5}}}});
            if (r.rawPath.endsWith(QStringLiteral("/gifts")))
                return FakeMeetingServer::Reply{200, R"({"success":true,"data":{}})", "application/json", 400, false};
            return FakeMeetingServer::envelope(false, nullptr, 500);
        };
        SheetsRoom room(server.apiBase());
        QWidget page;
        page.resize(600, 700);
        page.show();

        LiveGiftSheet *sheet = showLiveRoomGiftSheet(&page, &room);
        QTRY_VERIFY(!sheet->loading());
        // The server lists b at 20 before a at 5; the sheet shows a first because it is cheaper.
        QCOMPARE(tileIds(sheet), QStringList({"a", "b"}));
        // The price list has no categories, so the row of chips is hidden.
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("gift-categories"))->isVisible());
        QCOMPARE(sheet->tiles()[0]->findChild<ChromeText *>(QStringLiteral("gift-name"))->text(), QStringLiteral("a"));
        QCOMPARE(sheet->tiles()[0]->cover()->state(), CachedNetImage::State::Error); // the gift icon instead
        // In floating point 600 x 0.82 comes out just below 492, so the width cut to a whole
        // number is 491. That is under the limit of 560 which applies on the wider page.
        QCOMPARE(frameOf(&page, "gift-sheet")->width(), 491); // 600 x 0.82

        // Closed before the answer.
        sheet->tiles()[0]->click();
        // Closed straight after the click, with no wait between, so the answer to the gift finds
        // the sheet already closed.
        frameOf(&page, "gift-sheet")->closeDialog();
        // Allows a late answer time to arrive, since the checks below are that nothing happens.
        QTest::qWait(700);
        QCOMPARE(toastOf(&page), QString());
        QCOMPARE(room.sent, 0);

        // With the flag off both sources fail, which brings up the empty state.
        prices = false;
        // The first sheet is closed, so a new one is opened and the pointer is replaced.
        sheet = showLiveRoomGiftSheet(&page, &room);
        QTRY_VERIFY(!sheet->loading());
        auto *retry = sheet->findChild<QAbstractButton *>(QStringLiteral("gift-retry"));
        QVERIFY(retry->isVisible());
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("gift-empty"))->isVisible());
        prices = true;
        // The flag is set again before this click. The retry loads within the same sheet, which
        // does not have to be reopened.
        retry->click();
        QTRY_COMPARE(tileIds(sheet), QStringList({"a", "b"}));
    }

    // Three tabs over the listeners and the two rankings: avatars, the "me"
    // and "host" tags, rank badges and coins; the host's invitation closes the
    // panel before it runs; empty lists say so.
    void audiencePanel()
    {
        SheetsRoom room(QStringLiteral("http://127.0.0.1:9/api"));
        // Makes the room offer invitations, as it would to a host.
        room.invites = true;
        VoiceRoomSnapshot snap;
        // Echo has a nickname but no picture, while Bob, the user himself, has a picture but no
        // nickname, so both fallbacks are covered.
        snap.listeners = {{"100003", "Echo", {}}, {"100002", "", "http://pictures.invalid/me.png"}};
        // The rows are given in rank order with amounts on both sides of the short forms. The
        // received ranking stays empty for the check of the empty text.
        snap.giftSentRankings = {{"100003", "Echo", {}, 15200, false}, {"100002", "Bob", {}, 1200, false},
                                 {"100008", "Noah", {}, 520, false}, {"100009", "Mia", {}, 3, false}};
        room.m_snapshot = snap;
        QWidget page;
        page.resize(900, 700);
        page.show();

        LiveAudiencePanel *panel = showLiveRoomAudiencePanel(&page, &room);
        QVERIFY(frameOf(&page, "audience-panel"));
        QCOMPARE(panel->currentTab(), int(LiveAudiencePanel::Online));
        // The tab's label carries the number of listeners, here 2.
        QCOMPARE(panel->findChild<QAbstractButton *>(QStringLiteral("audience-tab-online"))->text(),
                 AppStrings::f(QStringLiteral("live.audienceOnline"), {{"n", "2"}}));
        const auto online = panel->rows(LiveAudiencePanel::Online);
        QCOMPARE(online.size(), 2);
        QCOMPARE(online[1]->displayName(), QStringLiteral("100002")); // no nickname: the id
        QVERIFY(online[1]->findChild<QWidget *>(QStringLiteral("audience-tag-me")));
        QVERIFY(!online[0]->findChild<QWidget *>(QStringLiteral("audience-tag-me")));
        QVERIFY(!online[0]->findChild<QWidget *>(QStringLiteral("audience-rank")));
        // A listener without a picture gets an address built from the user id; one with a picture,
        // as in the next check, keeps that address unchanged.
        QVERIFY(online[0]->avatar()->image()->url().contains(QStringLiteral("user_uid=100003")));
        QCOMPARE(online[1]->avatar()->image()->url(), QStringLiteral("http://pictures.invalid/me.png"));
        QVERIFY(!online[1]->findChild<QAbstractButton *>(QStringLiteral("audience-invite"))); // not oneself

        panel->findChild<QAbstractButton *>(QStringLiteral("audience-tab-sent"))->click();
        QCOMPARE(panel->currentTab(), int(LiveAudiencePanel::Sent));
        const auto sent = panel->rows(LiveAudiencePanel::Sent);
        QCOMPARE(sent.size(), 4);
        // Ranks count from 1, so the first row has rank 1, not 0.
        QCOMPARE(sent[0]->findChild<LiveRankBadge *>()->rank(), 1);
        // 15200 / 10000 is 1.52, shown with one decimal. The last row's 3 coins are below 1000 and
        // stay plain digits.
        QCOMPARE(sent[0]->findChild<LiveCoinChip *>()->text(), QStringLiteral("1.5w"));
        QCOMPARE(sent[3]->findChild<LiveCoinChip *>()->text(), QStringLiteral("3"));
        QVERIFY(sent[1]->findChild<QWidget *>(QStringLiteral("audience-tag-me")));
        panel->setCurrentTab(LiveAudiencePanel::Received);
        QVERIFY(panel->findChild<AppLabel *>(QStringLiteral("audience-empty")));
        QVERIFY(panel->rows(LiveAudiencePanel::Received).isEmpty());

        // The invitation: the panel is closed when the room is asked.
        panel->setCurrentTab(LiveAudiencePanel::Online);
        // Set inside the closed signal: true if no invitation had been recorded by then, which
        // proves the order of the two events.
        bool closedFirst = false;
        // Connected before the click, because frameOf gives null once the frame is closed.
        connect(frameOf(&page, "audience-panel"), &ProfileChromeDialogFrame::closed, this,
                [&]() { closedFirst = room.invited.isEmpty(); });
        // The row was fetched before the tabs were switched and is used again here, so the panel
        // has to keep its rows across a switch.
        online[0]->findChild<QAbstractButton *>(QStringLiteral("audience-invite"))->click();
        // No polling is needed: the closing and the invitation both happen during the click.
        QVERIFY(closedFirst);
        QCOMPARE(room.invited, QStringList{QStringLiteral("100003")});
        QVERIFY(!frameOf(&page, "audience-panel"));

        // Without a snapshot: three empty lists; no invitations for others.
        room.m_snapshot.reset();
        room.invites = false;
        // The earlier panel is closed, so a new one is opened over the changed room.
        panel = showLiveRoomAudiencePanel(&page, &room);
        for (auto tab : {LiveAudiencePanel::Online, LiveAudiencePanel::Sent, LiveAudiencePanel::Received})
            QVERIFY(panel->rows(tab).isEmpty());
        QVERIFY(!panel->findChild<QAbstractButton *>(QStringLiteral("audience-invite")));
    }

    // The host's seat dialog: 360 wide, titled with the name (the id without
    // one), mute or unmute by the seat's state; an entry closes the dialog
    // before its action runs.
    void seatDialog()
    {
        QWidget page;
        page.resize(900, 700);
        page.show();
        // The first pass has a nickname and an unmuted seat and clicks kick; the second has no
        // nickname and a muted seat and clicks the mute entry. Together they cover both titles,
        // both labels and both actions.
        for (const bool muted : {false, true}) {
            VoiceRoomSeat seat;
            seat.seatIndex = 2;
            seat.userId = QStringLiteral("100003");
            seat.nickname = muted ? std::optional<QString>() : std::optional<QString>(QStringLiteral("Echo"));
            seat.isMuted = muted;
            QStringList calls;
            // Declared before the call and captured by reference, because the callbacks need the
            // frame that the call is about to return. Captured by value it would still be null
            // when they run.
            ProfileChromeDialogFrame *frame = nullptr;
            // Each callback notes whether the frame was closed at the moment it ran, so the
            // recorded text shows the order as well as the action.
            frame = openSeatManageDialog(
                &page, seat, [&]() { calls << (frame->isClosed() ? "mute after close" : "mute while open"); },
                [&]() { calls << (frame->isClosed() ? "kick after close" : "kick while open"); });
            QCOMPARE(frame->objectName(), QStringLiteral("seat-manage-dialog"));
            QCOMPARE(frame->width(), 360);
            QCOMPARE(frame->titleBar()->titleText()->text(), muted ? QStringLiteral("100003") : QStringLiteral("Echo"));
            auto *mute = frame->findChild<QAbstractButton *>(QStringLiteral("seat-manage-mute"));
            QCOMPARE(mute->text(), AppStrings::s(muted ? QStringLiteral("live.unmute") : QStringLiteral("live.mute")));
            QCOMPARE(frame->findChild<QAbstractButton *>(QStringLiteral("seat-manage-kick"))->text(),
                     AppStrings::s(QStringLiteral("live.kick")));
            // Kick is clicked on the unmuted seat and unmute on the muted one; the mute entry
            // keeps its object name in both states.
            QTest::mouseClick(muted ? mute : frame->findChild<QAbstractButton *>(QStringLiteral("seat-manage-kick")),
                              Qt::LeftButton);
            // Comparing the whole list also shows that the action ran once and that the other one
            // did not run.
            QCOMPARE(calls, QStringList{muted ? QStringLiteral("mute after close") : QStringLiteral("kick after close")});
        }
    }
};

QV_TEST_MAIN(TestLiveRoomSheets)

} // namespace tst_live_room_sheets

#include "tst_live_room_sheets.moc"
