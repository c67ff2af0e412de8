#pragma once

// The video live room screen laid over the home shell: header (back,
// minimize, title with the live badge and the schedule, the host's start and
// stop switch, microphone, camera, the gift sheet, the audience panel,
// hang-up), then connecting, the error view or the video body, cross-faded
// over 200 ms (the 16:9 stage with the host's video or the audience's
// placeholder, the host bar with the host's avatar, the blurred buffering
// veil, the chat column that widens or narrows over 180 ms, gift effects and
// the reconnection pill); the overlays of a meeting past its schedule and of
// an ended live. State and actions are VideoLiveRoomModel's.
//
// Main thread.

#include "app/rtc/rtc_room.h"
#include "app/live/meeting/meeting_records.h"
#include "app/live/video_room/video_room_style.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class LiveGiftEffectController;
class LiveGiftEffectOverlay;
class LiveFadeStack;
class AppIconButton;
class MeetingRoomHostController;
class QLabel;
class QVariantAnimation;
class RoomChatPanel;
class RoomChatStrip;
class RoomPillButton;
class RtcVideoView;
class VideoLiveRoomModel;

class VideoLiveRoomPage : public QWidget
{
    Q_OBJECT
public:
    // `apiBase` empty: the configured meeting service.
    VideoLiveRoomPage(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                      MeetingRoomHostController *host, RtcRoomFactory rooms, QWidget *parent = nullptr,
                      QString apiBase = {});
    ~VideoLiveRoomPage() override;

    VideoLiveRoomModel &model() { return *m_model; }
    // Starts joining (the constructor does not, so screenshots can show fixtures).
    void start();
    // Rebuilds from the model.
    void refresh();
    void setChatCollapsed(bool collapsed);
    void showGiftSheet();
    void showAudiencePanel();
    // The back and hang-up buttons: a host who is live is asked first.
    QCoro::Task<void> confirmLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildConnecting();
    QWidget *buildFailed();
    void buildEnded();
    QWidget *buildVideoBody();
    void layoutBody();
    void sendChat();

    VideoLiveRoomModel *m_model;
    QPointer<MeetingRoomHostController> m_host;
    LiveGiftEffectController *m_gifts;
    QTimer m_ticker;
    bool m_chatCollapsed = false;
    int m_chatWidth = LiveStyle::VideoRoom::kChatWidth; // animated between the strip's width and the column's
    QVariantAnimation *m_chatWidthAnimation = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_liveBadge = nullptr;
    QLabel *m_schedule = nullptr;
    QLabel *m_meetingNumber = nullptr; // what others type to join
    RoomPillButton *m_egress = nullptr;
    AppIconButton *m_mic = nullptr;
    AppIconButton *m_camera = nullptr;
    LiveFadeStack *m_states = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_stage = nullptr;
    RtcVideoView *m_video = nullptr;
    QLabel *m_noVideo = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_placeholderText = nullptr;
    QLabel *m_placeholderHint = nullptr;
    QWidget *m_buffering = nullptr;
    QWidget *m_hostBar = nullptr;
    RoomChatPanel *m_chat = nullptr;
    RoomChatStrip *m_strip = nullptr;
    LiveGiftEffectOverlay *m_overlay = nullptr;
    QLabel *m_pill = nullptr;
    QWidget *m_ended = nullptr;
    QLabel *m_endedTitle = nullptr;
    QLabel *m_endedHint = nullptr;
};
