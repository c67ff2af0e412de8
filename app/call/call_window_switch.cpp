/*
 * Moves a call between the LumivorAV engine and a LiveKit room, and back again when the new line
 * doesn't come up. state.mode keeps naming the line the call had until the new one works, while
 * switching and switchTarget describe the attempt, which is how a revert knows where to return. A
 * move to LiveKit is settled by the join result, but a move to the engine can stay open until
 * completeSwitchToLumivorAv is called. The owner may vanish during a wait, so a QPointer to it is
 * tested before shared state is touched again.
 */
#include "app/call/call_window_switch.h"

#include "app/call/call_window_data.h"

#include "app/call/livekit_call.h"
#include "app/core/l10n/app_strings.h"
#include "platform/log.h"

namespace {

constexpr auto kCallWindowSwitchTag = u"[CallWindow] ";

QString callWindowSwitchText(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

} // namespace

void CallLineSwitch::sendSwitchMode(const QString &mode)
{
    QVariantMap args;
    args.insert(QStringLiteral("mode"), mode);
    m_data.link.send(QStringLiteral("switchMode"), args);
}

bool CallLineSwitch::lavRequesterIsMe() const
{
    // The :: picks the free function; without it the name would find this member, which takes no
    // arguments.
    return ::lavRequesterIsMe(m_data.ownUid(), m_data.args.peerUid, m_data.args.isCaller);
}

QCoro::Task<void> CallLineSwitch::onPeerMode(QString mode)
{
    if (!CallMediaMode::isValid(mode))
        co_return;
    // Before the call is up, LiveKit from the peer is a choice of line rather than a switch, so it
    // has its own path. Anything else arriving in these two states is dropped by the Talking test
    // below.
    if ((m_data.state.ui == CallUi::Outgoing || m_data.state.ui == CallUi::Connecting)
        && mode == CallMediaMode::kLiveKit
        && m_data.state.mode != CallMediaMode::kLiveKit) {
        co_await applyPeerPickedLiveKit();
        co_return;
    }
    if (m_data.state.ui != CallUi::Talking)
        co_return;
    // Here the peer started the change, so performSwitch follows without sending switchMode back.
    // The peer hears from this side only if the attempt fails and is reverted.
    if (!m_data.state.switching) {
        if (mode != m_data.state.mode)
            co_await performSwitch(mode);
        co_return;
    }
    if (mode == m_data.state.switchTarget)
        co_return;
    // While moving from LiveKit to the engine, for example, the engine's mode repeats our target
    // and was ignored above, whereas LiveKit is the line we had and ends the attempt. Passing
    // false keeps the two sides from answering each other.
    if (mode == m_data.state.mode)
        co_await revertToOriginalMode(false); // the peer gave its switch up
}

QCoro::Task<void> CallLineSwitch::applyPeerPickedLiveKit()
{
    m_steps.setUi(CallUi::Connecting);
    QPointer<QObject> guard(m_steps.owner());
    co_await m_data.av.cancel(m_data.args.peerUid, m_data.avType());
    if (!guard)
        co_return;
    co_await m_steps.teardownLumivorAv();
    if (!guard)
        co_return;
    const bool joined = co_await m_steps.joinLiveKit();
    if (!guard || !m_data.alive() || m_data.state.ui == CallUi::Ended)
        co_return;
    if (joined) {
        m_data.state.mode = CallMediaMode::kLiveKit;
        co_await m_steps.enterTalking();
        co_return;
    }
    qv::log::line(qv::log::call(), kCallWindowSwitchTag, QStringLiteral("主叫 LiveKit 进房失败，切回 LumivorAV"));
    m_steps.setNotice(QStringLiteral("call.lkFallback"));
    sendSwitchMode(CallMediaMode::kLumivorAv);
    // performSwitch would refuse here because the call isn't Talking yet, so the switch is marked
    // by hand. completeSwitchToLumivorAv later sees the ui state and enters talking itself.
    m_data.state.switching = true;
    m_data.state.switchTarget = CallMediaMode::kLumivorAv;
    m_steps.touch();
    co_await startLumivorAvMedia();
}

QCoro::Task<void> CallLineSwitch::switchLine()
{
    // The peer must support LiveKit for either direction, and a press during a running switch does
    // nothing.
    if (m_data.state.busy || m_data.state.switching || m_data.state.ui != CallUi::Talking
        || !m_data.args.peerCaps.contains(CallMediaMode::kLiveKit))
        co_return;
    const QString target = m_data.state.isLiveKit() ? CallMediaMode::kLumivorAv : CallMediaMode::kLiveKit;
    sendSwitchMode(target);
    co_await performSwitch(target);
}

QCoro::Task<void> CallLineSwitch::performSwitch(QString target)
{
    if (!m_data.alive() || m_data.state.ui != CallUi::Talking)
        co_return;
    m_data.dropTimer.reset();
    m_data.state.lkReconnecting = false;
    m_data.state.switching = true;
    m_data.state.switchTarget = target;
    m_steps.touch();
    QPointer<QObject> guard(m_steps.owner());
    if (target == CallMediaMode::kLiveKit) {
        co_await m_steps.teardownLumivorAv();
        if (!guard)
            co_return;
        const bool joined = co_await m_steps.joinLiveKit();
        if (!guard || !m_data.alive())
            co_return;
        if (joined) {
            m_data.state.mode = CallMediaMode::kLiveKit;
            m_data.state.switching = false;
            m_data.state.switchTarget.clear();
            m_steps.touch();
        } else {
            co_await revertToOriginalMode(true);
        }
        co_return;
    }
    co_await m_data.lk->leave();
    if (!guard)
        co_return;
    co_await startLumivorAvMedia();
}

QCoro::Task<void> CallLineSwitch::startLumivorAvMedia()
{
    if (!m_data.deps.user)
        co_return;
    // Numbers this start so an older one still waiting can tell it was replaced: a start holding 4
    // that wakes to find 5 returns without touching the newer one's state.
    const int generation = ++m_data.mediaGeneration;
    // Cleared before login, so the value read after the wait belongs to this login and not to an
    // earlier session.
    m_data.state.engineLoggedIn = false;
    delete m_data.avLogin;
    m_data.avLogin = new CallLatch(m_steps.owner());
    QPointer<CallLatch> latch = m_data.avLogin;
    QPointer<QObject> guard(m_steps.owner());
    m_data.av.configure(m_data.deps.mediaHost);
    m_data.av.login(m_data.ownUid());
    co_await waitForLatch(m_data.clock, latch, m_data.timings.switchLoginWaitMs);
    if (!guard || !m_data.alive() || generation != m_data.mediaGeneration || m_data.state.ui == CallUi::Ended)
        co_return;
    // The wait can also end by timeout, so the flag decides. revertToOriginalMode clears switching
    // before it starts the engine again, so a second failed login is reported as a media failure
    // instead of reverting once more.
    if (!m_data.state.engineLoggedIn) {
        if (m_data.state.switching)
            co_await revertToOriginalMode(true);
        else
            m_steps.reportMediaFailed(callWindowSwitchText("call.avTimeout"));
        co_return;
    }
    // One side requests and the other accepts, decided from the two uids and who called. The
    // requester is done here, while the accepting side finishes the switch itself below.
    if (lavRequesterIsMe()) {
        m_data.av.request(m_data.args.peerUid, m_data.avType()); // completes on the engine's accepted event
        co_return;
    }
    const LavReply reply = co_await m_data.av.accept(m_data.args.peerUid, m_data.avType());
    if (!guard || !m_data.alive() || generation != m_data.mediaGeneration || !reply.isZero())
        co_return;
    if (m_data.state.switching && m_data.state.switchTarget == CallMediaMode::kLumivorAv) {
        co_await completeSwitchToLumivorAv();
    } else if (!m_data.state.switching && m_data.state.ui == CallUi::Talking
               && m_data.state.mode == CallMediaMode::kLumivorAv) {
        // A switch given up back to the engine: the accepting side starts its
        // audio (and video) too, as the requesting side does on its accepted event.
        co_await m_steps.startLumivorAvTracks();
    }
}

QCoro::Task<void> CallLineSwitch::completeSwitchToLumivorAv()
{
    m_data.state.mode = CallMediaMode::kLumivorAv;
    // Not Talking means the engine is the fallback for a LiveKit join that failed while
    // connecting, so the call still has to enter talking.
    if (m_data.state.ui != CallUi::Talking) {
        m_data.state.switching = false;
        m_data.state.switchTarget.clear();
        co_await m_steps.enterTalking();
        co_return;
    }
    QPointer<QObject> guard(m_steps.owner());
    co_await m_steps.startLumivorAvTracks();
    if (!guard)
        co_return;
    // In a running call the switch counts as open until the tracks have been started, so another
    // press of the switch control is refused until then.
    m_data.state.switching = false;
    m_data.state.switchTarget.clear();
    m_data.state.notice.clear();
    m_steps.touch();
}

QCoro::Task<void> CallLineSwitch::revertToOriginalMode(bool tellPeer)
{
    if (!m_data.alive())
        co_return;
    m_data.state.switching = false;
    m_data.state.switchTarget.clear();
    m_steps.setNotice(QStringLiteral("call.switchFailed"));
    // state.mode was never changed by the failed attempt, so this names the old line. A peer still
    // switching recognises it as its own old mode and reverts too.
    if (tellPeer)
        sendSwitchMode(m_data.state.mode);
    QPointer<QObject> guard(m_steps.owner());
    if (m_data.state.mode == CallMediaMode::kLiveKit) {
        m_data.av.shutdown();
        const bool joined = co_await m_steps.joinLiveKit();
        // There is no further line to fall back to, so a failed rejoin is reported as a media
        // failure.
        if (guard && m_data.alive() && !joined)
            m_steps.reportMediaFailed(callWindowSwitchText("call.lkUnavailable"));
        co_return;
    }
    co_await m_data.lk->leave();
    if (!guard)
        co_return;
    co_await startLumivorAvMedia();
}
