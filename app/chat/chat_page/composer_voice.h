#pragma once

// The voice recording of the chat composer: starts the host's recorder,
// shows the recording bar with its level and elapsed time (read every
// levelIntervalMs), stops at the time limit, and stops or cancels on the
// user's word. Sending the recording is the composer's.
//
// Main thread.

#include "app/media/voice_recorder_channel.h"

#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class VoiceRecordBar;

// The host's voice recorder as the composer uses it (tests give a fake).
struct VoiceRecorderHooks
{
    std::function<QCoro::Task<VoiceRecorderChannel::Failure>()> start;
    std::function<QCoro::Task<VoiceRecorderChannel::Reply<double>>()> level;
    std::function<QCoro::Task<VoiceRecorderChannel::Reply<VoiceRecordResult>>()> stop;
    std::function<QCoro::Task<VoiceRecorderChannel::Failure>()> cancel;

    // The recorder channel of the main window.
    static VoiceRecorderHooks channel();
};

class ComposerVoice : public QObject
{
    Q_OBJECT
public:
    static constexpr int kVoiceLimitSeconds = 60;

    // `clock`: milliseconds since the epoch.
    ComposerVoice(VoiceRecordBar &bar, std::function<qint64()> clock, QObject *parent = nullptr);
    ~ComposerVoice() override;

    bool recording() const { return m_recording; }

    // Starts recording (not while one runs or starts).
    QCoro::Task<void> start();
    // Stops: the recording, none when there was none or it failed (failed() said why).
    QCoro::Task<std::optional<VoiceRecordResult>> stop();
    QCoro::Task<void> cancel();

    VoiceRecorderHooks recorder;
    int levelIntervalMs = 150;

signals:
    // The recording bar took the composer's place.
    void started();
    // The recording bar left.
    void ended();
    // The recording reached the time limit: it should be stopped and sent.
    void limitReached();
    void failed(const QString &text);

private:
    QCoro::Task<void> levelTick();

    VoiceRecordBar &m_bar;
    std::function<qint64()> m_clock;
    bool m_recording = false;
    bool m_stopping = false;
    bool m_levelBusy = false;
    qint64 m_recordStartMs = 0;
    double m_recordLevel = 0;
    QTimer m_levelTimer;
};
