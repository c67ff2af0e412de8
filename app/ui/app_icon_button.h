#pragma once

// The kit's icon button: a Material icon (by name) of `iconSize` centred in a
// box of `box`, in a theme colour, with an optional hover fill (rounded) and
// an optional tooltip from the string table (also its accessible name). It
// takes no keyboard focus and shows the pointing hand.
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
    void setColor(ColorRef color);
    // A fill of `color` with `radius` under the icon while hovered.
    void setHoverFill(ColorRef color, qreal radius);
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
    ColorRef m_hover;
    qreal m_hoverRadius = 0;
    QString m_toolTipKey;
};
