#pragma once

#include "app/chat/pages/full_window_page.h"
#include "app/chat/viewers/video_player_state.h"

#include <QImage>

#include <memory>

class QAbstractButton;
class QLabel;

// Plays one video from the media cache: the picture fitted in the page, a
// title bar and a control bar (seek, play/pause, volume, time, speed, full
// screen) that hide while the video plays and the mouse rests; Space and
// Escape. The player itself is behind VideoPlayerBackend.
class DesktopVideoPlayerPage : public FullWindowPage
{
    Q_OBJECT
public:
    DesktopVideoPlayerPage(QString url, QString title, QString cacheKind, QString ext,
                           std::unique_ptr<VideoPlayerBackend> backend, VideoPlayerState::Fetch fetch,
                           QWidget *parent = nullptr);
    ~DesktopVideoPlayerPage() override;
    // The program's page: Qt Multimedia and MediaCache::instance().
    static DesktopVideoPlayerPage *open(QWidget *context, const QString &url, const QString &title,
                                        const QString &ext = {});

    VideoPlayerState &session() { return *m_session; }
    void start();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildTopBar();
    void buildBottomBar();
    void buildFailure();
    void sync();
    void layoutBars();
    void chooseSpeed();

    QString m_title;
    std::unique_ptr<VideoPlayerState> m_session;
    QImage m_frame;
    QWidget *m_top;
    QWidget *m_bottom;
    QWidget *m_failure;
    class VideoSlider *m_seek;
    class VideoSlider *m_volume;
    QAbstractButton *m_play;
    QAbstractButton *m_full;
    QAbstractButton *m_speed;
    QLabel *m_time;
    QLabel *m_errorText;
    QLabel *m_titleLabel;
    QWidget *m_dragArea;
};
