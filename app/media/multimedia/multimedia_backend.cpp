// The audio/video module's entry: players, the camera and the microphone over
// Qt Multimedia. Loaded by MultimediaLoader on first use; nothing here runs at
// program start.

#include "app/media/multimedia_port.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSource>
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv::media::module {

namespace {

// Has no default case, so the compiler can warn when Qt adds a status. A value outside the list
// counts as NoMedia.
MediaStatus statusOf(QMediaPlayer::MediaStatus s)
{
    switch (s) {
    case QMediaPlayer::NoMedia: return MediaStatus::NoMedia;
    case QMediaPlayer::LoadingMedia: return MediaStatus::Loading;
    case QMediaPlayer::LoadedMedia: return MediaStatus::Loaded;
    case QMediaPlayer::StalledMedia: return MediaStatus::Stalled;
    case QMediaPlayer::BufferingMedia: return MediaStatus::Buffering;
    case QMediaPlayer::BufferedMedia: return MediaStatus::Buffered;
    case QMediaPlayer::EndOfMedia: return MediaStatus::EndOfMedia;
    case QMediaPlayer::InvalidMedia: return MediaStatus::Invalid;
    }
    return MediaStatus::NoMedia;
}

// Calling an empty std::function throws, and the port lets callers leave callbacks empty, so
// events go out through this check.
template<typename F, typename... A>
void call(const F &f, A &&...args)
{
    if (f)
        f(std::forward<A>(args)...);
}

// Hands a sink's pictures on from the event loop, never from inside the sink's
// signal. The back end's renderer waits a short while for that signal to
// return before it takes the next buffer, and ends the stream ("Internal data
// stream error") when it waits too long, which the first conversion of a
// process does while it sets up its GPU path, as does any slow receiver. A
// picture that arrives while one is still waiting replaces it.
class FrameRelay
{
public:
    // The connection and the queued call both hold a raw `this`, so the owner must destroy
    // `context` before the relay. The context also decides the thread: both lambdas run in its
    // thread, so the fields need no lock.
    FrameRelay(QVideoSink *sink, QObject *context, std::function<void(const QVideoFrame &)> deliver)
        : m_context(context), m_deliver(std::move(deliver))
    {
        QObject::connect(sink, &QVideoSink::videoFrameChanged, context, [this](const QVideoFrame &frame) {
            if (!frame.isValid())
                return;
            // Keeps the newest picture and at most one queued flush(). If three pictures arrive
            // before the event loop runs, the third replaces the first two and is delivered once.
            m_pending = frame;
            if (m_queued)
                return;
            m_queued = true;
            // Dropped with the context when the owner goes first.
            QMetaObject::invokeMethod(m_context, [this] { flush(); }, Qt::QueuedConnection);
        });
    }

private:
    void flush()
    {
        // Both fields are reset before delivery, so a picture that arrives while m_deliver runs
        // queues a flush of its own. Taking the frame out also stops the relay from holding its
        // buffer.
        m_queued = false;
        const QVideoFrame frame = std::exchange(m_pending, QVideoFrame());
        if (frame.isValid())
            m_deliver(frame);
    }

    QObject *m_context;
    std::function<void(const QVideoFrame &)> m_deliver;
    QVideoFrame m_pending;
    bool m_queued = false;
};

// The first picture a process converts sets up the conversion (a GPU context
// where there is one), which takes long enough to be seen; done once before the
// first clip or camera starts, so their first pictures come in step.
void prepareFrameConversion()
{
    // Set before the attempt, so a failed map is not tried again and later players and cameras go
    // straight on.
    static bool done = false;
    if (std::exchange(done, true))
        return;
    QVideoFrame frame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_YUV420P));
    if (!frame.map(QVideoFrame::WriteOnly))
        return;
    // The image is thrown away, so the fill only gives the conversion defined bytes to read.
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), 0x80, size_t(frame.mappedBytes(plane)));
    // The write mapping must end before toImage(), which maps the frame again to read it.
    frame.unmap();
    (void)frame.toImage();
}

