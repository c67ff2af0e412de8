// Two call controllers (1001 and 2002) over a loopback IM relay: the exact raw
// messages, the call records and what each call window is told, for every way a
// call starts and ends.
#include "call_fakes.h"

#include "app/core/l10n/app_strings.h"
#include "testutil/test_main.h"

#include <QTest>

#include <qcoro/qcorotask.h>

namespace tst_call_controller {

namespace {

const QString kA = QStringLiteral("1001");
const QString kB = QStringLiteral("2002");
const QString kOffer = QStringLiteral(R"({"v":1,"op":"caps","caps":["lumivorav","livekit"],"prefer":"livekit","mode":"","media":"audio"})");

QString t(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

struct Pair
{
    ManualCallClock clock;
    LoopbackRelay relay;
    FakeCallPort sa{relay, kA}, sb{relay, kB};
    FakeWindowHost wa{QStringLiteral("a")}, wb{QStringLiteral("b")};
    CallController a{sa, wa, clock}, b{sb, wb, clock};

    Pair()
    {
        relay.controllers.insert(kA, &a);
        relay.controllers.insert(kB, &b);
        sb.friends.insert(kA, QStringLiteral("Alice"));
    }
    void settle() { clock.advance(0); }
    // A rings B; both windows are open afterwards.
    void ring(int voipType = 0)
    {
        QVERIFY(QCoro::waitFor(a.startCall(QStringLiteral("Bob"), kB, voipType)));
        settle();
        QCOMPARE(b.phase(), CallPhase::Incoming);
    }
    void talk(int voipType = 0)
    {
        ring(voipType);
        wb.last().send(QStringLiteral("accepted"));
        wa.last().send(QStringLiteral("accepted"));
        settle();
        QCOMPARE(a.phase(), CallPhase::Talking);
        QCOMPARE(b.phase(), CallPhase::Talking);
    }
    QList<SentRaw> sentSince(int from) const { return relay.log.mid(from); }
};

} // namespace

class TstCallController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }
    void inviteOpensBothWindows();
    void endings_data();
    void endings();
    void peerEndedKeepsTheRecord_data();
    void peerEndedKeepsTheRecord();
    void ringTimeoutAtThirtySeconds();
    void busyAnswersWithTheInvitesOwnReject();
    void endingBeforeTheWindowBinds_data();
    void endingBeforeTheWindowBinds();
    void windowLostPerPhase_data();
    void windowLostPerPhase();
    void answeredOrDeclinedOnOtherDevice();
    void negotiationReachesTheWindows();
    void refusalsAndIgnoredSignals();
};

void TstCallController::inviteOpensBothWindows()
{
    Pair p;
    p.ring(1);
    // Invite, then the offer (media "audio" also for a video call).
    QCOMPARE(p.relay.log, (QList<SentRaw>{{kA, kB, 17, kA}, {kA, kB, 61, kOffer}}));
    QCOMPARE(p.a.phase(), CallPhase::Outgoing);
    QVERIFY(p.a.ringing());
    QVERIFY(p.b.ringing());
    // The caller's window arguments, key order included.
    const QString expectA = QStringLiteral(R"({"route":"call","callId":"%1","direction":"out","voipType":1,"peerUid":"2002","peerName":"Bob","peerCaps":[],"peerPrefer":"","deferAvLogin":false})")
                                .arg(p.a.callId());
    QCOMPARE(p.wa.last().argsText, expectA);
    QCOMPARE(p.wb.last().args.value("direction").toString(), QStringLiteral("in"));
    QCOMPARE(p.wb.last().args.value("peerName").toString(), QStringLiteral("Alice")); // from the friend list
    QVERIFY(p.a.callId() != p.b.callId()); // each side makes its own id
    // The offer reached the callee after its window opened: pushed with "caps", and kept for hello.
    QCOMPARE(p.wb.last().methods(), QStringList{"caps"});
    QCOMPARE(p.wb.last().received.at(0).second.value("prefer").toString(), QStringLiteral("livekit"));
    QCOMPARE(p.b.peerCaps(), (QStringList{"lumivorav", "livekit"}));
}

