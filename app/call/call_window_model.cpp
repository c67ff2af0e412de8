#include "app/call/call_window_model.h"

#include "app/call/call_controller.h"
#include "app/call/call_livekit_watch.h"
#include "app/call/call_window_switch.h"
#include "app/call/livekit_call.h"
#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "platform/log.h"
#include "platform/window_channel.h"

#include <QCoroSignal>

namespace {

constexpr auto kCallWindowModelTag = u"[CallWindow] ";

QString callWindowModelText(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

QStringList stringList(const QVariant &value)
{
    QStringList out;
    for (const QVariant &v : value.toList())
        out.append(v.toString());
    return out;
}

bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

} // namespace

CallWindowArgs CallWindowArgs::fromJsonText(const QString &jsonText)
{
    CallWindowArgs a;
    const std::optional<Json> json = qv::json::parseObject(jsonText);
    if (!json)
        return a;
    a.callId = qv::json::text(*json, {"callId"});
    a.isCaller = qv::json::text(*json, {"direction"}) == u"out";
    bool ok = false;
    const int type = qv::json::text(*json, {"voipType"}).toInt(&ok);
    a.voipType = ok ? type : 0;
    a.peerUid = qv::json::text(*json, {"peerUid"});
    a.peerName = qv::json::text(*json, {"peerName"});
    if (const auto caps = json->find("peerCaps"); caps != json->end() && caps->is_array())
        for (const Json &c : *caps)
            a.peerCaps.append(qv::json::toText(c));
    a.peerPrefer = qv::json::text(*json, {"peerPrefer"});
    const auto defer = json->find("deferAvLogin");
    a.deferAvLogin = defer != json->end() && defer->is_boolean() && defer->get<bool>();
    return a;
}

CallWindowModel::CallWindowModel(CallWindowArgs args, Deps deps, QObject *parent)
    : QObject(parent), m_args(std::move(args)), m_deps(std::move(deps)),
      m_clock(m_deps.clock ? *m_deps.clock : CallClock::system()), m_av(*m_deps.engine),
      m_link(m_args.callId, m_clock)
{
    m_lk = std::make_unique<LiveKitCall>(m_deps.rooms);
    m_switch = std::make_unique<CallLineSwitch>(*this);
    m_lkWatch = std::make_unique<CallLiveKitWatch>(*this);
    m_state.ui = m_args.isCaller ? CallUi::Outgoing : CallUi::Incoming;
}

CallWindowModel::~CallWindowModel()
{
    m_disposed = true;
    m_counter.reset();
    m_peerLeftTimer.reset();
    m_dropTimer.reset();
    m_statsTimer.reset();
    m_failTimer.reset();
    m_closeTimer.reset();
    for (const auto &c : m_avSubscriptions)
        disconnect(c);
    m_lk.reset(); // leaves the room
}

void CallWindowModel::setUi(CallUi ui)
{
    m_state.ui = ui;
    emit changed();
}

void CallWindowModel::setNotice(const QString &key)
{
    m_state.notice = key.isEmpty() ? QString() : AppStrings::s(key);
    emit changed();
}

bool CallWindowModel::canSwitchLine() const
{
    return m_state.ui == CallUi::Talking && m_args.peerCaps.contains(CallMediaMode::kLiveKit);
}

// --- start and the window channel ---------------------------------------------------------

void CallWindowModel::start()
{
    QPointer<CallWindowModel> self(this);
    m_link.bind([self](const MethodCall &call) {
        if (self && self->alive())
            self->onChannelCall(call);
    });
    sayHello();
    m_lk->onReconnecting = [this] { m_lkWatch->onReconnecting(); };
    m_lk->onReconnected = [this] { m_lkWatch->onReconnected(); };
    m_lk->onDisconnected = [this] { m_lkWatch->onDisconnected(); };
    m_lk->onRemoteLeft = [this] { m_lkWatch->onRemoteLeft(); };
    connect(m_lk.get(), &LiveKitCall::changed, this, [this] { m_lkWatch->onChanged(); });

    m_av.ensureHandler();
    m_avSubscriptions.append(connect(&m_av, &LumivorAv::event, this, &CallWindowModel::onAvEvent));
    if (!m_args.isVideo())
        m_avSubscriptions.append(connect(&m_av, &LumivorAv::audioLevel, this, [this](double level) {
            if (m_state.ui != CallUi::Talking)
                return;
            m_state.audioLevels.append(level);
            while (m_state.audioLevels.size() > kMaxLevels)
                m_state.audioLevels.removeFirst();
            emit changed();
        }));
    m_avSubscriptions.append(connect(&m_av, &LumivorAv::videoSize, this, [this](int w, int h) {
        m_state.remoteVideoSize = QSize(w, h);
        emit changed();
    }));
    if (m_args.isCaller || !m_args.deferAvLogin)
        bootEngine();
}

QCoro::Task<void> CallWindowModel::sayHello()
{
    QPointer<CallWindowModel> guard(this);
    const MethodResult reply = co_await m_link.call(QStringLiteral("hello"));
    if (!guard || !alive() || !reply.isSuccess())
        co_return;
    const QVariantMap map = reply.value().toMap();
    const QStringList caps = stringList(map.value(QStringLiteral("peerCaps")));
    if (isList(map.value(QStringLiteral("peerCaps"))) && !caps.isEmpty()) {
        m_args.peerCaps = caps;
        if (map.contains(QStringLiteral("peerPrefer")))
            m_args.peerPrefer = map.value(QStringLiteral("peerPrefer")).toString();
        emit changed();
    }
}

void CallWindowModel::onChannelCall(const MethodCall &call)
{
    const QVariantMap args = call.arguments.toMap();
    if (call.method == u"close") {
        QString reason = args.value(QStringLiteral("reason")).toString();
        if (reason.isEmpty())
            reason = callWindowModelText("call.ended");
        endLocally(reason);
    } else if (call.method == u"caps") {
        const QStringList caps = stringList(args.value(QStringLiteral("caps")));
        if (!caps.isEmpty()) {
            m_args.peerCaps = caps;
            if (args.contains(QStringLiteral("prefer")))
                m_args.peerPrefer = args.value(QStringLiteral("prefer")).toString();
            emit changed();
        }
        if (!m_args.isCaller && m_args.peerCaps.contains(CallMediaMode::kLiveKit))
            prewarmLiveKit();
    } else if (call.method == u"mode") {
        const QStringList caps = stringList(args.value(QStringLiteral("caps")));
        if (!caps.isEmpty())
            m_args.peerCaps = caps;
        m_switch->onPeerMode(args.value(QStringLiteral("mode")).toString());
    }
}

// --- the engine line ------------------------------------------------------------------------

QCoro::Task<void> CallWindowModel::bootEngine()
{
    m_state.engineBooted = true;
    QPointer<CallWindowModel> guard(this);
    if (!m_deps.user) {
        co_await endLocally(callWindowModelText("call.notLoggedIn"));
        co_return;
    }
    delete m_avLogin;
    m_avLogin = new CallLatch(this);
    QPointer<CallLatch> latch = m_avLogin;
    m_av.configure(m_deps.mediaHost);
    m_av.login(ownUid());
    const bool loggedIn = co_await waitForLatch(m_clock, latch, loginWaitMs);
    if (!guard || !alive())
        co_return;
    if (!loggedIn) {
        if (!m_state.engineLoggedIn && m_state.mode != CallMediaMode::kLiveKit && m_state.switchTarget != CallMediaMode::kLumivorAv)
            reportMediaFailed(callWindowModelText("call.avTimeout"));
        co_return;
    }
    if (m_args.isCaller && m_state.ui != CallUi::Ended && m_state.mode != CallMediaMode::kLiveKit) {
        m_av.request(m_args.peerUid, avType());
        prewarmLiveKit();
    }
}

void CallWindowModel::onAvEvent(const LavEvent &event)
{
    if (!alive())
        return;
    if (m_state.mode == CallMediaMode::kLiveKit && m_state.switchTarget != CallMediaMode::kLumivorAv)
        return;
    if (m_state.switchTarget == CallMediaMode::kLiveKit)
        return;
    switch (event.eventId) {
    case 23:
        m_state.engineLoggedIn = true;
        if (m_avLogin)
            m_avLogin->complete();
        break;
    case 7:
    case 8:
        if (m_state.switching && m_state.switchTarget == CallMediaMode::kLumivorAv)
            m_switch->completeSwitchToLumivorAv();
        else if (m_state.ui == CallUi::Talking)
            startLumivorAvTracks();
        else
            enterTalking();
        break;
    case 10:
    case 11:
        if (m_state.switching)
            m_switch->revertToOriginalMode(true);
        else
            endLocally(callWindowModelText("call.peerRejected"));
        break;
    case 4:
    case 5:
        if (m_state.switching)
            m_switch->revertToOriginalMode(true);
        else
            endLocally(callWindowModelText("call.peerCancelled"));
        break;
    case 15:
    case 18:
        if (m_state.switching) {
            m_switch->revertToOriginalMode(true);
        } else {
            // The duration lets the main window keep the call's record should the peer's never come.
            m_link.send(QStringLiteral("peerEnded"), {{QStringLiteral("durationSec"), m_state.seconds}});
            endLocally(callWindowModelText("call.peerHungUp"));
        }
        break;
    default:
        break;
    }
}

QCoro::Task<void> CallWindowModel::startLumivorAvTracks()
{
    QPointer<CallWindowModel> guard(this);
    const LavReply audio = co_await m_av.startAudio();
    if (!guard || !alive())
        co_return;
    if (audio.error || audio.code != 0) {
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("音频启动失败: ")
                                + (audio.error ? audio.error->code + u' ' + audio.error->message
                                               : QString::number(audio.code)));
        setNotice(QStringLiteral("call.micUnavailable"));
    }
    if (!m_args.isVideo())
        co_return;
    const LavVideoReply video = co_await m_av.startVideo();
    if (!guard || !alive())
        co_return;
    if (video.error) {
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("视频启动失败: ") + video.error->code + u' ' + video.error->message);
        setNotice(QStringLiteral("call.camUnavailable"));
        co_return;
    }
    m_state.remoteTextureId = video.remoteTextureId;
    m_state.localTextureId = video.localTextureId;
    emit changed();
}

