#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

#include <memory>

namespace call_flow {

using namespace qv::flows;

// Alice (the development server's own user) and Ben, a new account. The
// server makes every new account Alice's friend, so Ben knows her at once
// while her contacts, read when she signed in, do not list him yet: his video
// call cancelled while it rings reaches her as a stranger's. Then, each with
// the other's chat open, a voice call and a video call are each accepted,
// declined and left unanswered, and a voice call is cancelled while it
// rings; every ending leaves one record in both chats. An accepted call stays
// up past the media engine's 10 s silence limit although this machine has no
// microphone. Each case starts with no call up and each one's chat with the
// other open (Alice's only once she knows Ben), whatever the case before left.
class TstCallFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void cancelledByANewFriend();
    void callEndings_data();
    void callEndings();

private:
    std::unique_ptr<FlowWorld> m_world;
    TwoPeople m_people; // Alice in this program, Ben in the second
};

// The chat's lines that hold `text`.
int linesWith(Person &person, const QString &text)
{
    int n = 0;
    for (const QString &line : person.readTexts(QStringLiteral("chat-message-list")))
        n += line.contains(text) ? 1 : 0;
    return n;
}

// A call record's line: the kind's label, a space and the outcome's text.
QString callText(bool video, const char *outcomeKey)
{
    return ui(video ? "bubble.videoCall" : "bubble.voiceCall") + QLatin1Char(' ') + ui(outcomeKey);
}

// The lines each case ends with, one from each person: "seen (<n>)".
const QString kSeen = QStringLiteral("seen (");

// The chat's lines that hold `text` below the last line an earlier case ended
// with (`seen` is this case's), i.e. the ones this case brought.
int caseLinesWith(Person &person, const QString &text, const QString &seen)
{
    int n = 0;
    for (const QString &line : person.readTexts(QStringLiteral("chat-message-list"))) {
        if (line.contains(kSeen) && !line.contains(seen))
            n = 0;
        else if (line.contains(text))
            ++n;
    }
    return n;
}

// `from` writes `line` in the open chat, and `to` reads it.
FlowStep writeAndRead(Person &from, Person &to, const QString &line)
{
    QV_STEP(from.clickByName(QStringLiteral("chat-composer-field")));
    QV_STEP(from.typeText(line));
    QV_STEP(from.pressKey(QStringLiteral("Return")));
    Target t = Target::byText(line, QStringLiteral("chat-message-list"));
    t.partial = true;
    return to.waitForVisible(t);
}

void TstCallFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start({.media = true}), qPrintable(m_world->error()));
    QV_FLOW(signInTwoPeople(*m_world, m_people,
                            {.first = QStringLiteral("alice"), .second = QStringLiteral("ben"),
                             .domain = QStringLiteral("example.org"), .friends = false}));
}

void TstCallFlow::cleanup()
{
    shootFailedCase({m_people.first, m_people.second});
}

void TstCallFlow::init()
{
    const struct
    {
        Person *person;
        QString other;
    } both[] = {{m_people.first, QStringLiteral("ben")}, {m_people.second, QStringLiteral("Alice")}};
    // Before Ben's first call Alice's contacts do not list him.
    const bool strangers = QLatin1String(QTest::currentTestFunction()) == QLatin1String("cancelledByANewFriend");
    for (const auto &[person, other] : both) {
        // A call a failed case left up is ended as its window offers.
        for (const QString &end : {QStringLiteral("call-hangup"), QStringLiteral("call-cancel"), QStringLiteral("call-reject")})
            if (person->sees(Target::byName(end)))
                (void)person->clickByName(end);
    }
    for (const auto &[person, other] : both) {
        QV_FLOW(person->waitGone(Target::byName(QStringLiteral("call-window-page")), 45000));
        QV_FLOW(person->resetScreen());
        if (!(strangers && person == m_people.first))
            QV_FLOW(showChatWith(*person, other));
    }
}

void TstCallFlow::cleanupTestCase()
{
    m_world.reset();
}

