/*
 * Runs one call at a time as a state machine. startCall() or a peer's invite leads out of Idle;
 * after that the peer's signals, the actions of the call window, the ring timer and the loss of
 * the window drive the phase, and endLocal() leads back to Idle. An ending reads the call's state
 * first (signal, record, window close) and calls endLocal() last, because that clears the peer and
 * drops the channel. Code that awaits keeps a copy of the call id and compares it afterwards,
 * since another call may have begun meanwhile.
 */
#include "app/call/call_controller.h"

#include "app/call/call_window_closer.h"
#include "app/core/json/json.h"
#include "app/core/l10n/app_strings.h"
#include "platform/log.h"
#include "platform/window_channel.h"

#include <QUuid>
#include <QVariantMap>

namespace {

constexpr auto kTag = u"[Call] ";

QString text(const char *key)
{
    return AppStrings::s(QString::fromLatin1(key));
}

QVariantMap argsOf(const MethodCall &call)
{
    // Arguments that are not a map read as an empty one, so a missing text becomes "" and a
    // missing number 0.
    return call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
}

} // namespace

CallController::CallController(CallPort &session, CallWindowHost &windows, CallClock &clock, QObject *parent)
    : QObject(parent), m_session(session), m_windows(windows), m_clock(clock)
{
}

