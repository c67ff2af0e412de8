// Changing the line of a running or just-answered call: the caller following the
// callee's LiveKit answer, the switch button, a switch the peer asks for, and
// giving a failed switch up so both sides return to the line they had.
#include "app/call/call_window_model.h"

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

void CallWindowModel::sendSwitchMode(const QString &mode)
{
    QVariantMap args;
    args.insert(QStringLiteral("mode"), mode);
    m_link.send(QStringLiteral("switchMode"), args);
}

bool CallWindowModel::lavRequesterIsMe() const
{
    return ::lavRequesterIsMe(ownUid(), m_args.peerUid, m_args.isCaller);
}

QCoro::Task<void> CallWindowModel::onPeerMode(QString mode)
{
    if (!CallMediaMode::isValid(mode))
        co_return;
    if ((m_state.ui == CallUi::Outgoing || m_state.ui == CallUi::Connecting) && mode == CallMediaMode::kLiveKit
        && m_state.mode != CallMediaMode::kLiveKit) {
        co_await applyPeerPickedLiveKit();
        co_return;
    }
    if (m_state.ui != CallUi::Talking)
        co_return;
    if (!m_state.switching) {
        if (mode != m_state.mode)
            co_await performSwitch(mode);
        co_return;
    }
    if (mode == m_state.switchTarget)
        co_return;
    if (mode == m_state.mode)
        co_await revertToOriginalMode(false); // the peer gave its switch up
}

QCoro::Task<void> CallWindowModel::applyPeerPickedLiveKit()
{
    setUi(CallUi::Connecting);
    QPointer<CallWindowModel> guard(this);
    co_await m_av.cancel(m_args.peerUid, avType());
    if (!guard)
        co_return;
    co_await teardownLumivorAv();
    if (!guard)
        co_return;
    const bool joined = co_await joinLiveKit();
    if (!guard || !alive() || m_state.ui == CallUi::Ended)
        co_return;
    if (joined) {
        m_state.mode = CallMediaMode::kLiveKit;
        co_await enterTalking();
        co_return;
    }
    qv::log::line(qv::log::call(), kCallWindowSwitchTag, QStringLiteral("主叫 LiveKit 进房失败，切回 LumivorAV"));
    setNotice(QStringLiteral("call.lkFallback"));
    sendSwitchMode(CallMediaMode::kLumivorAv);
    m_state.switching = true;
    m_state.switchTarget = CallMediaMode::kLumivorAv;
    emit changed();
    co_await startLumivorAvMedia();
}

QCoro::Task<void> CallWindowModel::switchLine()
{
    if (m_state.busy || m_state.switching || m_state.ui != CallUi::Talking || !m_args.peerCaps.contains(CallMediaMode::kLiveKit))
        co_return;
    const QString target = m_state.isLiveKit() ? CallMediaMode::kLumivorAv : CallMediaMode::kLiveKit;
    sendSwitchMode(target);
    co_await performSwitch(target);
}

QCoro::Task<void> CallWindowModel::performSwitch(QString target)
{
    if (!alive() || m_state.ui != CallUi::Talking)
        co_return;
    m_dropTimer.reset();
    m_state.lkReconnecting = false;
    m_state.switching = true;
    m_state.switchTarget = target;
    emit changed();
    QPointer<CallWindowModel> guard(this);
    if (target == CallMediaMode::kLiveKit) {
        co_await teardownLumivorAv();
        if (!guard)
            co_return;
        const bool joined = co_await joinLiveKit();
        if (!guard || !alive())
            co_return;
        if (joined) {
            m_state.mode = CallMediaMode::kLiveKit;
            m_state.switching = false;
            m_state.switchTarget.clear();
            emit changed();
        } else {
            co_await revertToOriginalMode(true);
        }
        co_return;
    }
    co_await m_lk->leave();
    if (!guard)
        co_return;
    co_await startLumivorAvMedia();
}

QCoro::Task<void> CallWindowModel::startLumivorAvMedia()
{
    if (!m_deps.user)
        co_return;
    const int generation = ++m_mediaGeneration;
    m_state.engineLoggedIn = false;
    delete m_avLogin;
    m_avLogin = new CallLatch(this);
    QPointer<CallLatch> latch = m_avLogin;
    QPointer<CallWindowModel> guard(this);
    m_av.configure(m_deps.mediaHost);
    m_av.login(ownUid());
    co_await waitForLatch(m_clock, latch, switchLoginWaitMs);
    if (!guard || !alive() || generation != m_mediaGeneration || m_state.ui == CallUi::Ended)
        co_return;
    if (!m_state.engineLoggedIn) {
        if (m_state.switching)
            co_await revertToOriginalMode(true);
        else
            reportMediaFailed(callWindowSwitchText("call.avTimeout"));
        co_return;
    }
    if (lavRequesterIsMe()) {
        m_av.request(m_args.peerUid, avType()); // completes on the engine's accepted event
        co_return;
    }
    const LavReply reply = co_await m_av.accept(m_args.peerUid, avType());
    if (!guard || !alive() || generation != m_mediaGeneration || !reply.isZero())
        co_return;
    if (m_state.switching && m_state.switchTarget == CallMediaMode::kLumivorAv) {
        co_await completeSwitchToLumivorAv();
    } else if (!m_state.switching && m_state.ui == CallUi::Talking && m_state.mode == CallMediaMode::kLumivorAv) {
        // A switch given up back to the engine: the accepting side starts its
        // audio (and video) too, as the requesting side does on its accepted event.
        co_await startLumivorAvTracks();
    }
}

QCoro::Task<void> CallWindowModel::completeSwitchToLumivorAv()
{
    m_state.mode = CallMediaMode::kLumivorAv;
    if (m_state.ui != CallUi::Talking) {
        m_state.switching = false;
        m_state.switchTarget.clear();
        co_await enterTalking();
        co_return;
    }
    QPointer<CallWindowModel> guard(this);
    co_await startLumivorAvTracks();
    if (!guard)
        co_return;
    m_state.switching = false;
    m_state.switchTarget.clear();
    m_state.notice.clear();
    emit changed();
}

QCoro::Task<void> CallWindowModel::revertToOriginalMode(bool tellPeer)
{
    if (!alive())
        co_return;
    m_state.switching = false;
    m_state.switchTarget.clear();
    setNotice(QStringLiteral("call.switchFailed"));
    if (tellPeer)
        sendSwitchMode(m_state.mode);
    QPointer<CallWindowModel> guard(this);
    if (m_state.mode == CallMediaMode::kLiveKit) {
        m_av.shutdown();
        const bool joined = co_await joinLiveKit();
        if (guard && alive() && !joined)
            reportMediaFailed(callWindowSwitchText("call.lkUnavailable"));
        co_return;
    }
    co_await m_lk->leave();
    if (!guard)
        co_return;
    co_await startLumivorAvMedia();
}