QCoro::Task<void> CallWindowModel::teardownLumivorAv()
{
    ++m_mediaGeneration;
    m_state.engineLoggedIn = false;
    QPointer<CallWindowModel> guard(this);
    co_await m_av.stopAudio();
    if (guard && m_args.isVideo())
        co_await m_av.stopVideo();
    if (guard)
        co_await m_av.shutdown();
    if (!guard)
        co_return;
    m_state.remoteTextureId = -1;
    m_state.localTextureId = -1;
    emit changed();
}

// --- LiveKit --------------------------------------------------------------------------------

QCoro::Task<bool> CallWindowModel::fetchToken()
{
    if (!m_deps.callToken || !m_deps.user)
        co_return false;
    QPointer<CallWindowModel> guard(this);
    const int generation = m_mediaGeneration;
    const std::optional<CallToken> token =
        co_await m_deps.callToken(m_deps.user->nickname, m_args.peerUid, m_deps.user->uid, m_args.isVideo());
    if (!guard || !alive() || generation != m_mediaGeneration || m_state.ui == CallUi::Ended || !token)
        co_return false;
    m_lkToken = token->token;
    m_lkUrl = token->wsUrl;
    co_return true;
}

QCoro::Task<void> CallWindowModel::prewarmLiveKit()
{
    if (m_lkPrewarming || m_lk->connected())
        co_return;
    if (!m_deps.user || buildCallRoomName(ownUid(), m_args.peerUid).isEmpty())
        co_return;
    m_lkPrewarming = true;
    QPointer<CallWindowModel> guard(this);
    const bool fetched = co_await fetchToken();
    if (!guard)
        co_return;
    if (fetched && alive())
        co_await m_lk->warmup(m_lkToken, m_lkUrl);
    if (guard)
        m_lkPrewarming = false;
}

