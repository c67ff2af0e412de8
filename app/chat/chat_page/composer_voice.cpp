/*
 * Runs one voice recording at a time through replaceable recorder hooks and mirrors it in the
 * recording bar. start() waits for the recorder, then shows the bar and starts a timer; each tick
 * reads the level and the elapsed time. stop() and cancel() end it, hide the bar and emit ended().
 * Two flags, recording and stopping, are shared by these coroutines and are tested again after a
 * wait, because another call may have run meanwhile.
 */
#include "app/chat/chat_page/composer_voice.h"

#include "app/chat/chat_page/composer_widgets.h"
#include "app/core/l10n/app_strings.h"
#include "app/core/l10n/chat_text.h"

#include <QPointer>

VoiceRecorderHooks VoiceRecorderHooks::channel()
{
    VoiceRecorderHooks hooks;
    hooks.start = [] { return VoiceRecorderChannel::start(); };
    hooks.level = [] { return VoiceRecorderChannel::level(); };
    hooks.stop = [] { return VoiceRecorderChannel::stop(); };
    hooks.cancel = [] { return VoiceRecorderChannel::cancel(); };
    return hooks;
}

ComposerVoice::ComposerVoice(VoiceRecordBar &bar, std::function<qint64()> clock, QObject *parent)
    : QObject(parent), recorder(VoiceRecorderHooks::channel()), m_bar(bar), m_clock(std::move(clock))
{
    connect(&m_levelTimer, &QTimer::timeout, this, [this] { levelTick(); });
}

ComposerVoice::~ComposerVoice()
{
    m_levelTimer.stop();
}

QCoro::Task<void> ComposerVoice::start()
{
    QPointer<ComposerVoice> guard(this);
    if (m_recording || !recorder.start)
        co_return;
    m_recording = true; // held while the recorder starts, so a second click does nothing
    auto starting = recorder.start();
    const VoiceRecorderChannel::Failure failure = co_await starting;
    if (!guard)
        co_return;
    // A failure that holds a value means the recorder did not start. The flag is released before
    // failed() is emitted, so a listener may start again at once.
    if (failure) {
        m_recording = false;
        const QString message = failure->errorMessage();
        emit failed(message.isEmpty() ? AppStrings::s(QStringLiteral("chat.recordStartFailed"))
                                      : ChatText::recorderMessage(message));
        co_return;
    }
    // The time counts from the recorder's answer, not from the click, so a slow start does not use
    // up the limit.
    m_recordStartMs = m_clock();
    m_recordLevel = 0;
    m_stopping = false;
    emit started();
    m_bar.setElapsedMs(0);
    m_bar.setLevel(0);
    m_bar.show();
    m_levelTimer.start(levelIntervalMs);
}

QCoro::Task<void> ComposerVoice::levelTick()
{
    QPointer<ComposerVoice> guard(this);
    // The timer does not wait for an answer: a tick that finds the last reading still pending is
    // dropped, so readings do not pile up.
    if (!m_recording || m_stopping || m_levelBusy)
        co_return;
    m_levelBusy = true;
    auto reading = recorder.level();
    const VoiceRecorderChannel::Reply<double> level = co_await reading;
    if (!guard)
        co_return;
    m_levelBusy = false;
    // stop() or cancel() may have run during the reading; the bar is then no longer this tick's to
    // update.
    if (!m_recording || m_stopping)
        co_return;
    // A failed reading keeps the last level, and the elapsed time still moves on.
    if (level.ok())
        m_recordLevel = level.value;
    const qint64 elapsed = m_clock() - m_recordStartMs;
    m_bar.setLevel(m_recordLevel);
    m_bar.setElapsedMs(elapsed);
    // Whole seconds: 59,999 ms gives 59 and goes on, 60,000 ms gives 60 and reports. The signal
    // does not end the recording itself; it comes again on later ticks until stop() or cancel() is
    // called.
    if (elapsed / 1000 >= kVoiceLimitSeconds)
        emit limitReached();
}

QCoro::Task<std::optional<VoiceRecordResult>> ComposerVoice::stop()
{
    QPointer<ComposerVoice> guard(this);
    if (!m_recording || m_stopping)
        co_return std::nullopt;
    // Recording stays true until the recorder has answered, so start() is refused meanwhile, and a
    // second stop() returns none.
    m_stopping = true;
    m_levelTimer.stop();
    auto stopping = recorder.stop();
    const VoiceRecorderChannel::Reply<VoiceRecordResult> result = co_await stopping;
    if (!guard)
        co_return std::nullopt;
    m_recording = false;
    m_stopping = false;
    m_bar.hide();
    emit ended();
    if (!result.ok()) {
        const QString message = result.failure->errorMessage();
        emit failed(message.isEmpty() ? AppStrings::s(QStringLiteral("chat.recordFailed"))
                                      : ChatText::recorderMessage(message));
        co_return std::nullopt;
    }
    co_return result.value;
}

QCoro::Task<void> ComposerVoice::cancel()
{
    if (!m_recording)
        co_return;
    m_levelTimer.stop();
    // The state is cleared before the recorder is asked, so the bar leaves at once. After the wait
    // no member is touched, which is why no guard is needed here.
    m_recording = false;
    m_stopping = false;
    m_bar.hide();
    emit ended();
    if (recorder.cancel) {
        auto cancelling = recorder.cancel();
        co_await cancelling;
    }
}
