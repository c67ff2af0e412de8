/*
 * Checks the Live lobby without a running service: list filtering, entry rules and number clean-up
 * through static functions with fixed input, and the card grid, create form and pickers through
 * widgets. The form tests set fields or click controls and then read the request the dialog builds
 * from its current state. The picker tests go from the start button to the calendar and on to the
 * time field, finding each by object name under the window. The interface language is set through
 * a static function and stays in force after the test that changed it, so expected labels are
 * looked up rather than written out.
 */
#include "app/core/l10n/app_strings.h"
#include "app/live/lobby/live_create_dialog.h"
#include "app/live/lobby/live_invitee_picker.h"
#include "app/live/lobby/live_pane.h"
#include "app/ui/app_button.h"
#include "app/ui/app_switch.h"
#include "testutil/test_main.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>
#include <QTextCharFormat>
#include <QTimeEdit>

namespace tst_live_pane {

namespace {

// The defaults describe a meeting with no start time and a duration of 60 minutes. Fields not set
// here keep the summary's own defaults.
MeetingSummary meeting(const QString &id, const QString &host, bool pub, qint64 start = 0, qint64 duration = 60)
{
    MeetingSummary m;
    m.id = id;
    m.hostId = host;
    m.showToPublic = pub;
    m.startTime = start;
    m.duration = duration;
    m.type = QStringLiteral("voice_room");
    return m;
}

// Keeps the list's order, so comparing the result checks the order as well as the members.
QStringList ids(const QList<MeetingSummary> &list)
{
    QStringList out;
    for (const auto &m : list)
        out << m.id;
    return out;
}

} // namespace

class TestLivePane : public QObject
{
    Q_OBJECT
private slots:
    void filter()
    {
        // The four meetings cover each pairing of own or foreign host with public or private.
        const QList<MeetingSummary> items{meeting("mine-pub", "me", true), meeting("other-pub", "x", true),
                                          meeting("other-private", "x", false), meeting("mine-private", "me", false)};
        // Going by the public flag alone, the user's own public meeting stays in this list. The
        // other filter takes what the user hosts plus private meetings of others, so "mine-pub" is
        // in both results.
        QCOMPARE(ids(LivePane::visibleItems(items, false, "me")), (QStringList{"mine-pub", "other-pub"}));
        QCOMPARE(ids(LivePane::visibleItems(items, true, "me")),
                 (QStringList{"mine-pub", "other-private", "mine-private"}));
    }

    // An empty refusal means that entry is allowed; otherwise the column holds the key of the text
    // to show.
    void enterGating_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("refusal");
        // The rows and enterGating write this instant out as a literal, so a change here has to be
        // made in all of them.
        const qint64 now = 1000000000000;
        Q_UNUSED(now);
        // A start of zero has no beginning to wait for and no end to miss, so even a guest gets
        // in.
        QTest::newRow("open-ended") << qint64(0) << "x" << "";
        // The start is 600000 ms after now, ten minutes ahead. The host may enter early, while the
        // guest in the next row may not.
        QTest::newRow("upcoming, host") << qint64(1000000600000) << "me" << "";
        QTest::newRow("upcoming, guest") << qint64(1000000600000) << "x" << "live.notStartedHostOnly";
        // The start is 61 minutes ago and the duration 60, so the meeting ended a minute ago.
        // Being the host does not help once it is over.
        QTest::newRow("ended, host") << qint64(1000000000000 - 61 * 60000) << "me" << "live.endedSnack";
        // Started one minute ago with 59 minutes left, so the guest is no longer held back.
        QTest::newRow("ongoing, guest") << qint64(1000000000000 - 60000) << "x" << "";
    }
    void enterGating()
    {
        QFETCH(qint64, start);
        QFETCH(QString, host);
        QFETCH(QString, refusal);
        // No refusal comes back as an empty optional, which is turned into the empty string used
        // in the data rows.
        const auto r = LivePane::enterRefusal(meeting("m", host, true, start), "me", 1000000000000);
        QCOMPARE(r.value_or(QString()), refusal);
    }