QCoro::Task<bool> CallWindowModel::joinLiveKit()
{
    if (!m_deps.user || buildCallRoomName(ownUid(), m_args.peerUid).isEmpty())
        co_return false;
    const int generation = ++m_mediaGeneration;
    QPointer<CallWindowModel> guard(this);
    for (int step = 0; m_lkPrewarming && step < prewarmPollSteps; ++step) {
        co_await sleepOn(m_clock, prewarmPollMs);
        if (!guard)
            co_return false;
    }
    if (!guard || !alive() || generation != m_mediaGeneration)
        co_return false;
    if (m_lkToken.isEmpty() || m_lkUrl.isEmpty()) {
        const bool fetched = co_await fetchToken();
        if (!guard || !fetched)
            co_return false;
    }
    const bool joined = co_await m_lk->join(m_lkToken, m_args.isVideo(), m_lkUrl);
    if (!guard)
        co_return false;
    if (!alive() || generation != m_mediaGeneration) {
        if (joined)
            m_lk->leave();
        co_return false;
    }
    co_return joined;
}

// --- answering and talking ------------------------------------------------------------------

QCoro::Task<void> CallWindowModel::accept()
{
    if (m_state.busy)
        co_return;
    m_state.busy = true;
    QPointer<CallWindowModel> guard(this);
    setUi(CallUi::Connecting);
    m_link.send(QStringLiteral("answering"));
    if (m_args.deferAvLogin && !m_state.engineBooted)
        bootEngine();
    const QString answer = chooseAnswerMode(m_args.peerCaps, m_args.peerPrefer);
    if (answer == CallMediaMode::kLiveKit) {
        const bool joined = co_await joinLiveKit();
        if (!guard)
            co_return;
        if (!alive() || m_state.ui == CallUi::Ended) {
            m_state.busy = false;
            co_return;
        }
        if (joined) {
            m_state.mode = CallMediaMode::kLiveKit;
            m_link.send(QStringLiteral("pick"),
                 {{QStringLiteral("mode"), CallMediaMode::kLiveKit}, {QStringLiteral("caps"), CallMediaMode::ownCaps()}});
            co_await teardownLumivorAv();
            if (!guard)
                co_return;
            co_await enterTalking();
            if (guard)
                m_state.busy = false;
            co_return;
        }
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("LiveKit 进房失败，回落 LumivorAV 接听"));
    }
    if (!m_state.engineLoggedIn) {
        co_await waitForLatch(m_clock, m_avLogin, loginWaitMs);
        if (!guard)
            co_return;
        if (!m_state.engineLoggedIn) {
            m_state.busy = false;
            reportMediaFailed(callWindowModelText("call.avTimeout"));
            co_return;
        }
    }
    const LavReply reply = co_await m_av.accept(m_args.peerUid, avType());
    if (!guard)
        co_return;
    m_state.busy = false;
    if (!alive() || m_state.ui == CallUi::Ended || reply.code == -4)
        co_return;
    if (reply.error || reply.code != 0) {
        reportMediaFailed(AppStrings::f(QStringLiteral("call.acceptFailed"), {{QStringLiteral("code"), QString::number(reply.code)}}));
        co_return;
    }
    co_await enterTalking();
}