// Wraps QMediaPlayer and its audio output and turns their signals into the port's callbacks. Every
// connection uses m_context as its receiver, so deleting that one object silences the player.
class Player : public MediaPlayerPort
{
public:
    Player(MediaPlayerEvents events, bool pictures)
        : m_events(std::move(events))
    {
        m_player.setAudioOutput(&m_output);
        QObject *ctx = m_context.get();
        // A sound-only player gets no sink and skips the conversion set-up, so a voice clip
        // doesn't pay for video.
        if (pictures) {
            prepareFrameConversion();
            m_sink = std::make_unique<QVideoSink>();
            m_player.setVideoSink(m_sink.get());
            m_frames = std::make_unique<FrameRelay>(m_sink.get(), ctx, [this](const QVideoFrame &f) {
                const QImage image = f.toImage();
                if (!image.isNull())
                    call(m_events.frame, image);
            });
        }
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, ctx, [this](QMediaPlayer::PlaybackState s) {
            call(m_events.playingChanged, s == QMediaPlayer::PlayingState);
        });
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, ctx, [this](QMediaPlayer::MediaStatus s) {
            call(m_events.statusChanged, statusOf(s));
        });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, ctx,
                         [this](qint64 ms) { call(m_events.positionChanged, ms); });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, ctx,
                         [this](qint64 ms) { call(m_events.durationChanged, ms); });
        QObject::connect(&m_player, &QMediaPlayer::playbackRateChanged, ctx,
                         [this](qreal rate) { call(m_events.rateChanged, double(rate)); });
        QObject::connect(&m_output, &QAudioOutput::volumeChanged, ctx,
                         [this](float v) { call(m_events.volumeChanged, double(v)); });
        // NoError is filtered out, which keeps the port's promise that the code is never 0.
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, ctx,
                         [this](QMediaPlayer::Error error, const QString &text) {
                             if (error != QMediaPlayer::NoError)
                                 call(m_events.error, int(error), text);
                         });
    }

    ~Player() override
    {
        // Nothing is reported from here on: the owner is going.
        m_context.reset();
        // Runs after the context is gone because stop() can raise state and position signals,
        // which would otherwise reach an owner that is being destroyed. Member order alone would
        // not do: m_context is declared before m_frames and m_player and so would be destroyed
        // after them.
        m_player.stop();
        m_player.setVideoSink(nullptr);
    }

    void setSource(const QUrl &source) override { m_player.setSource(source); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }
    // A negative position, as from skipping back near the start, becomes 0. There is no upper
    // limit here.
    void setPosition(qint64 ms) override { m_player.setPosition(std::max<qint64>(0, ms)); }
    // Values outside 0..1 are clamped, so 1.7 plays at 1.0. The volumeChanged event then reports
    // the clamped value.
    void setVolume(double volume) override { m_output.setVolume(float(std::clamp(volume, 0.0, 1.0))); }
    void setRate(double rate) override { m_player.setPlaybackRate(rate); }
    QString errorString() const override { return m_player.errorString(); }

private:
    MediaPlayerEvents m_events;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>(); // receiver of every connection
    std::unique_ptr<QVideoSink> m_sink;
    std::unique_ptr<FrameRelay> m_frames;
    // Declared before m_player, so it is destroyed after the player that holds a pointer to it.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

// Joins a camera to a sink through a capture session and delivers the pictures as images while
// m_running is set.
class Camera : public CameraPort
{
public:
    Camera(const QCameraDevice &device, CameraEvents events)
        : m_events(std::move(events)), m_camera(device)
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        QObject *ctx = m_context.get();
        m_frames = std::make_unique<FrameRelay>(&m_sink, ctx, [this](const QVideoFrame &frame) {
            // A picture can still be queued in the relay when stop() is called, so this check
            // keeps it from being delivered afterwards.
            if (!m_running)
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                call(m_events.frame, image);
        });
        QObject::connect(&m_camera, &QCamera::errorOccurred, ctx, [this](QCamera::Error error, const QString &text) {
            if (error != QCamera::NoError)
                call(m_events.error, text);
        });
    }

    ~Camera() override
    {
        // As in Player, the receiver goes first, so neither stopping the camera nor a queued
        // picture can call back into the owner. The session is then detached from the sink and the
        // camera.
        m_context.reset();
        m_camera.stop();
        m_session.setVideoSink(nullptr);
        m_session.setCamera(nullptr);
    }

    void start() override
    {
        // Set before the camera starts, so the first pictures are not dropped by the check in the
        // relay's callback.
        m_running = true;
        m_camera.start();
    }
    void stop() override
    {
        m_running = false;
        // The torch is put out while the camera still runs, and a later start() doesn't light it
        // again.
        m_camera.setTorchMode(QCamera::TorchOff);
        m_camera.stop();
    }
    bool torchSupported() const override { return m_camera.isTorchModeSupported(QCamera::TorchOn); }
    // Does nothing on a camera without a torch, so callers need not ask first.
    void setTorch(bool on) override
    {
        if (torchSupported())
            m_camera.setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

private:
    CameraEvents m_events;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QVideoSink m_sink;
    QCamera m_camera;
    // Declared after the sink and the camera, so it is destroyed before the two objects it points
    // to.
    QMediaCaptureSession m_session;
    std::unique_ptr<FrameRelay> m_frames;
    bool m_running = false;
};

// An Unknown sample leaves the Qt format's sample type unset, which makes that format invalid.
QAudioFormat toQt(const PcmFormat &f)
{
    QAudioFormat out;
    out.setSampleRate(f.sampleRate);
    out.setChannelCount(f.channels);
    switch (f.sample) {
    case PcmFormat::Sample::UInt8: out.setSampleFormat(QAudioFormat::UInt8); break;
    case PcmFormat::Sample::Int16: out.setSampleFormat(QAudioFormat::Int16); break;
    case PcmFormat::Sample::Int32: out.setSampleFormat(QAudioFormat::Int32); break;
    case PcmFormat::Sample::Float: out.setSampleFormat(QAudioFormat::Float); break;
    case PcmFormat::Sample::Unknown: break;
    }
    return out;
}

