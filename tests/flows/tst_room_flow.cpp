#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QDateTime>
#include <QTest>

#include <memory>

namespace room_flow {

using namespace qv::flows;

// Ann hosts rooms from her Live tab and Ben finds them by their number: a
// video live room whose number the host reads off its header, and a voice
// room in which Ben chats, sends a gift, takes a seat Ann grants, mutes and
// unmutes himself, minimises the room to its pill, restores it, and leaves
// from the pill after entering a room again was refused.
class TstRoomFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void createMeetingAndJoinByNumber();
    void voiceRoom();

private:
    // Ann creates a private meeting of `type` ("live-type-voice" or
    // "live-type-video") named `name` and enters it; its number.
    QString createAndEnter(const QString &type, const QString &name);
    // Ben types the number, with blanks in and around it, into "join meeting";
    // with `wrongFirst` he first types a number of no meeting, is told so and
    // corrects it in the dialog that stays open.
    FlowStep joinByNumber(const QString &id, bool wrongFirst = false);

    std::unique_ptr<FlowWorld> m_world;
    TwoPeople m_people; // Ann in this program, Ben in the second
};

Target named(const QString &name, const QString &text)
{
    Target t = Target::byName(name);
    t.text = text;
    t.partial = true;
    return t;
}

void TstRoomFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start(), qPrintable(m_world->error()));
    QV_FLOW(signInTwoPeople(*m_world, m_people, {.domain = QStringLiteral("rooms.test"), .friends = false}));
}

void TstRoomFlow::cleanupTestCase()
{
    m_world.reset();
}

QString TstRoomFlow::createAndEnter(const QString &type, const QString &name)
{
    Person &ann = *m_people.first;
    if (!openRail(ann, "nav.live").ok || !ann.clickByName(QStringLiteral("live-create")).ok
        || !ann.clickByName(type).ok || !ann.clickByName(QStringLiteral("live-create-name")).ok
        || !ann.typeText(name).ok)
        return {};
    // The form proposes a start a minute ahead; Ann moves it back to the
    // current minute (the day the calendar proposes, the time's minutes one
    // down), so Ben need not wait for it.
    const QString actions = QStringLiteral("profile-chrome-actions");
    if (!ann.clickByName(QStringLiteral("live-create-start")).ok
        || !ann.waitForName(QStringLiteral("live-create-date-picker")).ok
        || !ann.clickByText(ui("common.confirm"), actions).ok
        || !ann.waitGone(Target::byName(QStringLiteral("live-create-date-picker"))).ok
        || !ann.clickByName(QStringLiteral("live-create-time-picker")).ok || !ann.pressKey(QStringLiteral("End")).ok
        || !ann.pressKey(QStringLiteral("Down")).ok || !ann.clickByText(ui("common.confirm"), actions).ok
        || !ann.waitGone(Target::byName(QStringLiteral("live-create-time-picker"))).ok)
        return {};
    if (!ann.clickByName(QStringLiteral("live-create-submit")).ok
        || !ann.waitGone(Target::byName(QStringLiteral("live-create-dialog"))).ok)
        return {};
    const auto rows = m_world->server().query(
        QStringLiteral("SELECT id, json_extract(doc, '$.start_time') FROM meeting_meetings WHERE json_extract(doc, '$.name') = ?1"),
        {name});
    if (rows.size() != 1)
        return {};
    const QString id = rows[0][0].toString();
    // A private meeting is among the host's own; the host may enter before it starts.
    if (!ann.clickByName(QStringLiteral("live-filter-mine")).ok || !ann.clickByName(QStringLiteral("live-card-") + id).ok)
        return {};
    // Others may enter once it has started: at once, unless the minutes could
    // not go down (the proposed start was on the hour).
    const qint64 wait = rows[0][1].toLongLong() + 1000 - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QTest::qWait(int(wait));
    return id;
}

FlowStep TstRoomFlow::joinByNumber(const QString &id, bool wrongFirst)
{
    Person &ben = *m_people.second;
    QV_STEP(openRail(ben, "nav.live"));
    QV_STEP(ben.clickByName(QStringLiteral("live-join")));
    QV_STEP(ben.clickByName(QStringLiteral("live-join-field")));
    if (wrongFirst) {
        QV_STEP(ben.typeText(QStringLiteral("99999999")));
        QV_STEP(ben.pressKey(QStringLiteral("Return")));
        QV_STEP(ben.waitForText(ui("live.notFound")));
        // The number stays, selected, for the correction.
        QV_STEP(ben.waitForVisible(named(QStringLiteral("live-join-field"), QStringLiteral("99999999"))));
    }
    QV_STEP(ben.typeText(QStringLiteral(" ") + id.left(4) + QStringLiteral(" ") + id.mid(4) + QStringLiteral(" ")));
    return ben.pressKey(QStringLiteral("Return"));
}

