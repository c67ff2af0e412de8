#pragma once

#include "host/pcm_source.h"
#include "host/voice_amr.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Wall-clock milliseconds for the recorder's "how long was the button held".
class VoiceClock
{
public:
    virtual ~VoiceClock() = default;
    virtual qint64 nowMs() const = 0;
};

class SteadyVoiceClock : public VoiceClock
{
public:
    SteadyVoiceClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// Records voice messages and turns them into AMR-NB files, and AMR files back
// into WAV for playback.
//
// A recording keeps 8 kHz mono 16-bit samples in memory, at most 60 s of them
// (960 000 bytes); at 60 s capture stops by itself and the recording waits for
// stop(). stop() hands the samples to a background job that encodes them and
// writes "<ms>_<md5>.amr" into the output folder, so a start right after a
// stop records afresh and never touches the stopped recording; cancel()
// discards only the running recording. Decoding runs in the background too.
// Every completion runs on the UI thread.
//
// UI thread only.
class VoiceRecorder : public QObject
{
    Q_OBJECT
public:
    using Error = VoiceAmr::Error;
    struct Recording
    {
        QString path;
        QString fileName;
        qint64 durationMs = 0; // the audio kept: frames × 20 ms
    };
    using StartDone = std::function<void(std::optional<Error>)>;
    using StopDone = std::function<void(std::optional<Recording>, std::optional<Error>)>;
    using DecodeDone = std::function<void(QString wavPath, std::optional<Error>)>;

    // The process's recorder over the microphone, created on first use.
    static VoiceRecorder &shared();
    // "<user data folder>/quorvex_desktop/voice_out".
    static QString defaultOutputFolder();

    VoiceRecorder(std::unique_ptr<PcmSource> source, std::unique_ptr<VoiceClock> clock, QString outputFolder,
                  QObject *parent = nullptr);
    ~VoiceRecorder() override;
    Q_DISABLE_COPY(VoiceRecorder)

    const QString &outputFolder() const { return m_outputFolder; }

    // Success when recording runs (also when it already ran).
    void start(StartDone done);
    // Ends the recording: too short (under 1.0 s since the last start, or no
    // start), nothing recorded, or encoding failed give an error; else the file.
    void stop(StopDone done);
    void cancel();
    bool isRecording() const { return m_capturing; }
    // Input level 0..1 of the latest samples ((dBFS + 50) / 50); 0 when not recording.
    double currentLevel() const { return m_capturing ? m_level : 0.0; }
    void decodeAmrToWav(const QString &amrPath, DecodeDone done);

    // Background jobs (encodes and decodes) not yet completed (tests).
    int pendingJobs() const { return m_jobs; }

    static constexpr qint64 kMinimumMs = 1000;

private:
    void take(const QByteArray &samples);
    void endCapture();

    std::unique_ptr<PcmSource> m_source;
    std::unique_ptr<VoiceClock> m_clock;
    QString m_outputFolder;

    bool m_capturing = false; // samples are coming in
    std::optional<qint64> m_startMs;
    QByteArray m_pcm;
    double m_level = 0.0;
    quint64 m_generation = 0; // which recording the source's samples belong to
    int m_jobs = 0;
};
