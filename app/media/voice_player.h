#pragma once

#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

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

// Qt Multimedia's player with an audio output on the default device.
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
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};