void TstCallController::endings_data()
{
    // Who acts (window side "a" or "b"), the window method and its arguments, then
    // the raw messages that follow, the records and what the other window is told.
    QTest::addColumn<bool>("talking");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QList<SentRaw>>("sent");
    QTest::addColumn<QList<StoredRecord>>("records");
    QTest::addColumn<QString>("otherClose"); // the close reason the other window gets ("" none)

    QTest::newRow("caller hangs up") << true << "a" << "hangup" << QVariantMap{{"durationSec", 42}}
                                     << QList<SentRaw>{{kA, kB, 35, kA}}
                                     << QList<StoredRecord>{{kA, kB, true, 0, 3, 42}} << t("call.ended");
    QTest::newRow("callee hangs up, no duration") << true << "b" << "hangup" << QVariantMap{}
                                                  << QList<SentRaw>{{kB, kA, 35, kB}}
                                                  << QList<StoredRecord>{{kB, kA, true, 0, 3, 0}} << t("call.ended");
    QTest::newRow("caller cancels") << false << "a" << "cancel" << QVariantMap{}
                                    << QList<SentRaw>{{kA, kB, 32, kA}}
                                    << QList<StoredRecord>{{kA, kB, true, 0, 0, 0}} << t("call.peerCancelled");
    QTest::newRow("callee declines") << false << "b" << "reject" << QVariantMap{}
                                     << QList<SentRaw>{{kB, kA, 34, kB}}
                                     // Each side keeps it the way the call went: A called, B declined.
                                     << QList<StoredRecord>{{kB, kA, false, 0, 1, 0}, {kA, kB, true, 0, 1, 0}}
                                     << t("call.peerRejected");
    QTest::newRow("media failure while talking") << true << "a" << "mediaFailed" << QVariantMap{{"reason", "boom"}}
                                                 << QList<SentRaw>{{kA, kB, 35, kA}}
                                                 << QList<StoredRecord>{{kA, kB, true, 0, 3, 0}} << t("call.ended");
    QTest::newRow("media failure while ringing") << false << "b" << "mediaFailed" << QVariantMap{}
                                                 << QList<SentRaw>{{kB, kA, 35, kB}}
                                                 << QList<StoredRecord>{{kB, kA, true, 0, 3, 0}} << t("call.ended");
    QTest::newRow("peer ended seen by the window") << true << "b" << "peerEnded" << QVariantMap{}
                                                   << QList<SentRaw>{} << QList<StoredRecord>{} << QString();
}

void TstCallController::endings()
{
    QFETCH(bool, talking);
    QFETCH(QString, side);
    QFETCH(QString, method);
    QFETCH(QVariantMap, args);
    QFETCH(QList<SentRaw>, sent);
    QFETCH(QList<StoredRecord>, records);
    QFETCH(QString, otherClose);

    Pair p;
    if (talking)
        p.talk();
    else
        p.ring();
    const int before = p.relay.log.size();
    const bool isA = side == u"a";
    FakeCallWindow &acting = isA ? p.wa.last() : p.wb.last();
    FakeCallWindow &other = isA ? p.wb.last() : p.wa.last();
    acting.send(method, args);
    p.settle();
    QCOMPARE(p.sentSince(before), sent);
    QCOMPARE(p.relay.records, records);
    QCOMPARE(p.a.phase(), method == u"peerEnded" ? CallPhase::Talking : CallPhase::Idle);
    QCOMPARE(p.b.phase(), CallPhase::Idle);
    if (method == u"mediaFailed") {
        // The failing side's own window is closed with the reason (or the connect-failed text).
        const QString reason = args.value("reason").toString();
        QCOMPARE(acting.received.last().first, QStringLiteral("close"));
        QCOMPARE(acting.received.last().second.value("reason").toString(),
                 reason.isEmpty() ? t("shell.connectFailed") : reason);
    }
    if (otherClose.isEmpty()) {
        QVERIFY(!other.methods().contains("close"));
    } else {
        QCOMPARE(other.received.last().first, QStringLiteral("close"));
        QCOMPARE(other.received.last().second.value("reason").toString(), otherClose);
    }
    QVERIFY(!p.a.ringing() && !p.b.ringing());
}

void TstCallController::peerEndedKeepsTheRecord_data()
{
    QTest::addColumn<bool>("peerHangsUp");
    QTest::addColumn<QList<StoredRecord>>("records");
    // Both windows saw the media stop (a silent peer): each side keeps its own record.
    QTest::newRow("media stopped, no end signal")
        << false << QList<StoredRecord>{{kB, kA, false, 0, 3, 17}, {kA, kB, false, 0, 3, 17}};
    // The peer hung up and sends the record: this side stores no second one.
    QTest::newRow("the peer's end signal follows") << true << QList<StoredRecord>{{kA, kB, true, 0, 3, 17}};
}

