#include "app/media/voice_player.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

QtVoicePlayer::QtVoicePlayer(QObject *parent)
    : VoicePlayer(parent)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error == QMediaPlayer::NoError)
            return;
        emit errorText(text.isEmpty() ? QStringLiteral("media player error %1").arg(int(error)) : text);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit completed();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &VoicePlayer::positionChanged);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        emit playingChanged(state == QMediaPlayer::PlayingState);
    });
}

QtVoicePlayer::~QtVoicePlayer() = default;

void QtVoicePlayer::openAndPlay(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // Qt's player stays silent about a missing source: report it as its error.
        m_player->stop();
        const QString text = QStringLiteral("cannot open \"%1\"").arg(path);
        QMetaObject::invokeMethod(this, [this, text] { emit errorText(text); }, Qt::QueuedConnection);
        return;
    }
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void QtVoicePlayer::play() { m_player->play(); }
void QtVoicePlayer::pause() { m_player->pause(); }
void QtVoicePlayer::stop() { m_player->stop(); }
bool QtVoicePlayer::isPlaying() const { return m_player->playbackState() == QMediaPlayer::PlayingState; }
