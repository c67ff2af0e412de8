#include "app/chat/viewers/video_player_backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

QtVideoPlayerBackend::QtVideoPlayerBackend(QObject *parent)
    : VideoPlayerBackend(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
    , m_sink(new QVideoSink(this))
{
    m_player->setAudioOutput(m_output);
    m_player->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (frame.isValid())
            emit videoFrame(frame.toImage());
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        emit playingChanged(s == QMediaPlayer::PlayingState);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        emit bufferingChanged(s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::BufferingMedia
                              || s == QMediaPlayer::StalledMedia);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoPlayerBackend::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &VideoPlayerBackend::durationChanged);
    connect(m_output, &QAudioOutput::volumeChanged, this, [this](float v) { emit volumeChanged(double(v) * 100.0); });
    connect(m_player, &QMediaPlayer::playbackRateChanged, this, &VideoPlayerBackend::rateChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError)
            return;
        emit errorText(text.isEmpty() ? QStringLiteral("media error %1").arg(int(error)) : text);
    });
}

QtVideoPlayerBackend::~QtVideoPlayerBackend()
{
    m_player->stop();
}

void QtVideoPlayerBackend::open(const QString &path)
{
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void QtVideoPlayerBackend::playOrPause()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void QtVideoPlayerBackend::seek(qint64 ms)
{
    m_player->setPosition(std::max<qint64>(0, ms));
}

void QtVideoPlayerBackend::setVolume(double volume)
{
    m_output->setVolume(float(std::clamp(volume, 0.0, 100.0) / 100.0));
}

void QtVideoPlayerBackend::setRate(double rate)
{
    m_player->setPlaybackRate(rate);
}
