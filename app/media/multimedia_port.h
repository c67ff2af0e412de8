#pragma once

// The seam between the program and its audio/video module. The module
// (qv_multimedia, built from media/multimedia/) holds every Qt Multimedia type
// and is loaded by MultimediaLoader the first time something plays, records or
// opens the camera, so a start of the program never maps Qt Multimedia or its
// GStreamer back end. Both sides compile this header: it holds only abstract
// classes, callbacks and plain Qt value types, nothing that needs a symbol of
// the application library.
//
// Callbacks run on the thread that made the object (the UI thread), never
// after the object is deleted. Every callback may be empty.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace qv::media {

// Raised whenever a type or a member below changes.
inline constexpr int kMultimediaPortVersion = 1;

// Where a player stands with its source.
enum class MediaStatus { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, Invalid };

struct MediaPlayerEvents
{
    std::function<void(bool playing)> playingChanged;
    std::function<void(MediaStatus status)> statusChanged;
    std::function<void(qint64 ms)> positionChanged;
    std::function<void(qint64 ms)> durationChanged;
    std::function<void(double volume)> volumeChanged; // 0..1
    std::function<void(double rate)> rateChanged;
    // `code` is the player's error number (never 0); `text` may be empty.
    std::function<void(int code, const QString &text)> error;
    // Each decoded picture (only for a player made with pictures).
    std::function<void(const QImage &frame)> frame;
};

// A media player with its sound on the default output device.
class MediaPlayerPort
{
public:
    virtual ~MediaPlayerPort() = default;

    virtual void setSource(const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual void setVolume(double volume) = 0; // 0..1
    virtual void setRate(double rate) = 0;
    virtual QString errorString() const = 0;
};

struct CameraEvents
{
    std::function<void(const QImage &frame)> frame;
    std::function<void(const QString &text)> error;
};

// A camera delivering its pictures as images.
class CameraPort
{
public:
    virtual ~CameraPort() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool torchSupported() const = 0;
    virtual void setTorch(bool on) = 0;
};

// A sample layout of recorded sound (interleaved channels, little-endian).
struct PcmFormat
{
    enum class Sample { Unknown, UInt8, Int16, Int32, Float };
    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Unknown;

    int bytesPerSample() const
    {
        switch (sample) {
        case Sample::UInt8: return 1;
        case Sample::Int16: return 2;
        case Sample::Int32:
        case Sample::Float: return 4;
        case Sample::Unknown: break;
        }
        return 0;
    }
    bool isValid() const { return sampleRate > 0 && channels > 0 && sample != Sample::Unknown; }
    bool operator==(const PcmFormat &) const = default;
};

// The default microphone.
class AudioInputPort
{
public:
    struct Started
    {
        bool ok = false;
        PcmFormat format;  // what the samples come in, when started
        QString error;     // when not started: the system's text, empty when none was given
        bool noDevice = false;
    };

    virtual ~AudioInputPort() = default;

    // Starts recording in `wanted` when the device offers it, else in the
    // device's preferred format. `samples` gets each chunk as it arrives; it
    // may stop or delete this port.
    virtual Started start(const PcmFormat &wanted, std::function<void(const QByteArray &samples)> samples) = 0;
    virtual void stop() = 0;
};

class MultimediaBackend
{
public:
    virtual ~MultimediaBackend() = default;

    virtual int portVersion() const = 0;
    // `pictures`: decode the video and hand its pictures to events.frame.
    virtual std::unique_ptr<MediaPlayerPort> createPlayer(MediaPlayerEvents events, bool pictures) = 0;
    // The default camera; null when the machine has none.
    virtual std::unique_ptr<CameraPort> createCamera(CameraEvents events) = 0;
    virtual std::unique_ptr<AudioInputPort> createAudioInput() = 0;
};

} // namespace qv::media

// The module's one entry point.
using QvMultimediaBackendEntry = qv::media::MultimediaBackend *(*)();
#define QV_MULTIMEDIA_ENTRY "qv_multimedia_backend"
