#pragma once

// A progress ring: indeterminate, a 270 degree arc of `stroke` width turning
// once a second while the widget is shown (still when animations are off);
// or, once a progress is set, the arc of the part done (0..1) from the top,
// clockwise.
// paintRing() draws the same ring inside painted widgets.

#include "app/ui/theme_look.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

class AppSpinner : public QWidget
{
    Q_OBJECT
public:
    AppSpinner(int diameter, qreal stroke, ColorRef color, QWidget *parent = nullptr);

    void setColor(ColorRef color);
    // A progress of 0..1 (clamped) shows the part done; none turns again.
    void setProgress(std::optional<qreal> progress);
    std::optional<qreal> progress() const { return m_progress; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

    // A spinner centred in `holder` (through a layout of its own, no margins).
    static AppSpinner *addCentred(QWidget *holder, int diameter, qreal stroke, ColorRef color);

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
    std::optional<qreal> m_progress;
    QVariantAnimation *m_turn;
};