void TstCallFlow::cancelledByANewFriend()
{
    Person &alice = *m_people.first;
    Person &ben = *m_people.second;
    // A video call: its record is not taken for a copy of the voice records below (90 s rule).
    QV_FLOW(ben.clickByName(QStringLiteral("chat-header-video-call")));
    QV_FLOW(alice.waitForName(QStringLiteral("call-answer")));
    QV_FLOW(ben.clickByName(QStringLiteral("call-cancel")));
    QV_FLOW(alice.waitGone(Target::byName(QStringLiteral("call-window-page"))));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("call-window-page"))));

    // Alice's chat list names the caller, and his chat can be written in.
    QV_FLOW(openRail(alice, "nav.chats"));
    QV_FLOW(alice.clickByText(QStringLiteral("ben"), QStringLiteral("chatsList")));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-composer-field")));
    QVERIFY(!alice.sees(Target::byName(QStringLiteral("chat-deleted"))));
    QTRY_COMPARE_WITH_TIMEOUT(linesWith(alice, callText(true, "voip.cancelled")), 1, patience(kWaitMs));
    // So can the one "Message" opens from his profile.
    QV_FLOW(alice.clickByName(QStringLiteral("chat-header-peer")));
    QV_FLOW(alice.clickByName(QStringLiteral("friend-profile-message")));
    QV_FLOW(alice.waitForName(QStringLiteral("chat-composer-field")));
    QVERIFY(!alice.sees(Target::byName(QStringLiteral("chat-deleted"))));
    // And her contacts list him now.
    QV_FLOW(openRail(alice, "nav.contacts"));
    QV_FLOW(alice.waitForVisible(Target::byText(QStringLiteral("ben"), QStringLiteral("contacts-list"))));
}

void TstCallFlow::callEndings_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("ending"); // how Ann's call ends
    QTest::addColumn<QString>("record"); // a part of the record's text in both chats
    // The record's line: the kind's label, a space and the outcome (up to the duration itself).
    const auto lasted = [](bool video) {
        return callText(video, "voip.duration").section(QStringLiteral("{time}"), 0, 0).trimmed();
    };
    QTest::newRow("voice, accepted") << false << "accept" << lasted(false);
    QTest::newRow("video, accepted") << true << "accept" << lasted(true);
    // A declined call reads alike for the caller and for the one called.
    QTest::newRow("voice, declined") << false << "decline" << callText(false, "voip.rejected");
    QTest::newRow("video, declined") << true << "decline" << callText(true, "voip.rejected");
    QTest::newRow("voice, cancelled by the caller") << false << "cancel" << callText(false, "voip.cancelled");
    QTest::newRow("voice, unanswered") << false << "none" << callText(false, "voip.missed");
    QTest::newRow("video, unanswered") << true << "none" << callText(true, "voip.missed");
}

void TstCallFlow::callEndings()
{
    QFETCH(bool, video);
    QFETCH(QString, ending);
    QFETCH(QString, record);
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    static int cases = 0;
    const QString seen = kSeen + QString::number(++cases) + QLatin1Char(')');

    QV_FLOW(ann.clickByName(video ? QStringLiteral("chat-header-video-call") : QStringLiteral("chat-header-voice-call")));
    QV_FLOW(ann.waitForName(QStringLiteral("call-cancel")));
    QV_FLOW(ben.waitForName(QStringLiteral("call-answer")));
    if (ending == u"accept") {
        QV_FLOW(ben.clickByName(QStringLiteral("call-answer")));
        QV_FLOW(ann.waitForName(QStringLiteral("call-hangup")));
        QV_FLOW(ben.waitForName(QStringLiteral("call-hangup")));
        // Past the engine's silence limit with no microphone on either side: still talking.
        QTest::qWait(13000);
        QVERIFY(ann.sees(Target::byName(QStringLiteral("call-hangup"))));
        QVERIFY(ben.sees(Target::byName(QStringLiteral("call-hangup"))));
        QV_FLOW(ann.clickByName(QStringLiteral("call-hangup")));
    } else if (ending == u"decline") {
        QV_FLOW(ben.clickByName(QStringLiteral("call-reject")));
    } else if (ending == u"cancel") {
        QV_FLOW(ann.clickByName(QStringLiteral("call-cancel")));
    }
    // Nobody answers: both windows give up after 30 s of ringing.
    const int bound = ending == u"none" ? 45000 : kWaitMs;
    QV_FLOW(ann.waitGone(Target::byName(QStringLiteral("call-window-page")), bound));
    QV_FLOW(ben.waitGone(Target::byName(QStringLiteral("call-window-page")), bound));
    QTRY_COMPARE_WITH_TIMEOUT(caseLinesWith(ann, record, seen), 1, patience(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(caseLinesWith(ben, record, seen), 1, patience(kWaitMs));
    // A record that came twice comes before a line the other person writes
    // afterwards (one connection, in order; one's own copy is there at once).
    QV_FLOW(writeAndRead(ben, ann, seen));
    QV_FLOW(writeAndRead(ann, ben, seen));
    QCOMPARE(caseLinesWith(ann, record, seen), 1);
    QCOMPARE(caseLinesWith(ben, record, seen), 1);
}

QV_TEST_MAIN(TstCallFlow)

} // namespace call_flow

#include "tst_call_flow.moc"
