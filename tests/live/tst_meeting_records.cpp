/*
 * Checks how service JSON becomes meeting summaries, voice room snapshots and catalogue gifts, and
 * how meeting times and durations turn into Chinese text. The fixtures mix missing keys, two key
 * spellings, numbers sent as text and values out of range, so the expectations pin down which
 * spelling wins and which fallback applies. Status and schedule checks pass their own "now", so
 * the clock does not affect them. The gift checks write to process-wide state, the app
 * configuration and the gift cache, which stays set afterwards.
 */
#include "app/core/json/json.h"
#include "app/live/meeting/meeting_records.h"
#include "app/live/voice_room/voice_room_layout.h"
#include "platform/app_config.h"
#include "testutil/test_main.h"

#include <QDateTime>
#include <QTest>

namespace tst_meeting_records {

namespace {

// Dereferences the result unchecked, so the text must be valid JSON; a typo in a fixture fails
// here and not in a comparison.
Json parse(const char *text)
{
    return *qv::json::parse(QByteArray(text));
}

// Reads the date and time in the machine's own time zone, so an expected text such as 08:05 holds
// wherever the test runs.
qint64 localMs(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toMSecsSinceEpoch();
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestMeetingRecords : public QObject
{
    Q_OBJECT
private slots:
    void summaryDefaults()
    {
        // A numeric id is turned into text. With the other keys missing, the meeting lasts 60
        // minutes, is public and needs no password.
        const MeetingSummary m = MeetingSummary::fromJson(parse(R"({"meeting_id": 42})"));
        QCOMPARE(m.id, QStringLiteral("42"));
        QCOMPARE(m.title, QString());
        QCOMPARE(m.duration, 60);
        QVERIFY(m.showToPublic);
        QVERIFY(!m.requirePassword);
    }

    void summaryKeys_data()
    {
        // Each row names one field to check, so the rest of the summary is left unchecked for that
        // row.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("camel id first") << R"({"meetingId":"a","meeting_id":"b","id":"c"})" << "id" << "a";
        QTest::newRow("null skipped") << R"({"meetingId":null,"id":"c"})" << "id" << "c";
        QTest::newRow("title from name") << R"({"name":"N"})" << "title" << "N";
        QTest::newRow("type snake") << R"({"meeting_type":"voice_room"})" << "type" << "voice_room";
        // The order is the reverse of the id's: here the snake_case key beats the camelCase one.
        QTest::newRow("host name snake first") << R"({"host_name":"a","hostName":"b"})" << "hostName" << "a";
        // The number 0 hides the meeting, but the text "0" in the next row leaves it public.
        QTest::newRow("public number 0") << R"({"show_to_public":0})" << "showToPublic" << "false";
        QTest::newRow("public text 0") << R"({"show_to_public":"0"})" << "showToPublic" << "true";
        QTest::newRow("public camel false") << R"({"showToPublic":false})" << "showToPublic" << "false";
        // The number 1 turns the password on under the snake_case key only; the same 1 under
        // requirePassword is ignored.
        QTest::newRow("password 1") << R"({"require_password":1})" << "requirePassword" << "true";
        QTest::newRow("password camel 1 ignored") << R"({"requirePassword":1})" << "requirePassword" << "false";
        QTest::newRow("start text") << R"({"start_time":"1700000000000"})" << "startTime" << "1700000000000";
        // Fractions are cut off, not rounded: 90.7 becomes 90. Text that is no number falls back
        // to the default of 60.
        QTest::newRow("duration float") << R"({"duration":90.7})" << "duration" << "90";
        QTest::newRow("duration junk") << R"({"duration":"x"})" << "duration" << "60";
    }
    void summaryKeys()
    {
        QFETCH(QString, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const MeetingSummary m = MeetingSummary::fromJson(*qv::json::parse(json));
        const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
        // Every field is turned into text so that one string column can hold any expected value. A
        // misspelt field name yields an empty string and fails, since no row expects one.
        const QHash<QString, QString> values{{"id", m.id},
                                             {"title", m.title},
                                             {"type", m.type},
                                             {"hostName", m.hostName},
                                             {"showToPublic", b(m.showToPublic)},
                                             {"requirePassword", b(m.requirePassword)},
                                             {"startTime", QString::number(m.startTime)},
                                             {"duration", QString::number(m.duration)}};
        QCOMPARE(values.value(field), expected);
    }

    void status()
    {
        const qint64 now = 1700000000000;
        MeetingSummary m;
        // A start of 0 means no set time, and such a meeting counts as running.
        m.startTime = 0;
        QCOMPARE(m.computedStatus(now), MeetingSummary::Ongoing);
        m.startTime = now + 1;
        QCOMPARE(m.computedStatus(now), MeetingSummary::Upcoming);
        // It began 61 minutes ago and lasts 60, so it ended one minute before now.
        m.startTime = now - 61 * 60000;
        m.duration = 60;
        QCOMPARE(m.computedStatus(now), MeetingSummary::Ended);
        m.startTime = now - 60 * 60000; // the last millisecond still counts
        QCOMPARE(m.computedStatus(now), MeetingSummary::Ongoing);
        // The versioned type name also counts as a voice room.
        m.type = QStringLiteral("voice_room_v2");
        QVERIFY(m.isVoiceRoom() && !m.isVideoLive());
        m.type = QStringLiteral("video_live");
        QVERIFY(m.isVideoLive());
    }

    void snapshot()
    {
        // An empty object is a valid snapshot: 8 seats, idle, gifts on, host online, chat open and
        // no request of the user's own.
        auto s = VoiceRoomSnapshot::fromJson(parse("{}"));
        QVERIFY(s);
        QCOMPARE(s->seatCount, 8);
        QCOMPARE(s->liveStatus, QStringLiteral("idle"));
        QVERIFY(s->giftsEnabled && s->hostOnline && !s->chatMuted);
        QVERIFY(!s->myRequestStatus);

        // Numbers arrive as text and flags as 0 or 1 here, to show which fields accept them.
        s = VoiceRoomSnapshot::fromJson(parse(
            R"({"seatCount":"12","listenerCount":100,"listeners":[)"
            R"({"user_id":"1"},{"user_id":"2"},{"user_id":"3"}],"liveStatus":"live","giftsEnabled":0,)"
            R"("hostOnline":0,"chatMuted":1,"myRequestStatus":"pending",)"
            R"("seats":[{"seat_index":"2","user_id":"7","is_muted":1,"self_muted":true},{"role":"host","user_id":"9","is_muted":"1"}],)"
            R"("messages":[{"content":"hi"}],"pendingRequests":[{"user_id":"5","nickname":null}],)"
            R"("giftSentRankings":[{"userId":"1","coins":"30","isHost":1,"firstAt":5}]})"));
        QVERIFY(s);
        QCOMPARE(s->seatCount, 12);
        // The three listed listeners win over the listenerCount of 100.
        QCOMPARE(s->listenerCount, 3);
        QVERIFY(s->isLive());
        QVERIFY(!s->giftsEnabled);
        QVERIFY(s->hostOnline); // only the JSON value false counts
        QVERIFY(s->chatMuted);
        QCOMPARE(s->myRequestStatus.value_or(QString()), QStringLiteral("pending"));
        QCOMPARE(s->seats.size(), 2);
        QCOMPARE(s->seats[0].seatIndex, 2);
        QVERIFY(s->seats[0].isMuted);
        QVERIFY(s->seats[0].selfMuted); // the user's own switch, where the service tells it
        QVERIFY(!s->seats[1].selfMuted);
        // A seat without a role is a speaker's; its missing nickname stays unset instead of
        // becoming an empty text.
        QCOMPARE(s->seats[0].role, QStringLiteral("speaker"));
        QVERIFY(!s->seats[0].nickname);
        QVERIFY(s->seats[1].isHost());
        QVERIFY(!s->seats[1].isMuted); // the text "1" is neither true nor 1
        QCOMPARE(s->messages[0].type, QStringLiteral("chat"));
        QVERIFY(!s->pendingRequests[0].nickname);
        QCOMPARE(s->giftSentRankings[0].coins, 30);
        QVERIFY(s->giftSentRankings[0].isHost);

        // An empty list does not mean nobody is listening: the separate count of 100 is used then.
        s = VoiceRoomSnapshot::fromJson(parse(R"({"listeners":[],"listenerCount":100})"));
        QCOMPARE(s->listenerCount, 100);
    }

    // Counts and durations as the service may send them, the found hostile inputs first.
    void outOfRangeNumbers_data()
    {
        // A row checks either a room or a meeting; -1 in the seats or status column skips that
        // half.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("seats");
        QTest::addColumn<int>("status"); // of the meeting in data[0], at 1 ms after the epoch's first hour
        QTest::newRow("hostile seat count") << R"({"success":true,"data":{"meetingName":"r","seatCount":2147483647}})"
                                            << VoiceRoomSnapshot::kMaxSeatCount << -1;
        // 1e12 does not fit in an int, so it must be limited before it is narrowed; a plain cast
        // could give any count.
        QTest::newRow("seat count above int") << R"({"data":{"seatCount":1e12}})" << VoiceRoomSnapshot::kMaxSeatCount
                                              << -1;
        // A negative count becomes 0, not the default of 8.
        QTest::newRow("negative seat count") << R"({"data":{"seatCount":-3}})" << 0 << -1;
        // In milliseconds this duration would be 6e19, beyond the qint64 limit of about 9.2e18. A
        // wrapped product could put the end in the past, yet the meeting must still be running.
        QTest::newRow("hostile duration")
            << R"({"success":true,"data":[{"meetingId":"m1","title":"t","start_time":1,"duration":1000000000000000}]})"
            << -1 << int(MeetingSummary::Ongoing);
        QTest::newRow("largest duration") << R"({"data":[{"start_time":1,"duration":9223372036854775807}]})" << -1
                                          << int(MeetingSummary::Ongoing);
        // The end lies before the start, so the meeting is over. A fallback to 60 minutes would
        // put the end exactly at now, which still counts as Ongoing.
        QTest::newRow("negative duration") << R"({"data":[{"start_time":1,"duration":-1000000000000000}]})" << -1
                                           << int(MeetingSummary::Ended);
        // The start is only 807 ms below the largest qint64, so adding the duration would
        // overflow; the meeting is still upcoming because its start lies after now.
        QTest::newRow("late start, long duration")
            << R"({"data":[{"start_time":9223372036854775000,"duration":100000}]})" << -1 << int(MeetingSummary::Upcoming);
    }
    void outOfRangeNumbers()
    {
        QFETCH(QString, reply);
        QFETCH(int, seats);
        QFETCH(int, status);
        const Json data = (*qv::json::parse(reply))["data"];
        if (seats >= 0) {
            const auto s = VoiceRoomSnapshot::fromJson(data);
            QVERIFY(s);
            QCOMPARE(s->seatCount, seats);
            // The layout must yield exactly the limited number of slots, so a huge count in the
            // reply cannot make it build a huge list.
            QCOMPARE(VoiceRoomLayout::seatSlots(s, true, QStringLiteral("1"), {}).size(), seats);
        }
        if (status >= 0)
            QCOMPARE(int(MeetingSummary::fromJson(data[0]).computedStatus(3600001)), status);
    }

    void snapshotRefusesBadLists_data()
    {
        QTest::addColumn<QString>("json");
        // A list of the wrong shape, or with an entry that is no object, refuses the whole
        // snapshot instead of being skipped.
        QTest::newRow("seats object") << R"({"seats":{}})";
        QTest::newRow("listener text") << R"({"listeners":["a"]})";
        QTest::newRow("ranking number") << R"({"giftReceivedRankings":[1]})";
    }
    void snapshotRefusesBadLists()
    {
        QFETCH(QString, json);
        QString error;
        QVERIFY(!VoiceRoomSnapshot::fromJson(*qv::json::parse(json), &error));
        QVERIFY(!error.isEmpty());
        // A null list is accepted, unlike one of the wrong type.
        QVERIFY(VoiceRoomSnapshot::fromJson(parse(R"({"seats":null})")));
    }

    void giftRecords()
    {
        // Relative gift paths are resolved against this base, port included.
        AppConfig::instance().set(QStringLiteral("meeting.base"), QStringLiteral("https://m.example.test:8443"));
        // Outer spaces are trimmed and the missing slash is added; a blank path stays empty
        // instead of turning into the bare base address.
        QCOMPARE(desktopGiftAbsUrl(QStringLiteral(" gifts/a.png ")), QStringLiteral("https://m.example.test:8443/gifts/a.png"));
        QCOMPARE(desktopGiftAbsUrl(QStringLiteral("/b.png")), QStringLiteral("https://m.example.test:8443/b.png"));
        QCOMPARE(desktopGiftAbsUrl(QStringLiteral("http://x/y")), QStringLiteral("http://x/y"));
        QCOMPARE(desktopGiftAbsUrl(QStringLiteral("  ")), QString());

        DesktopCatalogGift g = DesktopCatalogGift::fromJson(
            parse(R"({"id":" g1 ","name":"Rose","price":"5","format":" pag ","url":"https://c/x.MP4",)"
                  R"("is_premium":"0","enabled":"no","sort_order":3})"));
        QCOMPARE(g.id, QStringLiteral("g1"));
        QCOMPARE(g.price, 5);
        QCOMPARE(g.animFormat, DesktopGiftAnimFormat::Pag);
        // The .MP4 ending, whatever its case, makes the gift playable as video although its format
        // says pag.
        QVERIFY(g.canPlayAsVideo());
        QVERIFY(!g.isPremium);
        QVERIFY(g.enabled); // any value but 0 / "0" is true
        QCOMPARE(g.sortOrder, 3);
        // The canvas format rules out video even with an .mp4 address, while a pag gift needs a
        // video file.
        g = DesktopCatalogGift::fromJson(parse(R"({"id":"g2","format":"CANVAS","animationUrl":"a.mp4"})"));
        QVERIFY(!g.canPlayAsVideo());
        g = DesktopCatalogGift::fromJson(parse(R"({"id":"g3","format":"pag","url":"a.pag"})"));
        QVERIFY(!g.canPlayAsVideo());
        QCOMPARE(parseDesktopGiftAnimFormat(QStringLiteral("alpha_video")), DesktopGiftAnimFormat::OldAlpha);
        QCOMPARE(parseDesktopGiftAnimFormat(QString()), DesktopGiftAnimFormat::Vap);

        // By now g holds g3, the only gift put in the cache, so g1 from above is not found.
        DesktopGiftCatalogCache::replace({g});
        QVERIFY(DesktopGiftCatalogCache::byId(QStringLiteral("g3")));
        QVERIFY(!DesktopGiftCatalogCache::byId(QStringLiteral("g1")));
    }

    void scheduleTexts()
    {
        QCOMPARE(formatMeetingDurationText(45), QStringLiteral("45分钟"));
        QCOMPARE(formatMeetingDurationText(90), QStringLiteral("1小时30分钟"));
        QCOMPARE(formatMeetingDurationText(120), QStringLiteral("2小时"));
        const qint64 now = localMs(2026, 3, 9, 15, 0);
        QCOMPARE(formatMeetingStartTime(0, now), QString());
        QCOMPARE(formatMeetingStartTime(localMs(2026, 3, 9, 8, 5), now), QStringLiteral("今天 08:05"));
        // Another day is shown as month/day without leading zeros, while the time keeps two
        // digits.
        QCOMPARE(formatMeetingStartTime(localMs(2026, 4, 1, 18, 30), now), QStringLiteral("4/1 18:30"));

        MeetingSummary m;
        m.duration = 90;
        m.startTime = localMs(2026, 3, 9, 16, 0);
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("未开始 · 今天 16:00 开始 · 1小时30分钟"));
        // Without a start time only the status is shown, with no elapsed time or duration.
        m.startTime = 0;
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("进行中"));
        // One millisecond short of a full minute still reads as just started.
        m.startTime = now - 59999;
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("进行中 · 刚开始"));
        m.startTime = now - 5 * 60000;
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("进行中 · 已进行 5 分钟"));
        // Exactly one hour leaves out the minutes; 75 minutes below gives 1 hour 15.
        m.startTime = now - 60 * 60000;
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("进行中 · 已进行 1 小时"));
        m.startTime = now - 75 * 60000;
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("进行中 · 已进行 1 小时 15 分钟"));
        // The start is still 75 minutes back, so cutting the duration from 90 to 60 ends the
        // meeting.
        m.duration = 60;
        QCOMPARE(meetingScheduleLabel(m, now), QStringLiteral("已结束"));
    }
};

QV_TEST_GUILESS_MAIN(TestMeetingRecords)

} // namespace tst_meeting_records

#include "tst_meeting_records.moc"
