#include "app/call/call_livekit_watch.h"

#include "app/call/call_window_model.h"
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
    if (!m_model.m_state.isLiveKit() || m_model.m_state.switching || m_model.m_state.ui != CallUi::Talking)
        return;
    m_model.m_dropTimer.reset();
    m_model.m_state.lkReconnecting = true;
    m_model.touch();
}

void CallLiveKitWatch::onReconnected()
{
    m_model.m_dropTimer.reset();
    m_model.m_state.lkReconnecting = false;
    m_model.touch();
}

void CallLiveKitWatch::onDisconnected()
{
    if (!m_model.m_state.isLiveKit() || m_model.m_state.switching || m_model.m_state.ui == CallUi::Ended)
        return;
    if (m_model.m_state.ui == CallUi::Talking) {
        m_model.m_state.lkReconnecting = true;
        m_model.touch();
        m_model.m_dropTimer = m_model.m_clock.start(m_model.lkDropGraceMs, &m_model, [this] {
            const CallWindowState &state = m_model.m_state;
            if (m_model.alive() && state.ui == CallUi::Talking && state.isLiveKit() && !state.switching
                && state.lkReconnecting)
                m_model.reportMediaFailed(watchText("call.lkDropped"));
        });
        return;
    }
    m_model.reportMediaFailed(watchText("call.lkDropped"));
}

void CallLiveKitWatch::onRemoteLeft()
{
    if (!m_model.m_state.isLiveKit() || m_model.m_state.switching || m_model.m_state.ui != CallUi::Talking)
        return;
    m_model.m_peerLeftTimer = m_model.m_clock.start(m_model.peerLeftGraceMs, &m_model, [this] {
        const CallWindowState &state = m_model.m_state;
        if (m_model.alive() && state.ui == CallUi::Talking && state.isLiveKit() && !state.switching
            && !m_model.m_lk->hasRemoteParticipant())
            m_model.reportMediaFailed(watchText("call.peerDropped"));
    });
}

void CallLiveKitWatch::onChanged()
{
    if (!m_model.alive())
        return;
    if (m_model.m_lk->hasRemoteParticipant())
        m_model.m_peerLeftTimer.reset();
    const bool hasVideo = !m_model.m_lk->remoteVideoTrack().isEmpty();
    if (hasVideo != m_model.m_lkHadRemoteVideo) {
        m_model.m_lkHadRemoteVideo = hasVideo;
        qv::log::line(qv::log::call(), kCallLiveKitWatchTag,
                      QStringLiteral("LiveKit 远端视频轨: %1 ui=%2 mode=%3 isVideo=%4")
                                .arg(hasVideo ? QStringLiteral("已就绪(应渲染)") : QStringLiteral("消失"))
                                .arg(int(m_model.m_state.ui))
                                .arg(m_model.m_state.mode)
                                .arg(m_model.m_args.isVideo() ? "true" : "false"));
    }
    m_model.touch();
}
