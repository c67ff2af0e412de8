/*
 * Drives a media player port and turns its callbacks into this class's signals. open(),
 * setVolume() and setRate() create the port on first use through player(), while playOrPause() and
 * seek() do nothing until it exists. Volume is 0..100 on this side and 0..1 at the port, converted
 * in both directions.
 */
#include "app/chat/viewers/video_player_backend.h"

#include "app/media/multimedia_loader.h"
#include "app/media/multimedia_port.h"

#include <QUrl>

#include <algorithm>

using qv::media::MediaPlayerPort;
using qv::media::MediaStatus;

QtVideoPlayerBackend::QtVideoPlayerBackend(QObject *parent)
    : VideoPlayerBackend(parent)
{
}

QtVideoPlayerBackend::~QtVideoPlayerBackend() = default;

MediaPlayerPort *QtVideoPlayerBackend::player()
{
    // A failed creation leaves m_player null, so the next call tries again.
    if (m_player)
        return m_player.get();
    qv::media::MediaPlayerEvents events;
    // The callbacks hold a plain `this`, so the player must not outlive this object, which owns
    // it.
    events.frame = [this](const QImage &frame) { emit videoFrame(frame); };
    events.playingChanged = [this](bool playing) { emit playingChanged(playing); };
    events.statusChanged = [this](MediaStatus s) {
        emit bufferingChanged(s == MediaStatus::Loading || s == MediaStatus::Buffering || s == MediaStatus::Stalled);
    };
    events.positionChanged = [this](qint64 ms) { emit positionChanged(ms); };
    events.durationChanged = [this](qint64 ms) { emit durationChanged(ms); };
    events.volumeChanged = [this](double v) { emit volumeChanged(v * 100.0); };
    events.rateChanged = [this](double rate) { emit rateChanged(rate); };
    events.error = [this](int code, const QString &text) {
        // The code stands in for a missing text because VideoPlayerState ignores empty error
        // texts.
        emit errorText(text.isEmpty() ? QStringLiteral("media error %1").arg(code) : text);
    };
    m_player = qv::media::MultimediaLoader::createPlayer(std::move(events), true);
    return m_player.get();
}

void QtVideoPlayerBackend::open(const QString &path)
{
    MediaPlayerPort *p = player();
    if (!p) {
        const QString text = qv::media::MultimediaLoader::noPlayerText();
        // Queued so that the error arrives after open() has returned; with `this` as context, the
        // call is dropped if the object is destroyed first.
        QMetaObject::invokeMethod(this, [this, text] { emit errorText(text); }, Qt::QueuedConnection);
        return;
    }
    p->setSource(QUrl::fromLocalFile(path));
    p->play();
}

void QtVideoPlayerBackend::playOrPause()
{
    if (!m_player)
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
}

void QtVideoPlayerBackend::seek(qint64 ms)
{
    if (m_player)
        m_player->setPosition(std::max<qint64>(0, ms));
}

void QtVideoPlayerBackend::setVolume(double volume)
{
    if (MediaPlayerPort *p = player())
        p->setVolume(std::clamp(volume, 0.0, 100.0) / 100.0);
}

void QtVideoPlayerBackend::setRate(double rate)
{
    if (MediaPlayerPort *p = player())
        p->setRate(rate);
}
