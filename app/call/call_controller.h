#pragma once

// One-to-one calls as the main window runs them: the signalling over IM raw
// messages (invite, cancel, accept, reject, end and the media negotiation), the
// call's phase, the ring time-out, the call records in the chat history, and one
// call window per call, spoken to over the window channel "quorvex/call/<callId>".
// The call window carries the media; the controller never touches them.
//
// One per main window; only one call at a time. UI thread only.

#include "app/call/call_clock.h"
#include "app/call/call_ports.h"
#include "app/call/call_signaling.h"
#include "app/im/session/call_signal_handler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>

class WindowChannel;
struct MethodCall;
class MethodResult;

enum class CallPhase { Idle, Outgoing, Incoming, Talking };

// The IM raw message types of calls.
namespace CallTypeu {
constexpr int kVoiceInvite = 31, kVoiceCancel = 32, kVoiceAccept = 33, kVoiceReject = 34, kVoiceEnd = 35;
constexpr int kVideoInvite = 17, kVideoCancel = 18, kVideoAccept = 19, kVideoReject = 20, kVideoEnd = 14;
constexpr int kReserved = 60, kNegotiation = 61, kAnswering = 62;
} // namespace CallTypeu

class CallController : public QObject, public CallSignalHandler
{
    Q_OBJECT
public:
    CallController(CallPort &session, CallWindowHost &windows, CallClock &clock = CallClock::system(),
                   QObject *parent = nullptr);
    ~CallController() override;
    Q_DISABLE_COPY(CallController)

    static QString channelName(const QString &callId) { return QStringLiteral("quorvex/call/") + callId; }

    // True when the invite went out and the call window opened.
    QCoro::Task<bool> startCall(QString peerName, QString peerUid, int voipType);

    // From the messenger's receive path of this window.
    void handleSignal(const QString &content, const QString &fromUid, int typeu) override;
    void handledOnOtherDevice(const QString &peerUid, int typeu) override;

    CallPhase phase() const { return m_phase; }
    const QString &callId() const { return m_callId; }
    int voipType() const { return m_voipType; }
    const QString &peerUid() const { return m_peerUid; }
    const QString &peerName() const { return m_peerName; }
    const QStringList &peerCaps() const { return m_peerCaps; }
    const QString &peerPrefer() const { return m_peerPrefer; }
    const QString &windowId() const { return m_windowId; }
    bool ringing() const { return m_ringTimer && m_ringTimer->isActive(); }

    int ringTimeoutMs = 30'000;
    // After the window saw the peer's media end, how long the peer's end signal may
    // take before this side stores the call's record itself.
    int peerEndGraceMs = 3000;

signals:
    // Every change of the phase and every reset.
    void changed();

private:
    void setPhase(CallPhase phase);
    void sendSignal(int typeu);
    void sendSignalTo(int typeu, const QString &toUid);
    // Keeps the record's fields before anything is awaited.
    QCoro::Task<void> sendRecord(int recordType, qint64 durationSec = 0);
    void sendCaps(const CallCapsMessage &message);
    QCoro::Task<void> openCallWindow(QString direction);
    void watchCallWindow();
    void onWindowsChanged();
    // A record reads the way the call went: the caller's own, the callee's as
    // received from the caller. A declined call is kept by each side alone
    // (the callee stores it as the caller's, the caller as its own on the
    // reject signal); nothing is sent for it.
    QCoro::Task<void> keepDeclinedRecord();
    // Sends (or, for a decline, keeps) the record of a lost window, then ends
    // the call (if it is still `callId`).
    QCoro::Task<void> endAfterRecord(QString callId, int recordType);
    void onWindowAction(const MethodCall &call, std::function<void(MethodResult)> reply);
    QCoro::Task<void> runWindowAction(QString method, QVariantMap args);
    void callWindow(const QString &method, const QVariantMap &args);
    // The window ends with `reason`; one that has not bound its end of the channel
    // yet gets it once it binds. Callers end the call right after.
    void closeWindow(const QString &reason);
    void endLocal();
    void reset();
    void startRingTimer(bool caller);
    // The window saw the call's media end without the peer's end signal (the peer
    // hung up, or its side went silent): the record is kept unless that signal follows.
    void recordUnlessPeerEnds(qint64 durationSec);
    void onCapsMessage(const CallCapsMessage &message);
    QString lookupName(const QString &uid) const;
    int code(int voice, int video) const { return m_voipType == 1 ? video : voice; }

    CallPort &m_session;
    CallWindowHost &m_windows;
    CallClock &m_clock;
    CallPhase m_phase = CallPhase::Idle;
    QString m_callId;
    int m_voipType = 0;
    QString m_peerUid;
    QString m_peerName;
    QString m_windowId;
    std::unique_ptr<WindowChannel> m_channel;
    std::unique_ptr<CallTimer> m_ringTimer;
    bool m_watching = false;
    QStringList m_peerCaps;
    QString m_peerPrefer;
    bool m_calling = false; // this side made the current call
    struct PendingPeerEnd
    {
        QString peerUid;
        VoipRecordMeta meta;
        std::unique_ptr<CallTimer> timer;
    };
    std::unique_ptr<PendingPeerEnd> m_pendingPeerEnd;
};
