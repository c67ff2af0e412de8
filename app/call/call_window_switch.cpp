#include "app/call/call_window_switch.h"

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

void CallLineSwitch::sendSwitchMode(const QString &mode)
{
    QVariantMap args;
    args.insert(QStringLiteral("mode"), mode);
    m_model.m_link.send(QStringLiteral("switchMode"), args);
}

bool CallLineSwitch::lavRequesterIsMe() const
{
    return ::lavRequesterIsMe(m_model.ownUid(), m_model.m_args.peerUid, m_model.m_args.isCaller);
}

QCoro::Task<void> CallLineSwitch::onPeerMode(QString mode)
{
    if (!CallMediaMode::isValid(mode))
        co_return;
    if ((m_model.m_state.ui == CallUi::Outgoing || m_model.m_state.ui == CallUi::Connecting)
        && mode == CallMediaMode::kLiveKit
        && m_model.m_state.mode != CallMediaMode::kLiveKit) {
        co_await applyPeerPickedLiveKit();
        co_return;
    }
    if (m_model.m_state.ui != CallUi::Talking)
        co_return;
    if (!m_model.m_state.switching) {
        if (mode != m_model.m_state.mode)
            co_await performSwitch(mode);
        co_return;
    }
    if (mode == m_model.m_state.switchTarget)
        co_return;
    if (mode == m_model.m_state.mode)
        co_await revertToOriginalMode(false); // the peer gave its switch up
}

QCoro::Task<void> CallLineSwitch::applyPeerPickedLiveKit()
{
    m_model.setUi(CallUi::Connecting);
    QPointer<CallWindowModel> guard(&m_model);
    co_await m_model.m_av.cancel(m_model.m_args.peerUid, m_model.avType());
    if (!guard)
        co_return;
    co_await m_model.teardownLumivorAv();
    if (!guard)
        co_return;
    const bool joined = co_await m_model.joinLiveKit();
    if (!guard || !m_model.alive() || m_model.m_state.ui == CallUi::Ended)
        co_return;
    if (joined) {
        m_model.m_state.mode = CallMediaMode::kLiveKit;
        co_await m_model.enterTalking();
        co_return;
    }
    qv::log::line(qv::log::call(), kCallWindowSwitchTag, QStringLiteral("主叫 LiveKit 进房失败，切回 LumivorAV"));
    m_model.setNotice(QStringLiteral("call.lkFallback"));
    sendSwitchMode(CallMediaMode::kLumivorAv);
    m_model.m_state.switching = true;
    m_model.m_state.switchTarget = CallMediaMode::kLumivorAv;
    m_model.touch();
    co_await startLumivorAvMedia();
}

QCoro::Task<void> CallLineSwitch::switchLine()
{
    if (m_model.m_state.busy || m_model.m_state.switching || m_model.m_state.ui != CallUi::Talking
        || !m_model.m_args.peerCaps.contains(CallMediaMode::kLiveKit))
        co_return;
    const QString target = m_model.m_state.isLiveKit() ? CallMediaMode::kLumivorAv : CallMediaMode::kLiveKit;
    sendSwitchMode(target);
    co_await performSwitch(target);
}

QCoro::Task<void> CallLineSwitch::performSwitch(QString target)
{
    if (!m_model.alive() || m_model.m_state.ui != CallUi::Talking)
        co_return;
    m_model.m_dropTimer.reset();
    m_model.m_state.lkReconnecting = false;
    m_model.m_state.switching = true;
    m_model.m_state.switchTarget = target;
    m_model.touch();
    QPointer<CallWindowModel> guard(&m_model);
    if (target == CallMediaMode::kLiveKit) {
        co_await m_model.teardownLumivorAv();
        if (!guard)
            co_return;
        const bool joined = co_await m_model.joinLiveKit();
        if (!guard || !m_model.alive())
            co_return;
        if (joined) {
            m_model.m_state.mode = CallMediaMode::kLiveKit;
            m_model.m_state.switching = false;
            m_model.m_state.switchTarget.clear();
            m_model.touch();
        } else {
            co_await revertToOriginalMode(true);
        }
        co_return;
    }
    co_await m_model.m_lk->leave();
    if (!guard)
        co_return;
    co_await startLumivorAvMedia();
}

