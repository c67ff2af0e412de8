/*
 * Drives one call through its CallUi states with coroutines that share m_data. start() opens the
 * channel and subscribes to the engine; from then on user actions, channel calls and engine events
 * move the call towards enterTalking() or endLocally(). The model can go away during any co_await,
 * so coroutines that use members afterwards test a QPointer to it first. mediaGeneration tells a
 * token fetch or a room join that a later join or engine teardown has overtaken it.
 */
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
    // A missing key arrives as an invalid variant, which toList() turns into an empty list; the
    // channel handlers read that as nothing announced.
    QStringList out;
    for (const QVariant &v : value.toList())
        out.append(v.toString());
    return out;
}

// Accepts both list types, because a QStringList stored in a QVariant keeps its own type id.
bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

} // namespace

// Text that parseObject() cannot turn into an object yields default arguments. Any direction other
// than "out" makes this window the callee.
CallWindowArgs CallWindowArgs::fromJsonText(const QString &jsonText)
{
    CallWindowArgs a;
    const std::optional<Json> json = qv::json::parseObject(jsonText);
    if (!json)
        return a;
    a.callId = qv::json::text(*json, {"callId"});
    a.isCaller = qv::json::text(*json, {"direction"}) == u"out";
    bool ok = false;
    // Read as text and then converted, so a value such as "abc" leaves ok false and gives 0
    // instead of failing the whole parse.
    const int type = qv::json::text(*json, {"voipType"}).toInt(&ok);
    a.voipType = ok ? type : 0;
    a.peerUid = qv::json::text(*json, {"peerUid"});
    a.peerName = qv::json::text(*json, {"peerName"});
    if (const auto caps = json->find("peerCaps"); caps != json->end() && caps->is_array())
        for (const Json &c : *caps)
            a.peerCaps.append(qv::json::toText(c));
    a.peerPrefer = qv::json::text(*json, {"peerPrefer"});
    const auto defer = json->find("deferAvLogin");
    // The type is tested before get<bool>() converts, so a string "true" or the number 1 counts as
    // not deferred.
    a.deferAvLogin = defer != json->end() && defer->is_boolean() && defer->get<bool>();
    return a;
}

// deps.engine is dereferenced without a test, so it must be set; without a clock the system one is
// used. Members are initialised in the order of their declaration, so args, deps and clock have to
// stay declared ahead of lk and link, which read them.
CallWindowData::CallWindowData(CallWindowArgs a, CallWindowDeps d)
    : args(std::move(a)), deps(std::move(d)), clock(deps.clock ? *deps.clock : CallClock::system()),
      av(*deps.engine), lk(std::make_unique<LiveKitCall>(deps.rooms)), link(args.callId, clock)
{
}

CallWindowData::~CallWindowData() = default;

CallWindowModel::CallWindowModel(CallWindowArgs args, Deps deps, QObject *parent)
    : QObject(parent), m_data(std::move(args), std::move(deps))
{
    // CallWindowSteps is a private base, so the conversion works here but not in the helpers; they
    // get the reference and through it just the steps that interface declares.
    CallWindowSteps &steps = *this;
    m_switch = std::make_unique<CallLineSwitch>(m_data, steps);
    m_lkWatch = std::make_unique<CallLiveKitWatch>(m_data, steps);
    m_data.state.ui = m_data.args.isCaller ? CallUi::Outgoing : CallUi::Incoming;
}

CallWindowModel::~CallWindowModel()
{
    // Raised before the timers and the room go, so that anything that still runs during the
    // teardown can see it.
    m_data.disposed = true;
    m_counter.reset();
    m_data.peerLeftTimer.reset();
    m_data.dropTimer.reset();
    m_statsTimer.reset();
    m_failTimer.reset();
    m_closeTimer.reset();
    // Qt drops connections to this object by itself in ~QObject, after the members are gone; until
    // then an engine signal could run a handler on destroyed state.
    for (const auto &c : m_avSubscriptions)
        disconnect(c);
    m_data.lk.reset(); // leaves the room
}

void CallWindowModel::setUi(CallUi ui)
{
    m_data.state.ui = ui;
    emit changed();
}

// Takes a string key, not finished text; an empty key clears the notice.
void CallWindowModel::setNotice(const QString &key)
{
    m_data.state.notice = key.isEmpty() ? QString() : AppStrings::s(key);
    emit changed();
}

