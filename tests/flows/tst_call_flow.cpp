#include "flows/flow_steps.h"
#include "flows/flow_world.h"
#include "testutil/test_main.h"

#include <QTest>

#include <memory>

namespace call_flow {

using namespace qv::flows;

// Ann and Ben, friends, each with the other's chat open. A voice call and a
// video call are each accepted, declined and left unanswered, and a voice
// call is cancelled while it rings; every ending leaves one record in both
// chats. An accepted call stays up past the media engine's 10 s silence limit
// although this machine has no microphone. Each case starts with no call up
// and each one's chat with the other open, whatever the case before left.
class TstCallFlow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void callEndings_data();
    void callEndings();

private:
    std::unique_ptr<FlowWorld> m_world;
    TwoPeople m_people; // Ann in this program, Ben in the second
};

// The chat's lines that hold `text`.
int linesWith(Person &person, const QString &text)
{
    int n = 0;
    for (const QString &line : person.readTexts(QStringLiteral("chat-message-list")))
        n += line.contains(text) ? 1 : 0;
    return n;
}

void TstCallFlow::initTestCase()
{
    m_world = std::make_unique<FlowWorld>();
    QVERIFY2(m_world->start({.media = true}), qPrintable(m_world->error()));
    QV_FLOW(signInTwoPeople(*m_world, m_people));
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
    } both[] = {{m_people.first, QStringLiteral("ben")}, {m_people.second, QStringLiteral("ann")}};
    for (const auto &[person, other] : both) {
        // A call a failed case left up is ended as its window offers.
        for (const QString &end : {QStringLiteral("call-hangup"), QStringLiteral("call-cancel"), QStringLiteral("call-reject")})
            if (person->sees(Target::byName(end)))
                (void)person->clickByName(end);
    }
    for (const auto &[person, other] : both) {
        QV_FLOW(person->waitGone(Target::byName(QStringLiteral("call-window-page")), 45000));
        QV_FLOW(person->resetScreen());
        QV_FLOW(showChatWith(*person, other));
    }
}

void TstCallFlow::cleanupTestCase()
{
    m_world.reset();
}

void TstCallFlow::callEndings_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("ending"); // how Ann's call ends
    QTest::addColumn<QString>("record"); // a part of the record's text in both chats
    const QString duration = ui("voip.duration").section(QStringLiteral("{time}"), 0, 0).trimmed();
    QTest::newRow("voice, accepted") << false << "accept" << duration;
    QTest::newRow("video, accepted") << true << "accept" << duration;
    QTest::newRow("voice, declined") << false << "decline" << ui("voip.rejected");
    QTest::newRow("video, declined") << true << "decline" << ui("voip.rejected");
    QTest::newRow("voice, cancelled by the caller") << false << "cancel" << ui("voip.cancelled");
    QTest::newRow("voice, unanswered") << false << "none" << ui("voip.missed");
    QTest::newRow("video, unanswered") << true << "none" << ui("voip.missed");
}

void TstCallFlow::callEndings()
{
    QFETCH(bool, video);
    QFETCH(QString, ending);
    QFETCH(QString, record);
    Person &ann = *m_people.first;
    Person &ben = *m_people.second;
    const int annBefore = linesWith(ann, record);
    const int benBefore = linesWith(ben, record);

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
    QTRY_COMPARE_WITH_TIMEOUT(linesWith(ann, record), annBefore + 1, patience(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(linesWith(ben, record), benBefore + 1, patience(kWaitMs));
    QTest::qWait(4000); // a record that came twice would show by now
    QCOMPARE(linesWith(ann, record), annBefore + 1);
    QCOMPARE(linesWith(ben, record), benBefore + 1);
}

QV_TEST_MAIN(TstCallFlow)

} // namespace call_flow

#include "tst_call_flow.moc"