QCoro::Task<void> CallLineSwitch::startLumivorAvMedia()
{
    if (!m_model.m_deps.user)
        co_return;
    const int generation = ++m_model.m_mediaGeneration;
    m_model.m_state.engineLoggedIn = false;
    delete m_model.m_avLogin;
    m_model.m_avLogin = new CallLatch(&m_model);
    QPointer<CallLatch> latch = m_model.m_avLogin;
    QPointer<CallWindowModel> guard(&m_model);
    m_model.m_av.configure(m_model.m_deps.mediaHost);
    m_model.m_av.login(m_model.ownUid());
    co_await waitForLatch(m_model.m_clock, latch, m_model.switchLoginWaitMs);
    if (!guard || !m_model.alive() || generation != m_model.m_mediaGeneration || m_model.m_state.ui == CallUi::Ended)
        co_return;
    if (!m_model.m_state.engineLoggedIn) {
        if (m_model.m_state.switching)
            co_await revertToOriginalMode(true);
        else
            m_model.reportMediaFailed(callWindowSwitchText("call.avTimeout"));
        co_return;
    }
    if (lavRequesterIsMe()) {
        m_model.m_av.request(m_model.m_args.peerUid, m_model.avType()); // completes on the engine's accepted event
        co_return;
    }
    const LavReply reply = co_await m_model.m_av.accept(m_model.m_args.peerUid, m_model.avType());
    if (!guard || !m_model.alive() || generation != m_model.m_mediaGeneration || !reply.isZero())
        co_return;
    if (m_model.m_state.switching && m_model.m_state.switchTarget == CallMediaMode::kLumivorAv) {
        co_await completeSwitchToLumivorAv();
    } else if (!m_model.m_state.switching && m_model.m_state.ui == CallUi::Talking
               && m_model.m_state.mode == CallMediaMode::kLumivorAv) {
        // A switch given up back to the engine: the accepting side starts its
        // audio (and video) too, as the requesting side does on its accepted event.
        co_await m_model.startLumivorAvTracks();
    }
}

QCoro::Task<void> CallLineSwitch::completeSwitchToLumivorAv()
{
    m_model.m_state.mode = CallMediaMode::kLumivorAv;
    if (m_model.m_state.ui != CallUi::Talking) {
        m_model.m_state.switching = false;
        m_model.m_state.switchTarget.clear();
        co_await m_model.enterTalking();
        co_return;
    }
    QPointer<CallWindowModel> guard(&m_model);
    co_await m_model.startLumivorAvTracks();
    if (!guard)
        co_return;
    m_model.m_state.switching = false;
    m_model.m_state.switchTarget.clear();
    m_model.m_state.notice.clear();
    m_model.touch();
}

QCoro::Task<void> CallLineSwitch::revertToOriginalMode(bool tellPeer)
{
    if (!m_model.alive())
        co_return;
    m_model.m_state.switching = false;
    m_model.m_state.switchTarget.clear();
    m_model.setNotice(QStringLiteral("call.switchFailed"));
    if (tellPeer)
        sendSwitchMode(m_model.m_state.mode);
    QPointer<CallWindowModel> guard(&m_model);
    if (m_model.m_state.mode == CallMediaMode::kLiveKit) {
        m_model.m_av.shutdown();
        const bool joined = co_await m_model.joinLiveKit();
        if (guard && m_model.alive() && !joined)
            m_model.reportMediaFailed(callWindowSwitchText("call.lkUnavailable"));
        co_return;
    }
    co_await m_model.m_lk->leave();
    if (!guard)
        co_return;
    co_await startLumivorAvMedia();
}