bool CallWindowModel::canSwitchLine() const
{
    return m_data.state.ui == CallUi::Talking && m_data.args.peerCaps.contains(CallMediaMode::kLiveKit);
}

// --- start and the window channel ---------------------------------------------------------

void CallWindowModel::start()
{
    // The handler holds a QPointer instead of this, so a channel call that outlives the model is
    // dropped.
    QPointer<CallWindowModel> self(this);
    m_data.link.bind([self](const MethodCall &call) {
        if (self && self->alive())
            self->onChannelCall(call);
    });
    // Has to follow bind(): without a channel the call returns a missing-channel result and the
    // peer's capabilities are not learned. It is not awaited, so start() goes on while the answer
    // is outstanding.
    sayHello();
    // These callbacks capture this bare. That holds because the destructor resets lk, their owner,
    // while m_lkWatch still exists.
    m_data.lk->onReconnecting = [this] { m_lkWatch->onReconnecting(); };
    m_data.lk->onReconnected = [this] { m_lkWatch->onReconnected(); };
    m_data.lk->onDisconnected = [this] { m_lkWatch->onDisconnected(); };
    m_data.lk->onRemoteLeft = [this] { m_lkWatch->onRemoteLeft(); };
    connect(m_data.lk.get(), &LiveKitCall::changed, this, [this] { m_lkWatch->onChanged(); });

    m_data.av.ensureHandler();
    // Subscribed before bootEngine() below, so that the login event finds its listener.
    m_avSubscriptions.append(connect(&m_data.av, &LumivorAv::event, this, &CallWindowModel::onAvEvent));
    // Voice calls collect levels for the waveform. The list is a sliding window of kMaxLevels
    // entries: a 33rd level pushes out the oldest, and the newest stands last.
    if (!m_data.args.isVideo())
        m_avSubscriptions.append(connect(&m_data.av, &LumivorAv::audioLevel, this, [this](double level) {
            if (m_data.state.ui != CallUi::Talking)
                return;
            m_data.state.audioLevels.append(level);
            while (m_data.state.audioLevels.size() > kMaxLevels)
                m_data.state.audioLevels.removeFirst();
            emit changed();
        }));
    m_avSubscriptions.append(connect(&m_data.av, &LumivorAv::videoSize, this, [this](int w, int h) {
        m_data.state.remoteVideoSize = QSize(w, h);
        emit changed();
    }));
    // A caller boots the engine at once whatever the flag says; a callee with deferAvLogin stays
    // logged out until accept() boots it.
    if (m_data.args.isCaller || !m_data.args.deferAvLogin)
        bootEngine();
}

// Asks the main window what it knows of the peer. A failed reply, or one without a filled peerCaps
// list, leaves the start arguments as they are; peerPrefer is taken over only together with such a
// list.
QCoro::Task<void> CallWindowModel::sayHello()
{
    QPointer<CallWindowModel> guard(this);
    const MethodResult reply = co_await m_data.link.call(QStringLiteral("hello"));
    if (!guard || !alive() || !reply.isSuccess())
        co_return;
    const QVariantMap map = reply.value().toMap();
    const QStringList caps = stringList(map.value(QStringLiteral("peerCaps")));
    if (isList(map.value(QStringLiteral("peerCaps"))) && !caps.isEmpty()) {
        m_data.args.peerCaps = caps;
        if (map.contains(QStringLiteral("peerPrefer")))
            m_data.args.peerPrefer = map.value(QStringLiteral("peerPrefer")).toString();
        emit changed();
    }
}

// Dispatches what the main window sends. An unknown method has no effect here, and the link
// answers success either way.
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
        // An empty list means nothing new, not a peer without capabilities, so the known ones stay
        // and the preference with them.
        if (!caps.isEmpty()) {
            m_data.args.peerCaps = caps;
            if (args.contains(QStringLiteral("prefer")))
                m_data.args.peerPrefer = args.value(QStringLiteral("prefer")).toString();
            emit changed();
        }
        // The callee warms LiveKit up while it is still ringing, so that accept() may find a token
        // ready. The stored list is tested, so this also runs when the message itself brought no
        // capabilities.
        if (!m_data.args.isCaller && m_data.args.peerCaps.contains(CallMediaMode::kLiveKit))
            prewarmLiveKit();
    } else if (call.method == u"mode") {
        const QStringList caps = stringList(args.value(QStringLiteral("caps")));
        // Stored before the switch reacts, so that onPeerMode() runs with the list that came with
        // the mode.
        if (!caps.isEmpty())
            m_data.args.peerCaps = caps;
        m_switch->onPeerMode(args.value(QStringLiteral("mode")).toString());
    }
}

