#pragma once

// A pulsing status dot in the live-status green: it scales between 0.8 and 1.0
// of its diameter and fades with the same curve, 1.2 s each way, for as long
// as it is shown.

#include <QWidget>

class QVariantAnimation;

class VrBreathingDot : public QWidget
{
    Q_OBJECT
public:
    explicit VrBreathingDot(int diameter = 7, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    // 0..1 of the current breath (1: full size and opacity).
    qreal phase() const { return m_phase; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_phase = 1.0;
    QVariantAnimation *m_driver = nullptr;
};
