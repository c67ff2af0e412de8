#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace qv::media {
class MediaPlayerPort;
}

// What the voice player needs of a media player: open a file and play it at
// once, pause, resume, stop, and four kinds of events. Tests use a fake; the
// program uses QtVoicePlayer.
class VoicePlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void openAndPlay(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

signals:
    void errorText(const QString &text); // never empty
    void completed();                     // the clip played to its end
    void positionChanged(qint64 ms);
    void playingChanged(bool playing);
};

// The audio/video module's player on the default output device; the module is
// loaded when the first clip is opened.
class QtVoicePlayer : public VoicePlayer
{
    Q_OBJECT
public:
    explicit QtVoicePlayer(QObject *parent = nullptr);
    ~QtVoicePlayer() override;

    void openAndPlay(const QString &path) override;
    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

private:
    // The player, made on first use; null when the module cannot be loaded.
    qv::media::MediaPlayerPort *player();

    std::unique_ptr<qv::media::MediaPlayerPort> m_player;
};