// --- the engine line ------------------------------------------------------------------------

QCoro::Task<void> CallWindowModel::bootEngine()
{
    // Set before the first suspension, so that accept() during the login does not boot the engine
    // a second time.
    m_data.state.engineBooted = true;
    QPointer<CallWindowModel> guard(this);
    if (!m_data.deps.user) {
        co_await endLocally(callWindowModelText("call.notLoggedIn"));
        co_return;
    }
    // Each boot gets a new latch, and it must exist before login(): onAvEvent() completes whatever
    // latch is stored, and a login event without one would leave the wait below to time out.
    delete m_data.avLogin;
    m_data.avLogin = new CallLatch(this);
    QPointer<CallLatch> latch = m_data.avLogin;
    m_data.av.configure(m_data.deps.mediaHost);
    m_data.av.login(ownUid());
    const bool loggedIn = co_await waitForLatch(m_data.clock, latch, m_data.timings.loginWaitMs);
    if (!guard || !alive())
        co_return;
    if (!loggedIn) {
        // A timeout is a failure only while the call depends on the engine. It is passed over if
        // the login came through after all, if the call runs on LiveKit, or while a switch to the
        // engine is under way.
        if (!m_data.state.engineLoggedIn && m_data.state.mode != CallMediaMode::kLiveKit && m_data.state.switchTarget != CallMediaMode::kLumivorAv)
            reportMediaFailed(callWindowModelText("call.avTimeout"));
        co_return;
    }
    // The caller's request goes out after login, and the state is tested again because the call
    // may have ended or moved to LiveKit during the wait.
    if (m_data.args.isCaller && m_data.state.ui != CallUi::Ended && m_data.state.mode != CallMediaMode::kLiveKit) {
        m_data.av.request(m_data.args.peerUid, avType());
        prewarmLiveKit();
    }
}

void CallWindowModel::onAvEvent(const LavEvent &event)
{
    if (!alive())
        return;
    // Engine events count while the engine carries the call or is being switched to. Otherwise a
    // hang-up event from an engine line that is being torn down would end a call that goes on over
    // LiveKit.
    if (m_data.state.mode == CallMediaMode::kLiveKit && m_data.state.switchTarget != CallMediaMode::kLumivorAv)
        return;
    if (m_data.state.switchTarget == CallMediaMode::kLiveKit)
        return;
    switch (event.eventId) {
    case 23:
        m_data.state.engineLoggedIn = true;
        if (m_data.avLogin)
            m_data.avLogin->complete();
        break;
    case 7:
    case 8:
        // The same events have three effects: they complete a switch to the engine, start the
        // tracks again in a call already talking, or begin the talking phase.
        if (m_data.state.switching && m_data.state.switchTarget == CallMediaMode::kLumivorAv)
            m_switch->completeSwitchToLumivorAv();
        else if (m_data.state.ui == CallUi::Talking)
            startLumivorAvTracks();
        else
            enterTalking();
        break;
    case 10:
    case 11:
        // During a switch the refusal concerns the new line, so the call goes back to its original
        // mode instead of ending. The two groups of cases below follow the same rule.
        if (m_data.state.switching)
            m_switch->revertToOriginalMode(true);
        else
            endLocally(callWindowModelText("call.peerRejected"));
        break;
    case 4:
    case 5:
        if (m_data.state.switching)
            m_switch->revertToOriginalMode(true);
        else
            endLocally(callWindowModelText("call.peerCancelled"));
        break;
    case 15:
    case 18:
        if (m_data.state.switching) {
            m_switch->revertToOriginalMode(true);
        } else {
            // The duration lets the main window keep the call's record should the peer's never come.
            m_data.link.send(QStringLiteral("peerEnded"), {{QStringLiteral("durationSec"), m_data.state.seconds}});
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
    // Audio is started first and its failure does not stop the call: the user gets a notice, and a
    // video call still tries its video.
    const LavReply audio = co_await m_data.av.startAudio();
    if (!guard || !alive())
        co_return;
    // Failure comes in two forms, an error object or a reply with a non-zero code.
    const bool micFailed = audio.error || audio.code != 0;
    if (micFailed) {
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("音频启动失败: ")
                                + (audio.error ? audio.error->code + u' ' + audio.error->message
                                               : QString::number(audio.code)));
        setNotice(QStringLiteral("call.micUnavailable"));
    }
    if (!m_data.args.isVideo())
        co_return;
    const LavVideoReply video = co_await m_data.av.startVideo();
    if (!guard || !alive())
        co_return;
    if (video.error) {
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("视频启动失败: ") + video.error->code + u' ' + video.error->message);
        // "Audio only" would be untrue without a microphone: its notice stays.
        if (!micFailed)
            setNotice(QStringLiteral("call.camUnavailable"));
        co_return;
    }
    m_data.state.remoteTextureId = video.remoteTextureId;
    m_data.state.localTextureId = video.localTextureId;
    emit changed();
}

