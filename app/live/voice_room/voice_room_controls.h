#pragma once

// Small controls of the voice room screen, in its fixed dark palette:
// - RoomHover: the 120 ms ease-out hover fade the room's buttons share;
// - RoomHeaderGhostButton: a round icon button that shows its surface and
//   hairline only under the pointer;
// - RoomChatSendButton: the 36 px send button, a spinner while sending;
// - RoomHostBadge: the gold "host" label (compact on seat tiles);
// - RoomIndeterminateBar: the 132 x 2 bar of the entering screen, sliding
//   left to right every 1.4 s (still with animations off).
// Buttons show the click cursor only while enabled.

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QWidget>

class AppSpinner;
class QVariantAnimation;

class RoomHover : public QObject
{
    Q_OBJECT
public:
    explicit RoomHover(QWidget *owner);
    // 0 (not hovered) .. 1 (hovered), animated.
    qreal value() const { return m_value; }
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    // `base` with `top` laid over it at the hover value.
    QColor blend(const QColor &base, const QColor &top) const;

    static constexpr int kDurationMs = 120;

private:
    QWidget *m_owner;
    QVariantAnimation *m_fade;
    qreal m_value = 0;
    bool m_hovered = false;
};

// Click cursor while enabled, the basic cursor otherwise.
void roomFollowEnabledCursor(QAbstractButton *button);

// A colour of the room's palette, at `alpha` (0..1) when one is given.
QColor roomColor(QRgb rgba, qreal alpha = -1);

class RoomHeaderGhostButton : public QAbstractButton
{
    Q_OBJECT
public:
    RoomHeaderGhostButton(const QString &icon, const QString &tooltipKey, int size = 32, int iconSize = 18,
                          QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }
    const RoomHover &hover() const { return *m_hover; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_icon;
    int m_size;
    int m_iconSize;
    RoomHover *m_hover;
};

class RoomChatSendButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RoomChatSendButton(QWidget *parent = nullptr);
    void setSending(bool sending);
    bool sending() const { return m_sending; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    RoomHover *m_hover;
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
