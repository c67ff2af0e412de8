// Both sides of a call with their controllers, call windows, scripted engines and
// the fake LiveKit bus: answering over LiveKit, LiveKit failing on either side,
// switching and reverting, the drop timers, the hang-up duration and media failure.
#include "call_harness.h"

#include "app/call/call_window_page.h"
#include "app/core/l10n/app_strings.h"
#include "app/ui/app_tap_area.h"
#include "testutil/test_main.h"

#include <QTest>

namespace tst_call_window {

namespace {

QString t(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

const QString kLk = CallMediaMode::kLiveKit;
const QString kAv = CallMediaMode::kLumivorAv;

} // namespace

class TstCallWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppStrings::setLanguage(QStringLiteral("en")); }
    void engineOnlyCallAndHangupDuration();
    void deviceNotices_data();
    void deviceNotices();
    void answerOverLiveKit();
    void liveKitFailsOnTheCalleeSide();
    void liveKitFailsOnTheCallerSide();
    void switchAndRevert();
    void dropTimers();
    void mediaFailureEndsBothSides();
    void userEndingsAndEndedWindow();
    void keyboardReachesTheControls();
};

void TstCallWindow::engineOnlyCallAndHangupDuration()
{
    CallHarness h;
    // LiveKit is unavailable for the callee: it answers on the engine.
    h.bus.setConnectError(h.b.uid, "no LiveKit here");
    QVERIFY(h.ring(0));
    QCOMPARE(h.a.m().state().ui, CallUi::Outgoing);
    QCOMPARE(h.b.m().state().ui, CallUi::Incoming);
    QVERIFY(h.a.host.loggedIn);   // the caller boots at once
    QVERIFY(h.b.host.loggedIn);   // so does a callee that is no phone companion
    QCOMPARE(h.a.host.count("request"), 1);
    // The offer had "livekit": the callee's window prepared LiveKit when the offer was pushed.
    QCOMPARE(h.b.m().args().peerCaps, CallMediaMode::ownCaps());
    h.b.m().accept();
    h.settle();
    QCOMPARE(h.b.m().state().ui, CallUi::Talking);
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    QCOMPARE(h.a.m().state().mode, kAv);
    QCOMPARE(h.b.m().state().mode, kAv);
    QCOMPARE(h.a.controller.phase(), CallPhase::Talking);
    QCOMPARE(h.b.controller.phase(), CallPhase::Talking);
    QCOMPARE(h.a.host.audioStarts, 1);
    QCOMPARE(h.b.host.audioStarts, 1);
    // Levels of a voice call feed the waveform (32 kept).
    for (int i = 0; i < 40; ++i)
        h.a.host.level(0.5);
    h.settle();
    QCOMPARE(h.a.m().state().audioLevels.size(), CallWindowModel::kMaxLevels);

    h.clock.advance(65'000);
    QCOMPARE(h.a.m().state().seconds, 65);
    h.relay.records.clear();
    h.a.m().hangup();
    h.settle();
    // The hanging-up side sends the record with the duration; it lands in both chats.
    QCOMPARE(h.relay.records, (QList<StoredRecord>{{h.a.uid, h.b.uid, true, 0, 3, 65}, {h.b.uid, h.a.uid, false, 0, 3, 65}}));
    QVERIFY(h.a.windowClosed);
    QCOMPARE(h.a.host.count("close"), 1);
    QCOMPARE(h.a.host.count("shutdown"), 1);
    // The peer ends on the end signal (its engine also reports the close).
    QCOMPARE(h.b.m().state().ui, CallUi::Ended);
    QCOMPARE(h.b.controller.phase(), CallPhase::Idle);
    h.clock.advance(1200);
    QVERIFY(h.b.windowClosed);
}

// A device that does not start leaves one notice; with neither microphone nor
// camera it is the microphone's (the camera's "audio only" would be untrue).
void TstCallWindow::deviceNotices_data()
{
    QTest::addColumn<int>("voipType");
    QTest::addColumn<bool>("micFails");
    QTest::addColumn<bool>("cameraFails");
    QTest::addColumn<QString>("notice");
    QTest::newRow("voice, no microphone") << 0 << true << false << t("call.micUnavailable");
    QTest::newRow("video, no camera") << 1 << false << true << t("call.camUnavailable");
    QTest::newRow("video, neither") << 1 << true << true << t("call.micUnavailable");
    QTest::newRow("video, no microphone") << 1 << true << false << t("call.micUnavailable");
    QTest::newRow("video, both work") << 1 << false << false << QString();
}

void TstCallWindow::deviceNotices()
{
    QFETCH(int, voipType);
    QFETCH(bool, micFails);
    QFETCH(bool, cameraFails);
    QFETCH(QString, notice);
    CallHarness h;
    h.bus.setConnectError(h.b.uid, "no LiveKit here");
    h.a.host.micFails = micFails;
    h.a.host.cameraFails = cameraFails;
    QVERIFY(h.ring(voipType));
    h.b.m().accept();
    h.settle();
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    QCOMPARE(h.a.m().state().notice, notice);
}

void TstCallWindow::answerOverLiveKit()
{
    CallHarness h;
    QVERIFY(h.ring(1));
    h.b.m().accept();
    h.settle();
    // The callee joined, picked LiveKit and never answered on the engine.
    QCOMPARE(h.b.m().state().mode, kLk);
    QCOMPARE(h.b.host.count("accept"), 0);
    QCOMPARE(h.b.m().state().ui, CallUi::Talking);
    // The caller followed: withdrew its engine request and joined the same room.
    QCOMPARE(h.a.m().state().mode, kLk);
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    QCOMPARE(h.a.host.count("cancel"), 1);
    QStringList members = h.bus.members("call_1001_2002");
    members.sort();
    QCOMPARE(members, (QStringList{h.a.uid, h.b.uid}));
    QCOMPARE(h.a.controller.phase(), CallPhase::Talking);
    QCOMPARE(h.b.controller.phase(), CallPhase::Talking);
    // Video: each sees the other's camera.
    QVERIFY(!h.a.m().liveKit().remoteVideoTrack().isEmpty());
    QVERIFY(!h.b.m().liveKit().remoteVideoTrack().isEmpty());
    // Engine events are ignored on the LiveKit line.
    h.a.host.event(18, h.b.uid);
    h.settle();
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    // Mute switches the LiveKit microphone.
    h.a.m().toggleMute();
    h.settle();
    QVERIFY(h.a.m().state().muted);
    QCOMPARE(h.a.m().state().audioLevels, QList<double>(32, 0.04));
    QVERIFY(h.b.m().liveKit().room()->remoteParticipants().at(0).publications.at(0).muted);
}

void TstCallWindow::liveKitFailsOnTheCalleeSide()
{
    CallHarness h;
    h.b.tokenFails = true; // no LiveKit token for the callee
    QVERIFY(h.ring(0));
    h.b.m().accept();
    h.settle();
    QCOMPARE(h.b.m().state().mode, kAv);
    QCOMPARE(h.b.host.count("accept"), 1);
    QCOMPARE(h.a.m().state().mode, kAv);
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    QCOMPARE(h.b.m().state().ui, CallUi::Talking);
    QVERIFY(h.bus.rooms().isEmpty() || !h.bus.members("call_1001_2002").contains(h.b.uid));
}

void TstCallWindow::liveKitFailsOnTheCallerSide()
{
    CallHarness h;
    h.bus.setConnectError(h.a.uid, "blocked");
    QVERIFY(h.ring(0));
    h.b.m().accept();
    h.settle();
    // The caller could not join: it falls back to the engine and tells the callee to follow;
    // 1001 < 2002, so the caller requests and the callee accepts.
    QCOMPARE(h.a.m().state().notice, t("call.lkFallback"));
    QCOMPARE(h.a.m().state().mode, kAv);
    QCOMPARE(h.b.m().state().mode, kAv);
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    QCOMPARE(h.b.m().state().ui, CallUi::Talking);
    QVERIFY(!h.a.m().state().switching);
    QVERIFY(!h.b.m().state().switching);
    QCOMPARE(h.a.host.count("request"), 2);
    QCOMPARE(h.b.host.count("accept"), 1);
    // Both sides carry audio on the engine line again.
    QVERIFY(h.a.host.audioStarts >= 1);
    QVERIFY(h.b.host.audioStarts >= 1);
    QVERIFY(!h.bus.members("call_1001_2002").contains(h.b.uid));
}

void TstCallWindow::switchAndRevert()
{
    CallHarness h;
    h.bus.setConnectError(h.b.uid, "later");
    QVERIFY(h.ring(0));
    h.b.m().accept();
    h.settle();
    QCOMPARE(h.a.m().state().mode, kAv);
    h.bus.setConnectError(h.b.uid, "");

    // The callee tells its lines once it answered, also on the engine: both
    // windows offer the same switch.
    QVERIFY(h.a.m().canSwitchLine());
    QVERIFY(h.b.m().canSwitchLine());

    // B switches to LiveKit; A follows; both end in the room.
    h.b.m().switchLine();
    h.settle();
    QCOMPARE(h.a.m().state().mode, kLk);
    QCOMPARE(h.b.m().state().mode, kLk);
    QVERIFY(!h.a.m().state().switching && !h.b.m().state().switching);
    QCOMPARE(h.bus.members("call_1001_2002").size(), 2);

    // Back to the engine: 1001 requests, 2002 accepts, both start their audio.
    const int audioA = h.a.host.audioStarts, audioB = h.b.host.audioStarts;
    h.b.m().switchLine();
    h.settle();
    QCOMPARE(h.a.m().state().mode, kAv);
    QCOMPARE(h.b.m().state().mode, kAv);
    QVERIFY(!h.a.m().state().switching && !h.b.m().state().switching);
    QCOMPARE(h.a.host.audioStarts, audioA + 1);
    QCOMPARE(h.b.host.audioStarts, audioB + 1);
    QVERIFY(h.bus.rooms().isEmpty());

    // A switch that fails on one side is given up on both: A cannot join, tells B to
    // go back to the engine, and both carry audio there again.
    h.bus.setConnectError(h.a.uid, "down");
    const int audioA2 = h.a.host.audioStarts, audioB2 = h.b.host.audioStarts;
    h.b.m().switchLine();
    h.settle();
    QCOMPARE(h.a.m().state().notice, t("call.switchFailed"));
    QCOMPARE(h.a.m().state().mode, kAv);
    QCOMPARE(h.b.m().state().mode, kAv);
    QVERIFY(!h.a.m().state().switching && !h.b.m().state().switching);
    QVERIFY(h.a.host.audioStarts > audioA2);
    QVERIFY(h.b.host.audioStarts > audioB2);
    QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    QCOMPARE(h.b.m().state().ui, CallUi::Talking);
    QVERIFY(!h.bus.members("call_1001_2002").contains(h.b.uid));
}

void TstCallWindow::dropTimers()
{
    {
        // A reconnection within the grace keeps the call.
        CallHarness h;
        QVERIFY(h.ring(0));
        h.b.m().accept();
        h.settle();
        QCOMPARE(h.a.m().state().mode, kLk);
        h.bus.startReconnecting(h.a.uid);
        QVERIFY(h.a.m().state().lkReconnecting);
        h.clock.advance(5000);
        h.bus.finishReconnecting(h.a.uid);
        QVERIFY(!h.a.m().state().lkReconnecting);
        h.clock.advance(20'000);
        QCOMPARE(h.a.m().state().ui, CallUi::Talking);
    }
    {
        // A dropped connection fails the call after 12 s without reconnecting.
        CallHarness h;
        QVERIFY(h.ring(0));
        h.b.m().accept();
        h.settle();
        h.b.m().timings().peerLeftGraceMs = 60'000; // only A's drop timer runs here
        h.bus.drop(h.a.uid);
        h.settle();
        QVERIFY(h.a.m().state().lkReconnecting);
        h.clock.advance(11'999);
        QCOMPARE(h.a.m().state().ui, CallUi::Talking);
        h.relay.records.clear();
        h.clock.advance(1);
        // mediaFailed: the controller ends both sides with an end signal and record 3 / 0.
        QCOMPARE(h.a.controller.phase(), CallPhase::Idle);
        QCOMPARE(h.b.controller.phase(), CallPhase::Idle);
        QCOMPARE(h.a.m().state().ui, CallUi::Ended);
        QCOMPARE(h.a.m().state().endReason, t("call.lkDropped"));
        QCOMPARE(h.relay.records.first(), (StoredRecord{h.a.uid, h.b.uid, true, 0, 3, 0}));
    }
    {
        // The peer leaving the room fails the call after 8 s.
        CallHarness h;
        QVERIFY(h.ring(0));
        h.b.m().accept();
        h.settle();
        h.a.m().timings().lkDropGraceMs = 60'000; // only B's peer-left timer runs here
        h.bus.drop(h.a.uid);
        h.clock.advance(7999);
        QCOMPARE(h.b.m().state().ui, CallUi::Talking);
        h.clock.advance(1);
        QCOMPARE(h.b.m().state().ui, CallUi::Ended);
        QCOMPARE(h.b.m().state().endReason, t("call.peerDropped"));
    }
}

void TstCallWindow::mediaFailureEndsBothSides()
{
    CallHarness h;
    h.b.host.answerLogin = false; // B's media server never confirms the login
    h.b.tokenFails = true;
    QVERIFY(h.ring(0));
    h.relay.records.clear();
    h.b.m().accept();
    h.clock.advance(4999);
    QCOMPARE(h.b.m().state().ui, CallUi::Connecting);
    h.clock.advance(1);
    QCOMPARE(h.b.controller.phase(), CallPhase::Idle);
    QCOMPARE(h.a.controller.phase(), CallPhase::Idle);
    QCOMPARE(h.b.m().state().ui, CallUi::Ended);
    QCOMPARE(h.b.m().state().endReason, t("call.avTimeout"));
    QCOMPARE(h.a.m().state().ui, CallUi::Ended);
    QCOMPARE(h.relay.records.first(), (StoredRecord{h.b.uid, h.a.uid, true, 0, 3, 0}));
}

void TstCallWindow::userEndingsAndEndedWindow()
{
    {
        // Decline: the window closes at once and the engine rejects.
        CallHarness h;
        QVERIFY(h.ring(0));
        h.b.m().reject();
        h.settle();
        QVERIFY(h.b.windowClosed);
        QCOMPARE(h.b.host.count("reject"), 1);
        QCOMPARE(h.a.m().state().ui, CallUi::Ended);
        QCOMPARE(h.a.m().state().endReason, t("call.peerRejected"));
    }
    {
        // Cancel: no arguments; the callee's window ends with "cancelled".
        CallHarness h;
        QVERIFY(h.ring(0));
        h.a.m().cancel();
        h.settle();
        QVERIFY(h.a.windowClosed);
        QCOMPARE(h.a.host.count("cancel"), 1);
        QCOMPARE(h.b.m().state().ui, CallUi::Ended);
        QCOMPARE(h.b.m().state().endReason, t("call.peerCancelled"));
        h.clock.advance(1199);
        QVERIFY(!h.b.windowClosed);
        h.clock.advance(1);
        QVERIFY(h.b.windowClosed);
    }
}

// The ringing window's controls are reached with Tab, show it, and Enter
// presses them: the caller cancels, the callee declines without a mouse. The
// focus the window gives its first control when it opens is not pressed by
// the first Enter.
void TstCallWindow::keyboardReachesTheControls()
{
    CallHarness h;
    QVERIFY(h.ring(0));
    CallWindowPage caller(h.a.m(), nullptr, QString(), QVariantMap());
    caller.resize(360, 640);
    caller.show();
    caller.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&caller));
    auto *cancel = caller.findChild<AppTapArea *>(QStringLiteral("call-cancel"));
    QVERIFY(cancel && cancel->isVisible());
    // Keys go where the keyboard's focus is, as the desktop sends them.
    QWidget *const focused = nullptr;
    QTest::keyClick(focused, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), cancel);
    QVERIFY(cancel->hasKeyboardFocus());
    QTest::keyClick(cancel, Qt::Key_Return);
    h.settle();
    QCOMPARE(h.a.host.count("cancel"), 1);

    CallHarness other;
    QVERIFY(other.ring(0));
    CallWindowPage callee(other.b.m(), nullptr, QString(), QVariantMap());
    callee.resize(360, 640);
    callee.show();
    callee.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&callee));
    auto *reject = callee.findChild<AppTapArea *>(QStringLiteral("call-reject"));
    QVERIFY(reject && reject->isVisible());
    // Enter meant for the chat as the window opens presses nothing; it shows
    // which control has the focus.
    QTRY_VERIFY(qobject_cast<AppTapArea *>(QApplication::focusWidget()));
    auto *first = static_cast<AppTapArea *>(QApplication::focusWidget());
    QTest::keyClick(focused, Qt::Key_Return);
    other.settle();
    QVERIFY(first->hasKeyboardFocus());
    QVERIFY(!other.b.windowClosed);
    QCOMPARE(other.b.host.count("reject") + other.b.host.count("accept"), 0);
    for (int i = 0; i < 3 && QApplication::focusWidget() != reject; ++i)
        QTest::keyClick(focused, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), reject);
    QTest::keyClick(reject, Qt::Key_Return);
    other.settle();
    QCOMPARE(other.b.host.count("reject"), 1);
}

QV_TEST_MAIN(TstCallWindow)

} // namespace tst_call_window

#include "tst_call_window.moc"