QCoro::Task<void> CallWindowModel::enterTalking()
{
    if (m_state.ui == CallUi::Talking)
        co_return;
    setUi(CallUi::Talking);
    QPointer<CallWindowModel> guard(this);
    if (m_state.isLiveKit()) {
        if (m_args.isVideo())
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("LiveKit 视频通话进入 talking，远端视频轨: ")
                                    + (m_lk->remoteVideoTrack().isEmpty() ? QStringLiteral("未到（等待订阅）")
                                                                          : QStringLiteral("已就绪")));
        m_statsTimer = m_clock.start(statsDelayMs, this, [this] {
            if (alive() && m_state.ui == CallUi::Talking && m_state.isLiveKit())
                logMediaStats();
        });
    } else {
        m_lk->leave();
        co_await startLumivorAvTracks();
        if (!guard || !alive())
            co_return;
    }
    m_state.seconds = 0;
    m_counter = m_clock.start(1000, this, [this] {
        ++m_state.seconds;
        emit changed();
    }, true);
    m_link.send(QStringLiteral("accepted"));
}

QCoro::Task<void> CallWindowModel::logMediaStats()
{
    RtcRoom *room = m_lk->room();
    if (!room)
        co_return;
    QPointer<RtcRoom> guard(room);
    const QList<RtcTrackStats> stats = co_await room->stats();
    if (!guard)
        co_return;
    for (const RtcTrackStats &s : stats) {
        if (s.local && s.kind == RtcTrackKind::Audio)
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("mediaStats localAudioTx=%1").arg(s.bytesSent));
        else if (!s.local && s.kind == RtcTrackKind::Audio)
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("mediaStats audio subscribed=%1 bytes=%2")
                                    .arg(s.subscribed ? "true" : "false").arg(s.bytesReceived));
        else if (!s.local && s.source != RtcTrackSource::ScreenShare)
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("mediaStats video subscribed=%1 bytes=%2 rendererTrack=%3")
                                    .arg(s.subscribed ? "true" : "false")
                                    .arg(s.bytesReceived)
                                    .arg(s.trackId));
    }
}

// --- failures and endings -------------------------------------------------------------------

void CallWindowModel::reportMediaFailed(const QString &reason)
{
    m_link.send(QStringLiteral("mediaFailed"), {{QStringLiteral("reason"), reason}});
    m_failTimer = m_clock.start(mediaFailedEndMs, this, [this, reason] {
        if (alive() && m_state.ui != CallUi::Ended)
            endLocally(reason);
    });
}

QCoro::Task<void> CallWindowModel::endLocally(QString reason)
{
    if (m_state.ui == CallUi::Ended || m_ending)
        co_return;
    m_ending = true;
    m_counter.reset();
    m_peerLeftTimer.reset();
    m_dropTimer.reset();
    m_state.lkReconnecting = false;
    QPointer<CallWindowModel> guard(this);
    co_await m_lk->leave();
    if (guard)
        co_await m_av.stopAudio();
    if (guard && m_args.isVideo())
        co_await m_av.stopVideo();
    if (!guard || !alive())
        co_return;
    m_state.endReason = reason;
    setUi(CallUi::Ended);
    m_closeTimer = m_clock.start(endedCloseMs, this, [this] { dismissEndedWindow(); });
}