QCoro::Task<void> CallWindowModel::teardownLumivorAv()
{
    // A fetchToken() or joinLiveKit() that is suspended now will find its saved number out of date
    // and return false.
    ++m_data.mediaGeneration;
    // Cleared ahead of the awaits, so that nobody takes the engine for usable while it is being
    // stopped.
    m_data.state.engineLoggedIn = false;
    QPointer<CallWindowModel> guard(this);
    // Media stop first and the engine shuts down last; the guard is tested between the steps
    // because the model can go during each of them.
    co_await m_data.av.stopAudio();
    if (guard && m_data.args.isVideo())
        co_await m_data.av.stopVideo();
    if (guard)
        co_await m_data.av.shutdown();
    if (!guard)
        co_return;
    // -1 marks that there is no texture; the page tests for ids of 0 or more before it shows
    // engine video.
    m_data.state.remoteTextureId = -1;
    m_data.state.localTextureId = -1;
    emit changed();
}

// --- LiveKit --------------------------------------------------------------------------------

QCoro::Task<bool> CallWindowModel::fetchToken()
{
    if (!m_data.deps.callToken || !m_data.deps.user)
        co_return false;
    QPointer<CallWindowModel> guard(this);
    // Copied before the request goes out. If it is 3 here and a teardown makes it 4 before the
    // answer comes, the token is dropped, as it is when the call has ended meanwhile. The stored
    // token and address are then left untouched.
    const int generation = m_data.mediaGeneration;
    const std::optional<CallToken> token =
        co_await m_data.deps.callToken(m_data.deps.user->nickname, m_data.args.peerUid, m_data.deps.user->uid, m_data.args.isVideo());
    if (!guard || !alive() || generation != m_data.mediaGeneration || m_data.state.ui == CallUi::Ended || !token)
        co_return false;
    m_lkToken = token->token;
    m_lkUrl = token->wsUrl;
    co_return true;
}

// Fetches a token and warms up the connection ahead of a possible join. m_lkPrewarming keeps a
// second run out and makes joinLiveKit() wait, so it has to be lowered on each path that leaves a
// living model, a failed fetch included.
QCoro::Task<void> CallWindowModel::prewarmLiveKit()
{
    if (m_lkPrewarming || m_data.lk->connected())
        co_return;
    if (!m_data.deps.user || buildCallRoomName(ownUid(), m_data.args.peerUid).isEmpty())
        co_return;
    m_lkPrewarming = true;
    QPointer<CallWindowModel> guard(this);
    const bool fetched = co_await fetchToken();
    if (!guard)
        co_return;
    if (fetched && alive())
        co_await m_data.lk->warmup(m_lkToken, m_lkUrl);
    if (guard)
        m_lkPrewarming = false;
}

