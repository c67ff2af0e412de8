#pragma once

// An indeterminate progress ring: a 270 degree arc of `stroke` width turning
// once a second while the widget is shown (still when animations are off).
// paintRing() draws the same ring inside painted widgets.

#include "app/ui/theme_look.h"

#include <QWidget>

class QVariantAnimation;

class AppSpinner : public QWidget
{
    Q_OBJECT
public:
    AppSpinner(int diameter, qreal stroke, ColorRef color, QWidget *parent = nullptr);

    void setColor(ColorRef color);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // The ring in `box` (its smaller side), turned by `angle` degrees.
    static void paintRing(QPainter &painter, const QRectF &box, qreal angle, const QColor &color, qreal stroke);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    ColorRef m_color;
    qreal m_angle = 0;
    QVariantAnimation *m_turn;
};
