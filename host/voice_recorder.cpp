/*
 * Collects microphone samples in memory and hands finished recordings to background jobs. start()
 * opens the source, whose blocks reach take() through a guarded callback, and stop() moves the
 * samples out into an encode job. The jobs work on their own copies and touch no member; their
 * results return to this object's thread through then(), so the members need no lock. endCapture()
 * is the one place that stops the source, shared by stop, cancel, restart, the length limit and
 * the destructor.
 */
#include "host/voice_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <cmath>

namespace {

constexpr qsizetype kMaxBytes = qsizetype(VoiceAmr::kMaxSamples) * 2;

// Average power of the samples in dBFS, mapped so that -50 dB and below give 0
// and 0 dB gives 1.
double levelOf(const QByteArray &samples)
{
    const qsizetype n = samples.size() / 2;
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        const double v = qFromLittleEndian<qint16>(samples.constData() + 2 * i) / 32768.0;
        sum += v * v;
    }
    // A steady value of 3277 is about 0.1 of full scale: power 0.01, -20 dB, level 0.6. Pure
    // silence returns early, since log10(0) is minus infinity.
    const double power = sum / double(n);
    if (power <= 0.0)
        return 0.0;
    const double db = 10.0 * std::log10(power);
    return std::clamp((db + 50.0) / 50.0, 0.0, 1.0);
}

} // namespace

// Must first be called once the application object exists: qApp becomes the parent and deletes the
// recorder.
VoiceRecorder &VoiceRecorder::shared()
{
    static VoiceRecorder *recorder = new VoiceRecorder(std::make_unique<QtPcmSource>(),
                                                       std::make_unique<SteadyVoiceClock>(),
                                                       defaultOutputFolder(), qApp);
    return *recorder;
}

QString VoiceRecorder::defaultOutputFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/quorvex_desktop/voice_out");
}

VoiceRecorder::VoiceRecorder(std::unique_ptr<PcmSource> source, std::unique_ptr<VoiceClock> clock,
                             QString outputFolder, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_clock(std::move(clock))
    , m_outputFolder(std::move(outputFolder))
{
}

// Jobs still running lose their context object here, so their done callbacks are not called.
VoiceRecorder::~VoiceRecorder()
{
    endCapture();
}

// Calls done before returning, in every case. A start during a recording leaves its samples and
// start time alone.
void VoiceRecorder::start(StartDone done)
{
    if (m_capturing) {
        done(std::nullopt);
        return;
    }
    if (!m_source->permitted()) {
        done(Error::of(VoiceAmr::MicPermission));
        return;
    }
    // A new recording replaces one that stopped itself at 60 s and was never collected.
    endCapture();
    m_pcm.clear();
    m_level = 0.0;
    // Raised before the source starts, so a late block from recording 4 no longer matches once
    // recording 5 has begun and is dropped.
    const quint64 generation = ++m_generation;
    QPointer<VoiceRecorder> self(this);
    const auto failed = m_source->start([self, generation](const QByteArray &samples) {
        if (self && self->m_generation == generation && self->m_capturing)
            self->take(samples);
    });
    if (failed) {
        // A system error passes on its own text under code 0; without one the code is
        // RecorderInit.
        done(failed->systemError.isEmpty() ? Error::of(VoiceAmr::RecorderInit) : Error{0, failed->systemError});
        return;
    }
    m_capturing = true;
    m_startMs = m_clock->nowMs();
    done(std::nullopt);
}

// Keeps just what fits: with 959 900 bytes held, a block of 320 gives 100 and capture ends. That
// stops the source from inside its own sample callback, which a PcmSource must allow.
void VoiceRecorder::take(const QByteArray &samples)
{
    const qsizetype room = kMaxBytes - m_pcm.size();
    const QByteArray kept = samples.left(room);
    m_pcm.append(kept);
    if (!kept.isEmpty())
        m_level = levelOf(kept);
    if (m_pcm.size() >= kMaxBytes)
        endCapture(); // 60 s: the recording stops by itself and waits for stop()
}

// Can be called at any time, also twice. The samples stay, so a recording that reached the limit
// can still be collected.
void VoiceRecorder::endCapture()
{
    if (m_capturing)
        m_source->stop();
    m_capturing = false;
    m_level = 0.0;
}

void VoiceRecorder::stop(StopDone done)
{
    // Taken before the source is stopped, so the time that takes does not count towards the
    // minimum.
    const qint64 elapsed = m_startMs ? m_clock->nowMs() - *m_startMs : 0;
    endCapture();
    // Empties the member at once: a new start cannot reach these samples, and a recording that is
    // too short is discarded.
    QByteArray pcm = std::exchange(m_pcm, {});
    if (elapsed < kMinimumMs) {
        done(std::nullopt, Error::of(VoiceAmr::TooShort));
        return;
    }
    if (pcm.isEmpty()) {
        done(std::nullopt, Error::of(VoiceAmr::EmptyRecording));
        return;
    }
    ++m_jobs;
    // Copied because the job runs on another thread and must not read members.
    const QString folder = m_outputFolder;
    QtConcurrent::run([pcm = std::move(pcm), folder]() { return VoiceAmr::encodeToFolder(pcm, folder); })
        .then(this, [this, done](const VoiceAmr::Saved &saved) {
            // Lowered before done is called, so a callback that asks pendingJobs() no longer
            // counts this job.
            --m_jobs;
            if (saved.error) {
                done(std::nullopt, saved.error);
                return;
            }
            // Comes from the frames encoded, not the time held: 1510 ms of sound makes 75 whole
            // frames, thus 1500 ms.
            done(Recording{saved.path, saved.fileName, qint64(saved.frames) * VoiceAmr::kFrameMs}, std::nullopt);
        });
}

// Also drops a recording that ended at the limit and was never collected. Encodes already under
// way own their samples and go on.
void VoiceRecorder::cancel()
{
    endCapture();
    m_pcm.clear();
}

// On failure done gets an empty path along with the error.
void VoiceRecorder::decodeAmrToWav(const QString &amrPath, DecodeDone done)
{
    ++m_jobs;
    QtConcurrent::run([amrPath]() { return VoiceAmr::decodeToWav(amrPath); })
        .then(this, [this, done](const VoiceAmr::Decoded &decoded) {
            --m_jobs;
            done(decoded.wavPath, decoded.error);
        });
}