    // The grid follows the pane's width: tiles at most 340 wide, as many
    // columns as fit, a short row starting at the left, 14 between tiles,
    // each 1.35 times as wide as tall at any width.
    void cardGrid()
    {
        // No controller and no service address are needed, because the items are put in by hand
        // and no meeting is entered.
        LivePane pane(LivePaneUser{QStringLiteral("me"), QStringLiteral("Me"), {}, {}}, nullptr, RtcRoomFactory{},
                      nullptr, QString(), false);
        pane.showItemsForDisplay({meeting("a", "x", true), meeting("b", "x", true)});
        pane.resize(1100, 700); // made at its first size, laid out at the window's
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *a = pane.findChild<QWidget *>(QStringLiteral("live-card-a"));
        auto *b = pane.findChild<QWidget *>(QStringLiteral("live-card-b"));
        QVERIFY(a && b);
        // Polled, since the layout may settle only after the window is exposed.
        QTRY_COMPARE(a->x(), 0);
        QVERIFY(a->width() <= 340);
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A tile 300
        // wide at x 0 has right() 299, and the next one starts at 299 + 1 + 14 = 314.
        QCOMPARE(b->x(), a->geometry().right() + 1 + 14);
        for (const int paneWidth : {1100, 700, 520}) {
            pane.resize(paneWidth, 700);
            // Looked up again after each resize, because a grid that rebuilds its tiles would
            // leave the earlier pointer dangling.
            a = pane.findChild<QWidget *>(QStringLiteral("live-card-a"));
            QVERIFY(a);
            // The height follows from the width: a tile 340 wide gives 340 / 1.35 = 251.9, rounded
            // to 252.
            QTRY_COMPARE(a->height(), qRound(a->width() / 1.35));
        }
    }

    void meetingNumbers()
    {
        // Whitespace is removed inside the number as well as around it, so a number typed or
        // pasted in groups still matches.
        QCOMPARE(LivePane::normalizedMeetingId(" 1000 0001\t\n"), QStringLiteral("10000001"));
        // Text of nothing but spaces comes out empty, the same as no number at all.
        QCOMPARE(LivePane::normalizedMeetingId("   "), QString());
    }

    void createForm()
    {
        // The avatar function is used twice below: for the host's picture, with the user's own id,
        // and for the pictures of the invitees.
        LivePaneUser user{"me", "Me", [] {
                              return QList<MeetingInvitee>{{"1", "One", {}}, {"2", "Two", {}}, {"3", "Three", {}}};
                          },
                          [](const QString &uid) { return QStringLiteral("http://avatars/") + uid; }};
        // The third argument is the name the form starts with; the user can overwrite it.
        LiveCreateDialog dialog(user, nullptr, QStringLiteral("快速会议"));
        QCOMPARE(dialog.nameField()->text(), QStringLiteral("快速会议"));
        dialog.nameField()->setText(QStringLiteral("  Talk  "));
        // Friends picked as Three, then One, are invited in that order.
        LiveInviteePicker picker(user.friends(), {});
        // Rows are in the order of the friends, so index 2 is Three and index 0 is One. The
        // selection follows the clicks, not the rows.
        picker.rows()[2]->click();
        picker.rows()[0]->click();
        QCOMPARE(picker.confirmButton()->labelText(), AppStrings::f(QStringLiteral("createGroup.confirm"), {{"n", "2"}}));
        dialog.setInvitees(picker.selection());
        // The spaces around the name typed above are trimmed here, in the request.
        CreateMeetingRequest r = dialog.request();
        QCOMPARE(r.name, QStringLiteral("Talk"));
        QCOMPARE(r.hostName, QStringLiteral("Me"));
        QCOMPARE(r.hostAvatar, QStringLiteral("http://avatars/me"));
        // The form starts as a voice room, which names its engine. After the switch to video
        // further down the field is empty.
        QCOMPARE(r.rtcEngine, QStringLiteral("livekit"));
        QVERIFY(!r.showToPublic);
        QCOMPARE(r.invitees.size(), 2);
        QCOMPARE(r.invitees[0].userId, QStringLiteral("3"));
        QCOMPARE(r.invitees[0].nickname, QStringLiteral("Three"));
        // The picture address is made by the user's avatar function from the invitee's id.
        QCOMPARE(r.invitees[1].avatar, QStringLiteral("http://avatars/1"));
        // Public, then private again: the invitees are gone.
        dialog.publicSwitch()->click();
        QVERIFY(dialog.request().showToPublic);
        QVERIFY(dialog.request().invitees.isEmpty());
        // Making the meeting public discards the invitees instead of hiding them, so they do not
        // return when it becomes private again.
        dialog.publicSwitch()->click();
        QVERIFY(!dialog.request().showToPublic);
        QVERIFY(dialog.request().invitees.isEmpty());
        dialog.findChild<QAbstractButton *>(QStringLiteral("live-type-video"))->click();
        QCOMPARE(dialog.type(), QStringLiteral("video_live_room"));
        QVERIFY(dialog.request().rtcEngine.isEmpty());
        // Durations go to the nearest multiple of 5 and are kept within 15 to 480: 17 becomes 15,
        // 18 becomes 20, 62 becomes 60 and 63 becomes 65, while 1 is raised to 15 and 999 lowered
        // to 480.
        for (const auto &[in, out] : {std::pair{1, 15}, {17, 15}, {18, 20}, {62, 60}, {63, 65}, {999, 480}})
            QCOMPARE(LiveCreateDialog::snapDuration(in), out);
        // The setter snaps too, so 92 ends up in the request as 90.
        dialog.setDuration(92);
        QCOMPARE(dialog.request().duration, 90);
        // A start earlier today is taken as it is.
        const QDateTime earlier(QDate::currentDate(), QTime(0, 5));
        dialog.setStart(earlier);
        QCOMPARE(dialog.request().startTime, earlier.toMSecsSinceEpoch());
    }

