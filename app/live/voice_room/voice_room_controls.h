#pragma once

// Small controls of the voice room screen, in its fixed dark palette:
// - kRoomHoverFadeMs: the hover fade the room's buttons share;
// - roomHeaderGhostButton: a round icon button that shows its surface and
//   hairline only under the pointer;
// - RoomChatSendButton: the chat's round send button, a spinner while sending;
// - RoomHostBadge: the gold "host" label (compact on seat tiles);
// - RoomIndeterminateBar: the thin bar of the entering screen, sliding
//   left to right every 1.4 s (still with animations off);
// - RoomStatusBanner: the connection banner, a pill with a turning ring or an
//   info icon before its text.
// Buttons show the click cursor only while enabled.

#include "app/ui/app_tap_area.h"

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QWidget>

class AppSpinner;
class QVariantAnimation;

// The room buttons' hover fade.
constexpr int kRoomHoverFadeMs = 120;

// A colour of the room's palette, at `alpha` (0..1) when one is given.
QColor roomColor(QRgb rgba, qreal alpha = -1);
// `top` laid over `base` at its own alpha (the hovered fills).
QColor roomLaidOver(const QColor &base, const QColor &top);

// A round icon button of the room's header, `size` square: the icon alone, a
// surface circle with a hairline fading in under the pointer; its tooltip is
// the text of `tooltipKey`.
AppTapArea *roomHeaderGhostButton(const QString &icon, const QString &tooltipKey, int size = 32, int iconSize = 18,
                                  QWidget *parent = nullptr);

// The chat's round send button; a ring turns in the icon's place while sending.
class RoomChatSendButton : public AppTapArea
{
    Q_OBJECT
public:
    explicit RoomChatSendButton(QWidget *parent = nullptr);
    void setSending(bool sending);
    bool sending() const { return m_sending; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintContent(QPainter &painter) override;

private:
    AppSpinner *m_spinner;
    bool m_sending = false;
};

class RoomHostBadge : public QWidget
{
    Q_OBJECT
public:
    explicit RoomHostBadge(bool compact, QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;
    // Paints a badge at `topLeft` (the seat tiles draw theirs).
    static void paint(QPainter &painter, QPointF topLeft, bool compact);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_compact;
};

class RoomIndeterminateBar : public QWidget
{
    Q_OBJECT
public:
    explicit RoomIndeterminateBar(QWidget *parent = nullptr);
    // The bar's left edge for a progress `t` on a track `trackWidth` wide.
    static qreal barLeft(qreal t, qreal trackWidth);
    qreal progress() const { return m_t; }
    bool running() const;
    QSize sizeHint() const override { return {132, 2}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_ctrl;
    qreal m_t = 0;
};

// The connection banner over the seats: a pill on the panel tone with a
// hairline, holding a turning ring while something is under way (connecting,
// reconnecting, buffering) or else an info icon, then the text; ring, icon and
// text in the banner's colour (sizes in voice_room_style.h).
class RoomStatusBanner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    explicit RoomStatusBanner(QWidget *parent = nullptr);
    void set(const QString &text, QRgb color, bool loading);
    const QString &text() const { return m_text; }
    QRgb color() const { return m_color; }
    // The ring turns in the icon's place.
    bool loading() const { return m_loading; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppSpinner *m_spinner;
    QString m_text;
    QRgb m_color = 0;
    bool m_loading = false;
};
