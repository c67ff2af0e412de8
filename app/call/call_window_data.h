#pragma once

// What a call window's model shares with its parts, the line switch and the
// LiveKit line's watch: the call's arguments and view state, its two lines, the
// window channel, the timers the parts start and the timings. The model owns
// it and hands it to each part together with the model's steps a part may run
// (CallWindowSteps). UI thread only.

#include "app/call/call_clock.h"
#include "app/call/call_signaling.h"
#include "app/call/call_window_link.h"
#include "app/call/lumivor_av.h"
#include "app/rtc/rtc_room.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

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

// What the model is given by whoever opens the call window.
struct CallWindowDeps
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

// Timers and limits (ms).
struct CallWindowTimings
{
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
};

struct CallWindowData
{
    CallWindowData(CallWindowArgs args, CallWindowDeps deps);
    ~CallWindowData();
    Q_DISABLE_COPY(CallWindowData)

    bool alive() const { return !disposed; }
    int avType() const { return args.isVideo() ? LumivorAv::kVideo : LumivorAv::kVoice; }
    QString ownUid() const { return deps.user ? deps.user->uid : QString(); }

    CallWindowArgs args;
    CallWindowDeps deps;
    CallClock &clock;
    LumivorAv &av;
    std::unique_ptr<LiveKitCall> lk;
    CallWindowLink link;
    CallWindowTimings timings;
    CallWindowState state;
    bool disposed = false;

    // The engine's login under way; completed by its logged-in event.
    QPointer<CallLatch> avLogin;
    // Bumped whenever a line is set up or torn down: a step that finds it moved on gives up.
    int mediaGeneration = 0;
    bool lkHadRemoteVideo = false;
    std::unique_ptr<CallTimer> dropTimer;
    std::unique_ptr<CallTimer> peerLeftTimer;
};

// The model's steps its parts run on the shared data.
class CallWindowSteps
{
public:
    // The object whose life bounds the call window's work (for guards and timers).
    virtual QObject *owner() = 0;
    virtual void setUi(CallUi ui) = 0;
    virtual void setNotice(const QString &key) = 0;
    // Tells the view the state changed.
    virtual void touch() = 0;
    virtual QCoro::Task<void> teardownLumivorAv() = 0;
    virtual QCoro::Task<bool> joinLiveKit() = 0;
    virtual QCoro::Task<void> enterTalking() = 0;
    virtual QCoro::Task<void> startLumivorAvTracks() = 0;
    virtual void reportMediaFailed(const QString &reason) = 0;

protected:
    ~CallWindowSteps() = default;
};
