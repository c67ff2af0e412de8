/*
 * Turns the events of a LiveKit room into view state, two grace timers and, when a grace time runs
 * out, a failed call. The handlers for trouble do nothing unless LiveKit is the current line and
 * no switch is running, so a line change does not count as a lost room. A timer's callback tests
 * the state again, since the call may have moved on while it waited.
 */
#include "app/call/call_livekit_watch.h"

#include "app/call/call_window_data.h"
#include "app/call/livekit_call.h"
#include "app/core/l10n/app_strings.h"
#include "platform/log.h"

namespace {

constexpr auto kCallLiveKitWatchTag = u"[CallWindow] ";

QString watchText(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

} // namespace

void CallLiveKitWatch::onReconnecting()
{
    if (!m_data.state.isLiveKit() || m_data.state.switching || m_data.state.ui != CallUi::Talking)
        return;
    // The room is trying again, so a countdown left by an earlier disconnect must not end the call
    // meanwhile.
    m_data.dropTimer.reset();
    m_data.state.lkReconnecting = true;
    m_steps.touch();
}

void CallLiveKitWatch::onReconnected()
{
    m_data.dropTimer.reset();
    m_data.state.lkReconnecting = false;
    m_steps.touch();
}

void CallLiveKitWatch::onDisconnected()
{
    if (!m_data.state.isLiveKit() || m_data.state.switching || m_data.state.ui == CallUi::Ended)
        return;
    // A running call gets the grace time, 12000 ms by default; before talking, the loss is
    // reported at once below.
    if (m_data.state.ui == CallUi::Talking) {
        m_data.state.lkReconnecting = true;
        m_steps.touch();
        m_data.dropTimer = m_data.clock.start(m_data.timings.lkDropGraceMs, m_steps.owner(), [this] {
            const CallWindowState &state = m_data.state;
            if (m_data.alive() && state.ui == CallUi::Talking && state.isLiveKit() && !state.switching
                && state.lkReconnecting)
                m_steps.reportMediaFailed(watchText("call.lkDropped"));
        });
        return;
    }
    m_steps.reportMediaFailed(watchText("call.lkDropped"));
}

void CallLiveKitWatch::onRemoteLeft()
{
    if (!m_data.state.isLiveKit() || m_data.state.switching || m_data.state.ui != CallUi::Talking)
        return;
    m_data.peerLeftTimer = m_data.clock.start(m_data.timings.peerLeftGraceMs, m_steps.owner(), [this] {
        const CallWindowState &state = m_data.state;
        if (m_data.alive() && state.ui == CallUi::Talking && state.isLiveKit() && !state.switching
            && !m_data.lk->hasRemoteParticipant())
            m_steps.reportMediaFailed(watchText("call.peerDropped"));
    });
}

void CallLiveKitWatch::onChanged()
{
    if (!m_data.alive())
        return;
    // The peer is back within the grace time that onRemoteLeft started.
    if (m_data.lk->hasRemoteParticipant())
        m_data.peerLeftTimer.reset();
    const bool hasVideo = !m_data.lk->remoteVideoTrack().isEmpty();
    // Logs only when the track comes or goes, as this handler also runs for other changes.
    if (hasVideo != m_data.lkHadRemoteVideo) {
        m_data.lkHadRemoteVideo = hasVideo;
        qv::log::line(qv::log::call(), kCallLiveKitWatchTag,
                      QStringLiteral("LiveKit 远端视频轨: %1 ui=%2 mode=%3 isVideo=%4")
                                .arg(hasVideo ? QStringLiteral("已就绪(应渲染)") : QStringLiteral("消失"))
                                .arg(int(m_data.state.ui))
                                .arg(m_data.state.mode)
                                .arg(m_data.args.isVideo() ? "true" : "false"));
    }
    m_steps.touch();
}