void TstRoomFlow::createMeetingAndJoinByNumber()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const QString id = createAndEnter(QStringLiteral("live-type-video"), QStringLiteral("Ann live"));
    QVERIFY(!id.isEmpty());
    // The host reads the number to give out from the room's header, under the meeting's name.
    QV_FLOW(ann.waitForVisible(named(QStringLiteral("video-live-meeting-number"), id)));
    QV_FLOW(ann.waitForVisible(named(QStringLiteral("video-live-title"), QStringLiteral("Ann live"))));
    QV_FLOW(ann.clickByName(QStringLiteral("video-live-egress"))); // goes live
    QV_FLOW(ann.waitForName(QStringLiteral("video-live-badge")));
    // Live means begun: the schedule no longer says "not started".
    QV_FLOW(ann.waitForVisible(named(QStringLiteral("video-live-schedule"), ui("meeting.ongoing").left(3))));
    QV_FLOW(joinByNumber(id, true));
    QV_FLOW(ben.waitForVisible(named(QStringLiteral("video-live-meeting-number"), id)));
    QV_FLOW(ben.waitForName(QStringLiteral("video-live-stage")));
    // Without a media server the viewer is told so, not that the network is bad,
    // and the microphone switch says the same.
    QV_FLOW(ben.waitForText(ui("videoLive.mediaUnavailable")));
    QV_FLOW(ben.clickByName(QStringLiteral("video-live-mic")));
    QV_FLOW(ben.waitForVisible(named(QStringLiteral("app-snack-bar"), ui("videoLive.mediaUnavailable"))));
    QV_FLOW(ben.clickByName(QStringLiteral("video-live-hangup")));
    // The host, live, is asked before leaving.
    QV_FLOW(ann.clickByName(QStringLiteral("video-live-hangup")));
    QV_FLOW(ann.waitForText(ui("videoLive.leaveWhileLive")));
    QV_FLOW(ann.clickByName(QStringLiteral("app-confirm-confirm")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("video-live-stage"))));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("video-live-stage"))));
    // Both have left: the number still opens the room.
    QV_FLOW(joinByNumber(id));
    QV_FLOW(ben.waitForName(QStringLiteral("video-live-stage")));
    QV_FLOW(ben.clickByName(QStringLiteral("video-live-hangup")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("video-live-stage"))));
}

void TstRoomFlow::voiceRoom()
{
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const QString id = createAndEnter(QStringLiteral("live-type-voice"), QStringLiteral("Ann talks"));
    QVERIFY(!id.isEmpty());
    QV_FLOW(ann.waitForName(QStringLiteral("voice-room-page")));
    QV_FLOW(joinByNumber(id));
    QV_FLOW(ben.waitForName(QStringLiteral("voice-room-page")));

    // Chat: Ann reads Ben's line.
    QV_FLOW(ben.clickByName(QStringLiteral("voice-room-chat-input")));
    QV_FLOW(ben.typeText(QStringLiteral("hello room")));
    QV_FLOW(ben.pressKey(QStringLiteral("Return")));
    QV_FLOW(ann.waitForVisible(named(QStringLiteral("voice-room-chat-list"), QStringLiteral("hello room"))));

    // Escape closes the gift sheet.
    QV_FLOW(ben.clickByName(QStringLiteral("voice-room-gift")));
    QV_FLOW(ben.clickByName(QStringLiteral("gift-hint"))); // the sheet's window has the keyboard
    QV_FLOW(ben.pressKey(QStringLiteral("Escape")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("gift-sheet-body"))));

    // A gift for the host: the sheet closes and both see it in the chat.
    QV_FLOW(ben.clickByName(QStringLiteral("voice-room-gift")));
    QV_FLOW(ben.clickByName(QStringLiteral("gift-rose")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("gift-sheet-body"))));
    QV_FLOW(ann.waitForVisible(named(QStringLiteral("voice-room-chat-list"), QStringLiteral("送出"))));

    // A seat: Ben asks, Ann grants it.
    QV_FLOW(ben.clickByName(QStringLiteral("voice-room-mic")));
    QV_FLOW(ann.clickByName(QStringLiteral("voice-room-request-accept")));
    QV_FLOW(ben.waitForName(QStringLiteral("voice-room-leave-seat")));

    // Ben switches his microphone on, off and on again: his own mute never
    // locks it. The button names what a click does.
    const QString mute = ui("live.mute");     // while the microphone is on
    const QString unmute = ui("live.unmute"); // while it is off
    QV_FLOW(ben.waitForVisible(named(QStringLiteral("voice-room-mic"), unmute)));
    for (const QString &next : {mute, unmute, mute}) {
        QV_FLOW(ben.clickByName(QStringLiteral("voice-room-mic")));
        QV_FLOW(ben.waitForVisible(named(QStringLiteral("voice-room-mic"), next)));
    }

    // Minimised to the pill and back.
    QV_FLOW(ben.clickByName(QStringLiteral("voice-room-minimize")));
    QV_FLOW(ben.waitForName(QStringLiteral("minimized-meeting-pill")));
    QV_FLOW(ben.clickByName(QStringLiteral("minimized-meeting-pill")));
    QV_FLOW(ben.waitForName(QStringLiteral("voice-room-page")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("minimized-meeting-pill"))));

    // Minimised again, Ben enters a room once more (its number again): he is
    // asked to restore the open one, and the pill's hang-up still leaves it.
    QV_FLOW(ben.clickByName(QStringLiteral("voice-room-minimize")));
    QV_FLOW(ben.waitForName(QStringLiteral("minimized-meeting-pill")));
    QV_FLOW(joinByNumber(id));
    QV_FLOW(ben.waitForText(ui("live.restoreFirst")));
    QV_FLOW(ben.clickByName(QStringLiteral("pill-hangup")));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("minimized-meeting-pill"))));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("voice-room-page"))));
    QV_FLOW(ann.clickByName(QStringLiteral("voice-room-hangup")));
    QV_FLOW(ann.clickByName(QStringLiteral("app-confirm-confirm")));
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("voice-room-page"))));
}

QV_TEST_MAIN(TstRoomFlow)

} // namespace room_flow

#include "tst_room_flow.moc"
