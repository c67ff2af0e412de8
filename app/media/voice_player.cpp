/*
 * Plays voice files through the audio/video module's player and turns its callbacks into
 * VoicePlayer's signals. openAndPlay() is the only call that creates the player; the others act on
 * an existing one and do nothing before that.
 */
#include "app/media/voice_player.h"

#include "app/media/multimedia_loader.h"
#include "app/media/multimedia_port.h"

#include <QFileInfo>
#include <QUrl>

using qv::media::MediaPlayerPort;
using qv::media::MediaStatus;

QtVoicePlayer::QtVoicePlayer(QObject *parent)
    : VoicePlayer(parent)
{
}

// Defined here because the header only declares MediaPlayerPort, and the unique_ptr needs the full
// type to delete it.
QtVoicePlayer::~QtVoicePlayer() = default;

// A failed creation leaves m_player null, so the next clip asks the loader again.
MediaPlayerPort *QtVoicePlayer::player()
{
    if (m_player)
        return m_player.get();
    qv::media::MediaPlayerEvents events;
    events.error = [this](int code, const QString &text) {
        emit errorText(text.isEmpty() ? QStringLiteral("media player error %1").arg(code) : text);
    };
    events.statusChanged = [this](MediaStatus status) {
        if (status == MediaStatus::EndOfMedia)
            emit completed();
    };
    events.positionChanged = [this](qint64 ms) { emit positionChanged(ms); };
    events.playingChanged = [this](bool playing) { emit playingChanged(playing); };
    m_player = qv::media::MultimediaLoader::createPlayer(std::move(events), false);
    return m_player.get();
}

void QtVoicePlayer::openAndPlay(const QString &path)
{
    QString text;
    MediaPlayerPort *p = nullptr;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // Qt's player stays silent about a missing source: report it as its error.
        text = QStringLiteral("cannot open \"%1\"").arg(path);
        // The earlier clip must not play on when the newly chosen one cannot be opened.
        if (m_player)
            m_player->stop();
    } else if (!(p = player())) {
        text = qv::media::MultimediaLoader::noPlayerText();
    }
    if (!text.isEmpty()) {
        // Queued so that the error arrives after openAndPlay() has returned. With `this` as
        // context it is dropped if the player is deleted first.
        QMetaObject::invokeMethod(this, [this, text] { emit errorText(text); }, Qt::QueuedConnection);
        return;
    }
    p->setSource(QUrl::fromLocalFile(path));
    p->play();
}

void QtVoicePlayer::play()
{
    if (m_player)
        m_player->play();
}

void QtVoicePlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void QtVoicePlayer::stop()
{
    if (m_player)
        m_player->stop();
}

bool QtVoicePlayer::isPlaying() const
{
    return m_player && m_player->isPlaying();
}