void TstCallController::peerEndedKeepsTheRecord()
{
    QFETCH(bool, peerHangsUp);
    QFETCH(QList<StoredRecord>, records);
    Pair p;
    p.talk();
    p.wb.last().send(QStringLiteral("peerEnded"), {{"durationSec", 17}});
    p.settle();
    QCOMPARE(p.b.phase(), CallPhase::Idle);
    if (peerHangsUp)
        p.wa.last().send(QStringLiteral("hangup"), {{"durationSec", 17}});
    else
        p.wa.last().send(QStringLiteral("peerEnded"), {{"durationSec", 17}});
    p.settle();
    QCOMPARE(p.a.phase(), CallPhase::Idle);
    QVERIFY(p.relay.records.size() <= 1); // nothing stored locally before the grace is over
    p.clock.advance(p.b.peerEndGraceMs);
    QCOMPARE(p.relay.records, records);
}

void TstCallController::ringTimeoutAtThirtySeconds()
{
    Pair p;
    p.ring();
    const int before = p.relay.log.size();
    p.clock.advance(29'999);
    QCOMPARE(p.a.phase(), CallPhase::Outgoing);
    QCOMPARE(p.b.phase(), CallPhase::Incoming);
    // Both timers fall due together; the caller's cancel is still on its way when
    // the callee's fires.
    p.relay.deliver = false;
    p.clock.advance(1);
    // The caller cancels and records "no answer"; the callee records "missed" locally and sends nothing.
    QCOMPARE(p.sentSince(before), (QList<SentRaw>{{kA, kB, 32, kA}}));
    QCOMPARE(p.relay.records, (QList<StoredRecord>{{kA, kB, true, 0, 2, 0}, {kB, kA, false, 0, 2, 0}}));
    QCOMPARE(p.wa.last().received.last().second.value("reason").toString(), t("call.peerNoAnswer"));
    QCOMPARE(p.wb.last().received.last().second.value("reason").toString(), t("call.missed"));
    QCOMPARE(p.a.phase(), CallPhase::Idle);
    QCOMPARE(p.b.phase(), CallPhase::Idle);

    // An answer stops the ring timer: nothing happens at 30 s.
    Pair q;
    q.talk();
    const int n = q.relay.log.size();
    q.clock.advance(60'000);
    QCOMPARE(q.relay.log.size(), n);
    QCOMPARE(q.a.phase(), CallPhase::Talking);
}

void TstCallController::busyAnswersWithTheInvitesOwnReject()
{
    Pair p;
    p.talk();
    const int before = p.relay.log.size();
    // 3003 calls B (video) while B talks with A; then A's reject reaches a caller in phase outgoing.
    FakeCallPort sc(p.relay, QStringLiteral("3003"));
    FakeWindowHost wc(QStringLiteral("c"));
    CallController c(sc, wc, p.clock);
    p.relay.controllers.insert(QStringLiteral("3003"), &c);
    QVERIFY(QCoro::waitFor(c.startCall(QStringLiteral("Bob"), kB, 1)));
    p.settle();
    const QString offer = CallCapsMessage::offer().encode();
    QCOMPARE(p.sentSince(before), (QList<SentRaw>{{"3003", kB, 17, "3003"}, {"3003", kB, 61, offer}, {kB, "3003", 20, kB}}));
    QCOMPARE(p.b.phase(), CallPhase::Talking); // untouched
    QCOMPARE(p.b.peerUid(), kA);
    QCOMPARE(c.phase(), CallPhase::Idle);
    QCOMPARE(p.relay.records, (QList<StoredRecord>{{"3003", kB, true, 1, 1, 0}})); // only the caller stores, as its own
    QCOMPARE(wc.last().received.last().second.value("reason").toString(), t("call.peerRejected"));
}

void TstCallController::endingBeforeTheWindowBinds_data()
{
    // How the call ends while the window of one side has not bound its end of the
    // channel yet, the close reason that window gets once it binds, and the records.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("closedFirst"); // the window goes before it binds
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QList<StoredRecord>>("records");
    const QList<StoredRecord> busy{{"3003", kB, true, 0, 1, 0}};
    // 3003 calls B, who talks with A: the busy reply comes one round trip after the invite.
    QTest::newRow("busy reply") << "busy" << false << t("call.peerRejected") << busy;
    QTest::newRow("busy reply, window closed unbound") << "busy" << true << QString() << busy;
    // A cancels (or its media fail) before B's window is up.
    QTest::newRow("caller cancels") << "cancel" << false << t("call.peerCancelled")
                                    << QList<StoredRecord>{{kA, kB, true, 0, 0, 0}};
    QTest::newRow("caller's media fail") << "end" << false << t("call.ended")
                                         << QList<StoredRecord>{{kA, kB, true, 0, 3, 0}};
}

void TstCallController::endingBeforeTheWindowBinds()
{
    QFETCH(QString, ending);
    QFETCH(bool, closedFirst);
    QFETCH(QString, reason);
    QFETCH(QList<StoredRecord>, records);

    Pair p;
    FakeCallPort sc(p.relay, QStringLiteral("3003"));
    FakeWindowHost wc(QStringLiteral("c"));
    CallController c(sc, wc, p.clock);
    p.relay.controllers.insert(QStringLiteral("3003"), &c);
    FakeWindowHost *host = nullptr;
    CallController *late = nullptr;
    if (ending == u"busy") {
        p.talk();
        p.relay.records.clear();
        wc.bindsLater = true;
        QVERIFY(QCoro::waitFor(c.startCall(QStringLiteral("Bob"), kB, 0)));
        host = &wc;
        late = &c;
    } else {
        p.wb.bindsLater = true;
        p.ring();
        p.wa.last().send(ending == u"cancel" ? QStringLiteral("cancel") : QStringLiteral("mediaFailed"));
        host = &p.wb;
        late = &p.b;
    }
    p.settle();
    QCOMPARE(late->phase(), CallPhase::Idle);
    QCOMPARE(p.relay.records, records);
    FakeCallWindow &window = host->last();
    QVERIFY(window.received.isEmpty());

    if (closedFirst) {
        // The held close goes with its window: an end of that name made later hears nothing.
        host->close(0);
        p.settle();
    }
    window.bind();
    p.settle();
    if (reason.isEmpty()) {
        QVERIFY(window.received.isEmpty());
    } else {
        QCOMPARE(window.methods(), QStringList{"close"});
        QCOMPARE(window.received.at(0).second.value("reason").toString(), reason);
    }
    // Nothing more is stored, also once the ring time is over.
    p.clock.advance(c.ringTimeoutMs);
    QCOMPARE(p.relay.records, records);
    QCOMPARE(late->phase(), CallPhase::Idle);
}

void TstCallController::windowLostPerPhase_data()
{
    QTest::addColumn<int>("phase"); // 0 caller ringing, 1 callee ringing, 2 caller talking
    QTest::addColumn<QList<SentRaw>>("sent");
    QTest::addColumn<QList<StoredRecord>>("records");
    QTest::newRow("outgoing") << 0 << QList<SentRaw>{{kA, kB, 32, kA}} << QList<StoredRecord>{{kA, kB, true, 0, 0, 0}};
    QTest::newRow("incoming") << 1 << QList<SentRaw>{{kB, kA, 34, kB}}
                              << QList<StoredRecord>{{kB, kA, false, 0, 1, 0}, {kA, kB, true, 0, 1, 0}};
    QTest::newRow("talking") << 2 << QList<SentRaw>{{kA, kB, 35, kA}} << QList<StoredRecord>{{kA, kB, true, 0, 3, 0}};
}

void TstCallController::windowLostPerPhase()
{
    QFETCH(int, phase);
    QFETCH(QList<SentRaw>, sent);
    QFETCH(QList<StoredRecord>, records);
    Pair p;
    if (phase == 2)
        p.talk();
    else
        p.ring();
    const int before = p.relay.log.size();
    if (phase == 1)
        p.wb.close(0);
    else
        p.wa.close(0);
    p.settle();
    QCOMPARE(p.sentSince(before), sent);
    QCOMPARE(p.relay.records, records);
    QCOMPARE(p.a.phase(), CallPhase::Idle);
    QCOMPARE(p.b.phase(), CallPhase::Idle);
}

void TstCallController::answeredOrDeclinedOnOtherDevice()
{
    for (const int typeu : {62, 34, 20}) {
        Pair p;
        p.ring();
        const int before = p.relay.log.size();
        p.b.handledOnOtherDevice(QStringLiteral("9999"), typeu); // another peer: ignored
        QCOMPARE(p.b.phase(), CallPhase::Incoming);
        p.b.handledOnOtherDevice(kA, typeu);
        p.settle();
        QCOMPARE(p.b.phase(), CallPhase::Idle);
        QCOMPARE(p.sentSince(before), QList<SentRaw>{});
        QVERIFY(p.relay.records.isEmpty());
        QCOMPARE(p.wb.last().received.last().second.value("reason").toString(),
                 typeu == 62 ? t("call.answeredOnOtherDevice") : t("call.rejectedOnOtherDevice"));
    }
}

void TstCallController::negotiationReachesTheWindows()
{
    Pair p;
    p.sb.companion = true;
    p.ring(1);
    // The companion callee's window defers the engine login; "answering" sends 62.
    QCOMPARE(p.wb.last().args.value("deferAvLogin").toBool(), true);
    int before = p.relay.log.size();
    p.wb.last().send("answering");
    p.wb.last().send("pick", {{"mode", "livekit"}});
    p.wb.last().send("pick", {{"mode", "LiveKit"}}); // not a mode: ignored
    p.settle();
    const QString pick = QStringLiteral(R"({"v":1,"op":"pick","caps":["lumivorav","livekit"],"prefer":"","mode":"livekit","media":"video"})");
    QCOMPARE(p.sentSince(before), (QList<SentRaw>{{kB, kA, 62, kB}, {kB, kA, 61, pick}}));
    // The caller's window learns the callee's pick.
    QCOMPARE(p.wa.last().received.last().first, QStringLiteral("mode"));
    QCOMPARE(p.wa.last().received.last().second,
             (QVariantMap{{"mode", "livekit"}, {"caps", QStringList{"lumivorav", "livekit"}}}));
    // hello answers what the controller holds.
    MethodResult hello = QCoro::waitFor(p.wb.last().channel->invokeMethod("hello"));
    QCOMPARE(hello.value().toMap().value("peerPrefer").toString(), QStringLiteral("livekit"));

    // A switch during the call goes to the other window with the unchanged caps.
    p.wb.last().send("accepted");
    p.wa.last().send("accepted");
    p.settle();
    before = p.relay.log.size();
    p.wa.last().send("switchMode", {{"mode", "lumivorav"}});
    p.settle();
    const QString sw = QStringLiteral(R"({"v":1,"op":"switch","caps":[],"prefer":"","mode":"lumivorav","media":"video"})");
    QCOMPARE(p.sentSince(before), (QList<SentRaw>{{kA, kB, 61, sw}}));
    QCOMPARE(p.wb.last().received.last().second,
             (QVariantMap{{"mode", "lumivorav"}, {"caps", QStringList{"lumivorav", "livekit"}}}));

    // Without companion mode "answering" sends nothing.
    Pair q;
    q.ring();
    before = q.relay.log.size();
    q.wb.last().send("answering");
    q.settle();
    QCOMPARE(q.sentSince(before), QList<SentRaw>{});
    QCOMPARE(q.wb.last().args.value("deferAvLogin").toBool(), false);
}

void TstCallController::refusalsAndIgnoredSignals()
{
    Pair p;
    // Offline, signed out, or a failed invite: no call, the phase stays idle.
    p.sa.online = false;
    QVERIFY(!QCoro::waitFor(p.a.startCall("Bob", kB, 0)));
    p.sa.online = true;
    p.sa.signedIn = false;
    QVERIFY(!QCoro::waitFor(p.a.startCall("Bob", kB, 0)));
    p.sa.signedIn = true;
    p.sa.sendFails = 1;
    QVERIFY(!QCoro::waitFor(p.a.startCall("Bob", kB, 0)));
    QCOMPARE(p.a.phase(), CallPhase::Idle);
    QVERIFY(p.wa.windows.isEmpty());
    p.sa.sendFails = 0;

    p.ring();
    QVERIFY(!QCoro::waitFor(p.a.startCall("Bob", kB, 0))); // one call at a time
    // A cancel or end from another uid, an accept to the callee, a cancel to the
    // caller, a pick to the callee and typeu 60 change nothing.
    p.b.handleSignal(QStringLiteral("7"), QStringLiteral("7"), 32);
    p.b.handleSignal(QStringLiteral("7"), QStringLiteral("7"), 35);
    p.b.handleSignal(kA, kA, 33);
    p.a.handleSignal(kB, kB, 32);
    p.b.handleSignal(CallCapsMessage::pick("livekit", false).encode(), kA, 61);
    p.b.handleSignal(QString(), kA, 60);
    p.b.handleSignal(QStringLiteral("not json"), kA, 61);
    p.settle();
    QCOMPARE(p.a.phase(), CallPhase::Outgoing);
    QCOMPARE(p.b.phase(), CallPhase::Incoming);
    QCOMPARE(p.wb.last().methods(), QStringList{"caps"});
    // The accept signal moves the caller to talking and stops its ring timer.
    p.a.handleSignal(kB, kB, 33);
    QCOMPARE(p.a.phase(), CallPhase::Talking);
    QVERIFY(!p.a.ringing());
}

QV_TEST_MAIN(TstCallController)

} // namespace tst_call_controller

#include "tst_call_controller.moc"
