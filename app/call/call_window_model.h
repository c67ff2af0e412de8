#pragma once

// The media side of one call, in its call window: logs in to the native engine
// or joins the call's LiveKit room, switches between the two lines and falls back
// from LiveKit to the engine, watches both for failure, counts the duration and
// reports every user action and failure to the main window over the window
// channel "quorvex/call/<callId>". The window never sends IM messages.
//
// The view (CallWindowPage) renders this state and calls the actions.
// UI thread only.

#include "app/call/call_clock.h"
#include "app/call/call_signaling.h"
#include "app/call/lumivor_av.h"
#include "app/rtc/rtc_room.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LiveKitCall;
class WindowChannel;
struct MethodCall;
class MethodResult;

// The window arguments the call controller opens a call window with.
struct CallWindowArgs
{
    QString callId;
    bool isCaller = false;
    int voipType = 0;
    QString peerUid;
    QString peerName;
    QStringList peerCaps;
    QString peerPrefer;
    bool deferAvLogin = false;

    bool isVideo() const { return voipType == 1; }
    // Missing or wrong-typed keys take their defaults.
    static CallWindowArgs fromJsonText(const QString &json);
};

// The signed-in user as the call window knows it.
struct CallUser
{
    QString uid;
    QString nickname;
    QString token;
};

// The LiveKit token and server of a call, from the meeting service; none on failure.
struct CallToken
{
    QString token;
    QString wsUrl;
};
using CallTokenSource = std::function<QCoro::Task<std::optional<CallToken>>(QString nickname, QString peerUid,
                                                                            QString ownUid, bool video)>;

enum class CallUi { Outgoing, Incoming, Connecting, Talking, Ended };

class CallWindowModel : public QObject
{
    Q_OBJECT
public:
    struct Deps
    {
        CallClock *clock = nullptr;
        LumivorAv *engine = nullptr;
        RtcRoomFactory rooms;
        CallTokenSource callToken;
        std::optional<CallUser> user;
        QString mediaHost; // the media server's host (the IM server's by default)
        // Closes the own window; false when it could not.
        std::function<QCoro::Task<bool>()> closeSelf;
    };

    CallWindowModel(CallWindowArgs args, Deps deps, QObject *parent = nullptr);
    ~CallWindowModel() override;

    // Binds the channel, subscribes to the engine and boots it (not for a deferred callee).
    void start();

    // --- user actions ---------------------------------------------------------------------
    QCoro::Task<void> accept();
    QCoro::Task<void> reject();
    QCoro::Task<void> cancel();
    QCoro::Task<void> hangup();
    QCoro::Task<void> toggleMute();
    QCoro::Task<void> toggleCamera();
    QCoro::Task<void> switchLine();
    QCoro::Task<void> dismissEndedWindow();

    // --- state ----------------------------------------------------------------------------
    const CallWindowArgs &args() const { return m_args; }
    CallUi ui() const { return m_ui; }
    const QString &endReason() const { return m_endReason; }
    const QString &mode() const { return m_mode; }
    bool switching() const { return m_switching; }
    const QString &switchTarget() const { return m_switchTarget; }
    bool busy() const { return m_busy; }
    bool muted() const { return m_muted; }
    bool cameraOff() const { return m_cameraOff; }
    const QString &notice() const { return m_notice; }
    qint64 remoteTextureId() const { return m_remoteTexture; }
    qint64 localTextureId() const { return m_localTexture; }
    QSize remoteVideoSize() const { return m_remoteSize; }
    const QList<double> &audioLevels() const { return m_levels; }
    int seconds() const { return m_seconds; }
    bool lkReconnecting() const { return m_lkReconnecting; }
    bool engineLoggedIn() const { return m_avLoggedIn; }
    bool engineBooted() const { return m_avBooted; }
    const QStringList &peerCaps() const { return m_args.peerCaps; }
    const QString &peerPrefer() const { return m_args.peerPrefer; }
    LiveKitCall &liveKit() const { return *m_lk; }
    bool isLiveKit() const { return m_mode == CallMediaMode::kLiveKit; }
    // The line-switch control is offered (talking and the peer offers LiveKit).
    bool canSwitchLine() const;

