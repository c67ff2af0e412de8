#pragma once

// The media side of one call, in its call window: logs in to the native engine
// or joins the call's LiveKit room, switches between the two lines and falls back
// from LiveKit to the engine, watches both for failure, counts the duration and
// reports every user action and failure to the main window over the window
// channel "quorvex/call/<callId>". The window never sends IM messages.
//
// The view (CallWindowPage) renders this state and calls the actions.
// UI thread only.

#include "app/call/call_window_data.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

class CallLineSwitch;
class CallLiveKitWatch;

class CallWindowModel : public QObject, private CallWindowSteps
{
    Q_OBJECT
public:
    using Deps = CallWindowDeps;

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
    const CallWindowArgs &args() const { return m_data.args; }
    const CallWindowState &state() const { return m_data.state; }
    LiveKitCall &liveKit() const { return *m_data.lk; }
    CallWindowTimings &timings() { return m_data.timings; }
    // The line-switch control is offered (talking and the peer offers LiveKit).
    bool canSwitchLine() const;

    static constexpr int kMaxLevels = 32;

signals:
    void changed();

private:
    // The steps the line switch and the LiveKit watch run.
    QObject *owner() override { return this; }
    void setUi(CallUi ui) override;
    void setNotice(const QString &key) override;
    void touch() override { emit changed(); }
    QCoro::Task<void> teardownLumivorAv() override;
    QCoro::Task<bool> joinLiveKit() override;
    QCoro::Task<void> enterTalking() override;
    QCoro::Task<void> startLumivorAvTracks() override;
    void reportMediaFailed(const QString &reason) override;

    bool alive() const { return m_data.alive(); }
    QCoro::Task<void> sayHello();
    void onChannelCall(const MethodCall &call);

    QCoro::Task<void> bootEngine();
    QCoro::Task<void> prewarmLiveKit();
    QCoro::Task<bool> fetchToken();
    void onAvEvent(const LavEvent &event);
    QCoro::Task<void> logMediaStats();
    QCoro::Task<void> endLocally(QString reason);
    QCoro::Task<void> finishByUser(QString action, QVariantMap channelArgs);
    QCoro::Task<void> teardownMediaAfterHangup(QString action);

    int avType() const { return m_data.avType(); }
    QString ownUid() const { return m_data.ownUid(); }

    CallWindowData m_data;
    std::unique_ptr<CallLineSwitch> m_switch;
    std::unique_ptr<CallLiveKitWatch> m_lkWatch;
    bool m_ending = false;

    bool m_muteBusy = false;
    QString m_lkToken;
    QString m_lkUrl;
    bool m_lkPrewarming = false;
    std::unique_ptr<CallTimer> m_counter;
    std::unique_ptr<CallTimer> m_statsTimer;
    std::unique_ptr<CallTimer> m_failTimer;
    std::unique_ptr<CallTimer> m_closeTimer;
    QList<QMetaObject::Connection> m_avSubscriptions;
};