// Enters the call's room; true means that the join succeeded and is still wanted. On false the
// caller of this step has to carry on over the engine or give up.
QCoro::Task<bool> CallWindowModel::joinLiveKit()
{
    if (!m_data.deps.user || buildCallRoomName(ownUid(), m_data.args.peerUid).isEmpty())
        co_return false;
    // Claims a new generation. From 2 this join runs as 3; a second join or an engine teardown
    // makes it 4, and this one returns false. A prewarm still fetching its token is overtaken too,
    // so its token is discarded and fetched again below.
    const int generation = ++m_data.mediaGeneration;
    QPointer<CallWindowModel> guard(this);
    // Gives a running prewarm a limited time to finish. With 20 steps of 100 ms, for instance, the
    // join would go ahead after about two seconds even if the prewarm still hangs.
    for (int step = 0; m_lkPrewarming && step < m_data.timings.prewarmPollSteps; ++step) {
        co_await sleepOn(m_data.clock, m_data.timings.prewarmPollMs);
        if (!guard)
            co_return false;
    }
    if (!guard || !alive() || generation != m_data.mediaGeneration)
        co_return false;
    // A token left by the prewarm is used as it is; a new one is fetched when either half is
    // missing.
    if (m_lkToken.isEmpty() || m_lkUrl.isEmpty()) {
        const bool fetched = co_await fetchToken();
        if (!guard || !fetched)
            co_return false;
    }
    const bool joined = co_await m_data.lk->join(m_lkToken, m_data.args.isVideo(), m_lkUrl);
    if (!guard)
        co_return false;
    // Overtaken while joining: a room that was entered is left again, or the window would stay in
    // it although its caller is told that the join failed.
    if (!alive() || generation != m_data.mediaGeneration) {
        if (joined)
            m_data.lk->leave();
        co_return false;
    }
    co_return joined;
}

// --- answering and talking ------------------------------------------------------------------

QCoro::Task<void> CallWindowModel::accept()
{
    if (m_data.state.busy)
        co_return;
    // Shared with finishByUser(), so accepting and ending by the user exclude each other. Each way
    // out with a living model has to clear it, or the buttons would stay without effect.
    m_data.state.busy = true;
    QPointer<CallWindowModel> guard(this);
    setUi(CallUi::Connecting);
    m_data.link.send(QStringLiteral("answering"));
    // Makes up for the login that start() put off. It runs beside the LiveKit attempt, so the
    // fallback gets ready in the meantime.
    if (m_data.args.deferAvLogin && !m_data.state.engineBooted)
        bootEngine();
    const QString answer = chooseAnswerMode(m_data.args.peerCaps, m_data.args.peerPrefer);
    if (answer == CallMediaMode::kLiveKit) {
        const bool joined = co_await joinLiveKit();
        if (!guard)
            co_return;
        if (!alive() || m_data.state.ui == CallUi::Ended) {
            m_data.state.busy = false;
            co_return;
        }
        if (joined) {
            // Set before teardownLumivorAv(), so that onAvEvent() ignores events the engine raises
            // while it is stopped, and a login timeout in bootEngine() is not reported.
            m_data.state.mode = CallMediaMode::kLiveKit;
            m_data.link.send(QStringLiteral("pick"),
                 {{QStringLiteral("mode"), CallMediaMode::kLiveKit}, {QStringLiteral("caps"), CallMediaMode::ownCaps()}});
            co_await teardownLumivorAv();
            if (!guard)
                co_return;
            co_await enterTalking();
            if (guard)
                m_data.state.busy = false;
            co_return;
        }
        qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("LiveKit 进房失败，回落 LumivorAV 接听"));
    }
    // Reached when the engine was chosen or when the LiveKit join failed. bootEngine() may be
    // waiting on the same latch.
    if (!m_data.state.engineLoggedIn) {
        co_await waitForLatch(m_data.clock, m_data.avLogin, m_data.timings.loginWaitMs);
        if (!guard)
            co_return;
        // The flag decides, not the result of the wait, so a login noted by onAvEvent() counts
        // however the wait ended.
        if (!m_data.state.engineLoggedIn) {
            m_data.state.busy = false;
            reportMediaFailed(callWindowModelText("call.avTimeout"));
            co_return;
        }
    }
    const LavReply reply = co_await m_data.av.accept(m_data.args.peerUid, avType());
    if (!guard)
        co_return;
    m_data.state.busy = false;
    // A call that ended while the engine was accepting, or a reply of -4, stops here with neither
    // a failure report nor a move to talking. This test must come before the one for non-zero
    // codes.
    if (!alive() || m_data.state.ui == CallUi::Ended || reply.code == -4)
        co_return;
    if (reply.error || reply.code != 0) {
        reportMediaFailed(AppStrings::f(QStringLiteral("call.acceptFailed"), {{QStringLiteral("code"), QString::number(reply.code)}}));
        co_return;
    }
    co_await enterTalking();
}

