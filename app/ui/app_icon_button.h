#pragma once

// The kit's icon button: a Material icon (by name) of `iconSize` centred in a
// box of `box`, in a theme colour, with optional fills and an optional tooltip
// from the string table (also its accessible name). It takes no keyboard
// focus unless the page gives it some, and shows the pointing hand.
//
// Looks, all optional and all colours as tokens:
// - a resting fill (round, or rounded with a radius),
// - a hover fill (also shown while it has keyboard focus), inset from the box,
// - an active colour for the icon (a toggled tool),
// - disabled: the icon at 40 %,
// - busy: a still ring (2 px, secondary text colour) in place of the icon.
//
// Main thread.

#include "app/ui/theme_look.h"

#include <QAbstractButton>

class AppIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    AppIconButton(QString icon, int iconSize, QSize box, QWidget *parent = nullptr);

    void setIcon(const QString &icon);
    const QString &iconName() const { return m_icon; }
    void setIconSize(int size);
    void setColor(ColorRef color);
    // The icon's colour while active.
    void setActiveColor(ColorRef color);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // A fill under the icon at rest; a negative radius makes it round.
    void setFill(ColorRef color, qreal radius = -1);
    // A fill of `color` in place of the resting one while hovered (or
    // focused), `inset` from the box's edges; a negative radius makes it round.
    void setHoverFill(ColorRef color, qreal radius, qreal inset = 0);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The tooltip and accessible name, a key of the string table.
    void setToolTipKey(const QString &key);

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    int m_iconSize;
    QSize m_box;
    ColorRef m_color = &AppTheme::textSecondary;
    ColorRef m_activeColor = &AppTheme::accent;
    bool m_active = false;
    bool m_busy = false;
    ColorRef m_fill;
    qreal m_fillRadius = -1;
    ColorRef m_hover;
    qreal m_hoverRadius = 0;
    qreal m_hoverInset = 0;
    QString m_toolTipKey;
};