QCoro::Task<void> CallWindowModel::dismissEndedWindow()
{
    m_av.shutdown();
    if (!alive() || !m_deps.closeSelf)
        co_return;
    const bool closed = co_await m_deps.closeSelf();
    if (!closed)
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("ended 关窗失败"));
}

QCoro::Task<void> CallWindowModel::switchLine()
{
    co_await m_switch->switchLine();
}

QCoro::Task<void> CallWindowModel::hangup()
{
    QVariantMap args;
    args.insert(QStringLiteral("durationSec"), m_state.seconds);
    co_await finishByUser(QStringLiteral("hangup"), args);
}

QCoro::Task<void> CallWindowModel::reject()
{
    co_await finishByUser(QStringLiteral("reject"), QVariantMap());
}

QCoro::Task<void> CallWindowModel::cancel()
{
    co_await finishByUser(QStringLiteral("cancel"), QVariantMap());
}

QCoro::Task<void> CallWindowModel::finishByUser(QString action, QVariantMap channelArgs)
{
    if (m_state.busy)
        co_return;
    m_state.busy = true;
    QPointer<CallWindowModel> guard(this);
    qv::log::line(qv::log::call(), kCallWindowModelTag, action + QStringLiteral(" 收尾开始"));
    const std::optional<MethodResult> answer = co_await m_link.sendAndWait(action, channelArgs, userEndChannelWaitMs);
    if (!guard)
        co_return;
    if (!answer || !answer->isSuccess())
        qv::log::line(qv::log::call(), kCallWindowModelTag, action + QStringLiteral(" 通道失败(忽略): ")
                                + (answer ? answer->errorCode() + u' ' + answer->errorMessage() : QStringLiteral("timeout")));
    // The media stop before the window goes: a closed window takes its engine with it.
    teardownMediaAfterHangup(action);
    if (alive() && m_deps.closeSelf) {
        const bool closed = co_await m_deps.closeSelf();
        if (!guard)
            co_return;
        if (!closed) {
            qv::log::line(qv::log::call(), kCallWindowModelTag, action + QStringLiteral(" 关窗失败"));
            if (alive()) {
                const QString why = action == u"cancel" ? callWindowModelText("call.cancelled")
                                                        : callWindowModelText("call.finished");
                auto ending = endLocally(why);
                co_await ending;
            }
        }
    }
    if (guard)
        m_state.busy = false;
}

QCoro::Task<void> CallWindowModel::teardownMediaAfterHangup(QString action)
{
    QPointer<CallWindowModel> guard(this);
    QPointer<LumivorAv> av(&m_av);
    co_await m_lk->leave();
    if (!guard || !av)
        co_return;
    LavReply step;
    if (action == u"hangup")
        step = co_await av->close(m_args.peerUid, avType());
    else if (action == u"reject")
        step = co_await av->reject(m_args.peerUid, avType());
    else
        step = co_await av->cancel(m_args.peerUid, avType());
    if (!av)
        co_return;
    if (step.error) {
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("媒体收尾忽略: ") + step.error->code + u' ' + step.error->message);
        co_return;
    }
    co_await av->shutdown();
}

// --- mute and camera ------------------------------------------------------------------------

QCoro::Task<void> CallWindowModel::toggleMute()
{
    if (m_state.ui != CallUi::Talking || m_muteBusy)
        co_return;
    m_muteBusy = true;
    const bool old = m_state.muted;
    m_state.muted = !old;
    if (m_state.muted)
        m_state.audioLevels = QList<double>(kMaxLevels, 0.04);
    emit changed();
    QPointer<CallWindowModel> guard(this);
    if (m_state.isLiveKit()) {
        co_await m_lk->setMicEnabled(!m_state.muted);
    } else {
        const LavReply r = co_await m_av.setMuted(m_state.muted);
        if (guard && (r.error || r.code != 0)) {
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("静音切换失败: ")
                                    + (r.error ? r.error->message : QString::number(r.code)));
            m_state.muted = old;
        }
    }
    if (!guard)
        co_return;
    m_muteBusy = false;
    emit changed();
}

QCoro::Task<void> CallWindowModel::toggleCamera()
{
    m_state.cameraOff = !m_state.cameraOff;
    emit changed();
    if (m_state.isLiveKit())
        co_await m_lk->setCameraEnabled(!m_state.cameraOff);
    else
        co_await m_av.setCameraOff(m_state.cameraOff);
}