    static constexpr int kMaxLevels = 32;

    // Timers and limits (ms).
    int loginWaitMs = 5000;
    int switchLoginWaitMs = 8000;
    int prewarmPollMs = 100;
    int prewarmPollSteps = 60;
    int lkDropGraceMs = 12'000;
    int peerLeftGraceMs = 8000;
    int mediaFailedEndMs = 2000;
    int endedCloseMs = 1200;
    int userEndChannelWaitMs = 2000;
    int statsDelayMs = 5000;

signals:
    void changed();

private:
    bool alive() const { return !m_disposed; }
    void setUi(CallUi ui);
    void setNotice(const QString &key);
    void touch() { emit changed(); }
    void bindChannel();
    QCoro::Task<void> sayHello();
    void onChannelCall(const MethodCall &call);
    void send(const QString &method, const QVariantMap &args = {});
    QCoro::Task<std::optional<MethodResult>> sendAndWait(QString method, QVariantMap args, int ms);

    QCoro::Task<void> bootEngine();
    QCoro::Task<void> prewarmLiveKit();
    QCoro::Task<bool> joinLiveKit();
    QCoro::Task<bool> fetchToken();
    void onAvEvent(const LavEvent &event);
    QCoro::Task<void> enterTalking();
    QCoro::Task<void> logMediaStats();
    QCoro::Task<void> startLumivorAvTracks();
    QCoro::Task<void> teardownLumivorAv();
    void reportMediaFailed(const QString &reason);
    QCoro::Task<void> endLocally(QString reason);
    QCoro::Task<void> finishByUser(QString action, QVariantMap channelArgs);
    QCoro::Task<void> teardownMediaAfterHangup(QString action);

    // Line switching and fallback.
    QCoro::Task<void> onPeerMode(QString mode);
    QCoro::Task<void> applyPeerPickedLiveKit();
    QCoro::Task<void> performSwitch(QString target);
    QCoro::Task<void> startLumivorAvMedia();
    QCoro::Task<void> completeSwitchToLumivorAv();
    QCoro::Task<void> revertToOriginalMode(bool tellPeer);
    bool lavRequesterIsMe() const;
    void sendSwitchMode(const QString &mode);

    void onLkReconnecting();
    void onLkReconnected();
    void onLkDisconnected();
    void onLkRemoteLeft();
    void onLkChanged();

    int avType() const { return m_args.isVideo() ? LumivorAv::kVideo : LumivorAv::kVoice; }
    QString ownUid() const { return m_deps.user ? m_deps.user->uid : QString(); }

    CallWindowArgs m_args;
    Deps m_deps;
    CallClock &m_clock;
    LumivorAv &m_av;
    std::unique_ptr<LiveKitCall> m_lk;
    std::unique_ptr<WindowChannel> m_channel;
    bool m_disposed = false;
    bool m_ending = false;

    CallUi m_ui = CallUi::Outgoing;
    QString m_endReason;
    bool m_avLoggedIn = false;
    QPointer<CallLatch> m_avLogin;
    bool m_avBooted = false;
    QString m_mode = CallMediaMode::kLumivorAv;
    bool m_switching = false;
    QString m_switchTarget;
    bool m_busy = false;
    bool m_muted = false;
    bool m_muteBusy = false;
    bool m_cameraOff = false;
    QString m_notice;
    qint64 m_remoteTexture = -1;
    qint64 m_localTexture = -1;
    QSize m_remoteSize{640, 480};
    QList<double> m_levels;
    int m_mediaGeneration = 0;
    QString m_lkToken;
    QString m_lkUrl;
    bool m_lkPrewarming = false;
    bool m_lkReconnecting = false;
    bool m_lkHadRemoteVideo = false;
    int m_seconds = 0;
    std::unique_ptr<CallTimer> m_counter;
    std::unique_ptr<CallTimer> m_peerLeftTimer;
    std::unique_ptr<CallTimer> m_dropTimer;
    std::unique_ptr<CallTimer> m_statsTimer;
    std::unique_ptr<CallTimer> m_failTimer;
    std::unique_ptr<CallTimer> m_closeTimer;
    QList<QMetaObject::Connection> m_avSubscriptions;
};
