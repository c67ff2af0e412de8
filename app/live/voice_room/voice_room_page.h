#pragma once

// The voice room screen laid over the home shell: header (leave, minimize,
// title, the host's live switch), chips, the host's request bar, the seat
// grid beside the room chat (below it under 900 px), gift effects, the
// connection banner and the bottom bar; the entering and failed screens and
// the overlay of a meeting past its scheduled end. State and actions are
// VoiceRoomModel's; this page shows them and asks for confirmations.
//
// Main thread.

#include "app/rtc/rtc_room.h"
#include "app/live/meeting/meeting_records.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class LiveGiftEffectController;
class LiveGiftEffectOverlay;
class MeetingRoomHostController;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QVariantAnimation;
class RoomChatPanel;
class RoomChatStrip;
class RoomChip;
class RoomControlButton;
class RoomPillButton;
class SeatGridView;
class VoiceRoomModel;

class VoiceRoomPage : public QWidget
{
    Q_OBJECT
public:
    // `apiBase` empty: the configured meeting service.
    VoiceRoomPage(MeetingSummary meeting, QString userId, QString nickname, QString avatarUrl,
                  MeetingRoomHostController *host, RtcRoomFactory rooms, QWidget *parent = nullptr,
                  QString apiBase = {});
    ~VoiceRoomPage() override;

    VoiceRoomModel &model() { return *m_model; }
    LiveGiftEffectOverlay *giftOverlay() const { return m_overlay; }
    bool chatCollapsed() const { return m_chatCollapsed; }
    void setChatCollapsed(bool collapsed);
    // Starts entering (the constructor does not, so screenshots can show fixtures).
    void start();
    // Rebuilds from the model.
    void refresh();

    QCoro::Task<void> confirmExit();
    void showGiftSheet();
    void showListeners();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildEntering();
    QWidget *buildFailed();
    void buildEnded();
    QWidget *buildRoom();
    QWidget *buildBottomBar();
    void layoutMain();
    void manageSeat(const VoiceRoomSeat &seat);
    QCoro::Task<void> kickSeat(VoiceRoomSeat seat);
    QCoro::Task<void> sendChat();

    VoiceRoomModel *m_model;
    QPointer<MeetingRoomHostController> m_host;
    LiveGiftEffectController *m_gifts;
    QTimer m_ticker;
    bool m_chatCollapsed = false;
    QVariantAnimation *m_chatFold = nullptr;
    qreal m_chatFoldValue = 0; // 0 expanded .. 1 collapsed

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    RoomPillButton *m_livePill = nullptr;
    QWidget *m_hostBadge = nullptr;
    QStackedWidget *m_states = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_chips = nullptr;
    QList<RoomChip *> m_chipList;
    QLabel *m_connected = nullptr;
    QWidget *m_requests = nullptr;
    QBoxLayout *m_requestRow = nullptr;
    QWidget *m_main = nullptr;
    SeatGridView *m_grid = nullptr;
    RoomChatPanel *m_chat = nullptr;
    RoomChatStrip *m_stripH = nullptr;
    RoomChatStrip *m_stripV = nullptr;
    LiveGiftEffectOverlay *m_overlay = nullptr;
    class RoomStatusBanner *m_banner = nullptr;
    QWidget *m_bottom = nullptr;
    RoomControlButton *m_mic = nullptr;
    RoomControlButton *m_leaveSeat = nullptr;
    QWidget *m_ended = nullptr;
    RoomPillButton *m_endedBack = nullptr;
};