// A sample type the port has no name for becomes Unknown. isValid() is then false, and
// AudioInput::start() refuses the format.
PcmFormat fromQt(const QAudioFormat &f)
{
    PcmFormat out;
    out.sampleRate = f.sampleRate();
    out.channels = f.channelCount();
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8: out.sample = PcmFormat::Sample::UInt8; break;
    case QAudioFormat::Int16: out.sample = PcmFormat::Sample::Int16; break;
    case QAudioFormat::Int32: out.sample = PcmFormat::Sample::Int32; break;
    case QAudioFormat::Float: out.sample = PcmFormat::Sample::Float; break;
    default: out.sample = PcmFormat::Sample::Unknown; break;
    }
    return out;
}

// Records from the default microphone. The source is read through the QIODevice it returns:
// readyRead leads to pull(), which hands the bytes to the callback.
class AudioInput : public AudioInputPort
{
public:
    ~AudioInput() override { stop(); }

    Started start(const PcmFormat &wanted, std::function<void(const QByteArray &)> samples) override
    {
        // A second start() replaces the running recording, and its old callback is dropped.
        stop();
        Started out;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            out.noDevice = true;
            return out;
        }
        QAudioFormat format = toQt(wanted);
        // The caller must read the returned format instead of assuming its own. A request for
        // 16000 Hz mono on a device that prefers 48000 Hz stereo comes back as 48000 and 2
        // channels.
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        out.format = fromQt(format);
        // A preferred format the port cannot describe is reported like a missing device, because
        // its samples could not be interpreted.
        if (!out.format.isValid()) {
            out.noDevice = true;
            return out;
        }
        m_samples = std::move(samples);
        m_source = new QAudioSource(device, format);
        m_io = m_source->start();
        if (!m_io || m_source->error() != QAudio::NoError) {
            out.error = m_io ? QStringLiteral("audio input error %1").arg(int(m_source->error())) : QString();
            // Deleted at once, not later, because readyRead is not connected yet and no callback
            // of this source can be running. The QPointer clears itself.
            delete m_source.data();
            m_samples = {};
            return out;
        }
        QObject::connect(m_io, &QIODevice::readyRead, m_io, [this] { pull(); });
        out.ok = true;
        return out;
    }

    void stop() override
    {
        // The readyRead lambda holds a raw `this`, and the device lives on until the deferred
        // delete. Without the disconnect a late signal could call pull() on an input that is
        // already destroyed.
        if (m_io)
            QObject::disconnect(m_io, nullptr, nullptr, nullptr);
        if (m_source) {
            m_source->stop();
            // Stop may come from inside the samples callback, i.e. inside the
            // device's readyRead: the source and its device go once that is done.
            m_source->deleteLater();
        }
        // Cleared at once, so a second stop() does nothing and a start() from inside the callback
        // begins with empty fields.
        m_source = nullptr;
        m_io = nullptr;
        m_samples = {};
    }

private:
    void pull()
    {
        if (!m_io || !m_samples)
            return;
        const QByteArray raw = m_io->readAll();
        if (raw.isEmpty())
            return;
        const auto samples = m_samples; // the callback may stop or delete this input
        // Must stay the last statement: the callback may have deleted this object, so no member
        // can be used after it.
        samples(raw);
    }

    QPointer<QAudioSource> m_source;
    QPointer<QIODevice> m_io;
    std::function<void(const QByteArray &)> m_samples;
};

// Holds no state of its own; the players, cameras and inputs it makes belong to the caller.
class Backend : public MultimediaBackend
{
public:
    int portVersion() const override { return kMultimediaPortVersion; }

    std::unique_ptr<MediaPlayerPort> createPlayer(MediaPlayerEvents events, bool pictures) override
    {
        return std::make_unique<Player>(std::move(events), pictures);
    }

    std::unique_ptr<CameraPort> createCamera(CameraEvents events) override
    {
        // Looked up on each call, so a camera plugged in later is found by the next one. The
        // conversion is prepared only once a camera is known to exist.
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            return nullptr;
        prepareFrameConversion();
        return std::make_unique<Camera>(device, std::move(events));
    }

    std::unique_ptr<AudioInputPort> createAudioInput() override { return std::make_unique<AudioInput>(); }
};

} // namespace

} // namespace qv::media::module

// C linkage keeps the exported name equal to the QV_MULTIMEDIA_ENTRY string. The backend is a
// static of the module, so the caller must not delete it.
extern "C" Q_DECL_EXPORT qv::media::MultimediaBackend *qv_multimedia_backend()
{
    static qv::media::module::Backend backend;
    return &backend;
}