    // The start is picked as a date (today .. a year ahead), then a time; a
    // cancelled time picker keeps the old start.
    void startPicker()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        LiveCreateDialog *dialog = LiveCreateDialog::open(&window, {"me", "Me", {}, {}}, nullptr, QStringLiteral("x"));
        const qint64 before = dialog->request().startTime;
        const QDate target = QDate::currentDate().addDays(3);
        // The cancelled pass has to come first: it expects the start the dialog opened with, which
        // the confirmed pass replaces.
        for (const bool confirmTime : {false, true}) {
            dialog->findChild<QAbstractButton *>(QStringLiteral("live-create-start"))->click();
            auto *calendar = window.findChild<QCalendarWidget *>(QStringLiteral("live-create-date-picker"));
            QVERIFY(calendar);
            QCOMPARE(calendar->minimumDate(), QDate::currentDate());
            QCOMPARE(calendar->maximumDate(), QDate::currentDate().addDays(365));
            // Days out of that range read as unavailable; today does not.
            const QColor unavailable = calendar->palette().color(QPalette::Disabled, QPalette::Text);
            // These are the nearest days outside each limit: yesterday, and the day after the last
            // allowed one.
            for (const QDate &day : {QDate::currentDate().addDays(-1), QDate::currentDate().addDays(366)})
                QCOMPARE(calendar->dateTextFormat(day).foreground().color(), unavailable);
            // Tests that no colour is set at all, so today keeps the calendar's normal look.
            QVERIFY(!calendar->dateTextFormat(QDate::currentDate()).hasProperty(QTextFormat::ForegroundBrush));
            calendar->setSelectedDate(target);
            // Goes two parents up from the given object and collects the buttons below. Both
            // pickers are expected to have cancel at index 0 and confirm at index 1.
            const auto buttons = [](QObject *near) { // the actions of the frame holding `near`
                QList<AppButton *> out;
                for (AppButton *b : near->parent()->parent()->findChildren<AppButton *>())
                    out << b;
                return out;
            };
            QList<AppButton *> dateButtons = buttons(calendar); // cancel, confirm
            // Guards the fixed index on the next line.
            QCOMPARE(dateButtons.size(), 2);
            // Confirming the date leads on to the time picker. The new date takes effect only
            // together with a confirmed time, as the cancelled pass shows.
            dateButtons[1]->click();
            QTRY_VERIFY(window.findChild<QTimeEdit *>(QStringLiteral("live-create-time-picker")));
            auto *time = window.findChild<QTimeEdit *>(QStringLiteral("live-create-time-picker"));
            time->setTime(QTime(9, 30));
            // The time field sits one level deeper than the calendar does, so its parent is passed
            // to reach the same frame.
            QList<AppButton *> timeButtons = buttons(time->parentWidget());
            QCOMPARE(timeButtons.size(), 2);
            timeButtons[confirmTime ? 1 : 0]->click();
            // The old picker must be gone before the next pass, or the search by name could find
            // it instead of the new one.
            QTRY_VERIFY(!window.findChild<QTimeEdit *>(QStringLiteral("live-create-time-picker")));
            QCOMPARE(dialog->request().startTime,
                     confirmTime ? QDateTime(target, QTime(9, 30)).toMSecsSinceEpoch() : before);
        }
    }

    // The date picker's month and weekday names are in the interface's
    // language, whatever the system's is.
    void datePickerInTheInterfaceLanguage()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        LiveCreateDialog *dialog = LiveCreateDialog::open(&window, {"me", "Me", {}, {}}, nullptr, QStringLiteral("x"));
        for (const auto &[code, language] : {std::pair{"en", QLocale::English}, {"zh", QLocale::Chinese}}) {
            // The language changes while the create dialog stays open, so the calendar has to take
            // it up each time it is opened.
            AppStrings::setLanguage(QString::fromLatin1(code));
            dialog->findChild<QAbstractButton *>(QStringLiteral("live-create-start"))->click();
            auto *calendar = window.findChild<QCalendarWidget *>(QStringLiteral("live-create-date-picker"));
            QVERIFY(calendar);
            QCOMPARE(calendar->locale().language(), language);
            // The first button in the frame is cancel, so the start is left alone. The wait after
            // it keeps the next pass from finding this calendar.
            calendar->parent()->parent()->findChildren<AppButton *>().first()->click(); // cancel
            QTRY_VERIFY(!window.findChild<QCalendarWidget *>(QStringLiteral("live-create-date-picker")));
        }
    }

    // The picker's search (display name containing the trimmed text, any case);
    // a chip removes its friend.
    void inviteePicker()
    {
        // The fourth friend has no nickname and is displayed by id, which is why searching for "4"
        // finds them.
        const QList<MeetingInvitee> friends{{"1", "One", {}}, {"2", "Two", {}}, {"3", "Three", {}}, {"4", "", {}}};
        // "  T " is trimmed to "T" and matches Two and Three; "THR" matches Three despite its
        // case; an empty search lets everyone through.
        for (const auto &[search, expected] : {std::pair<QString, QStringList>{"", {"1", "2", "3", "4"}},
                                               {"  T ", {"2", "3"}},
                                               {"THR", {"3"}},
                                               {"4", {"4"}},
                                               {"zzz", {}}}) {
            QStringList shown;
            for (const MeetingInvitee &f : LiveInviteePicker::filtered(friends, search))
                shown << f.userId;
            QCOMPARE(shown, expected);
        }
        // The second argument holds the friends already picked when the picker opens.
        LiveInviteePicker picker(friends, {friends[1]});
        picker.searchField()->setText(QStringLiteral("zzz"));
        QVERIFY(picker.rows().isEmpty());
        picker.searchField()->clear();
        // Two was picked before the search hid all rows and is still checked once they return, so
        // filtering leaves the selection alone.
        QCOMPARE(picker.rows().size(), 4);
        QVERIFY(picker.rows()[1]->isChecked());
        picker.rows()[1]->click(); // unpicks Two
        QVERIFY(picker.selection().isEmpty());

        // This user has no friends to offer; setInvitees takes the given people without looking
        // them up there.
        LiveCreateDialog dialog({"me", "Me", {}, {}}, nullptr, QString());
        dialog.setInvitees({friends[0], friends[2]});
        auto *chip = dialog.findChild<QAbstractButton *>(QStringLiteral("invitee-chip-1"));
        QVERIFY(chip);
        chip->click();
        // Removing the chip of friend 1 must leave the other invitee in place.
        QTRY_COMPARE(dialog.invitees().size(), 1);
        QCOMPARE(dialog.invitees()[0].userId, QStringLiteral("3"));
    }
};

QV_TEST_MAIN(TestLivePane)

} // namespace tst_live_pane

#include "tst_live_pane.moc"
