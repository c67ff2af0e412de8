/*
 * Draws a dot whose size and opacity both come from one phase value. The animation exists only
 * between a show and a hide event, so a hidden dot costs no timer ticks.
 */
#include "app/live/common/vr_breathing_dot.h"

#include "app/ui/page_tones.h"
#include "app/ui/theme_look.h"

#include <QPainter>
#include <QVariantAnimation>

VrBreathingDot::VrBreathingDot(int diameter, QWidget *parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VrBreathingDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A repeated show keeps the running animation. With animations off the phase stays at 1 and
    // the dot is drawn still, at full size.
    if (m_driver || !ThemeLook::animationsEnabled())
        return;
    // One breath in and out: 0 -> 1 -> 0 over 2.4 s, eased in-out both ways.
    m_driver = new QVariantAnimation(this);
    m_driver->setStartValue(0.0);
    m_driver->setKeyValueAt(0.5, 1.0);
    m_driver->setEndValue(0.0);
    m_driver->setDuration(2400);
    m_driver->setEasingCurve(QEasingCurve::InOutSine);
    m_driver->setLoopCount(-1);
    connect(m_driver, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
    m_driver->start();
}

void VrBreathingDot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    delete m_driver;
    m_driver = nullptr;
    m_phase = 1.0;
}

void VrBreathingDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half way, at phase 0.5, the dot has 0.9 of its diameter and an alpha of 0.775; a 7 px dot is
    // then 6.3 px wide.
    const qreal scale = 0.8 + 0.2 * m_phase;
    const qreal d = m_diameter * scale;
    QColor color = QColor::fromRgba(RoomTone::liveGreen());
    color.setAlphaF(0.55 + 0.45 * m_phase);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
}