CallController::~CallController()
{
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

void CallController::setPhase(CallPhase phase)
{
    // Stored before the signal, so that slots of changed() read the new phase.
    m_phase = phase;
    emit changed();
}

// --- starting and ringing -----------------------------------------------------------------

QCoro::Task<bool> CallController::startCall(QString peerName, QString peerUid, int voipType)
{
    if (m_phase != CallPhase::Idle)
        co_return false;
    if (m_session.ownUid().isEmpty())
        co_return false;
    if (!m_session.imOnline()) {
        qv::log::line(qv::log::call(), kTag, QStringLiteral("IM 未连接，放弃发铃"));
        reset();
        co_return false;
    }
    // Any value but 1 means voice. This must be set before code() is used, which picks the signal
    // by it: 31 for a voice invite, 17 for a video one.
    m_voipType = voipType == 1 ? 1 : 0;
    m_peerUid = peerUid;
    m_peerName = peerName;
    m_callId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_calling = true;
    const QString callId = m_callId;
    setPhase(CallPhase::Outgoing);

    const int sent = m_session.sendRaw(m_session.ownUid(), m_peerUid, code(CallTypeu::kVoiceInvite, CallTypeu::kVideoInvite));
    if (sent != 0) {
        qv::log::line(qv::log::call(), kTag, QStringLiteral("发铃失败 code=%1").arg(sent));
        reset();
        co_return false;
    }
    // Goes after the invite: a receiver running this code drops negotiation while Idle and takes
    // an offer only while Incoming.
    sendCaps(CallCapsMessage::offer());

    QPointer<CallController> guard(this);
    co_await openCallWindow(QStringLiteral("out"));
    if (!guard)
        co_return false;
    // The call may have been answered or ended, or replaced by another, while the window opened;
    // only one that still rings gets the time-out.
    if (m_callId == callId && m_phase == CallPhase::Outgoing)
        startRingTimer(true);
    co_return true;
}

void CallController::startRingTimer(bool caller)
{
    // The timer keeps the id of its own call, so a late run cannot end another one.
    const QString callId = m_callId;
    m_ringTimer = m_clock.start(ringTimeoutMs, this, [this, caller, callId] {
        if (m_callId != callId)
            return;
        if (caller) {
            if (m_phase != CallPhase::Outgoing)
                return;
            // The caller's time-out tells the peer and sends a "missed" record. The callee's,
            // below, sends nothing and only stores one locally.
            sendSignal(code(CallTypeu::kVoiceCancel, CallTypeu::kVideoCancel));
            sendRecord(VoipRecordMeta::Missed);
            closeWindow(text("call.peerNoAnswer"));
            endLocal();
        } else {
            if (m_phase != CallPhase::Incoming)
                return;
            closeWindow(text("call.missed"));
            m_session.recordVoipLocally(VoipRecordMeta{m_voipType, VoipRecordMeta::Missed, 0}, m_peerUid);
            endLocal();
        }
    });
}

// --- signals from the peer ------------------------------------------------------------------

void CallController::handleSignal(const QString &content, const QString &fromUid, int typeu)
{
    using namespace CallTypeu;
    if (typeu == kReserved)
        return;
    if (typeu == kVoiceInvite || typeu == kVideoInvite) {
        // A second invite is refused whoever sends it. sendSignal() and code() would use the
        // current call's peer and kind, so the sender is named and the kind taken from the invite:
        // a video invite (17) during a voice call gets 20, not 34.
        if (m_phase != CallPhase::Idle) {
            // Busy: the invite's own kind of reject; the current call is untouched.
            sendSignalTo(typeu == kVideoInvite ? kVideoReject : kVoiceReject, fromUid);
            return;
        }
        m_voipType = typeu == kVideoInvite ? 1 : 0;
        m_peerUid = fromUid;
        m_peerName = lookupName(fromUid);
        m_callId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        setPhase(CallPhase::Incoming);
        // Not awaited: QCoro tasks start at once and this one never suspends, so the window and
        // its channel exist before the ring timer starts.
        openCallWindow(QStringLiteral("in"));
        startRingTimer(false);
        return;
    }
    // Has to come before the Idle check: the window's "peerEnded" has already ended the call here,
    // so the awaited end signal arrives in Idle.
    if ((typeu == kVoiceEnd || typeu == kVideoEnd) && m_pendingPeerEnd && m_pendingPeerEnd->peerUid == fromUid)
        m_pendingPeerEnd.reset(); // the peer hung up and keeps the record
    if (m_phase == CallPhase::Idle || fromUid != m_peerUid)
        return;
    switch (typeu) {
    case kVoiceCancel:
    case kVideoCancel:
        // Counts only while ringing; a cancel that crosses with the answer leaves the call
        // running.
        if (m_phase == CallPhase::Incoming) {
            closeWindow(text("call.peerCancelled"));
            endLocal();
        }
        break;
    case kVoiceAccept:
    case kVideoAccept:
        if (m_phase == CallPhase::Outgoing) {
            m_ringTimer.reset();
            setPhase(CallPhase::Talking);
        }
        break;
    case kVoiceReject:
    case kVideoReject:
        if (m_phase == CallPhase::Outgoing) {
            // This side called: the record is its own (an outgoing "declined").
            m_session.recordOwnVoipLocally(VoipRecordMeta{m_voipType, VoipRecordMeta::Rejected, 0}, m_peerUid);
            closeWindow(text("call.peerRejected"));
            endLocal();
        }
        break;
    case kVoiceEnd:
    case kVideoEnd:
        // Valid in every phase but Idle. No record is made here, because the side that hangs up
        // sends it.
        closeWindow(text("call.ended"));
        endLocal();
        break;
    case kNegotiation:
        if (const auto message = CallCapsMessage::tryParse(content))
            onCapsMessage(*message);
        break;
    default:
        break;
    }
}

void CallController::onCapsMessage(const CallCapsMessage &message)
{
    if (message.op == u"caps") {
        // The caller's offer while ringing here, or the callee's own list once
        // it answered (so that both windows offer the same line switch).
        const bool offer = m_phase == CallPhase::Incoming;
        // Talking is included because the callee sends its list only after answering, when this
        // side may have moved on already. m_calling keeps a callee from taking such a list during
        // the talk.
        const bool answer = m_calling && (m_phase == CallPhase::Outgoing || m_phase == CallPhase::Talking);
        if (!offer && !answer)
            return;
        m_peerCaps = message.caps;
        m_peerPrefer = message.prefer;
        callWindow(QStringLiteral("caps"), {{QStringLiteral("caps"), m_peerCaps}, {QStringLiteral("prefer"), m_peerPrefer}});
    } else if (message.op == u"pick") {
        if ((m_phase != CallPhase::Outgoing && m_phase != CallPhase::Talking) || !CallMediaMode::isValid(message.mode))
            return;
        m_peerCaps = message.caps;
        callWindow(QStringLiteral("mode"), {{QStringLiteral("mode"), message.mode}, {QStringLiteral("caps"), m_peerCaps}});
    } else if (message.op == u"switch") {
        if (m_phase != CallPhase::Talking || !CallMediaMode::isValid(message.mode))
            return;
        // A switch changes the line alone; the peer's list stays as last received.
        callWindow(QStringLiteral("mode"), {{QStringLiteral("mode"), message.mode}, {QStringLiteral("caps"), m_peerCaps}});
    }
}

void CallController::handledOnOtherDevice(const QString &peerUid, int typeu)
{
    // Only a call still ringing here can be taken over. Nothing is sent or recorded, and any type
    // but kAnswering is shown as a rejection.
    if (m_phase != CallPhase::Incoming || peerUid != m_peerUid)
        return;
    closeWindow(typeu == CallTypeu::kAnswering ? text("call.answeredOnOtherDevice") : text("call.rejectedOnOtherDevice"));
    endLocal();
}

// --- sending --------------------------------------------------------------------------------

void CallController::sendSignal(int typeu)
{
    sendSignalTo(typeu, m_peerUid);
}

void CallController::sendSignalTo(int typeu, const QString &toUid)
{
    const QString own = m_session.ownUid();
    // Without a signed-in user or a receiver nothing is sent. A failed send is only logged, so
    // callers go on ending the call either way.
    if (own.isEmpty() || toUid.isEmpty())
        return;
    const int sent = m_session.sendRaw(own, toUid, typeu);
    if (sent != 0)
        qv::log::line(qv::log::call(), kTag, QStringLiteral("signal typeu=%1 not sent code=%2").arg(typeu).arg(sent));
}

QCoro::Task<void> CallController::sendRecord(int recordType, qint64 durationSec)
{
    if (m_peerUid.isEmpty())
        co_return;
    // Copied before the await: callers such as the ring time-out do not wait for this task and
    // call endLocal() right after, which clears m_peerUid.
    const QString peer = m_peerUid;
    const VoipRecordMeta meta{m_voipType, recordType, durationSec};
    co_await m_session.sendVoipRecordMessage(peer, meta);
}

void CallController::sendCaps(const CallCapsMessage &message)
{
    if (m_peerUid.isEmpty())
        return;
    const int sent = m_session.sendRaw(message.encode(), m_peerUid, CallTypeu::kNegotiation);
    if (sent != 0)
        qv::log::line(qv::log::call(), kTag, QStringLiteral("caps op=%1 not sent code=%2").arg(message.op).arg(sent));
}

QString CallController::lookupName(const QString &uid) const
{
    return m_session.friendName(uid).value_or(uid);
}

// --- the call window ------------------------------------------------------------------------

QCoro::Task<void> CallController::openCallWindow(QString direction)
{
    Json args = Json::object();
    args["route"] = "call";
    args["callId"] = qv::json::utf8(m_callId);
    args["direction"] = qv::json::utf8(direction);
    args["voipType"] = m_voipType;
    args["peerUid"] = qv::json::utf8(m_peerUid);
    args["peerName"] = qv::json::utf8(m_peerName);
    // The offer follows the invite, so this list is normally still empty for an incoming call; the
    // window gets it later by the "caps" call or by asking with "hello".
    Json caps = Json::array();
    for (const QString &c : m_peerCaps)
        caps.push_back(qv::json::utf8(c));
    args["peerCaps"] = caps;
    args["peerPrefer"] = qv::json::utf8(m_peerPrefer);
    args["deferAvLogin"] = direction == u"in" && m_session.pcMode();
    m_windowId = m_windows.createWindow(qv::json::dumpText(args));
    m_channel = std::make_unique<WindowChannel>(channelName(m_callId));
    QPointer<CallController> self(this);
    // The handler holds a guarded pointer and replies even when the controller is gone, so the
    // window's call does not stay unanswered.
    m_channel->setMethodCallHandler([self](const MethodCall &call, MethodReply reply) {
        if (self)
            self->onWindowAction(call, std::move(reply));
        else
            reply(MethodResult::success());
    });
    watchCallWindow();
    co_return;
}

void CallController::watchCallWindow()
{
    // Connected once for the controller's life; a second connection would handle each window
    // change twice.
    if (m_watching)
        return;
    m_watching = true;
    connect(&m_windows, &CallWindowHost::windowsChanged, this, &CallController::onWindowsChanged);
}

void CallController::onWindowsChanged()
{
    // endLocal() clears m_windowId, so a window closing after a normal end is ignored. The id is
    // also cleared below, or another change during the awaited record would send the signal and
    // record twice.
    if (m_windowId.isEmpty() || m_phase == CallPhase::Idle)
        return;
    if (m_windows.windowIds().contains(m_windowId))
        return;
    qv::log::line(qv::log::call(), kTag, QStringLiteral("call window %1 gone in phase %2").arg(m_windowId).arg(int(m_phase)));
    const QString callId = m_callId;
    switch (m_phase) {
    case CallPhase::Outgoing:
        sendSignal(code(CallTypeu::kVoiceCancel, CallTypeu::kVideoCancel));
        endAfterRecord(callId, VoipRecordMeta::Cancelled);
        break;
    case CallPhase::Incoming:
        // Losing the window while it rings counts as declining.
        sendSignal(code(CallTypeu::kVoiceReject, CallTypeu::kVideoReject));
        endAfterRecord(callId, VoipRecordMeta::Rejected);
        break;
    case CallPhase::Talking:
        sendSignal(code(CallTypeu::kVoiceEnd, CallTypeu::kVideoEnd));
        endAfterRecord(callId, VoipRecordMeta::Ended);
        break;
    case CallPhase::Idle:
        break;
    }
    // The window is gone: nothing more is said to it.
    m_windowId.clear();
}

QCoro::Task<void> CallController::keepDeclinedRecord()
{
    if (m_peerUid.isEmpty())
        co_return;
    const QString peer = m_peerUid;
    const VoipRecordMeta record{m_voipType, VoipRecordMeta::Rejected, 0};
    co_await m_session.recordVoipLocally(record, peer);
}

QCoro::Task<void> CallController::endAfterRecord(QString callId, int recordType)
{
    QPointer<CallController> guard(this);
    if (recordType == VoipRecordMeta::Rejected)
        co_await keepDeclinedRecord();
    else
        co_await sendRecord(recordType, 0);
    // `guard` is tested first, since reading m_callId needs a living controller.
    if (guard && m_callId == callId)
        endLocal();
}

void CallController::onWindowAction(const MethodCall &call, MethodReply reply)
{
    const QVariantMap args = argsOf(call);
    if (call.method == u"hello") {
        // "hello" is the one action answered with data, and at once; the others get an empty
        // success after they have run, whatever came of them.
        reply(MethodResult::success(QVariantMap{{QStringLiteral("peerCaps"), m_peerCaps},
                                                {QStringLiteral("peerPrefer"), m_peerPrefer}}));
        return;
    }
    QPointer<CallController> guard(this);
    // A coroutine lambda must not capture here: captures live in `run`, which is gone when this
    // function returns, while the parameters are kept in the coroutine's own frame.
    auto run = [](QPointer<CallController> guard, QString method, QVariantMap args, MethodReply reply) -> QCoro::Task<void> {
        if (guard)
            co_await guard->runWindowAction(method, args);
        reply(MethodResult::success());
    };
    run(guard, call.method, args, std::move(reply));
}

QCoro::Task<void> CallController::runWindowAction(QString method, QVariantMap args)
{
    const bool video = m_voipType == 1;
    const QString callId = m_callId;
    QPointer<CallController> guard(this);
    auto endIfSameCall = [&] {
        // The test for an empty id matters for an action that arrives in Idle, where two empty ids
        // would compare equal.
        if (guard && m_callId == callId && !callId.isEmpty())
            endLocal();
    };
    if (method == u"pick" || method == u"switchMode") {
        const QString mode = args.value(QStringLiteral("mode")).toString();
        if (CallMediaMode::isValid(mode))
            sendCaps(method == u"pick" ? CallCapsMessage::pick(mode, video) : CallCapsMessage::switchTo(mode, video));
    } else if (method == u"answering") {
        if (m_phase == CallPhase::Incoming && m_session.pcMode())
            sendSignal(CallTypeu::kAnswering);
    } else if (method == u"accepted") {
        // A late report must not bring an ended call back to Talking.
        if (m_phase == CallPhase::Idle)
            co_return;
        // Read before setPhase() overwrites the phase. On the callee it is true and the list is
        // sent; on the caller, coming from Outgoing, it is false.
        const bool answered = m_phase == CallPhase::Incoming;
        m_ringTimer.reset();
        setPhase(CallPhase::Talking);
        // The caller learns this side's lines too, whichever line answered.
        if (answered)
            sendCaps(CallCapsMessage::answerCaps(video));
    } else if (method == u"peerEnded") {
        // Reads the peer, so it goes before endLocal().
        if (m_phase == CallPhase::Talking)
            recordUnlessPeerEnds(args.value(QStringLiteral("durationSec")).toLongLong());
        endLocal();
    } else if (method == u"reject") {
        sendSignal(code(CallTypeu::kVoiceReject, CallTypeu::kVideoReject));
        co_await keepDeclinedRecord();
        endIfSameCall();
    } else if (method == u"cancel") {
        // The signal goes out before the await, so the peer stops ringing without waiting for the
        // record.
        sendSignal(code(CallTypeu::kVoiceCancel, CallTypeu::kVideoCancel));
        co_await sendRecord(VoipRecordMeta::Cancelled);
        endIfSameCall();
    } else if (method == u"hangup") {
        const qint64 seconds = args.value(QStringLiteral("durationSec")).toLongLong();
        sendSignal(code(CallTypeu::kVoiceEnd, CallTypeu::kVideoEnd));
        co_await sendRecord(VoipRecordMeta::Ended, seconds);
        endIfSameCall();
    } else if (method == u"mediaFailed") {
        QString reason = args.value(QStringLiteral("reason")).toString();
        if (reason.isEmpty())
            reason = text("shell.connectFailed");
        sendSignal(code(CallTypeu::kVoiceEnd, CallTypeu::kVideoEnd));
        co_await sendRecord(VoipRecordMeta::Ended, 0);
        // Unlike the other endings this one also closes the window with a reason, which has to
        // happen while the channel still exists, and only if it belongs to the same call.
        if (guard && m_callId == callId && !callId.isEmpty()) {
            closeWindow(reason);
            endLocal();
        }
    }
}

void CallController::recordUnlessPeerEnds(qint64 durationSec)
{
    if (m_peerUid.isEmpty())
        return;
    auto pending = std::make_unique<PendingPeerEnd>();
    pending->peerUid = m_peerUid;
    pending->meta = VoipRecordMeta{m_voipType, VoipRecordMeta::Ended, std::max<qint64>(0, durationSec)};
    PendingPeerEnd *raw = pending.get();
    // With the default 3000 ms, an end signal after 800 ms drops the pending entry and its timer,
    // so nothing is stored; with no signal the record is stored at 3000 ms. The raw pointer ties
    // the callback to its own entry.
    pending->timer = m_clock.start(peerEndGraceMs, this, [this, raw] {
        if (m_pendingPeerEnd.get() != raw)
            return;
        const std::unique_ptr<PendingPeerEnd> due = std::move(m_pendingPeerEnd);
        // Stored as the peer's; a record the peer sent meanwhile makes it a duplicate, which is dropped.
        m_session.recordVoipLocally(due->meta, due->peerUid);
    });
    m_pendingPeerEnd = std::move(pending);
}

void CallController::callWindow(const QString &method, const QVariantMap &args)
{
    if (!m_channel)
        return;
    m_channel->invokeMethod(method, args, [](MethodResult) {});
}

void CallController::closeWindow(const QString &reason)
{
    if (!m_channel)
        return;
    if (m_channel->isPeerBound()) {
        callWindow(QStringLiteral("close"), {{QStringLiteral("reason"), reason}});
        return;
    }
    // The window is still setting up (a busy reply comes one round trip after the
    // invite): the call ends here at once and the close waits for the window's end.
    // The closer is a child of this controller and deletes itself once done.
    m_channel->setMethodCallHandler({});
    // The closer takes the channel over, so m_channel must not be used after this; endLocal()
    // checks for null.
    new CallWindowCloser(std::move(m_channel), m_windows, m_windowId, reason, this);
}

void CallController::endLocal()
{
    // Clears local state only. Signal, record and window close are up to the caller and must come
    // before.
    m_ringTimer.reset();
    if (m_channel)
        m_channel->setMethodCallHandler({});
    m_channel.reset();
    m_windowId.clear();
    reset();
}

void CallController::reset()
{
    // m_voipType stays, as both ways into a call set it anew. m_pendingPeerEnd stays too, because
    // it has to outlast the call it came from.
    m_phase = CallPhase::Idle;
    m_calling = false;
    m_callId.clear();
    m_peerUid.clear();
    m_peerName.clear();
    m_peerPrefer.clear();
    m_peerCaps.clear();
    emit changed();
}
