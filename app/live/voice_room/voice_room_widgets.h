#pragma once

// Widgets of the voice room screen: the seat grid, the room chat (expanded
// panel and collapsed strip), chips and pill buttons in the room's fixed dark
// palette. They show what the page passes and report taps.

#include "app/live/meeting/meeting_records.h"
#include "app/live/voice_room/voice_room_style.h"
#include "app/ui/app_tap_area.h"
#include "app/ui/app_text_field.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class LiveImageStore;
class QScrollArea;
class QTextBrowser;
class QTimer;
class RoomChatSendButton;

// A pill button: label, optional icon, plain / danger / ghost, compact or not.
class RoomPillButton : public AppTapArea
{
    Q_OBJECT
public:
    RoomPillButton(const QString &text, const QString &icon, QWidget *parent = nullptr);
    void setDanger(bool danger);
    void setGhost(bool ghost);
    void setCompact(bool compact);
    void setIconName(const QString &icon) { m_icon = icon; updateGeometry(); update(); }
    QSize sizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    void restyle();

    QString m_icon;
    bool m_danger = false;
    bool m_ghost = false;
    bool m_compact = false;
};

// A round control of the bottom bar with its label under it.
class RoomControlButton : public AppTapArea
{
    Q_OBJECT
public:
    enum class Tone { Idle, Muted, Hangup };
    RoomControlButton(const QString &icon, const QString &label, Tone tone, QWidget *parent = nullptr);
    void set(const QString &icon, const QString &label, Tone tone);
    QSize sizeHint() const override;
    bool hovered() const { return isHovered(); }
    // The round box, centred at the top (wide for the hang-up).
    QRectF boxRect() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString m_icon;
    Tone m_tone = Tone::Idle;
};

// A chip of the chip row.
class RoomChip : public AppTapArea
{
    Q_OBJECT
public:
    RoomChip(QWidget *parent = nullptr);
    // A chip with `onClick` set before takes clicks and the keyboard.
    void set(const QString &icon, const QString &text, QRgb color, bool breathing = false);
    QSize sizeHint() const override;
    std::function<void()> onClick;

protected:
    void paintContent(QPainter &p) override;

private:
    QString m_icon;
    QRgb m_color = 0;
    bool m_breathing = false;
};

// The seats, by index, as tiles of S x kSeatAspect S in rows of four.
class SeatGridView : public QWidget
{
    Q_OBJECT
public:
    explicit SeatGridView(QWidget *parent = nullptr);
    // The space above the first row of tiles.
    static constexpr int kTopInset = LiveStyle::VoiceRoom::kSeatGridTop;
    void setSeats(QList<std::optional<VoiceRoomSeat>> seats, QSet<QString> speaking, bool viewerIsHost,
                  const QString &viewerId);
    int tileSize() const;
    const QList<std::optional<VoiceRoomSeat>> &seats() const { return m_seats; }
    // Host only: the seat's management (mute or remove) was asked for, by a
    // click, a long press or a secondary click on the tile.
    std::function<void(const VoiceRoomSeat &)> onManage;
    bool manageable(const VoiceRoomSeat &seat) const;
    // The picture a seat shows: its own avatar, else the user's avatar URL.
    static QString avatarUrlOf(const VoiceRoomSeat &seat);
    LiveImageStore *pictures() const { return m_pictures; }
    QList<QRectF> tileRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    QSize sizeHint() const override { return {480, 300}; }

private:
    int indexAt(QPoint pos) const;
    void manageAt(int index);

    QList<std::optional<VoiceRoomSeat>> m_seats;
    QSet<QString> m_speaking;
    bool m_viewerIsHost = false;
    QString m_viewerId;
    LiveImageStore *m_pictures;
    QTimer *m_longPress;
    int m_pressed = -1;
    bool m_longPressed = false;
};

// The room's public chat: header, messages and the input row.
class RoomChatPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RoomChatPanel(QWidget *parent = nullptr);
    // Shows `messages`. A reader at the end follows the end (new messages, a
    // taller list); one who scrolled up keeps the place. Unchanged messages
    // leave the list alone.
    void setMessages(const QList<VoiceRoomMessage> &messages, const QString &ownId);
    void setInput(const QString &hintKey, bool disabled, bool sending);
    // Goes to the end and follows it again.
    void scrollToEnd();
    bool followsEnd() const { return m_followEnd; }
    AppTextField *input() const { return m_input; }
    std::function<void()> onSend;
    std::function<void()> onCollapse;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_count;
    QTextBrowser *m_list;
    QString m_html; // what m_list shows
    bool m_followEnd = true;
    bool m_replacing = false;
    AppTextField *m_input;
    RoomChatSendButton *m_send;
    bool m_inputDisabled = false;
    bool m_sending = false;
};

// The collapsed chat: a small strip (horizontal with the count, or vertical);
// a click asks to expand it.
class RoomChatStrip : public AppTapArea
{
    Q_OBJECT
public:
    RoomChatStrip(Qt::Orientation orientation, QWidget *parent = nullptr);
    void setCount(int count) { m_count = count; update(); }

protected:
    void paintContent(QPainter &p) override;

private:
    Qt::Orientation m_orientation;
    int m_count = 0;
};
