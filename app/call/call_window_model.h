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
#include "app/call/call_window_link.h"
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

class CallLineSwitch;
class CallLiveKitWatch;
class LiveKitCall;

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

// What the call window shows: the model keeps it, the view reads it.
struct CallWindowState
{
    CallUi ui = CallUi::Outgoing;
    QString endReason;
    QString mode = CallMediaMode::kLumivorAv;
    bool switching = false;
    QString switchTarget;
    bool busy = false;
    bool muted = false;
    bool cameraOff = false;
    QString notice;
    qint64 remoteTextureId = -1;
    qint64 localTextureId = -1;
    QSize remoteVideoSize{640, 480};
    QList<double> audioLevels;
    int seconds = 0;
    bool lkReconnecting = false;
    bool engineLoggedIn = false;
    bool engineBooted = false;

    bool isLiveKit() const { return mode == CallMediaMode::kLiveKit; }
};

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
    const CallWindowState &state() const { return m_state; }
    LiveKitCall &liveKit() const { return *m_lk; }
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
    // Line switching and fallback, and the LiveKit line's watch, drive this
    // model's lines and state.
    friend class CallLineSwitch;
    friend class CallLiveKitWatch;

    bool alive() const { return !m_disposed; }
    void setUi(CallUi ui);
    void setNotice(const QString &key);
    void touch() { emit changed(); }
    QCoro::Task<void> sayHello();
    void onChannelCall(const MethodCall &call);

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

    int avType() const { return m_args.isVideo() ? LumivorAv::kVideo : LumivorAv::kVoice; }
    QString ownUid() const { return m_deps.user ? m_deps.user->uid : QString(); }

    CallWindowArgs m_args;
    Deps m_deps;
    CallClock &m_clock;
    LumivorAv &m_av;
    std::unique_ptr<LiveKitCall> m_lk;
    std::unique_ptr<CallLineSwitch> m_switch;
    std::unique_ptr<CallLiveKitWatch> m_lkWatch;
    CallWindowLink m_link;
    bool m_disposed = false;
    bool m_ending = false;
    CallWindowState m_state;

    QPointer<CallLatch> m_avLogin;
    bool m_muteBusy = false;
    int m_mediaGeneration = 0;
    QString m_lkToken;
    QString m_lkUrl;
    bool m_lkPrewarming = false;
    bool m_lkHadRemoteVideo = false;
    std::unique_ptr<CallTimer> m_counter;
    std::unique_ptr<CallTimer> m_peerLeftTimer;
    std::unique_ptr<CallTimer> m_dropTimer;
    std::unique_ptr<CallTimer> m_statsTimer;
    std::unique_ptr<CallTimer> m_failTimer;
    std::unique_ptr<CallTimer> m_closeTimer;
    QList<QMetaObject::Connection> m_avSubscriptions;
};