QCoro::Task<void> CallWindowModel::enterTalking()
{
    // accept() and an engine event can both get here for the same call. The first sets Talking
    // before it suspends, so the second returns and no second counter starts.
    if (m_data.state.ui == CallUi::Talking)
        co_return;
    setUi(CallUi::Talking);
    QPointer<CallWindowModel> guard(this);
    if (m_data.state.isLiveKit()) {
        if (m_data.args.isVideo())
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("LiveKit 视频通话进入 talking，远端视频轨: ")
                                    + (m_data.lk->remoteVideoTrack().isEmpty() ? QStringLiteral("未到（等待订阅）")
                                                                          : QStringLiteral("已就绪")));
        // The state is tested again when the timer fires, because the call may have ended or
        // changed line by then.
        m_statsTimer = m_data.clock.start(m_data.timings.statsDelayMs, this, [this] {
            if (alive() && m_data.state.ui == CallUi::Talking && m_data.state.isLiveKit())
                logMediaStats();
        });
    } else {
        // The engine carries the call now, so LiveKit is left. This is not awaited, and the tracks
        // start without waiting for it.
        m_data.lk->leave();
        co_await startLumivorAvTracks();
        if (!guard || !alive())
            co_return;
    }
    // Counting starts after the engine's tracks have been tried, so their setup is not part of the
    // duration. Each 1000 ms tick adds one; hangup() and the "peerEnded" message send this number.
    m_data.state.seconds = 0;
    m_counter = m_data.clock.start(1000, this, [this] {
        ++m_data.state.seconds;
        emit changed();
    }, true);
    m_data.link.send(QStringLiteral("accepted"));
}

QCoro::Task<void> CallWindowModel::logMediaStats()
{
    RtcRoom *room = m_data.lk->room();
    if (!room)
        co_return;
    // Guards the room, not the model, since the room can go while stats() is pending. Nothing
    // after the wait uses a member of the model.
    QPointer<RtcRoom> guard(room);
    const QList<RtcTrackStats> stats = co_await room->stats();
    if (!guard)
        co_return;
    // Local video and the picture of a remote screen share match no branch and are not logged.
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
    // Tells the main window and leaves it mediaFailedEndMs to close the call over the channel; if
    // the call has not ended by then, it ends here with the same reason. A further report replaces
    // the timer and so starts the delay afresh.
    m_data.link.send(QStringLiteral("mediaFailed"), {{QStringLiteral("reason"), reason}});
    m_failTimer = m_data.clock.start(m_data.timings.mediaFailedEndMs, this, [this, reason] {
        if (alive() && m_data.state.ui != CallUi::Ended)
            endLocally(reason);
    });
}

QCoro::Task<void> CallWindowModel::endLocally(QString reason)
{
    // ui becomes Ended only after the awaits below, so m_ending covers the time until then: a
    // second close, rejection or timeout returns here, and the first reason stands.
    if (m_data.state.ui == CallUi::Ended || m_ending)
        co_return;
    m_ending = true;
    // Stopped before the first await, so that the duration freezes and neither of the two timers
    // acts while the media shut down.
    m_counter.reset();
    m_data.peerLeftTimer.reset();
    m_data.dropTimer.reset();
    m_data.state.lkReconnecting = false;
    QPointer<CallWindowModel> guard(this);
    co_await m_data.lk->leave();
    if (guard)
        co_await m_data.av.stopAudio();
    if (guard && m_data.args.isVideo())
        co_await m_data.av.stopVideo();
    if (!guard || !alive())
        co_return;
    // Must be set before setUi() announces the change, because the page shows endReason in the
    // Ended state.
    m_data.state.endReason = reason;
    setUi(CallUi::Ended);
    m_closeTimer = m_data.clock.start(m_data.timings.endedCloseMs, this, [this] { dismissEndedWindow(); });
}

