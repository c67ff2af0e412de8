#pragma once

#include "app/media/media_cache.h"
#include "app/chat/viewers/video_player_backend.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The video page's state without its widgets: mirrors of the player's
// streams, opening through the media cache, the hiding of the bars, the seek
// drag, speed, full screen and the keys. The page paints from it and forwards
// input to it; tests drive it with a fake backend.
class VideoPlayerState : public QObject
{
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<MediaFileResult>()>;
    using SetFullScreen = std::function<void(bool)>;

    VideoPlayerState(std::unique_ptr<VideoPlayerBackend> backend, Fetch fetch, SetFullScreen setFullScreen,
                       QObject *parent = nullptr);
    ~VideoPlayerState() override;

    // Mirrors, as the player last reported them.
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    double volume() const { return m_volume; }
    double rate() const { return m_rate; }
    const std::optional<QString> &error() const { return m_error; }
    bool fullscreen() const { return m_fullscreen; }
    bool controlsVisible() const { return m_controlsVisible; }
    std::optional<double> dragValue() const { return m_dragValue; }
    VideoPlayerBackend *backend() const { return m_backend.get(); }

    // The bars hide this long after the last poke while playing (tests scale it).
    int hideDelayMs = 3000;

    // Start: open the media, then arm the hide timer.
    void start();
    // Clears the error, shows the spinner, fetches the file and opens it.
    QCoro::Task<> openMedia();
    void pokeControls();
    void togglePlay();
    void toggleFullscreen();
    // The seek bar: fractions while dragging, one seek when the drag ends.
    void dragSeek(double fraction);
    void endSeek(double fraction);
    void changeVolume(double fraction);
    void chooseRate(double rate);
    // Space and Escape; false for every other key (passed on).
    bool handleKey(int key);

    // The seek bar's value: the drag while one is under way, else
    // position / duration on whole milliseconds (0 without a length), 0..1.
    double seekValue() const;
    bool seekEnabled() const { return m_duration > 0; }
    // "<position> / <length>".
    QString timeText() const;

    // 00:00, 01:05, 1:02:05.
    static QString formatTime(qint64 ms);
    // 1.0x, 1.5x: at least one digit after the point.
    static QString rateText(double rate);
    static constexpr double kRates[] = {0.5, 1.0, 1.5, 2.0};

signals:
    void changed();
    void closeRequested();

private:
    void scheduleHide();

    std::unique_ptr<VideoPlayerBackend> m_backend;
    Fetch m_fetch;
    SetFullScreen m_setFullScreen;
    QTimer m_hideTimer;
    bool m_playing = false;
    bool m_buffering = true;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_volume = 100.0;
    double m_rate = 1.0;
    std::optional<QString> m_error;
    bool m_fullscreen = false;
    bool m_controlsVisible = true;
    std::optional<double> m_dragValue;
    quint64 m_openGeneration = 0;
};
