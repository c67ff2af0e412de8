#pragma once

#include <QObject>
#include <QString>

#include <QImage>

#include <memory>

namespace qv::media {
class MediaPlayerPort;
}

// What the video page needs of a media player: open a local file (playback
// starts by itself), play/pause, seek, volume 0..100, speed, and the seven
// event streams. Tests use a fake; the program uses QtVideoPlayerBackend.
class VideoPlayerBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QString &path) = 0;
    virtual void playOrPause() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setRate(double rate) = 0;

signals:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void volumeChanged(double volume);
    void rateChanged(double rate);
    void errorText(const QString &text);
    // Each decoded picture, for the page to paint.
    void videoFrame(const QImage &frame);
};

// The audio/video module's player: sound on the default device and pictures
// that the page paints itself (so its bars can lie over the picture). The
// module is loaded when the first video is opened.
class QtVideoPlayerBackend : public VideoPlayerBackend
{
    Q_OBJECT
public:
    explicit QtVideoPlayerBackend(QObject *parent = nullptr);
    ~QtVideoPlayerBackend() override;

    void open(const QString &path) override;
    void playOrPause() override;
    void seek(qint64 ms) override;
    void setVolume(double volume) override;
    void setRate(double rate) override;

private:
    // The player, made on first use; null when the module cannot be loaded.
    qv::media::MediaPlayerPort *player();

    std::unique_ptr<qv::media::MediaPlayerPort> m_player;
};
