#pragma once

#include "app/media/voice_player.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The one voice player of the process: one voice message plays at a time.
// Media players cannot play AMR, so a clip is taken from the sender's own file
// or fetched once into the voice cache, converted to WAV by the host's voice
// recorder, and the WAV is played. Listeners follow changed().
//
// A voice cache file is "<voice cache>/<MD5 of the last path segment of the
// message's file name>.amr" (a name the peer cannot pick); a name that is
// empty, "." or ".." or holds a backslash is refused. Downloads go to a
// temporary file renamed into place when complete; a body larger than a
// voice message of 60 s, shorter than its announced length, or one that
// stalls for transferTimeoutMs, fails.
//
// UI thread only.
class VoicePlayerManager : public QObject
{
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<VoicePlayer>()>;

    // The process's manager (Qt's player, MediaCache's voice cache), created on first use.
    static VoicePlayerManager &instance();

    VoicePlayerManager(PlayerFactory makePlayer, QString voiceCacheDir, QObject *parent = nullptr);
    ~VoicePlayerManager() override;
    Q_DISABLE_COPY(VoicePlayerManager)

    // Plays, pauses or resumes the message `key`. `localPath` is the sender's
    // own file (empty for received messages), `url` the download URL.
    QCoro::Task<void> toggle(QString fileName, QString key, QString localPath, QString url);
    // Stops playback and forgets the current message (failedKey stays).
    void stop();

    const std::optional<QString> &currentKey() const { return m_currentKey; }
    const std::optional<QString> &failedKey() const { return m_failedKey; }
    bool playing() const { return m_playing; }
    bool loading() const { return m_loading; }
    bool completed() const { return m_completed; }
    qint64 positionMs() const { return m_positionMs; }

    const QString &voiceCacheDir() const { return m_cacheDir; }
    // Where the cached copy of `fileName` lives; empty when the name is refused.
    QString cachePathFor(const QString &fileName) const;

    // The largest voice file: the AMR magic and 3000 frames of 32 bytes (60 s).
    static constexpr qint64 kMaxVoiceBytes = 6 + 3000 * 32;
    // A download that stalls this long fails (the next tap tries again).
    int transferTimeoutMs = 30'000;
    // Downloads go through `network` from now on (tests; the caller keeps it).
    void setNetwork(QNetworkAccessManager *network) { m_network = network; }

signals:
    void changed();

private:
    struct Fetched
    {
        QString path;
        QString error;
    };
    QCoro::Task<Fetched> fetch(QString fileName, QString url);
    VoicePlayer &player();
    void notify() { emit changed(); }

    PlayerFactory m_makePlayer;
    QString m_cacheDir;
    std::unique_ptr<VoicePlayer> m_player;
    QNetworkAccessManager *m_network = nullptr;
    quint64 m_generation = 0; // bumped by every fresh start and by stop()

    std::optional<QString> m_currentKey;
    std::optional<QString> m_failedKey;
    bool m_playing = false;
    bool m_loading = false;
    bool m_completed = false;
    qint64 m_positionMs = 0;
};