// Reached from the close timer and from the page's close button. The engine is shut down in either
// case; without closeSelf the window itself stays, and a failed close is just logged.
QCoro::Task<void> CallWindowModel::dismissEndedWindow()
{
    m_data.av.shutdown();
    if (!alive() || !m_data.deps.closeSelf)
        co_return;
    const bool closed = co_await m_data.deps.closeSelf();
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
    args.insert(QStringLiteral("durationSec"), m_data.state.seconds);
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

// Shared ending of hangup, reject and cancel: report, stop the media, close the window. If the
// main window fails or stays silent for userEndChannelWaitMs, that is logged and the ending goes
// on, so the user can leave without its answer.
QCoro::Task<void> CallWindowModel::finishByUser(QString action, QVariantMap channelArgs)
{
    if (m_data.state.busy)
        co_return;
    m_data.state.busy = true;
    QPointer<CallWindowModel> guard(this);
    qv::log::line(qv::log::call(), kCallWindowModelTag, action + QStringLiteral(" 收尾开始"));
    const std::optional<MethodResult> answer = co_await m_data.link.sendAndWait(action, channelArgs, m_data.timings.userEndChannelWaitMs);
    if (!guard)
        co_return;
    if (!answer || !answer->isSuccess())
        qv::log::line(qv::log::call(), kCallWindowModelTag, action + QStringLiteral(" 通道失败(忽略): ")
                                + (answer ? answer->errorCode() + u' ' + answer->errorMessage() : QStringLiteral("timeout")));
    // The media stop before the window goes: a closed window takes its engine with it.
    teardownMediaAfterHangup(action);
    if (alive() && m_data.deps.closeSelf) {
        const bool closed = co_await m_data.deps.closeSelf();
        if (!guard)
            co_return;
        // The window is still there, so it changes to the Ended state, which shows a reason and
        // sets its own timer to close.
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
        m_data.state.busy = false;
}

QCoro::Task<void> CallWindowModel::teardownMediaAfterHangup(QString action)
{
    QPointer<CallWindowModel> guard(this);
    // The model does not own the engine, so the engine has its own guard. After the closing call
    // below only av and local data are used, which lets shutdown() run even if the model went with
    // its window.
    QPointer<LumivorAv> av(&m_data.av);
    co_await m_data.lk->leave();
    if (!guard || !av)
        co_return;
    LavReply step;
    // The engine has a separate call for each ending; any action other than hangup and reject is
    // treated as cancel.
    if (action == u"hangup")
        step = co_await av->close(m_data.args.peerUid, avType());
    else if (action == u"reject")
        step = co_await av->reject(m_data.args.peerUid, avType());
    else
        step = co_await av->cancel(m_data.args.peerUid, avType());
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
    if (m_data.state.ui != CallUi::Talking || m_muteBusy)
        co_return;
    // Keeps a second press out while the first is pending; otherwise a late rollback to old could
    // overwrite the newer choice.
    m_muteBusy = true;
    const bool old = m_data.state.muted;
    // Shown at once, before the line confirms it; a failure on the engine line restores old
    // further down.
    m_data.state.muted = !old;
    // Flattens the waveform in one step by filling all 32 places with 0.04, instead of letting old
    // levels slide out.
    if (m_data.state.muted)
        m_data.state.audioLevels = QList<double>(kMaxLevels, 0.04);
    emit changed();
    QPointer<CallWindowModel> guard(this);
    if (m_data.state.isLiveKit()) {
        co_await m_data.lk->setMicEnabled(!m_data.state.muted);
    } else {
        const LavReply r = co_await m_data.av.setMuted(m_data.state.muted);
        if (guard && (r.error || r.code != 0)) {
            qv::log::line(qv::log::call(), kCallWindowModelTag, QStringLiteral("静音切换失败: ")
                                    + (r.error ? r.error->message : QString::number(r.code)));
            m_data.state.muted = old;
        }
    }
    if (!guard)
        co_return;
    m_muteBusy = false;
    emit changed();
}

QCoro::Task<void> CallWindowModel::toggleCamera()
{
    // The state flips first and is then sent as an absolute value. LiveKit takes "enabled" and the
    // engine takes "off", hence the negation in one branch.
    m_data.state.cameraOff = !m_data.state.cameraOff;
    emit changed();
    if (m_data.state.isLiveKit())
        co_await m_data.lk->setCameraEnabled(!m_data.state.cameraOff);
    else
        co_await m_data.av.setCameraOff(m_data.state.cameraOff);
}
