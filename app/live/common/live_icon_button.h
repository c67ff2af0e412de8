#pragma once

// A round (or rounded-square) button of the room pages showing one Material
// icon by name, with an optional fill; hover lightens it. Used by the pill,
// the room controls and the sheets.

#include "app/ui/theme_look.h"

#include <QAbstractButton>

class LiveIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    LiveIconButton(const QString &iconName, int diameter, QWidget *parent = nullptr);

    void setIconName(const QString &name);
    const QString &iconName() const { return m_icon; }
    void setColors(ColorRef fill, ColorRef foreground);
    void setIconSize(int size) { m_iconSize = size; update(); }
    void setCornerRadius(qreal radius) { m_radius = radius; update(); }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    int m_diameter;
    int m_iconSize;
    qreal m_radius = -1; // -1: a circle
    ColorRef m_fill;
    ColorRef m_foreground = &AppTheme::textPrimary;
    bool m_hovered = false;
};
